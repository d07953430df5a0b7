#include "services/YearEndPackage.h"

#include "model/InvoiceTotals.h"
#include "model/MoneyFigures.h"
#include "services/Documents.h"
#include "util/Format.h"
#include "util/Money.h"

#include <QDir>

#include <cstdlib>
#include <filesystem>
#include <iterator>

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

// Appends rows straight into one text: a list per row and a join per list cost more than the fields.
class CsvText {
public:
    explicit CsvText(qsizetype rowsHint) { m_text.reserve(rowsHint * 80); }

    void startRow()
    {
        if (m_rows++ > 0)
            m_text += u'\n';
        m_fieldsInRow = 0;
    }

    CsvText& add(QStringView field)
    {
        if (m_fieldsInRow++ > 0)
            m_text += u',';
        m_text += u'"';
        for (qsizetype from = 0;;) {
            const qsizetype quote = field.indexOf(u'"', from);
            if (quote < 0) {
                m_text += field.mid(from);
                break;
            }
            m_text += field.mid(from, quote + 1 - from);
            m_text += u'"';
            from = quote + 1;
        }
        m_text += u'"';
        return *this;
    }

    QString take() { return std::move(m_text); }

private:
    QString m_text;
    qsizetype m_rows = 0;
    int m_fieldsInRow = 0;
};

} // namespace

QString csv(const QList<QStringList>& rows)
{
    CsvText text(rows.size());
    for (const QStringList& row : rows) {
        text.startRow();
        for (const QString& field : row)
            text.add(field);
    }
    return text.take();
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
    // Written from the cents: formatting through printf took a third of building the package.
    if (const std::optional<qint64> cents = scaledUnits(amount, 2)) {
        const qint64 whole = std::abs(*cents) / 100;
        const int fraction = int(std::abs(*cents) % 100);
        QString text = *cents < 0 ? QStringLiteral("-") : QString();
        text += QString::number(whole);
        text += u'.';
        text += QChar(char16_t(u'0' + fraction / 10));
        text += QChar(char16_t(u'0' + fraction % 10));
        return text;
    }
    const QString text = QString::asprintf("%.2f", toCent(amount));
    return text == QStringLiteral("-0.00") ? QStringLiteral("0.00") : text;
}

QString dateField(Date date)
{
    const QDate day = localDay(date);
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    if (!day.isValid() || year < 0 || year > 9999)
        return day.toString(Qt::ISODate);
    // yyyy-MM-dd by hand: the date formatter parses its format for every field.
    const auto digit = [](int value) { return QChar(char16_t(u'0' + value % 10)); };
    const QChar text[] = {digit(year / 1000),
                          digit(year / 100),
                          digit(year / 10),
                          digit(year),
                          u'-',
                          digit(month / 10),
                          digit(month),
                          u'-',
                          digit(dayOfMonth / 10),
                          digit(dayOfMonth)};
    return QString(text, std::size(text));
}

QString ledgerCsv(const Profile& profile, int year)
{
    const YearBooks books = YearBooks::compute(profile.ledger, year);
    CsvText text(qsizetype(books.entries.size()) + 1);
    text.startRow();
    text.add(u"date").add(u"account").add(u"description").add(u"source").add(u"amount");
    for (const LedgerEntry* entry : books.entries) {
        text.startRow();
        text.add(dateField(entry->date))
            .add(textField(entry->account.rawValue()))
            .add(textField(entry->description))
            .add(textField(entry->source.rawValue()))
            .add(amountField(entry->amount));
    }
    return text.take();
}

QString invoicesCsv(const Profile& profile, int year)
{
    const std::vector<const Invoice*> invoices = invoicesOf(profile, year);
    CsvText text(qsizetype(invoices.size()) + 1);
    text.startRow();
    text.add(u"number")
        .add(u"client")
        .add(u"issued")
        .add(u"due")
        .add(u"status")
        .add(u"subtotal")
        .add(u"tax")
        .add(u"total");
    for (const Invoice* invoice : invoices) {
        const InvoiceTotals totals = invoiceTotals(*invoice);
        text.startRow();
        text.add(textField(invoice->number))
            .add(textField(invoice->clientName))
            .add(dateField(invoice->issued))
            .add(dateField(invoice->due))
            .add(textField(invoice->status.rawValue()))
            .add(amountField(totals.subtotal))
            .add(amountField(totals.tax))
            .add(amountField(totals.total));
    }
    return text.take();
}

QString expensesCsv(const Profile& profile, int year)
{
    const std::vector<const Expense*> expenses = expensesOf(profile, year);
    CsvText text(qsizetype(expenses.size()) + 1);
    text.startRow();
    text.add(u"date").add(u"vendor").add(u"category").add(u"note").add(u"amount");
    for (const Expense* expense : expenses) {
        text.startRow();
        text.add(dateField(expense->date))
            .add(textField(expense->vendor))
            .add(textField(expense->category))
            .add(textField(expense->note))
            .add(amountField(expense->amount));
    }
    return text.take();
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
