/*
 * Keeps a QTextLayout of a short plain text and draws it as often as needed, in place of drawText.
 * fit compares the text, font, device DPI, size and wrapping with what the layout was made for,
 * and only on a change calls layOut, which breaks lines onto whole pixels. draw positions the kept
 * lines by the alignment and clips only when they overflow the area. drawLine chains the two for
 * one-line text and falls back to drawText for any text keepsLines refuses.
 */
#include "theme/ShapedText.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nomira {

bool ShapedText::keepsLines(const QString& text, const QFont& font)
{
    return !text.isEmpty() && !text.isRightToLeft() &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return c < u' ' || c == u'\x9c'; }) &&
           !font.underline() && !font.overline() && !font.strikeOut();
}

void ShapedText::fit(const QString& text, const QFont& font, const QPaintDevice* device, QSize size,
                     bool wrap)
{
    const int dpi = device->logicalDpiY();
    if (text == m_text && font == m_font && dpi == m_dpi && size == m_size && wrap == m_wrap)
        return;
    m_text = text;
    m_font = font;
    m_dpi = dpi;
    m_lines.clearLayout();
    m_lines.setText(text);
    // The font is resolved for the device, so the layout measures as a painter on it would.
    m_lines.setFont(QFont(font, device));
    layOut(size, wrap);
}

// As drawText breaks its lines: each on a whole pixel, none laid out below the area.
void ShapedText::layOut(QSize size, bool wrap)
{
    m_size = size;
    m_wrap = wrap;
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    m_lines.setTextOption(option);
    m_lines.setCacheEnabled(true);

    // Unwrapped, the line gets a width far beyond any area, so it never breaks.
    const qreal lineWidth = wrap ? std::max<qreal>(0, size.width()) : 0x01000000;
    const qreal leading = QFontMetricsF(m_lines.font()).leading();
    m_width = 0;
    // Starting at minus the leading puts the first line at 0 once the leading is added back.
    m_height = -leading;
    m_lines.beginLayout();
    for (QTextLine line = m_lines.createLine(); line.isValid(); line = m_lines.createLine()) {
        line.setLineWidth(lineWidth);
        // Each line starts on a whole pixel: at a height of 14.6 with a leading of 1, the next
        // line starts at ceil(15.6) = 16.
        m_height = std::ceil(m_height + leading);
        line.setPosition(QPointF(0, m_height));
        m_height += line.ascent() + line.descent();
        m_width = std::max(m_width, line.naturalTextWidth());
        // Once the lines reach the area's bottom, no more are laid out; the line that crosses it
        // is kept and cut by draw's clip.
        if (m_height >= size.height())
            break;
    }
    m_lines.endLayout();
}

void ShapedText::draw(QPainter* painter, const QRect& area, Qt::Alignment alignment) const
{
    qreal top = 0;
    if (alignment & Qt::AlignBottom)
        top = area.height() - m_height;
    else if (alignment & Qt::AlignVCenter)
        top = (area.height() - m_height) / 2;
    qreal left = 0;
    if (alignment & Qt::AlignRight)
        left = area.width() - m_width;
    else if (alignment & Qt::AlignHCenter)
        left = (area.width() - m_width) / 2;
    // Clipping costs a save and a restore, so it is set only when the block sticks out of the
    // area.
    const bool clipped = !QRectF(area).contains(QRectF(area.x() + left, area.y() + top, m_width, m_height));
    if (clipped) {
        painter->save();
        painter->setClipRect(area, Qt::IntersectClip);
    }
    for (int i = 0; i < m_lines.lineCount(); ++i) {
        const QTextLine line = m_lines.lineAt(i);
        qreal x = 0;
        // Each line is aligned by its own advance, while the block's top is shared by all lines.
        if (alignment & Qt::AlignRight)
            x = area.width() - line.horizontalAdvance();
        else if (alignment & Qt::AlignHCenter)
            x = (area.width() - line.horizontalAdvance()) / 2;
        line.draw(painter, QPointF(area.x() + x, area.y() + top));
    }
    if (clipped)
        painter->restore();
}

void ShapedText::drawLine(QPainter* painter, const QPaintDevice* device, const QString& text,
                          const QRect& area, Qt::Alignment alignment)
{
    if (!keepsLines(text, painter->font())) {
        painter->drawText(area, alignment | Qt::TextSingleLine, text);
        return;
    }
    fit(text, painter->font(), device, area.size(), false);
    draw(painter, area, alignment);
}

} // namespace nomira
