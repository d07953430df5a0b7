#pragma once

class QWidget;

namespace nomira {

// The rest of a double or triple click that began on `dialog` (a confirmation) stays with it: when its
// first click closes the dialog, the presses that follow within the double-click time and distance, and
// their releases, land nowhere instead of on the window behind (where they would deselect a row or press
// a button). The first press after that gesture goes through as usual.
void keepClicksInDialog(QWidget* dialog);

} // namespace nomira
