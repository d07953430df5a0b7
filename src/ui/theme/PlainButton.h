#pragma once

#include <QAbstractButton>

namespace nomira {

// Base of the themed buttons: a borderless button that paints itself. It dims while pressed (the only
// press feedback), never changes on hover, and shows a thin accent ring while it has keyboard focus.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(QWidget* parent = nullptr);

protected:
    // Opacity for the button's content: dimmed while pressed and, for disabled buttons, always.
    qreal contentOpacity() const;
    void paintFocusRing(QPainter& painter, qreal radius) const;
};

} // namespace nomira
