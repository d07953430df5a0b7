#pragma once

#include <QString>

namespace nomira {

// At most `count` characters (code points) from the front of the text; a character written as two UTF-16
// units is never cut in half.
QString leadingCodePoints(const QString& text, qsizetype count);

// The value of a hexadecimal digit, either case; -1 for any other character.
inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace nomira
