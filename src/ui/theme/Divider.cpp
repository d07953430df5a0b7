#include "theme/Divider.h"

namespace nomira {

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QFrame(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Stands between panes on the window's background, where the style draws it in one opaque colour.
        setProperty("upright", true);
    }
}

} // namespace nomira
