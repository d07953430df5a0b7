#include "model/InvoiceTotals.h"

#include "util/Money.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace nomira {

namespace {

using exact::Wide;

// qty × price in cents, rounded; nothing when the values are not finite or too large for exact work.
std::optional<Wide> productCents(double a, double b)
{
    const auto x = exact::decimalOf(a);
    const auto y = exact::decimalOf(b);
    if (!x || !y)
        return std::nullopt;
    const auto product = exact::multiplied(x->digits, y->digits);
    if (!product)
        return std::nullopt;
    return exact::scaledRounded(*product, x->exponent + y->exponent + 2);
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

struct Cents {
    Wide subtotal = 0;
    Wide tax = 0;
    Wide total = 0;
};

std::optional<Cents> exactCents(const Invoice& invoice)
{
    Cents cents;
    for (const LineItem& line : invoice.items) {
        const auto amount = productCents(line.qty, line.unitPrice);
        if (!amount || __builtin_add_overflow(cents.subtotal, *amount, &cents.subtotal))
            return std::nullopt;
    }
    // tax cents = subtotal cents × rate / 100, with the rate as the decimal the user typed.
    const auto rate = exact::decimalOf(invoice.taxRate);
    const auto product = rate ? exact::multiplied(cents.subtotal, rate->digits) : std::nullopt;
    const auto tax = product ? exact::scaledRounded(*product, rate->exponent - 2) : std::nullopt;
    if (!tax || __builtin_add_overflow(cents.subtotal, *tax, &cents.total))
        return std::nullopt;
    cents.tax = *tax;
    return cents;
}

bool centsHeld(Wide cents)
{
    return moneyHeld(fromCents(cents));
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
    if (const auto cents = exactCents(invoice))
        return {fromCents(cents->subtotal), fromCents(cents->tax), fromCents(cents->total)};
    double subtotal = 0;
    for (const LineItem& line : invoice.items)
        subtotal += lineAmount(line);
    const double tax = roundedBinary(subtotal * invoice.taxRate / 100.0);
    return {subtotal, tax, subtotal + tax};
}

bool invoiceFiguresHeld(const Invoice& invoice)
{
    const auto cents = exactCents(invoice);
    if (!cents || !centsHeld(cents->subtotal) || !centsHeld(cents->tax) || !centsHeld(cents->total))
        return false;
    return std::all_of(invoice.items.begin(), invoice.items.end(), [](const LineItem& line) {
        const auto amount = productCents(line.qty, line.unitPrice);
        return amount && centsHeld(*amount);
    });
}

} // namespace nomira
