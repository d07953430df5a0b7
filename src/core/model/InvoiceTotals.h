#pragma once

#include "model/Records.h"

namespace nomira {

// The money of one invoice in a currency, computed in decimal so that it always adds up: each line is
// quantity times unit price rounded to the currency's minor unit (the cent, the whole yen; half away from
// zero, on the decimal values the user typed, not on their binary approximations), the subtotal is the sum
// of the rounded lines, the tax is subtotal times rate / 100 rounded the same way, and the total is
// subtotal plus tax. Every screen, file and message that shows an invoice amount takes it from here. The
// stored quantities, prices and rate are unchanged.
struct InvoiceTotals {
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};

InvoiceTotals invoiceTotals(const Invoice& invoice, QStringView currencyCode);

// One line's amount, rounded as it counts in the subtotal.
double lineAmount(const LineItem& line, QStringView currencyCode);

// Whether every amount of the invoice (each line, the subtotal, the tax and the total) is worked out in
// decimal and held exactly (below moneyLimit in size).
bool invoiceFiguresHeld(const Invoice& invoice, QStringView currencyCode);

} // namespace nomira
