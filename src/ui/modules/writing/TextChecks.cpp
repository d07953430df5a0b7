#include "modules/writing/TextChecks.h"

namespace nomira::TextChecks {

QString words(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (const QChar character : text) {
        const bool space = character.isSpace();
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
    return QString::number(count);
}

QString emDashes(const QString& text)
{
    return text.contains(QChar(0x2014)) ? QStringLiteral("found, remove") : QStringLiteral("none");
}

QString exclamations(const QString& text)
{
    const qsizetype count = text.count(u'!');
    return count == 0 ? QStringLiteral("none") : QString::number(count) + QStringLiteral(", remove");
}

QString heading(const QString& text)
{
    return text.startsWith(QLatin1StringView("# ")) || text.contains(QLatin1StringView("\n# "))
               ? QStringLiteral("present")
               : QStringLiteral("missing");
}

} // namespace nomira::TextChecks
