/*
 * Cleans text from outside and marks what in it steers the layout. Peer text loses the C0 controls
 * other than tab and line feed and is then cut to a count of code points. Marking walks the text
 * by code point and copies unmarked runs through whole.
 */
#include "util/Text.h"

namespace nomira {

namespace {

bool steersLayout(char32_t c, LineBreaks lineBreaks)
{
    // The two joiners stay unmarked even though their category is a format one.
    if (c == 0x200C || c == 0x200D)
        return false;
    if (lineBreaks == LineBreaks::kept && (c == u'\n' || c == u'\t'))
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString peerText(const QString& text, qsizetype limit)
{
    QString kept = text;
    // Controls are removed before the cut, so dropped ones do not use up the limit. Surrogates lie
    // far above U+0020, so neither half of a pair is removed.
    kept.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
    return leadingCodePoints(kept, limit);
}

QString withCodePointsMarked(const QString& text, const std::function<bool(char32_t)>& marked)
{
    QString shown;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const qsizetype width = pair ? 2 : 1;
        if (marked(c)) {
            shown += QStringView(text).mid(copied, i - copied);
            // The width of 4 pads short values, so a tab becomes "<U+0009>"; a code point above
            // U+FFFF gets five or six digits.
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            copied = i + width;
        }
        i += width;
    }
    if (copied == 0)
        return text;
    shown += QStringView(text).mid(copied);
    return shown;
}

QString withControlsShown(const QString& text, LineBreaks lineBreaks)
{
    return withCodePointsMarked(text, [lineBreaks](char32_t c) { return steersLayout(c, lineBreaks); });
}

QString peerWords(const QString& text)
{
    // The default LineBreaks::shown marks the tabs and line feeds that peerText kept, which puts
    // the words on one line.
    return withControlsShown(peerText(text, maxPeerWords));
}

QString leadingCodePoints(const QString& text, qsizetype count)
{
    qsizetype end = 0;
    // A valid pair is one step of two units: "a😀b" with a count of 2 ends at 3.
    for (qsizetype taken = 0; taken < count && end < text.size(); ++taken)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

} // namespace nomira
