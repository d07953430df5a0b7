#pragma once

#include <QString>

namespace nomira::TextChecks {

// How a text stands against the house rules for copy: its length, and the marks the model is told to
// avoid. Each function gives the value the "Checks" rows show, from the text's counts.

// What the checks count. Each count adds up what is seen at each position of the text, looking no further
// than one character either side, so an edit changes it only around the edited part.
struct Counts {
    // Positions where a piece between runs of white space (line breaks and tabs included) begins.
    qsizetype words = 0;
    qsizetype emDashes = 0;
    qsizetype exclamations = 0;
    // "# " (a level-one heading) at the text's start or after a line feed.
    qsizetype headings = 0;

    bool operator==(const Counts&) const = default;
};

Counts countsOf(const QString& text);
// The counts of `after`: `before`, whose counts are `counts`, with its `removed` characters at `at`
// replaced by the `added` characters there. Only the edited part and a character on each side are read.
Counts countsAfterEdit(Counts counts, const QString& before, const QString& after, qsizetype at,
                       qsizetype removed, qsizetype added);

// The count of words; "0" for blank text.
QString words(const Counts& counts);
// "found, remove" when the text holds an em dash, else "none".
QString emDashes(const Counts& counts);
// "none", or the number of exclamation marks followed by ", remove".
QString exclamations(const Counts& counts);
// "present" when a line begins with "# ", else "missing".
QString heading(const Counts& counts);

} // namespace nomira::TextChecks
