#pragma once

#include <QLabel>
#include <QTextLayout>

namespace nomira {

// A QLabel that shapes its plain text once and draws the kept lines at every paint: QLabel lays its text
// out anew each time it paints, which is most of what showing a screen of short texts costs. The lines
// are placed as QLabel places them; what is not kept here (rich or selectable text, pictures, margins,
// indents, control characters, right-to-left or decorated text) QLabel draws
// itself.
class ShapedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool keepsLines() const;
    void layOut(const QString& text, const QRect& area);

    // What the kept lines were laid out for.
    QString m_text;
    QFont m_font;
    QSize m_size;
    bool m_wrap = false;
    int m_dpi = 0;
    QTextLayout m_lines;
    qreal m_width = 0;
    qreal m_height = 0;
};

} // namespace nomira
