/*
 * Paints the placeholder of an empty line edit from a kept ShapedText layout, instead of letting
 * QLineEdit lay it out at each paint. keepsHint decides at every paint whether this path applies,
 * and the drag handlers keep m_dragOver so that QLineEdit paints while a drag is over the field.
 * On this path the panel is drawn through the style. The placeholder is elided and measured again
 * only when its text, font or width changed, then placed by the field's vertical alignment.
 */
#include "theme/ShapedHintEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace nomira {

namespace {
// QLineEdit's own room around its line of text.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;
} // namespace

bool ShapedHintEdit::keepsHint() const
{
    // Focus, a drag, actions, a clear button, an input mask or a right-to-left layout each hand
    // painting back to QLineEdit.
    return text().isEmpty() && !hasFocus() && !m_dragOver && !placeholderText().isEmpty() &&
           actions().isEmpty() && !isClearButtonEnabled() && inputMask().isEmpty() &&
           layoutDirection() == Qt::LeftToRight && ShapedText::keepsLines(placeholderText(), font());
}

void ShapedHintEdit::dragEnterEvent(QDragEnterEvent* event)
{
    QLineEdit::dragEnterEvent(event);
    // A drag the field refuses (no text, or read-only) brings no leave or drop event.
    m_dragOver = event->isAccepted();
}

void ShapedHintEdit::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dragOver = false;
    QLineEdit::dragLeaveEvent(event);
}

void ShapedHintEdit::dropEvent(QDropEvent* event)
{
    m_dragOver = false;
    QLineEdit::dropEvent(event);
}

void ShapedHintEdit::paintEvent(QPaintEvent* event)
{
    if (!keepsHint()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    painter.setClipRect(contents);

    const int width = contents.width() - 2 * horizontalMargin;
    // m_fittedWidth starts at -1, so the first paint always fits the placeholder.
    if (placeholderText() != m_fittedFor || font() != m_fittedFont || width != m_fittedWidth) {
        const QFontMetrics metrics = fontMetrics();
        m_fittedFor = placeholderText();
        m_fittedFont = font();
        m_fittedWidth = width;
        m_elided = metrics.elidedText(m_fittedFor, Qt::ElideRight, width);
        // The line is as tall as the font's height or the text's bounding box, whichever is more.
        m_lineHeight = qMax(metrics.boundingRect(m_fittedFor).height(), metrics.height());
    }
    // Resolved left-to-right, since keepsHint already requires that layout direction.
    const Qt::Alignment along = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    int top = contents.y() + (contents.height() - m_lineHeight + 1) / 2;
    if (along & Qt::AlignBottom)
        top = contents.bottom() + 1 - m_lineHeight - verticalMargin;
    else if (along & Qt::AlignTop)
        top = contents.y() + verticalMargin;
    const QRect line(contents.x() + horizontalMargin, top, width, m_lineHeight);
    painter.setPen(palette().placeholderText().color());
    m_shaped.drawLine(&painter, this, m_elided, line, along);
}

} // namespace nomira
