#pragma once

#include <QPlainTextEdit>

namespace nomira {

// A plain-text editor whose paste reads the clipboard once. Qt's own paste asks the clipboard's data object
// again after a first read, and while a read waits on a clipboard another program owns, X events can
// replace and delete that object.
class PlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) final;
    // Inserts the text read from the clipboard at the cursor.
    virtual void insertPastedText(const QString& text);
};

} // namespace nomira
