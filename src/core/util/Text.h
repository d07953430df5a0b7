#pragma once

#include <QString>

namespace nomira {

// At most `count` characters (code points) from the front of the text; a character written as two UTF-16
// units is never cut in half.
QString leadingCodePoints(const QString& text, qsizetype count);

} // namespace nomira
