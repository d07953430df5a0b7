#pragma once

class QWidget;

namespace nomira {

// Stores what the user typed in the field that has the focus in `window`: a number or date field keeps
// its text until the user is done with it, and a themed button never takes the focus from it, so an action
// pressed straight from the field would otherwise act on the value from before the edit.
void finishEditing(QWidget* window);

} // namespace nomira
