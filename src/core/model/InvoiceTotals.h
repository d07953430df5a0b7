#pragma once

#include "model/Records.h"

namespace nomira {

// The money of one invoice, computed in decimal so that it always adds up: each line is quantity times
// unit price rounded to the cent (half away from zero, on the decimal values the user typed, not on
// their binary approximations), the subtotal is the sum of the rounded lines, the tax is subtotal times
// rate / 100 rounded the same way, and the total is subtotal plus tax. Every screen, file and message
// that shows an invoice amount takes it from here. The stored quantities, prices and rate are unchanged.
struct InvoiceTotals {
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};

InvoiceTotals invoiceTotals(const Invoice& invoice);

// One line's amount, rounded as it counts in the subtotal.
double lineAmount(const LineItem& line);

// Whether every amount of the invoice (each line, the subtotal, the tax and the total) is worked out in
// decimal and held exactly (below moneyLimit in size).
bool invoiceFiguresHeld(const Invoice& invoice);

} // namespace nomira
