#pragma once

#include <QString>

#include <functional>

namespace nomira {

// At most `count` characters (code points) from the front of the text; a character written as two UTF-16
// units is never cut in half.
QString leadingCodePoints(const QString& text, qsizetype count);

// The text with every code point that `marked` picks written as "<U+XXXX>" (upper-case hexadecimal, at
// least four digits). A character written as two UTF-16 units is one code point and one marker; a lone
// surrogate is marked as itself.
QString withCodePointsMarked(const QString& text, const std::function<bool(char32_t)>& marked);

// Text a peer sent (the model, the booking service) as it is stored: the control characters below U+0020
// other than tab and line feed removed, as they only hide, garble or cut text, and at most `limit`
// characters (code points) kept, none cut in half.
QString peerText(const QString& text, qsizetype limit);

// Whether withControlsShown() leaves line breaks and tabs as they are (text of several lines) or shows them
// too (a name, which is one line).
enum class LineBreaks { shown, kept };

// Text from outside (a sender's name, a person from a search, a guest of a booking, the model's words) as
// it is shown: every character that steers the layout instead of being seen is written as "<U+XXXX>" —
// bidi embeddings, overrides, isolates and marks, the other format characters (zero-width spaces, soft
// hyphens, byte-order marks, tags), control characters, and line and paragraph separators. So such text
// can neither reorder itself or what is around it nor hide characters. The zero-width joiner and
// non-joiner stay: words of several scripts and emoji sequences need them, and they reorder nothing.
QString withControlsShown(const QString& text, LineBreaks lineBreaks = LineBreaks::shown);

// A peer's own words shown to the user (a server's refusal, a model server's error): peer text of at most
// maxPeerWords characters, on one line, with the characters that steer the layout shown (above), so the
// words can neither hide nor reorder what the message around them says.
inline constexpr qsizetype maxPeerWords = 500;
QString peerWords(const QString& text);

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
