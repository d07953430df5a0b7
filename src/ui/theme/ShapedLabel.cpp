#include "theme/ShapedLabel.h"

#include <QMovie>
#include <QPainter>
#include <QPicture>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace nomira {

bool ShapedLabel::keepsLines() const
{
    const QString shown = text();
    const QFont& shownFont = font();
    const Qt::TextInteractionFlags selectable =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return textFormat() == Qt::PlainText && !shown.isEmpty() && !(textInteractionFlags() & selectable) &&
           !buddy() && margin() == 0 && indent() <= 0 && frameWidth() == 0 && pixmap().isNull() && !movie() &&
           picture().isNull() && !(alignment() & Qt::AlignJustify) && layoutDirection() == Qt::LeftToRight &&
           !shown.isRightToLeft() &&
           std::none_of(shown.begin(), shown.end(), [](QChar c) { return c < u' ' || c == u'\x9c'; }) &&
           !shownFont.underline() && !shownFont.overline() && !shownFont.strikeOut();
}

// Breaks the text into lines as QPainter::drawText does for a label: lines sit on whole pixels, and none
// is laid out below the area.
void ShapedLabel::layOut(const QString& text, const QRect& area)
{
    m_lines.clearLayout();
    m_lines.setText(text);
    m_lines.setFont(QFont(font(), this));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    m_lines.setTextOption(option);
    m_lines.setCacheEnabled(true);

    const qreal lineWidth = wordWrap() ? std::max<qreal>(0, area.width()) : 0x01000000;
    const qreal leading = QFontMetricsF(m_lines.font()).leading();
    m_width = 0;
    m_height = -leading;
    m_lines.beginLayout();
    for (QTextLine row = m_lines.createLine(); row.isValid(); row = m_lines.createLine()) {
        row.setLineWidth(lineWidth);
        m_height = std::ceil(m_height + leading);
        row.setPosition(QPointF(0, m_height));
        m_height += row.ascent() + row.descent();
        m_width = std::max(m_width, row.naturalTextWidth());
        if (m_height >= area.height())
            break;
    }
    m_lines.endLayout();
}

void ShapedLabel::paintEvent(QPaintEvent* event)
{
    if (!keepsLines()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    const QString shown = text();
    if (shown != m_text || font() != m_font || area.size() != m_size || wordWrap() != m_wrap ||
        logicalDpiY() != m_dpi) {
        layOut(shown, area);
        m_text = shown;
        m_font = font();
        m_size = area.size();
        m_wrap = wordWrap();
        m_dpi = logicalDpiY();
    }

    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    painter.setFont(m_lines.font());

    const Qt::Alignment align = alignment();
    qreal top = 0;
    if (align & Qt::AlignBottom)
        top = area.height() - m_height;
    else if (align & Qt::AlignVCenter)
        top = (area.height() - m_height) / 2;
    qreal left = 0;
    if (align & Qt::AlignRight)
        left = area.width() - m_width;
    else if (align & Qt::AlignHCenter)
        left = (area.width() - m_width) / 2;
    if (!QRectF(area).contains(QRectF(area.x() + left, area.y() + top, m_width, m_height)))
        painter.setClipRect(area, Qt::IntersectClip);
    for (int i = 0; i < m_lines.lineCount(); ++i) {
        const QTextLine row = m_lines.lineAt(i);
        qreal x = 0;
        if (align & Qt::AlignRight)
            x = area.width() - row.horizontalAdvance();
        else if (align & Qt::AlignHCenter)
            x = (area.width() - row.horizontalAdvance()) / 2;
        row.draw(&painter, QPointF(area.x() + x, area.y() + top));
    }
}

} // namespace nomira
