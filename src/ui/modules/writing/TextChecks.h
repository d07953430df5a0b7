#pragma once

#include <QString>

namespace nomira::TextChecks {

// How a text stands against the house rules for copy: its length, and the marks the model is told to
// avoid. Each function gives the value the "Checks" rows show.

// Pieces between runs of white space (line breaks and tabs included), counted; "0" for blank text.
QString words(const QString& text);
// "found, remove" when the text holds an em dash, else "none".
QString emDashes(const QString& text);
// "none", or the number of exclamation marks followed by ", remove".
QString exclamations(const QString& text);
// "present" when a line begins with "# " (a level-one heading), else "missing".
QString heading(const QString& text);

} // namespace nomira::TextChecks
