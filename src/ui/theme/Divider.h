#pragma once

#include <QFrame>

namespace nomira {

// A 1-pixel line in the line colour across the width (or, vertical, the height) of its container.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
};

} // namespace nomira
