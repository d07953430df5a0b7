#include "util/TypedInput.h"

#include "util/Format.h"

#include <QRegularExpression>

#include <cmath>

namespace nomira {

namespace {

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

// The pattern with a four-digit year, then with a two-digit one, which reads as this century.
QList<QString> yearForms(const QString& pattern)
{
    QString full = pattern;
    if (!full.contains(QStringLiteral("yyyy")))
        full.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    QString twoDigits = full;
    twoDigits.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    return {full, twoDigits};
}

QDate inThisCentury(QDate date, const QString& pattern)
{
    return pattern.contains(QStringLiteral("yyyy")) ? date : date.addYears(100);
}

} // namespace

std::optional<double> readNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString typedDatePattern(bool withTime, const QLocale& locale)
{
    return withTime ? datePattern(locale) + u' ' + timePattern(locale) : datePattern(locale);
}

std::optional<QDateTime> readDateTime(const QString& text, const QDateTime& current, bool withTime,
                                      const QLocale& locale)
{
    QString typed = plainSpaces(text).simplified();
    if (typed.isEmpty())
        return std::nullopt;
    QString clock = withoutLeadingZeros(timePattern(locale));
    if (withTime && hasDayPeriod(clock)) {
        typed = canonicalDayPeriod(typed, locale);
        clock = withoutDayPeriodSpaces(clock);
    }
    const QDateTime now = current.toLocalTime();
    for (const QString& day : yearForms(withoutLeadingZeros(datePattern(locale)))) {
        if (withTime) {
            const QDateTime both = locale.toDateTime(typed, day + u' ' + clock);
            if (both.isValid())
                return QDateTime(inThisCentury(both.date(), day), both.time());
        }
        const QDate date = locale.toDate(typed, day);
        if (date.isValid())
            return QDateTime(inThisCentury(date, day), now.time());
    }
    if (withTime) {
        const QTime time = locale.toTime(typed, clock);
        if (time.isValid())
            return QDateTime(now.date(), time);
    }
    return std::nullopt;
}

} // namespace nomira
