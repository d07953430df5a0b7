#pragma once

#include "model/Profile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace nomira {

// The year-end package for an accountant: ledger.csv, invoices.csv, expenses.csv and summary.txt of one
// local calendar year, written into one folder.
namespace YearEndPackage {

inline const QStringList fileNames{QStringLiteral("ledger.csv"), QStringLiteral("invoices.csv"),
                                   QStringLiteral("expenses.csv"), QStringLiteral("summary.txt")};

// Creates the folder (and the folders above it) and writes the four files in the order above, each one
// atomically (Documents::writeFile), and flushes the folder once after the last. Stops at the first failure
// and returns the system's text for it; files already written stay. Returns nothing on success. `now` is the
// moment named in the summary.
std::optional<QString> write(const QString& folder, const Profile& profile, int year, const QDateTime& now);

// The pieces. Every field quoted, quotes doubled, fields joined by "," and rows by one line feed, none after
// the last.
QByteArray csv(const QList<QStringList>& rows);
// The amount rounded by the money rule (util/Money.h) to the currency's minor unit, written as "%.2f" or,
// for a currency of three or four fraction digits, with those; never "-0.00".
QString amountField(double amount, QStringView currencyCode);

QString summary(const Profile& profile, int year, const QDateTime& now);

} // namespace YearEndPackage

} // namespace nomira
