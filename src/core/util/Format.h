#pragma once

#include "model/Date.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace nomira {

// The short texts every screen labels amounts, days and times with. Each call reads the locale it is
// given (by default the application's current locale), so a change of locale shows at the next call.

// The amount in the currency's style for the locale, to the digits of the currency's minor unit
// (minorUnitDigits: "$1,234.50", "¥1,235", "KWD 1.235"), rounded by the money rule (util/Money.h); a plain
// figure ("1234.50") when the currency formatter cannot format it (for example a code it refuses). An
// amount that rounds to zero never shows a minus sign.
QString money(double amount, const QString& currencyCode, const QLocale& locale = QLocale());
// A price per unit, which may be finer than the currency's minor unit: as money(), but with the fraction
// digits it has beyond the currency's own, up to unitPriceDigits ("$0.125", "$10.00", "¥12.5").
QString unitPrice(double amount, const QString& currencyCode, const QLocale& locale = QLocale());

// What amount and price fields show: the figures of money() and unitPrice() without the currency's sign, in
// the locale's digits and grouping ("1,234.50", "1,235", "0.125").
QString amountText(double amount, const QString& currencyCode, const QLocale& locale = QLocale());
QString unitPriceText(double price, const QString& currencyCode, const QLocale& locale = QLocale());

// Day, abbreviated month and year in the locale's order, in the local time zone ("Mar 5, 2025").
QString shortDate(const QDateTime& moment, const QLocale& locale = QLocale());
QString shortDate(Date moment, const QLocale& locale = QLocale());

// Hour and minute, with the day-period marker where the locale uses a 12-hour clock ("3:15 PM").
QString shortTime(const QDateTime& moment, const QLocale& locale = QLocale());
QString shortTime(Date moment, const QLocale& locale = QLocale());

// The locale's pattern for an ICU date skeleton ("yMMMd", "jm"), written in QDateTime's format syntax.
QString localDatePattern(const QString& skeleton, const QLocale& locale);

} // namespace nomira
