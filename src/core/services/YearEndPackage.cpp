#include "services/YearEndPackage.h"

#include "model/InvoiceTotals.h"
#include "model/MoneyFigures.h"
#include "services/Documents.h"
#include "services/DurableFile.h"
#include "util/Format.h"
#include "util/Money.h"

#include <QDir>

#include <algorithm>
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

bool startsLikeFormula(QStringView text)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && starters.contains(text.front());
}

// An amount is rounded to its currency's minor unit and written with at least two fraction digits: "%.2f"
// for the cent and the yen alike, three for the Kuwaiti dinar.
struct AmountDigits {
    int rounded;
    int written;

    explicit AmountDigits(QStringView currencyCode)
        : rounded(minorUnitDigits(currencyCode)), written(std::max(rounded, 2))
    {}
};

// The most bytes an amount takes: a sign, 19 digits and the point.
constexpr qsizetype amountBytes = 21;

// Writes a count of 10^-fractionDigits units as "[-]whole.fraction" and returns the end.
char* writeUnits(char* out, qint64 units, int fractionDigits)
{
    if (units < 0)
        *out++ = '-';
    quint64 magnitude = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    char digits[20];
    char* first = std::end(digits);
    for (int i = 0; i < fractionDigits; ++i, magnitude /= 10)
        *--first = char('0' + magnitude % 10);
    *--first = '.';
    const char* point = first;
    for (quint64 whole = magnitude; first == point || whole > 0; whole /= 10)
        *--first = char('0' + whole % 10);
    return std::copy(first, std::end(digits), out);
}

// The amount rounded as it shows, written in units of `digits.written` fraction digits; none when the
// rounded amount is not held (only files from earlier versions have those).
std::optional<qint64> writtenUnits(double amount, AmountDigits digits)
{
    const std::optional<qint64> units = scaledUnits(amount, digits.rounded);
    if (!units)
        return std::nullopt;
    qint64 scaled = *units;
    for (int i = digits.rounded; i < digits.written; ++i)
        scaled *= 10;
    return scaled;
}

// An amount whose units are not held, as printf writes it (rounding never gives a signed zero).
QString unheldAmount(double amount, AmountDigits digits)
{
    return QString::asprintf("%.*f", digits.written, roundedTo(amount, digits.rounded));
}

// Writes the local calendar day as yyyy-MM-dd; false for a day outside years 0 to 9999.
bool writeDay(char (&text)[10], QDate day)
{
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    if (!day.isValid() || year < 0 || year > 9999)
        return false;
    // By hand: the date formatter parses its format for every field.
    const auto digit = [](int value) { return char('0' + value % 10); };
    const char written[] = {digit(year / 1000),
                            digit(year / 100),
                            digit(year / 10),
                            digit(year),
                            '-',
                            digit(month / 10),
                            digit(month),
                            '-',
                            digit(dayOfMonth / 10),
                            digit(dayOfMonth)};
    std::copy(std::begin(written), std::end(written), text);
    return true;
}

// Builds a CSV straight as its file's UTF-8 bytes: each field is escaped while it is encoded, so no text of
// the whole file is made and converted.
class CsvBytes {
public:
    // Keeps every byte, for take().
    CsvBytes() = default;
    // Hands the bytes to the file in parts: a small buffer used again and again costs no fresh memory for
    // every file written.
    explicit CsvBytes(DurableFile::Replacement& file) : m_file(&file) { m_bytes.reserve(partBytes + 4096); }

    void startRow()
    {
        if (m_file && m_bytes.size() >= partBytes)
            handOver();
        if (m_rows++ > 0)
            m_bytes.append('\n');
        m_fieldsInRow = 0;
    }

    CsvBytes& add(QStringView field) { return addText(field, false); }

    // A text from the records: one a spreadsheet would run as a formula gets a leading "'".
    CsvBytes& addText(QStringView field) { return addText(field, startsLikeFormula(field)); }

    CsvBytes& addAmount(double amount, AmountDigits digits)
    {
        const std::optional<qint64> units = writtenUnits(amount, digits);
        if (!units)
            return add(unheldAmount(amount, digits));
        char text[amountBytes];
        return addPlain(text, writeUnits(text, *units, digits.written));
    }

    CsvBytes& addDate(Date date)
    {
        const QDate day = localDay(date);
        char text[10];
        if (!writeDay(text, day))
            return add(day.toString(Qt::ISODate));
        return addPlain(std::begin(text), std::end(text));
    }

    QByteArray take() { return std::move(m_bytes); }

    // Writes what the file has not been handed yet.
    void finish() { handOver(); }

private:
    static constexpr qsizetype partBytes = 32 * 1024;

    void handOver()
    {
        m_file->write(m_bytes);
        m_bytes.truncate(0);
    }

