#include "model/InvoiceTotals.h"

#include "util/Money.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace nomira {

namespace {

using exact::Wide;

constexpr double unitsPer[] = {1, 10, 100, 1000, 10000};

// qty × price in minor units of `digits` fraction digits, rounded; nothing when the values are not finite
// or too large for exact work.
std::optional<Wide> productUnits(double a, double b, int digits)
{
    const auto x = exact::decimalOf(a);
    const auto y = exact::decimalOf(b);
    if (!x || !y)
        return std::nullopt;
    const auto product = exact::multiplied(x->digits, y->digits);
    if (!product)
        return std::nullopt;
    return exact::scaledRounded(*product, x->exponent + y->exponent + digits);
}

double fromUnits(Wide units, int digits)
{
    // An integer count of units never gives a signed zero.
    return double(units) / unitsPer[digits];
}

// Values beyond exact decimal work (not finite, or past 10^36) fall back to binary arithmetic.
double roundedBinary(double value, int digits)
{
    const double rounded = std::round(value * unitsPer[digits]) / unitsPer[digits];
    return rounded == 0 ? 0.0 : rounded;
}

struct Units {
    Wide subtotal = 0;
    Wide tax = 0;
    Wide total = 0;
};

std::optional<Units> exactUnits(const Invoice& invoice, int digits)
{
    Units units;
    for (const LineItem& line : invoice.items) {
        const auto amount = productUnits(line.qty, line.unitPrice, digits);
        if (!amount || __builtin_add_overflow(units.subtotal, *amount, &units.subtotal))
            return std::nullopt;
    }
    // tax units = subtotal units × rate / 100, with the rate as the decimal the user typed.
    const auto rate = exact::decimalOf(invoice.taxRate);
    const auto product = rate ? exact::multiplied(units.subtotal, rate->digits) : std::nullopt;
    const auto tax = product ? exact::scaledRounded(*product, rate->exponent - 2) : std::nullopt;
    if (!tax || __builtin_add_overflow(units.subtotal, *tax, &units.total))
        return std::nullopt;
    units.tax = *tax;
    return units;
}

} // namespace

double lineAmount(const LineItem& line, QStringView currencyCode)
{
    const int digits = minorUnitDigits(currencyCode);
    if (const auto units = productUnits(line.qty, line.unitPrice, digits))
        return fromUnits(*units, digits);
    return roundedBinary(line.qty * line.unitPrice, digits);
}

InvoiceTotals invoiceTotals(const Invoice& invoice, QStringView currencyCode)
{
    const int digits = minorUnitDigits(currencyCode);
    if (const auto units = exactUnits(invoice, digits))
        return {fromUnits(units->subtotal, digits), fromUnits(units->tax, digits),
                fromUnits(units->total, digits)};
    double subtotal = 0;
    for (const LineItem& line : invoice.items)
        subtotal += lineAmount(line, currencyCode);
    const double tax = roundedBinary(subtotal * invoice.taxRate / 100.0, digits);
    return {subtotal, tax, subtotal + tax};
}

bool invoiceFiguresHeld(const Invoice& invoice, QStringView currencyCode)
{
    const int digits = minorUnitDigits(currencyCode);
    const auto held = [digits](Wide units) { return moneyHeld(fromUnits(units, digits)); };
    const auto units = exactUnits(invoice, digits);
    if (!units || !held(units->subtotal) || !held(units->tax) || !held(units->total))
        return false;
    return std::all_of(invoice.items.begin(), invoice.items.end(), [&](const LineItem& line) {
        const auto amount = productUnits(line.qty, line.unitPrice, digits);
        return amount && held(*amount);
    });
}

} // namespace nomira
