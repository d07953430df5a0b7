#pragma once

#include <QFrame>

namespace nomira {

// A 1-pixel line in the line colour across the width (or, vertical, the height) of its container.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Stands between panes on the window's background, where it is drawn in one opaque colour.
    bool m_upright;
};

} // namespace nomira
