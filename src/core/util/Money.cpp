#include "util/Money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <system_error>

namespace nomira {

namespace exact {

namespace {

std::optional<Wide> power10(int n)
{
    if (n < 0 || n > 37)
        return std::nullopt;
    Wide result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

} // namespace

std::optional<Decimal> decimalOf(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    if (error != std::errc())
        return std::nullopt;
    Decimal decimal;
    bool negative = false;
    int fractionDigits = 0;
    bool inFraction = false;
    const char* p = text;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        decimal.digits = decimal.digits * 10 + (*p - '0');
        if (inFraction)
            ++fractionDigits;
    }
    int exponent = 0;
    if (p < end)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    decimal.exponent = exponent - fractionDigits;
    if (negative)
        decimal.digits = -decimal.digits;
    return decimal;
}

std::optional<Wide> multiplied(Wide a, Wide b)
{
    Wide result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

std::optional<Wide> scaledRounded(Wide value, int scale)
{
    if (scale >= 0) {
        const auto factor = power10(scale);
        return factor ? multiplied(value, *factor) : std::nullopt;
    }
    // |value| < 10^38: dividing by more than 10^38 leaves less than half a unit.
    const auto divisor = power10(-scale);
    if (!divisor)
        return Wide(0);
    const Wide quotient = value / *divisor;
    const Wide remainder = value % *divisor;
    const Wide twice = remainder < 0 ? -remainder * 2 : remainder * 2;
    if (twice >= *divisor)
        return quotient + (value < 0 ? -1 : 1);
    return quotient;
}

} // namespace exact

namespace {

constexpr double unitsPer[] = {1, 10, 100, 1000, 10000};

// Binary rounding gives the decimal rule's answer unless the scaled value lies within its own rounding error
// of a half unit; most amounts are far from one and skip the decimal work.
std::optional<double> quickUnits(double value, int digits)
{
    const double scaled = value * unitsPer[digits];
    const double whole = std::round(scaled);
    const double fromHalf = std::abs(std::abs(scaled - whole) - 0.5);
    if (fromHalf > std::abs(scaled) * 1e-14 + 1e-9)
        return whole;
    return std::nullopt;
}

} // namespace

bool moneyHeld(double value)
{
    return std::isfinite(value) && std::abs(value) < moneyLimit;
}

std::optional<qint64> scaledUnits(double value, int digits)
{
    Q_ASSERT(digits >= 0 && digits <= 4);
    if (!moneyHeld(value))
        return std::nullopt;
    std::optional<qint64> units;
    if (const auto quick = quickUnits(value, digits)) {
        units = qint64(*quick);
    } else {
        const auto decimal = exact::decimalOf(value);
        const auto rounded =
            decimal ? exact::scaledRounded(decimal->digits, decimal->exponent + digits) : std::nullopt;
        if (!rounded)
            return std::nullopt;
        units = qint64(*rounded);
    }
    if (std::abs(double(*units)) >= moneyLimit * unitsPer[digits])
        return std::nullopt;
    return units;
}

int minorUnitDigits(QStringView currencyCode)
{
    // The current codes whose minor unit is not two digits, in order; a code is matched in any case, as the
    // currency formatter reads it.
    struct Unit {
        char code[4];
        int digits;
    };
    static constexpr Unit units[] = {
        {"BHD", 3}, {"BIF", 0}, {"CLF", 4}, {"CLP", 0}, {"DJF", 0}, {"GNF", 0}, {"IQD", 3},
        {"ISK", 0}, {"JOD", 3}, {"JPY", 0}, {"KMF", 0}, {"KRW", 0}, {"KWD", 3}, {"LYD", 3},
        {"OMR", 3}, {"PYG", 0}, {"RWF", 0}, {"TND", 3}, {"UGX", 0}, {"UYI", 0}, {"UYW", 4},
        {"VND", 0}, {"VUV", 0}, {"XAF", 0}, {"XOF", 0}, {"XPF", 0},
    };
    if (currencyCode.size() != 3)
        return 2;
    char code[4] = {};
    for (int i = 0; i < 3; ++i) {
        const char16_t letter = currencyCode[i].toUpper().unicode();
        if (letter < u'A' || letter > u'Z')
            return 2;
        code[i] = char(letter);
    }
    const auto found =
        std::lower_bound(std::begin(units), std::end(units), code, [](const Unit& unit, const char* key) {
            return std::char_traits<char>::compare(unit.code, key, 3) < 0;
        });
    if (found != std::end(units) && std::char_traits<char>::compare(found->code, code, 3) == 0)
        return found->digits;
    return 2;
}

double roundedTo(double value, int digits)
{
    if (const auto units = scaledUnits(value, digits))
        return double(*units) / unitsPer[digits];
    // Past 2^53 a double has no fraction left to round.
    if (!std::isfinite(value) || std::abs(value) >= 1e16)
        return value;
    // An integer count of units never gives a signed zero; neither does this.
    const double rounded = std::round(value * unitsPer[digits]) / unitsPer[digits];
    return rounded == 0 ? 0.0 : rounded;
}

} // namespace nomira
