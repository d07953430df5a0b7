#pragma once

#include <QPlainTextEdit>

namespace nomira {

// A plain-text editor that pastes the clipboard's text alone. Qt 6.4's own paste into a multi-line field
// takes the first of the data's formats without checking there is one, which crashes the app when the
// program that owns the clipboard refuses or fails to answer and so shows no format at all.
class PlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) final;
    // Inserts the text read from the clipboard (never empty) at the cursor.
    virtual void insertPastedText(const QString& text);
};

} // namespace nomira
