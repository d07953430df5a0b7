#pragma once

#include "model/GroupCounts.h"
#include "model/Profile.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <vector>

namespace nomira {

// The figures the money screens and Home show, worked out from the profile at every use. Days, months
// and years are those of the local calendar, the same test on every screen and in the year-end package.
// Totals add each amount as the minor units of the currency it shows (MoneySum).

// The local calendar day of a stored moment.
QDate localDay(Date date);
// The instants of one local calendar year: from its first midnight up to the next year's.
struct LocalYear {
    Date from;
    Date to;

    explicit LocalYear(int year);
    bool contains(Date date) const { return date >= from && date < to; }
};

// The local calendar month that holds the local day `day`, for testing a whole list's moments: a moment a
// day or more from the month's edges is placed by comparing it with them, so only moments near an edge are
// turned into a local day.
class LocalMonth {
public:
    explicit LocalMonth(QDate day);
    bool contains(Date date) const;

private:
    int m_year;
    int m_month;
    // Moments between these are in the month: a day after its first instant, a day before the next's.
    Date m_surelyFrom;
    Date m_surelyTo;
    // Moments outside these are not: a day before its first instant, a day after the next's.
    Date m_nearFrom;
    Date m_nearTo;
};

// The filter value that lets every record through (a category or an account otherwise).
inline const QString allRecords = QStringLiteral("all");

// The expenses screen: filter by category (allRecords or an exact name), newest first, equal dates in
// stored order.
namespace ExpenseList {
std::vector<const Expense*> list(const RecordList<Expense>& expenses, const QString& category);
double total(const std::vector<const Expense*>& list, QStringView currencyCode);
// What was spent in the local calendar month of `now`, every category included.
double spentInMonth(const RecordList<Expense>& expenses, const QDateTime& now, QStringView currencyCode);

struct CategoryOf {
    QString operator()(const Expense& expense) const { return expense.category; }
    static const QString& every() { return allRecords; }
};
using CategoryCounts = GroupCounts<Expense, CategoryOf>;
} // namespace ExpenseList

// One month of the budget: envelopes against the month's spending, and the month's paid income.
struct BudgetMonth {
    enum class Level { within, close, over };

    double limit = 0;    // sum of every envelope's limit
    double spentAll = 0; // each envelope's spending, a category held twice counted twice
    double income = 0;   // totals of the invoices paid this month

    static BudgetMonth compute(const Profile& profile, const QDateTime& now);
    static double spent(const RecordList<Expense>& expenses, const QString& category, const QDateTime& now,
                        QStringView currencyCode);
    // Spent over limit, capped at 1.5; 0 for a limit of 0 or below.
    static double ratio(double spent, double limit);
    static Level level(double ratio);
};

// One year of the books: the ledger entries dated in it (stored order) and its sums. Sums ignore the
// account filter; "Owner draw" and "Other" enter none of them.
struct YearBooks {
    std::vector<const LedgerEntry*> entries;
    double income = 0;
    double expenses = 0; // positive when the expense entries are negative
    double taxCollected = 0;

    static YearBooks compute(const RecordList<LedgerEntry>& ledger, int year, QStringView currencyCode);
    // The entries of one account, or all of them without one.
    int count(std::optional<LedgerAccount> account) const;
    std::vector<const LedgerEntry*> filtered(std::optional<LedgerAccount> account) const;
};

} // namespace nomira
