#pragma once

#include <QAbstractButton>

namespace nomira {

// Base of the themed buttons: a borderless button that paints itself. It dims while pressed (the only
// press feedback), never changes on hover, and paints the focus ring (FocusRing) while it has keyboard focus.
// A key presses it only when its hold began on this button (KeyHolds), once. Before it acts, the field being
// edited in its window stores what was typed (finishEditing): clicking does not take the focus from it.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(QWidget* parent = nullptr);

protected:
    // An action button acts once per gesture: the second press of a double-click presses nothing.
    void setActsOncePerGesture() { m_actsOncePerGesture = true; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // Opacity for the button's content: dimmed while pressed and, for disabled buttons, always.
    qreal contentOpacity() const;
    void paintFocusRing(QPainter& painter, qreal radius) const;

private:
    bool m_actsOncePerGesture = false;
};

} // namespace nomira
