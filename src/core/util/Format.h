#pragma once

#include "model/Date.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace nomira {

// The short texts every screen labels amounts, days and times with. Each call reads the locale it is
// given (by default the application's current locale), so a change of locale shows at the next call.

// The amount in the currency's style for the locale, at most two fraction digits, rounded by the money rule
// (util/Money.h); "%.2f" when the currency formatter cannot format it (for example a code it refuses). An
// amount that rounds to zero never shows a minus sign.
QString money(double amount, const QString& currencyCode, const QLocale& locale = QLocale());
// A price per unit, which may be finer than the currency's smallest unit: as money(), but with the fraction
// digits it has beyond the currency's own, up to four ("$0.125", "$10.00").
QString unitPrice(double amount, const QString& currencyCode, const QLocale& locale = QLocale());

// A plain figure, no currency sign, in the locale's digits and grouping, rounded by the money rule to at most
// maxFractionDigits (2 to 4) and shown with at least two: what amount and price fields show ("1,234.50",
// "0.125").
QString amountText(double amount, const QLocale& locale = QLocale(), int maxFractionDigits = 2);

// Day, abbreviated month and year in the locale's order, in the local time zone ("Mar 5, 2025").
QString shortDate(const QDateTime& moment, const QLocale& locale = QLocale());
QString shortDate(Date moment, const QLocale& locale = QLocale());

// Hour and minute, with the day-period marker where the locale uses a 12-hour clock ("3:15 PM").
QString shortTime(const QDateTime& moment, const QLocale& locale = QLocale());
QString shortTime(Date moment, const QLocale& locale = QLocale());

// The locale's pattern for an ICU date skeleton ("yMMMd", "jm"), written in QDateTime's format syntax.
QString localDatePattern(const QString& skeleton, const QLocale& locale);

} // namespace nomira
