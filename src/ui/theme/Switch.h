#pragma once

#include <QCheckBox>

namespace nomira {

// An on/off setting drawn as a switch: a track that fills with the accent when on, and a knob that moves
// to the side it is on. It stays a check box for keyboard and assistive technology.
class Switch : public QCheckBox {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

} // namespace nomira
