/*
 * Works out the money figures from the profile's record lists each time they are asked for: the
 * expense list and its totals, one budget month's limits, spending and paid income, and one year's
 * ledger sums. Every month or year test goes through LocalMonth or LocalYear, so all figures place
 * a moment in the same local calendar period. Each sum is built in a MoneySum for the given
 * currency and read once at the end. Lists hold pointers into the record lists passed in, so those
 * lists must outlive them.
 */
#include "model/MoneyFigures.h"

#include "model/InvoiceTotals.h"
#include "util/Money.h"

#include <algorithm>

namespace nomira {

QDate localDay(Date date)
{
    // Converted to local time before the date is taken, so a moment shortly before midnight UTC
    // can fall on the next local day east of UTC.
    return date.toDateTime().toLocalTime().date();
}

// Both edges are local midnights; `to` is excluded by contains, so the year's last instant is just
// before the next New Year's midnight.
LocalYear::LocalYear(int year)
    : from(Date::fromDateTime(QDate(year, 1, 1).startOfDay())),
      to(Date::fromDateTime(QDate(year + 1, 1, 1).startOfDay()))
{}

namespace {
// Seconds in a day, the margin kept around a month's edges.
constexpr double oneDay = 24 * 3600;
}

// A midnight the clocks go back over comes twice, and the first instant of a day is then the one the
// conversion happens to pick: the edges are only trusted a day away from them.
LocalMonth::LocalMonth(QDate day) : m_year(day.year()), m_month(day.month())
{
    const QDate first(m_year, m_month, 1);
    const Date from = Date::fromDateTime(first.startOfDay());
    const Date to = Date::fromDateTime(first.addMonths(1).startOfDay());
    // For March: moments after 2 March's start and before 31 March's start are inside, those
    // before 28 February's start or after 2 April's start are outside, and only the rest are
    // converted.
    m_surelyFrom = from.addingSeconds(oneDay);
    m_surelyTo = to.addingSeconds(-oneDay);
    m_nearFrom = from.addingSeconds(-oneDay);
    m_nearTo = to.addingSeconds(oneDay);
}

bool LocalMonth::contains(Date date) const
{
    // The common case, decided without any local-time conversion.
    if (date > m_surelyFrom && date < m_surelyTo)
        return true;
    if (date < m_nearFrom || date > m_nearTo)
        return false;
    // Near an edge, the moment's own local day decides.
    const QDate local = localDay(date);
    return local.year() == m_year && local.month() == m_month;
}

namespace ExpenseList {

std::vector<const Expense*> list(const RecordList<Expense>& expenses, const QString& category)
{
    std::vector<const Expense*> shown;
    for (const Expense& expense : expenses) {
        // An exact, case-sensitive match unless the filter is allRecords.
        if (category == allRecords || expense.category == category)
            shown.push_back(&expense);
    }
    // A stable sort keeps stored order among equal dates; the greater-than comparison puts the
    // newest first.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Expense* a, const Expense* b) { return a->date > b->date; });
    return shown;
}

double total(const std::vector<const Expense*>& list, QStringView currencyCode)
{
    MoneySum sum(currencyCode);
    for (const Expense* expense : list)
        sum.add(expense->amount);
    return sum.value();
}

double spentInMonth(const RecordList<Expense>& expenses, const QDateTime& now, QStringView currencyCode)
{
    MoneySum sum(currencyCode);
    const LocalMonth month(now.toLocalTime().date());
    for (const Expense& expense : expenses) {
        if (month.contains(expense.date))
            sum.add(expense.amount);
    }
    return sum.value();
}

} // namespace ExpenseList

double BudgetMonth::spent(const RecordList<Expense>& expenses, const QString& category, const QDateTime& now,
                          QStringView currencyCode)
{
    MoneySum sum(currencyCode);
    const LocalMonth month(now.toLocalTime().date());
    for (const Expense& expense : expenses) {
        if (expense.category == category && month.contains(expense.date))
            sum.add(expense.amount);
    }
    return sum.value();
}

BudgetMonth BudgetMonth::compute(const Profile& profile, const QDateTime& now)
{
    const QString& currency = profile.currency;
    MoneySum limit(currency);
    MoneySum spentAll(currency);
    MoneySum income(currency);
    for (const BudgetEnvelope& envelope : profile.budgets) {
        limit.add(envelope.monthlyLimit);
        // Only categories that have an envelope are counted; an expense in any other category adds
        // nothing.
        spentAll.add(spent(profile.expenses, envelope.category, now, currency));
    }
    const LocalMonth month(now.toLocalTime().date());
    for (const Invoice& invoice : profile.invoices) {
        // Only paid invoices count, dated by paidAt, or by their issue date when paidAt is unset.
        if (invoice.status == InvoiceStatus::paid && month.contains(invoice.paidAt.value_or(invoice.issued)))
            income.add(invoiceTotals(invoice, currency).total);
    }
    return BudgetMonth{.limit = limit.value(), .spentAll = spentAll.value(), .income = income.value()};
}

double BudgetMonth::ratio(double spent, double limit)
{
    // Spent 180 against 100 gives 1.8, capped to 1.5; a limit of 0 returns 0 instead of dividing
    // by it.
    return limit > 0 ? std::min(spent / limit, 1.5) : 0;
}

BudgetMonth::Level BudgetMonth::level(double ratio)
{
    if (ratio > 1.0)
        return Level::over;
    // 0.8 exactly is within, 0.81 close, 1.0 still close, 1.01 over.
    return ratio > 0.8 ? Level::close : Level::within;
}

YearBooks YearBooks::compute(const RecordList<LedgerEntry>& ledger, int year, QStringView currencyCode)
{
    YearBooks books;
    MoneySum income(currencyCode);
    MoneySum expenses(currencyCode);
    MoneySum taxCollected(currencyCode);
    const LocalYear bounds(year);
    for (const LedgerEntry& entry : ledger) {
        // Entries outside the year are skipped before being listed, so the list and the sums cover
        // the same entries.
        if (!bounds.contains(entry.date))
            continue;
        books.entries.push_back(&entry);
        if (entry.account == LedgerAccount::income)
            income.add(entry.amount);
        else if (entry.account == LedgerAccount::expense)
            expenses.add(-entry.amount);
        else if (entry.account == LedgerAccount::taxCollected)
            taxCollected.add(entry.amount);
    }
    books.income = income.value();
    books.expenses = expenses.value();
    books.taxCollected = taxCollected.value();
    return books;
}

int YearBooks::count(std::optional<LedgerAccount> account) const
{
    if (!account)
        return int(entries.size());
    return int(std::count_if(entries.begin(), entries.end(),
                             [&](const LedgerEntry* entry) { return entry->account == *account; }));
}

std::vector<const LedgerEntry*> YearBooks::filtered(std::optional<LedgerAccount> account) const
{
    // Without an account the whole list is returned as a copy.
    if (!account)
        return entries;
    std::vector<const LedgerEntry*> shown;
    for (const LedgerEntry* entry : entries) {
        if (entry->account == *account)
            shown.push_back(entry);
    }
    return shown;
}

} // namespace nomira
