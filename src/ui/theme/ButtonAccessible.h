#pragma once

#include <QAccessible>

class QAbstractButton;

namespace nomira {

// A button that stands for an item the user selects (a tab, a side item, a module tile) carries its
// selection in its checked state while clicks never toggle it. Assistive technology hears it with `role`,
// its selected state, and a press action that does what a click does (the stock toggle action would only
// flip the checked state).
void makeSelectable(QAbstractButton* button, QAccessible::Role role);

// Assistive technology's press clicks the button at once. The stock press clicks a moment later, when the
// button may already show another record: a panel refilled for the next one would act on that. Called
// before anything is told of the button (its text set, say), which would fix the stock interface on it.
void makePressClickAtOnce(QAbstractButton* button);

} // namespace nomira
