#include "util/TypedInput.h"

#include "util/Format.h"
#include "util/Money.h"

#include <QRegularExpression>

#include <cmath>

namespace nomira {

namespace {

// The marks some locales put around a minus sign or a date's separators ("\u061C-١٢", "d\u200F/M\u200F/y")
// only order the text for display; people type without them.
QString withoutBidiMarks(QString text)
{
    return text.remove(QChar(0x061C)).remove(QChar(0x200E)).remove(QChar(0x200F));
}

bool isSpaceSeparator(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

QString plainSpaces(QString text)
{
    return text.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' ');
}

QString datePattern(const QLocale& locale)
{
    const QString pattern = localDatePattern(QStringLiteral("yMd"), locale);
    return plainSpaces(pattern.isEmpty() ? locale.dateFormat(QLocale::ShortFormat) : pattern);
}

QString timePattern(const QLocale& locale)
{
    const QString pattern = localDatePattern(QStringLiteral("jm"), locale);
    return plainSpaces(pattern.isEmpty() ? locale.timeFormat(QLocale::ShortFormat) : pattern);
}

// A one-letter month, day or hour field reads one or two digits, so "3/5" and "03/05" both read; quoted
// literals are kept as they are.
QString withoutLeadingZeros(const QString& pattern)
{
    QString result;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        qsizetype j = i + 1;
        if (c == u'\'') {
            while (j < pattern.size() && pattern.at(j) != u'\'')
                ++j;
            j = qMin(j + 1, pattern.size());
        } else {
            while (j < pattern.size() && pattern.at(j) == c)
                ++j;
            if (j - i == 2 && (c == u'M' || c == u'd' || c == u'h' || c == u'H')) {
                result += c;
                i = j;
                continue;
            }
        }
        result += pattern.mid(i, j - i);
        i = j;
    }
    return result;
}

QString lettersOnly(const QString& text)
{
    QString letters;
    for (const QChar c : text) {
        if (c.isLetter())
            letters += c.toLower();
    }
    return letters;
}

// The day period as the locale writes it ("PM"), from any case and any start of it ("p", "pm", "P.M."),
// with no space next to it; the pattern loses its spaces there too, so "3:00PM" and "3:00 PM" both read.
QString canonicalDayPeriod(QString text, const QLocale& locale)
{
    static const QRegularExpression word(QStringLiteral("\\s*(\\p{L}[\\p{L}.]*)\\s*"));
    const QRegularExpressionMatch match = word.match(text);
    if (!match.hasMatch())
        return text;
    const QString typed = lettersOnly(match.captured(1));
    const bool am = lettersOnly(locale.amText()).startsWith(typed);
    const bool pm = lettersOnly(locale.pmText()).startsWith(typed);
    if (am == pm)
        return text;
    return text.replace(match.capturedStart(), match.capturedLength(),
                        am ? locale.amText() : locale.pmText());
}

QString withoutDayPeriodSpaces(QString pattern)
{
    static const QRegularExpression spaced(QStringLiteral("(?:'\\s+'|\\s+)?(AP|ap|A|a)(?:'\\s+'|\\s+)?"));
    return pattern.replace(spaced, QStringLiteral("\\1"));
}

bool hasDayPeriod(const QString& pattern)
{
    return pattern.contains(u'A') || pattern.contains(u'a');
}

QString withFullYear(QString pattern)
{
    if (!pattern.contains(QStringLiteral("yyyy")))
        pattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return pattern;
}

// Which of the pattern's numeric fields (day, month, year, in the pattern's order) is the year; -1 without
// one. Quoted literals are skipped.
int yearField(const QString& pattern)
{
    int field = 0;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        qsizetype j = i + 1;
        while (j < pattern.size() && pattern.at(j) == c)
            ++j;
        if (c == u'y')
            return field;
        if (c == u'M' || c == u'd')
            ++field;
        i = j;
    }
    return -1;
}

// A two-digit year is this century's: its digits get "20" in front, in the same script, so the date is
// read whole with a four-digit year (read as 19xx first, "2/29/00" would be a day 1900 does not have).
QString withCentury(const QString& typed, const QString& pattern)
{
    const int year = yearField(pattern);
    int run = 0;
    for (qsizetype i = 0; year >= 0 && i < typed.size();) {
        if (!typed.at(i).isDigit()) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < typed.size() && typed.at(j).isDigit())
            ++j;
        if (run++ == year) {
            if (j - i != 2)
                break;
            const char16_t zero = char16_t(typed.at(i).unicode() - typed.at(i).digitValue());
            return typed.left(i) + QChar(zero + 2) + QChar(zero) + typed.mid(i);
        }
        i = j;
    }
    return typed;
}

// The local moment a clock shows. A time that the clocks skip when they change (02:30 on a spring-forward
// day) is taken as that long after the day's start, the moment the clocks then show as an hour later.
QDateTime localMoment(QDate date, QTime time)
{
    QDateTime moment(date, time);
    if (!moment.isValid())
        moment = date.startOfDay().addMSecs(time.msecsSinceStartOfDay());
    return moment;
}

} // namespace

std::optional<double> readNumber(const QString& text, const QLocale& locale)
{
    // The locale writes numbers with marks the reader refuses (bidirectional marks around the minus sign,
    // "\u061C-١٢" in Egyptian Arabic), and one kind of space for grouping where people type another.
    QString typed = withoutBidiMarks(text.trimmed());
    const QString group = locale.groupSeparator();
    if (group.size() == 1 && isSpaceSeparator(group.front())) {
        for (QChar& c : typed) {
            if (isSpaceSeparator(c))
                c = group.front();
        }
    }
    bool ok = false;
    const double value = locale.toDouble(typed, &ok);
    if (!ok || !moneyHeld(value))
        return std::nullopt;
    // "-0" is zero: a signed zero would be stored as "-0" and read back as 0.
    return value + 0.0;
}

QString typedDatePattern(bool withTime, const QLocale& locale)
{
    return withTime ? datePattern(locale) + u' ' + timePattern(locale) : datePattern(locale);
}

std::optional<QDateTime> readDateTime(const QString& text, const QDateTime& current, bool withTime,
                                      const QLocale& locale)
{
    QString typed = withoutBidiMarks(plainSpaces(text)).simplified();
    if (typed.isEmpty())
        return std::nullopt;
    QString clock = withoutBidiMarks(withoutLeadingZeros(timePattern(locale)));
    if (withTime && hasDayPeriod(clock)) {
        typed = canonicalDayPeriod(typed, locale);
        clock = withoutDayPeriodSpaces(clock);
    }
    const QDateTime now = current.toLocalTime();
    const QString day = withoutBidiMarks(withFullYear(withoutLeadingZeros(datePattern(locale))));
    if (withTime) {
        // Date and time are read apart, each from its side of a space, so a time the clocks skip still
        // reads.
        for (qsizetype space = typed.indexOf(u' '); space > 0; space = typed.indexOf(u' ', space + 1)) {
            const QDate date = locale.toDate(withCentury(typed.left(space), day), day);
            const QTime time = locale.toTime(typed.mid(space + 1), clock);
            if (date.isValid() && time.isValid())
                return localMoment(date, time);
        }
    }
    const QDate date = locale.toDate(withCentury(typed, day), day);
    if (date.isValid())
        return localMoment(date, now.time());
    if (withTime) {
        const QTime time = locale.toTime(typed, clock);
        if (time.isValid())
            return localMoment(now.date(), time);
    }
    return std::nullopt;
}

} // namespace nomira
