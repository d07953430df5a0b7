#include "services/YearEndPackage.h"

#include "model/InvoiceTotals.h"
#include "model/MoneyFigures.h"
#include "services/Documents.h"
#include "util/Format.h"

#include <QDir>

#include <filesystem>

namespace nomira::YearEndPackage {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

std::vector<const Invoice*> invoicesOf(const Profile& profile, int year)
{
    std::vector<const Invoice*> list;
    const LocalYear bounds(year);
    for (const Invoice& invoice : profile.invoices) {
        if (bounds.contains(invoice.issued))
            list.push_back(&invoice);
    }
    return list;
}

std::vector<const Expense*> expensesOf(const Profile& profile, int year)
{
    std::vector<const Expense*> list;
    const LocalYear bounds(year);
    for (const Expense& expense : profile.expenses) {
        if (bounds.contains(expense.date))
            list.push_back(&expense);
    }
    return list;
}

} // namespace

QString csv(const QList<QStringList>& rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (QString field : row)
            fields.append(u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"');
        lines.append(fields.join(u','));
    }
    return lines.join(u'\n');
}

QString textField(const QString& text)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && starters.contains(text.front()))
        return u'\'' + text;
    return text;
}

QString amountField(double amount)
{
    const QString text = QString::asprintf("%.2f", amount);
    return text == QStringLiteral("-0.00") ? QStringLiteral("0.00") : text;
}

QString dateField(Date date)
{
    return localDay(date).toString(QStringLiteral("yyyy-MM-dd"));
}

QString ledgerCsv(const Profile& profile, int year)
{
    QList<QStringList> rows{{QStringLiteral("date"), QStringLiteral("account"), QStringLiteral("description"),
                             QStringLiteral("source"), QStringLiteral("amount")}};
    for (const LedgerEntry* entry : YearBooks::compute(profile.ledger, year).entries)
        rows.append({dateField(entry->date), textField(entry->account), textField(entry->description),
                     textField(entry->source), amountField(entry->amount)});
    return csv(rows);
}

QString invoicesCsv(const Profile& profile, int year)
{
    QList<QStringList> rows{{QStringLiteral("number"), QStringLiteral("client"), QStringLiteral("issued"),
                             QStringLiteral("due"), QStringLiteral("status"), QStringLiteral("subtotal"),
                             QStringLiteral("tax"), QStringLiteral("total")}};
    for (const Invoice* invoice : invoicesOf(profile, year)) {
        const InvoiceTotals totals = invoiceTotals(*invoice);
        rows.append({textField(invoice->number), textField(invoice->clientName), dateField(invoice->issued),
                     dateField(invoice->due), textField(invoice->status), amountField(totals.subtotal),
                     amountField(totals.tax), amountField(totals.total)});
    }
    return csv(rows);
}

QString expensesCsv(const Profile& profile, int year)
{
    QList<QStringList> rows{{QStringLiteral("date"), QStringLiteral("vendor"), QStringLiteral("category"),
                             QStringLiteral("note"), QStringLiteral("amount")}};
    for (const Expense* expense : expensesOf(profile, year))
        rows.append({dateField(expense->date), textField(expense->vendor), textField(expense->category),
                     textField(expense->note), amountField(expense->amount)});
    return csv(rows);
}

QString summary(const Profile& profile, int year, const QDateTime& now)
{
    const YearBooks books = YearBooks::compute(profile.ledger, year);
    const auto value = [&](double amount) { return money(amount, profile.currency); };
    const QStringList lines{
        QStringLiteral("Year-end summary %1").arg(year),
        QStringLiteral("Prepared by Nomira on ") + shortDate(now) + QStringLiteral(" for ") +
            profile.userName,
        QString(),
        QStringLiteral("Income: ") + value(books.income),
        QStringLiteral("Expenses: ") + value(books.expenses),
        QStringLiteral("Net: ") + value(books.income - books.expenses),
        QStringLiteral("Tax collected: ") + value(books.taxCollected),
        QString(),
        QStringLiteral("Invoices: %1").arg(invoicesOf(profile, year).size()) + separator +
            QStringLiteral("Expenses: %1").arg(expensesOf(profile, year).size()) + separator +
            QStringLiteral("Ledger entries: %1").arg(books.entries.size()),
        QString(),
        QStringLiteral("This package is bookkeeping support, not a tax filing."),
    };
    return lines.join(u'\n') + u'\n';
}

std::optional<QString> write(const QString& folder, const Profile& profile, int year, const QDateTime& now)
{
    std::error_code error;
    std::filesystem::create_directories(QDir::toNativeSeparators(folder).toStdString(), error);
    if (error)
        return QString::fromStdString(error.message());
    const QDir dir(folder);
    const QString texts[] = {ledgerCsv(profile, year), invoicesCsv(profile, year), expensesCsv(profile, year),
                             summary(profile, year, now)};
    for (int i = 0; i < fileNames.size(); ++i) {
        if (auto failure = Documents::writeFile(dir.filePath(fileNames[i]), texts[i].toUtf8()))
            return failure;
    }
    return std::nullopt;
}

} // namespace nomira::YearEndPackage