    // Makes room for the separator, the quotes and `most` bytes in between, writes the separator and the
    // opening quote, and returns where the field's bytes go.
    char* open(qsizetype most)
    {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + most + 3);
        char* out = m_bytes.data() + at;
        if (m_fieldsInRow++ > 0)
            *out++ = ',';
        *out++ = '"';
        return out;
    }

    // Bytes that need no escaping: digits, "-" and ".".
    CsvBytes& addPlain(const char* begin, const char* end)
    {
        close(std::copy(begin, end, open(end - begin)));
        return *this;
    }

    // Writes the closing quote after the field's bytes and drops the room left over.
    void close(char* end)
    {
        *end++ = '"';
        m_bytes.truncate(end - m_bytes.constData());
    }

    CsvBytes& addText(QStringView field, bool guarded)
    {
        // Three bytes at most for each UTF-16 unit: a doubled quote takes two, a surrogate pair four.
        char* out = open(3 * field.size() + (guarded ? 1 : 0));
        if (guarded)
            *out++ = '\'';
        const char16_t* const units = field.utf16();
        const qsizetype size = field.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char32_t unit = units[i];
            if (unit < 0x80) {
                *out++ = char(unit);
                if (unit == u'"')
                    *out++ = '"';
            } else if (unit < 0x800) {
                *out++ = char(0xC0 | unit >> 6);
                *out++ = char(0x80 | (unit & 0x3F));
            } else if (!QChar::isSurrogate(unit)) {
                *out++ = char(0xE0 | unit >> 12);
                *out++ = char(0x80 | (unit >> 6 & 0x3F));
                *out++ = char(0x80 | (unit & 0x3F));
            } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                const char32_t point = QChar::surrogateToUcs4(char16_t(unit), units[++i]);
                *out++ = char(0xF0 | point >> 18);
                *out++ = char(0x80 | (point >> 12 & 0x3F));
                *out++ = char(0x80 | (point >> 6 & 0x3F));
                *out++ = char(0x80 | (point & 0x3F));
            } else {
                // A lone surrogate is written as "?", as QString::toUtf8 writes it.
                *out++ = '?';
            }
        }
        close(out);
        return *this;
    }

    DurableFile::Replacement* m_file = nullptr;
    QByteArray m_bytes;
    qsizetype m_rows = 0;
    int m_fieldsInRow = 0;
};

} // namespace

QByteArray csv(const QList<QStringList>& rows)
{
    CsvBytes bytes;
    for (const QStringList& row : rows) {
        bytes.startRow();
        for (const QString& field : row)
            bytes.add(field);
    }
    return bytes.take();
}

QString amountField(double amount, QStringView currencyCode)
{
    // Written from the units: formatting through printf took a third of building the package.
    const AmountDigits digits(currencyCode);
    const std::optional<qint64> units = writtenUnits(amount, digits);
    if (!units)
        return unheldAmount(amount, digits);
    char text[amountBytes];
    return QString::fromLatin1(text, writeUnits(text, *units, digits.written) - text);
}

namespace {

void ledgerRows(CsvBytes& bytes, const Profile& profile, int year)
{
    const YearBooks books = YearBooks::compute(profile.ledger, year, profile.currency);
    const AmountDigits digits(profile.currency);
    bytes.startRow();
    bytes.add(u"date").add(u"account").add(u"description").add(u"source").add(u"amount");
    for (const LedgerEntry* entry : books.entries) {
        bytes.startRow();
        bytes.addDate(entry->date)
            .addText(entry->account.rawValue())
            .addText(entry->description)
            .addText(entry->source.rawValue())
            .addAmount(entry->amount, digits);
    }
}

void invoiceRows(CsvBytes& bytes, const Profile& profile, int year)
{
    const std::vector<const Invoice*> invoices = invoicesOf(profile, year);
    const AmountDigits digits(profile.currency);
    bytes.startRow();
    bytes.add(u"number")
        .add(u"client")
        .add(u"issued")
        .add(u"due")
        .add(u"status")
        .add(u"subtotal")
        .add(u"tax")
        .add(u"total");
    for (const Invoice* invoice : invoices) {
        const InvoiceTotals totals = invoiceTotals(*invoice, profile.currency);
        bytes.startRow();
        bytes.addText(invoice->number)
            .addText(invoice->clientName)
            .addDate(invoice->issued)
            .addDate(invoice->due)
            .addText(invoice->status.rawValue())
            .addAmount(totals.subtotal, digits)
            .addAmount(totals.tax, digits)
            .addAmount(totals.total, digits);
    }
}

void expenseRows(CsvBytes& bytes, const Profile& profile, int year)
{
    const std::vector<const Expense*> expenses = expensesOf(profile, year);
    const AmountDigits digits(profile.currency);
    bytes.startRow();
    bytes.add(u"date").add(u"vendor").add(u"category").add(u"note").add(u"amount");
    for (const Expense* expense : expenses) {
        bytes.startRow();
        bytes.addDate(expense->date)
            .addText(expense->vendor)
            .addText(expense->category)
            .addText(expense->note)
            .addAmount(expense->amount, digits);
    }
}

using Rows = void (*)(CsvBytes&, const Profile&, int);

} // namespace

QString summary(const Profile& profile, int year, const QDateTime& now)
{
    const YearBooks books = YearBooks::compute(profile.ledger, year, profile.currency);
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
    // An export killed before its renames left temporaries of any of the files: all go now, also those of
    // files a failure below never reaches.
    for (const QString& name : fileNames)
        DurableFile::removeLeftovers(dir.filePath(name));
    // The CSVs in the order of fileNames, then the summary.
    const Rows tables[] = {ledgerRows, invoiceRows, expenseRows};
    std::optional<QString> failure;
    for (qsizetype i = 0; i < fileNames.size() && !failure; ++i) {
        DurableFile::Replacement file = Documents::startFile(dir.filePath(fileNames[i]));
        if (i < qsizetype(std::size(tables))) {
            CsvBytes bytes(file);
            tables[i](bytes, profile, year);
            bytes.finish();
        } else {
            file.write(summary(profile, year, now).toUtf8());
        }
        failure = file.commit(DurableFile::FolderFlush::byCaller).error;
    }
    // One flush of the folder for the four renames, those made before a failure included.
    const std::optional<QString> flushed = DurableFile::flushFolder(folder);
    return failure ? failure : flushed;
}

} // namespace nomira::YearEndPackage
