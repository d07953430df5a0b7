#include "util/Format.h"

#include "util/Money.h"

#include <QHash>

#include <cmath>

#include <unicode/udatpg.h>
#include <unicode/unum.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

namespace nomira {

namespace {

const UChar* utf16(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

QString fromUtf16(const UChar* text, int32_t length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

struct NumberFormatCloser {
    void operator()(UNumberFormat* format) const { unum_close(format); }
};

struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator* generator) const { udatpg_close(generator); }
};

// One field of an ICU pattern (a run of one letter) in QDateTime's syntax; fields these skeletons never
// produce are dropped.
QString qtField(QChar letter, qsizetype count)
{
    switch (letter.unicode()) {
    case 'y':
    case 'u':
    case 'r':
        return count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    case 'M':
    case 'L':
        return QString(qMin<qsizetype>(count, 4), u'M');
    case 'd':
        return QString(qMin<qsizetype>(count, 2), u'd');
    case 'E':
    case 'c':
    case 'e':
        return count >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
    case 'h':
    case 'K':
        return QString(qMin<qsizetype>(count, 2), u'h');
    case 'H':
    case 'k':
        return QString(qMin<qsizetype>(count, 2), u'H');
    case 'm':
        return QString(qMin<qsizetype>(count, 2), u'm');
    case 's':
        return QString(qMin<qsizetype>(count, 2), u's');
    case 'a':
    case 'b':
    case 'B':
        return QStringLiteral("AP");
    default:
        return {};
    }
}

QString quoted(const QString& literal)
{
    if (literal.isEmpty())
        return {};
    QString escaped = literal;
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

QString qtPattern(const QString& icuPattern)
{
    QString result;
    QString literal;
    for (qsizetype i = 0; i < icuPattern.size();) {
        const QChar c = icuPattern.at(i);
        if (c == u'\'') {
            // A quoted run, where '' stands for one quote; a bare '' outside quotes is a quote too.
            qsizetype j = i + 1;
            if (j < icuPattern.size() && icuPattern.at(j) == u'\'') {
                literal += u'\'';
                i = j + 1;
                continue;
            }
            while (j < icuPattern.size()) {
                if (icuPattern.at(j) == u'\'') {
                    if (j + 1 < icuPattern.size() && icuPattern.at(j + 1) == u'\'') {
                        literal += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += icuPattern.at(j++);
            }
            i = j + 1;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype j = i;
            while (j < icuPattern.size() && icuPattern.at(j) == c)
                ++j;
            result += quoted(literal);
            literal.clear();
            result += qtField(c, j - i);
            i = j;
        } else {
            literal += c;
            ++i;
        }
    }
    return result + quoted(literal);
}

// ICU's name for the locale. Qt's "C" locale reads as American English without grouping; ICU would take
// "C" for its root locale, whose patterns nobody uses.
QByteArray icuLocaleId(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US_POSIX");
    return locale.name().toLatin1();
}

// The fraction digits an amount shows: at least the currency's minor unit, at most `most`, those between
// only where the amount has them.
struct FractionDigits {
    int least;
    int most;
};

// One currency formatter per currency, locale and number of fraction digits, kept for the thread's life:
// opening one costs far more than formatting with it. None when ICU cannot make one.
const UNumberFormat* currencyFormat(const QString& currencyCode, const QLocale& locale, FractionDigits digits)
{
    using Format = std::unique_ptr<UNumberFormat, NumberFormatCloser>;
    thread_local std::unordered_map<std::string, Format> formats;
    const QByteArray localeId = icuLocaleId(locale);
    std::string key = localeId.toStdString() + '/' + currencyCode.toStdString() + '/' +
                      std::to_string(digits.least) + '/' + std::to_string(digits.most);
    if (const auto found = formats.find(key); found != formats.end())
        return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    Format format(unum_open(UNUM_CURRENCY, nullptr, 0, localeId.constData(), nullptr, &status));
    if (U_SUCCESS(status)) {
        unum_setTextAttribute(format.get(), UNUM_CURRENCY_CODE, utf16(currencyCode),
                              int32_t(currencyCode.size()), &status);
        // Set after the code, which brings the digits ICU's own data gives the currency.
        unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, digits.least);
        unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, digits.most);
    }
    if (U_FAILURE(status))
        format.reset();
    return formats.emplace(std::move(key), std::move(format)).first->second.get();
}

FractionDigits amountDigits(const QString& currencyCode)
{
    const int digits = minorUnitDigits(currencyCode);
    return {digits, digits};
}

FractionDigits priceDigits(const QString& currencyCode)
{
    const int digits = minorUnitDigits(currencyCode);
    return {digits, std::max(digits, unitPriceDigits)};
}

// The amount rounded by the money rule to `digits.most` fraction digits, in the locale's digits, grouping
// and decimal sign; zeros at its end past `digits.least` are dropped, the decimal sign with the last.
QString plainFigure(double amount, const QLocale& locale, FractionDigits digits)
{
    QString text = locale.toString(roundedTo(amount, digits.most), 'f', digits.most);
    const QString zero = locale.zeroDigit();
    int dropped = 0;
    for (; dropped < digits.most - digits.least && text.endsWith(zero); ++dropped)
        text.chop(zero.size());
    if (dropped > 0 && dropped == digits.most && text.endsWith(locale.decimalPoint()))
        text.chop(locale.decimalPoint().size());
    return text;
}

QString currencyText(double amount, const QString& currencyCode, const QLocale& locale, FractionDigits digits)
{
    if (const UNumberFormat* format = currencyFormat(currencyCode, locale, digits)) {
        UErrorCode status = U_ZERO_ERROR;
        UChar buffer[128];
        const int32_t length = unum_formatDouble(format, amount, buffer, 128, nullptr, &status);
        if (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING && length > 0)
            return fromUtf16(buffer, length);
    }
    // The plain form: no grouping, a point, no sign of the currency.
    return plainFigure(amount, QLocale::c(), digits);
}

// True when a formatted amount has no digit other than zero, so a minus sign before it would mean nothing.
bool showsZero(const QString& text)
{
    for (const QChar c : text) {
        if (c.digitValue() > 0)
            return false;
    }
    return true;
}

// The amount is rounded by the one money rule first, so the formatter's own rounding (half to even, or the
// binary value's) never decides a digit. An amount that rounds to zero shows as zero, never as "-0.00".
QString signedCurrencyText(double amount, const QString& currencyCode, const QLocale& locale,
                           FractionDigits digits)
{
    const QString text = currencyText(roundedTo(amount, digits.most), currencyCode, locale, digits);
    if (std::signbit(amount) && showsZero(text))
        return currencyText(0.0, currencyCode, locale, digits);
    return text;
}

} // namespace

QString money(double amount, const QString& currencyCode, const QLocale& locale)
{
    return signedCurrencyText(amount, currencyCode, locale, amountDigits(currencyCode));
}

QString unitPrice(double amount, const QString& currencyCode, const QLocale& locale)
{
    return signedCurrencyText(amount, currencyCode, locale, priceDigits(currencyCode));
}

QString amountText(double amount, const QString& currencyCode, const QLocale& locale)
{
    return plainFigure(amount, locale, amountDigits(currencyCode));
}

QString unitPriceText(double price, const QString& currencyCode, const QLocale& locale)
{
    return plainFigure(price, locale, priceDigits(currencyCode));
}

QString localDatePattern(const QString& skeleton, const QLocale& locale)
{
    // Asking ICU for a locale's pattern is slow; the answer for one locale and skeleton never changes.
    thread_local QHash<QString, QString> cache;
    const QString key = locale.name() + u'|' + skeleton;
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    const QByteArray localeId = icuLocaleId(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(
        udatpg_open(localeId.constData(), &status));
    UChar buffer[128];
    int32_t length = 0;
    if (U_SUCCESS(status))
        length = udatpg_getBestPattern(generator.get(), utf16(skeleton), int32_t(skeleton.size()), buffer,
                                       128, &status);
    QString pattern;
    if (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING && length > 0)
        pattern = qtPattern(fromUtf16(buffer, length));
    cache.insert(key, pattern);
    return pattern;
}

QString shortDate(const QDateTime& moment, const QLocale& locale)
{
    QString pattern = localDatePattern(QStringLiteral("yMMMd"), locale);
    if (pattern.isEmpty())
        pattern = locale.dateFormat(QLocale::ShortFormat);
    return locale.toString(moment.toLocalTime(), pattern);
}

QString shortDate(Date moment, const QLocale& locale)
{
    return shortDate(moment.toDateTime(), locale);
}

QString shortTime(const QDateTime& moment, const QLocale& locale)
{
    QString pattern = localDatePattern(QStringLiteral("jm"), locale);
    if (pattern.isEmpty())
        pattern = locale.timeFormat(QLocale::ShortFormat);
    return locale.toString(moment.toLocalTime(), pattern);
}

QString shortTime(Date moment, const QLocale& locale)
{
    return shortTime(moment.toDateTime(), locale);
}

} // namespace nomira
