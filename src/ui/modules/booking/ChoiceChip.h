#pragma once

#include "modules/KeptDrawing.h"
#include "theme/PlainButton.h"

class QPainter;

namespace nomira {

// A chip of the booking editor that is on or off: the accent on its soft fill when on, faint on the
// window fill when off. The owner decides what a tap does and sets the look back with setOn().
class ChoiceChip : public PlainButton {
    Q_OBJECT
public:
    enum class Shape { tile, capsule };

    ChoiceChip(const QString& title, Shape shape, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawChip(QPainter& painter) const;

    Shape m_shape;
    bool m_on = false;
    KeptDrawing m_drawn;
};

} // namespace nomira
