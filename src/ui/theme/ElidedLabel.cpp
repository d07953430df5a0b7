/*
 * Keeps the full text apart from what the label shows. Whenever the text, size, font or style
 * changes, it recomputes the shown text with fittedText, which may end it in "…", and it sets the
 * full text as the tooltip only while it is cut. Theme::lineLabel builds one with a themed font
 * and tone.
 */
#include "theme/ElidedLabel.h"

#include "theme/TextFit.h"

#include <QEvent>

namespace nomira {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : ShapedLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The minimum width is only the ellipsis, so a layout may squeeze the label down to "…".
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right(),
            QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = fittedText(fontMetrics(), m_fullText, contentsRect().width());
    setText(shown);
    // The tooltip is emptied while the whole text fits, so an uncut label shows none.
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

ElidedLabel* Theme::lineLabel(const QString& text, qreal pixelSize, QFont::Weight weight, Tone tone,
                              QWidget* parent)
{
    auto* line = new ElidedLabel(text, parent);
    line->setFont(font(pixelSize, weight));
    setTone(line, tone);
    return line;
}

} // namespace nomira
