#pragma once

#include <QAccessible>

class QAbstractButton;

namespace nomira {

// A button that stands for an item the user selects (a tab, a side item, a module tile) carries its
// selection in its checked state while clicks never toggle it. Assistive technology hears it with `role`,
// its selected state, and a press action that does what a click does (the stock toggle action would only
// flip the checked state).
void makeSelectable(QAbstractButton* button, QAccessible::Role role);

} // namespace nomira
