/*
 * Paints a plain-text label from a kept ShapedText layout, laid out again only when its text,
 * font, DPI, size or wrapping changes. Labels with anything this path cannot reproduce fall back
 * to QLabel's own painting.
 */
#include "theme/ShapedLabel.h"

#include <QPainter>
#include <QStyleOption>

namespace nomira {

// A label with a text shows no picture or movie: setting one clears the other.
bool ShapedLabel::keepsLines() const
{
    const Qt::TextInteractionFlags selectable =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return textFormat() == Qt::PlainText && ShapedText::keepsLines(text(), font()) &&
           !(textInteractionFlags() & selectable) && !buddy() && margin() == 0 && indent() <= 0 &&
           frameWidth() == 0 && !(alignment() & Qt::AlignJustify) && layoutDirection() == Qt::LeftToRight;
}

void ShapedLabel::paintEvent(QPaintEvent* event)
{
    if (!keepsLines()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    // fit returns at once when nothing changed, so repeated paints reuse the same lines.
    m_shaped.fit(text(), font(), this, area.size(), wordWrap());

    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    m_shaped.draw(&painter, area, alignment());
}

} // namespace nomira
