#pragma once

#include <QPixmap>

#include <functional>

class QEvent;
class QPainter;
class QWidget;

namespace nomira {

// A widget's drawing kept as a picture between paints and drawn again only when its size, pixel ratio or
// content opacity (pressed, disabled) changed, or its owner said its look changed (clear). For widgets a
// screen shows many of, whose antialiased shapes and shaped texts would otherwise be drawn anew each time
// their tab is shown. A focus ring is drawn over it, not kept.
class KeptDrawing {
public:
    void clear() { m_picture = QPixmap(); }
    // Clears the picture when `event` (from the widget's changeEvent) changed its font, palette or style.
    void clearOnLookChange(const QEvent* event);
    // Draws the kept picture of `widget` at its origin, first drawing it with `draw`, which uses `opacity`
    // for the content, when it is not kept.
    void paint(QPainter& painter, const QWidget& widget, qreal opacity,
               const std::function<void(QPainter&)>& draw);

private:
    QPixmap m_picture;
    qreal m_opacity = 0;
};

} // namespace nomira
