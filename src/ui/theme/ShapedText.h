#pragma once

#include <QFont>
#include <QTextLayout>

class QPaintDevice;
class QPainter;

namespace nomira {

// Plain text laid out once as QPainter::drawText(rect, flags, text) lays it out, and drawn from the kept
// lines as often as wanted: drawText shapes its text anew at every call, which is most of what painting
// short texts costs. Only for what keepsLines() accepts.
class ShapedText {
public:
    // Left-to-right text without control characters in a font without lines through or under it.
    static bool keepsLines(const QString& text, const QFont& font);

    // Lays the text out for an area of `size` on `device`, unless the kept lines already are.
    void fit(const QString& text, const QFont& font, const QPaintDevice* device, QSize size, bool wrap);
    // Draws the lines as drawText does with `alignment` in `area`, in the painter's pen.
    void draw(QPainter* painter, const QRect& area, Qt::Alignment alignment) const;
    // Draws `text` in the painter's font and pen as drawText(area, alignment | Qt::TextSingleLine, text)
    // does, from the kept lines where keepsLines() accepts it, laying them out again when it changed.
    void drawLine(QPainter* painter, const QPaintDevice* device, const QString& text, const QRect& area,
                  Qt::Alignment alignment);

private:
    void layOut(QSize size, bool wrap);

    // What the kept lines were laid out for.
    QString m_text;
    QFont m_font;
    int m_dpi = 0;
    QSize m_size;
    bool m_wrap = false;
    QTextLayout m_lines;
    qreal m_width = 0;
    qreal m_height = 0;
};

} // namespace nomira
