#pragma once

class QWidget;

namespace nomira {

// Where the keyboard goes once a screen's "New …" action made a record and opened its editor: to the
// editor's first field, so the keys typed next fill the record instead of going nowhere. A one-line field
// has its text selected, so typing replaces the default a record starts with (a new event's title); Tab
// goes on through the editor from there.
void focusNewRecord(QWidget* editor);

} // namespace nomira
