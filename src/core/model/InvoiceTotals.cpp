#include "model/InvoiceTotals.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace nomira {

namespace {

// 128 bits hold the product of two 17-digit decimals exactly.
__extension__ using Wide = __int128;

// A finite double as its shortest decimal form: digits × 10^exponent.
struct Decimal {
    Wide digits = 0;
    int exponent = 0;
};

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

std::optional<Wide> power10(int n)
{
    if (n < 0 || n > 37)
        return std::nullopt;
    Wide result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

std::optional<Wide> multiplied(Wide a, Wide b)
{
    Wide result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

// value × 10^scale rounded to an integer, half away from zero.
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

// qty × price in cents, rounded; nothing when the values are not finite or too large for exact work.
std::optional<Wide> productCents(double a, double b)
{
    const auto x = decimalOf(a);
    const auto y = decimalOf(b);
    if (!x || !y)
        return std::nullopt;
    const auto product = multiplied(x->digits, y->digits);
    if (!product)
        return std::nullopt;
    return scaledRounded(*product, x->exponent + y->exponent + 2);
}

double fromCents(Wide cents)
{
    // An integer count of cents never gives a signed zero.
    return double(cents) / 100.0;
}

// Values beyond exact decimal work (not finite, or past 10^36) fall back to binary arithmetic.
double roundedBinary(double value)
{
    const double rounded = std::round(value * 100.0) / 100.0;
    return rounded == 0 ? 0.0 : rounded;
}

} // namespace

double lineAmount(const LineItem& line)
{
    if (const auto cents = productCents(line.qty, line.unitPrice))
        return fromCents(*cents);
    return roundedBinary(line.qty * line.unitPrice);
}

InvoiceTotals invoiceTotals(const Invoice& invoice)
{
    Wide subtotalCents = 0;
    bool exact = true;
    for (const LineItem& line : invoice.items) {
        const auto cents = productCents(line.qty, line.unitPrice);
        if (!cents || __builtin_add_overflow(subtotalCents, *cents, &subtotalCents)) {
            exact = false;
            break;
        }
    }
    if (exact) {
        // tax cents = subtotal cents × rate / 100, with the rate as the decimal the user typed.
        const auto rate = decimalOf(invoice.taxRate);
        const auto product = rate ? multiplied(subtotalCents, rate->digits) : std::nullopt;
        const auto taxCents = product ? scaledRounded(*product, rate->exponent - 2) : std::nullopt;
        Wide totalCents = 0;
        if (taxCents && !__builtin_add_overflow(subtotalCents, *taxCents, &totalCents))
            return {fromCents(subtotalCents), fromCents(*taxCents), fromCents(totalCents)};
    }
    double subtotal = 0;
    for (const LineItem& line : invoice.items)
        subtotal += lineAmount(line);
    const double tax = roundedBinary(subtotal * invoice.taxRate / 100.0);
    return {subtotal, tax, subtotal + tax};
}

} // namespace nomira
