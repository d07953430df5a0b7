#include "modules/writing/TextChecks.h"

#include <algorithm>

namespace nomira::TextChecks {

namespace {

// The counts of what is seen at the positions `from` to `to` of the text, their neighbours included.
Counts countsIn(QStringView text, qsizetype from, qsizetype to)
{
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, text.size());
    Counts counts;
    bool afterSpace = from == 0 || text[from - 1].isSpace();
    for (qsizetype at = from; at < to; ++at) {
        const QChar character = text[at];
        const bool space = character.isSpace();
        if (!space && afterSpace)
            ++counts.words;
        afterSpace = space;
        if (character == QChar(0x2014))
            ++counts.emDashes;
        else if (character == u'!')
            ++counts.exclamations;
        else if (character == u'#' && at + 1 < text.size() && text[at + 1] == u' ' &&
                 (at == 0 || text[at - 1] == u'\n'))
            ++counts.headings;
    }
    return counts;
}

} // namespace

Counts countsOf(const QString& text)
{
    return countsIn(text, 0, text.size());
}

Counts countsAfterEdit(Counts counts, const QString& before, const QString& after, qsizetype at,
                       qsizetype removed, qsizetype added)
{
    // A position's count looks at the character before it and the one after: those within one character
    // of the edit are counted again, the others are as they were.
    const Counts gone = countsIn(before, at - 1, at + removed + 1);
    const Counts come = countsIn(after, at - 1, at + added + 1);
    counts.words += come.words - gone.words;
    counts.emDashes += come.emDashes - gone.emDashes;
    counts.exclamations += come.exclamations - gone.exclamations;
    counts.headings += come.headings - gone.headings;
    return counts;
}

QString words(const Counts& counts)
{
    return QString::number(counts.words);
}

QString emDashes(const Counts& counts)
{
    return counts.emDashes > 0 ? QStringLiteral("found, remove") : QStringLiteral("none");
}

QString exclamations(const Counts& counts)
{
    return counts.exclamations == 0 ? QStringLiteral("none")
                                    : QString::number(counts.exclamations) + QStringLiteral(", remove");
}

QString heading(const Counts& counts)
{
    return counts.headings > 0 ? QStringLiteral("present") : QStringLiteral("missing");
}

} // namespace nomira::TextChecks
