#pragma once

#include "theme/ShapedText.h"

#include <QLineEdit>

namespace nomira {

// A one-line field that keeps its placeholder laid out between paints while it is empty and not being
// typed in: QLineEdit measures, elides and shapes a long placeholder anew at each paint. It draws exactly
// as QLineEdit does; with a text, the keyboard, actions or a placeholder ShapedText does not keep, QLineEdit
// draws itself.
class ShapedHintEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A drag over the field shows QLineEdit's drop caret.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool keepsHint() const;

    bool m_dragOver = false;

    // The placeholder as last fitted: elided to a width, with the height of its line.
    QString m_fittedFor;
    QFont m_fittedFont;
    int m_fittedWidth = -1;
    QString m_elided;
    int m_lineHeight = 0;
    ShapedText m_shaped;
};

} // namespace nomira
