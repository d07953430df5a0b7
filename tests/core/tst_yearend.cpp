/*
 * Tests the year-end package and Documents::writeFile against a profile that init() builds fresh
 * for each test. The profile holds invoices, expenses and manual ledger entries on both sides of a
 * year's end, with texts that need CSV quoting or a formula guard. init points the XDG Documents
 * folder at a new temporary directory and pins the test clock; cleanup releases all three. Tests
 * write a year's package and compare files byte for byte with fixtures. They also check field
 * escaping, amount formats, rewriting a package, leftover temporaries and the system's error text
 * when a write fails. main sets TZ to New York and an en_US default locale before any test runs.
 */
#include "DiskFaults.h"
#include "TestClock.h"
#include "model/AppState.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "services/Documents.h"
#include "services/YearEndPackage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace nomira;
using namespace Qt::StringLiterals;

namespace {

// Local New York time: 23:30 on 31 December is already 1 January in UTC.
Date at(int year, int month, int day, int hour = 12, int minute = 0)
{
    // Hour 12 by default keeps a date on the same day in New York and in UTC, so only entries
    // given a late or early hour cross the day line.
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime));
}

// The moment init pins the clock to, so Clock::now() passed to the package is the same in every
// run.
const QDateTime exportMoment(QDate(2026, 1, 15), QTime(10, 0), Qt::LocalTime);

// One line item of quantity 2 at price / 2, so the items total price before tax; due is issue plus
// 30 days of seconds, and the status is taken as raw text.
Invoice invoice(const char* number, const char* client, Date issued, const char* status, double price,
                double taxRate = 0, std::optional<Date> paidAt = std::nullopt)
{
    return Invoice{.number = QString::fromUtf8(number),
                   .clientName = QString::fromUtf8(client),
                   .items = {LineItem{.desc = QStringLiteral("Work"), .qty = 2, .unitPrice = price / 2}},
                   .issued = issued,
                   .due = issued.addingSeconds(30 * 24 * 3600),
                   .status = Stored<InvoiceStatus>::fromRawValue(QString::fromUtf8(status)),
                   .taxRate = taxRate,
                   .paidAt = paidAt};
}

Expense expense(Date date, const char* vendor, double amount, const char* category, const char* note)
{
    return Expense{.date = date,
                   .vendor = QString::fromUtf8(vendor),
                   .amount = amount,
                   .category = QString::fromUtf8(category),
                   .note = QString::fromUtf8(note)};
}

// The account is read as raw text so unlisted accounts work too; the source is always manual.
LedgerEntry manual(Date date, const char* account, const char* description, double amount)
{
    return LedgerEntry{.date = date,
                       .account = Stored<LedgerAccount>::fromRawValue(QString::fromUtf8(account)),
                       .description = QString::fromUtf8(description),
                       .amount = amount,
                       .source = LedgerSource::manual};
}

// Gives "<missing>" when the file cannot be opened, so an absent file never matches an expected
// file that is empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Registers DiskFaults::Call with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(nomira::test::DiskFaults::Call)

// The year-end package written into the user's Documents folder and compared byte for byte with files
// written by hand; a New York clock makes local and UTC dates differ around midnight.
class TestYearEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> m_state;
    // Held in an optional so init can create a fresh directory and cleanup can delete it with
    // reset.
    std::optional<QTemporaryDir> m_documents;

    // The folder lies under the Documents folder, inside "Nomira" as fileInPlaceOfTheFolder shows,
    // so it is only meaningful after init has redirected Documents.
    QString packageFolder(int year) const { return Documents::yearEndFolder(year); }

private Q_SLOTS:
    void init()
    {
        // Each test starts from an empty secure store.
        QVERIFY(SecureStore::eraseAll().complete());
        // The XDG user folders name a fresh Documents folder for every test.
        m_documents.emplace();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(config));
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // user-dirs.dirs names the Documents folder for QStandardPaths; the comparison just after
        // confirms the redirection before anything is written.
        dirs.write("XDG_DOCUMENTS_DIR=\"" + m_documents->path().toUtf8() + "\"\n");
        dirs.close();
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), m_documents->path());

        // Pinned before AppState is built, so nothing it creates sees the real time.
        TestClock::pin(exportMoment);
        m_state = std::make_unique<AppState>();
        m_state->updateProfile([](Profile& p) {
            p.userName = QStringLiteral("Dana");
            p.currency = QStringLiteral("USD");
            // INV-0003's client starts with "=", so it needs the formula guard; INV-0004 belongs
            // to 2024 and is outside the 2025 package.
            p.invoices = {
                invoice("INV-0001", "Acme, Inc.", at(2025, 3, 3, 10), "paid", 1200, 10, at(2025, 3, 20, 9)),
                // Issued in one year, paid in the next: listed by issue, booked by payment.
                invoice("INV-0002", "Bob \"The Builder\" Ltd", at(2025, 12, 15, 10), "paid", 500, 0,
                        at(2026, 1, 5)),
                invoice("INV-0003", "=HYPERLINK(\"x\")", at(2025, 6, 10), "sent", 300),
                invoice("INV-0004", "Old Client", at(2024, 11, 1), "draft", 50),
            };
            // The vendor starting with "-", the note starting with "@" and the note starting with
            // a tab each need the guard; New Year Cafe at 00:30 belongs to 2026.
            p.expenses = {
                expense(at(2025, 12, 31, 23, 30), "Late Night Diner", 42.5, "Meals",
                        "Client dinner, with team\nsecond line"),
                expense(at(2025, 5, 2), "-Minus Vendor", 19.99, "Software", "@mention"),
                expense(at(2025, 7, 4), "Free Sample Co", 0, "Other", "\tindented"),
                expense(at(2026, 1, 1, 0, 30), "New Year Cafe", 10, "Meals", ""),
            };
            p.ledger = {manual(at(2025, 8, 1), "Owner draw", "+Transfer to savings", -1000),
                        manual(at(2025, 2, 14), "Other", "Quote \"inside\"", 25)};
        });
        // Derives the invoice and expense rows of the ledger from the records just set, next to
        // the two manual entries.
        m_state->operations().ledger().rebuildLedger();
        // No write of the profile is under way when a test makes the disk fail.
        QVERIFY(m_state->saver().flush());
    }

    void cleanup()
    {
        // Order matters: the state goes first, then the folder it may write into, then the clock
        // pin.
        m_state.reset();
        m_documents.reset();
        TestClock::unpin();
    }

    // golden names the fixture folder under yearend; the 2023 row also clears userName, so the
    // empty package is checked without a name.
    void packageMatchesHandWrittenFiles_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<bool>("named");
        QTest::newRow("a year of invoices, expenses and manual entries") << 2025 << "2025" << true;
        QTest::newRow("a year with nothing: header rows only") << 2023 << "empty" << false;
    }
    void packageMatchesHandWrittenFiles()
    {
        QFETCH(int, year);
        QFETCH(QString, golden);
        QFETCH(bool, named);
        if (!named)
            m_state->updateProfile([](Profile& p) { p.userName.clear(); });
        const QString folder = packageFolder(year);
        // write gives std::nullopt on success, otherwise the text of what failed.
        QCOMPARE(YearEndPackage::write(folder, m_state->profile(), year, Clock::now()), std::nullopt);
        for (const QString& name : YearEndPackage::fileNames) {
            const QByteArray expected =
                readAll(QStringLiteral(NOMIRA_FIXTURES "/yearend/") + golden + u'/' + name);
            QCOMPARE(readAll(folder + u'/' + name), expected);
        }
        // Exactly four files: no temporaries or other files remain beside the package.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
    }

    void nextYearTakesWhatBelongsToIt()
    {
        const QString folder = packageFolder(2026);
        QCOMPARE(YearEndPackage::write(folder, m_state->profile(), 2026, Clock::now()), std::nullopt);
        const QString ledger = QString::fromUtf8(readAll(folder + QStringLiteral("/ledger.csv")));
        // INV-0002 was paid on 5 January 2026, so its income row lands in 2026 with number and
        // client joined by a middle dot, inner quotes doubled.
        QVERIFY(ledger.contains(
            QStringLiteral("\"2026-01-05\",\"Income\",\"INV-0002 \u00B7 Bob \"\"The Builder\"\" Ltd\"")));
        // The diner expense is 1 January in UTC but 31 December locally, and it is absent from
        // 2026, so the year goes by the local day.
        QVERIFY(!ledger.contains(QStringLiteral("Late Night Diner")));
        const QString expenses = QString::fromUtf8(readAll(folder + QStringLiteral("/expenses.csv")));
        // The file ends with the New Year Cafe row and no newline after it.
        QVERIFY(
            expenses.endsWith(QStringLiteral("\n\"2026-01-01\",\"New Year Cafe\",\"Meals\",\"\",\"10.00\"")));
        // No newline at all means a header and no rows: no invoice was issued in 2026.
        QVERIFY(!readAll(folder + QStringLiteral("/invoices.csv")).contains('\n'));
    }

    // Fields are escaped while they are encoded as UTF-8: quotes doubled, every other byte as the text has
    // it.
    void csvEscapesWhileEncoding_data()
    {
        // Rows are joined by "\n" with no newline at the end, and every field is quoted, empty
        // ones included.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("quotes, commas and line breaks")
            << QList<QStringList>{{"say \"hi\"", "a,b"}, {"line\nnext", "\"", ""}}
            << QByteArray("\"say \"\"hi\"\"\",\"a,b\"\n\"line\nnext\",\"\"\"\",\"\"");
        QTest::newRow("two-, three- and four-byte characters")
            << QList<QStringList>{{QStringLiteral("Zo\u00EB \"\u20AC\""), QStringLiteral("\U0001F600")}}
            << QByteArray("\"Zo\xC3\xAB \"\"\xE2\x82\xAC\"\"\",\"\xF0\x9F\x98\x80\"");
        // As QString::toUtf8 writes one: a "?".
        QTest::newRow("lone surrogates")
            << QList<QStringList>{{QString(QChar(0xD83D)) + u'x', u'y' + QString(QChar(0xDE00))}}
            << QByteArray("\"?x\",\"y?\"");
    }
    void csvEscapesWhileEncoding()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QByteArray, written);
        QCOMPARE(YearEndPackage::csv(rows), written);
    }

    // A file larger than the part the export hands over at a time holds every row whole and once, a
    // guarded and a non-ASCII field on every row.
    void largeFileIsWrittenWhole()
    {
        const QString folder = packageFolder(2025);
        QCOMPARE(YearEndPackage::write(folder, m_state->profile(), 2025, Clock::now()), std::nullopt);
        const QByteArray before = readAll(folder + QStringLiteral("/expenses.csv"));
        // 3000 more expenses, each with a vendor that needs the guard and non-ASCII text in vendor
        // and note.
        m_state->updateProfile([](Profile& p) {
            for (int i = 0; i < 3000; ++i)
                p.expenses.push_back(expense(at(2025, 1 + i % 12, 1 + i % 28), "=Caf\u00E9", 1.25 * i,
                                             "Meals", "Note \"quoted\", \u20AC"));
        });
        QCOMPARE(YearEndPackage::write(folder, m_state->profile(), 2025, Clock::now()), std::nullopt);
        // Rows follow the profile's order, not date order: the added rows, many dated earlier,
        // come after the existing ones. For i = 13 the row is dated 2025-02-14 with amount 16.25.
        QByteArray added;
        for (int i = 0; i < 3000; ++i)
            added += QStringLiteral(
                         "\n\"2025-%1-%2\",\"'=Caf\u00E9\",\"Meals\",\"Note \"\"quoted\"\", \u20AC\",\"%3\"")
                         .arg(1 + i % 12, 2, 10, QChar(u'0'))
                         .arg(1 + i % 28, 2, 10, QChar(u'0'))
                         .arg(1.25 * i, 0, 'f', 2)
                         .toUtf8();
        const QByteArray written = readAll(folder + QStringLiteral("/expenses.csv"));
        // Over 100 KiB, so the file is handed over in more than one part.
        QVERIFY(written.size() > 100 * 1024);
        QCOMPARE(written, before + added);
    }

    // The guard ' is added only when the text starts with =, +, -, @, tab or carriage return, not
    // when such a sign comes later or after a space.
    void textFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("equals") << "=SUM(A1:A9)"
                                << "'=SUM(A1:A9)";
        QTest::newRow("plus") << "+1 555"
                              << "'+1 555";
        QTest::newRow("minus") << "-5"
                               << "'-5";
        QTest::newRow("at") << "@cmd"
                            << "'@cmd";
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        QTest::newRow("carriage return") << "\rline"
                                         << "'\rline";
        QTest::newRow("inside the text") << "a=b-c"
                                         << "a=b-c";
        QTest::newRow("after a space") << " =1"
                                       << " =1";
        QTest::newRow("empty") << ""
                               << "";
    }
    void textFields()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        m_state->updateProfile([&](Profile& p) {
            p.expenses = {
                Expense{.date = at(2030, 6, 15), .vendor = text, .amount = 1, .category = u"Meals"_s}};
        });
        const QString folder = packageFolder(2030);
        QCOMPARE(YearEndPackage::write(folder, m_state->profile(), 2030, Clock::now()), std::nullopt);
        const QByteArray expected =
            (u"\"2030-06-15\",\""_s + written + u"\",\"Meals\",\"\",\"1.00\""_s).toUtf8();
        // Index 1 is the first row after the header.
        QCOMPARE(readAll(folder + QStringLiteral("/expenses.csv")).split('\n').value(1), expected);
    }

    // Amounts are written with no grouping, at least two decimals, and rounded to the currency's
    // own digits: 0 for JPY, 3 for KWD.
    void amountFields_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("written");
        QTest::newRow("zero") << 0.0 << "USD"
                              << "0.00";
        QTest::newRow("negative zero") << -0.0 << "USD"
                                       << "0.00";
        // -0.004 rounds to zero and is written without a minus sign, as -0.0 is.
        QTest::newRow("rounds to zero from below") << -0.004 << "USD"
                                                   << "0.00";
        QTest::newRow("negative") << -19.99 << "USD"
                                  << "-19.99";
        QTest::newRow("a cent below zero") << -0.01 << "USD"
                                           << "-0.01";
        QTest::newRow("no grouping") << 1234567.5 << "USD"
                                     << "1234567.50";
        // Rounded to whole yen as the screens show it, still written with two digits.
        QTest::newRow("yen") << 1234567.5 << "JPY"
                             << "1234568.00";
        // Half a yen below zero rounds away from zero, to -1.
        QTest::newRow("half a yen below zero") << -0.5 << "JPY"
                                               << "-1.00";
        QTest::newRow("three-digit dinar") << -2.6745 << "KWD"
                                           << "-2.675";
        // An amount far beyond what the money limit holds is still written in full.
        QTest::newRow("unheld yen") << 1e20 << "JPY"
                                    << "100000000000000000000.00";
    }
    void amountFields()
    {
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, written);
        QCOMPARE(YearEndPackage::amountField(amount, currency), written);
    }

    // A file of the user's own in the package folder survives a second export, and the rewritten
    // expenses.csv no longer holds the removed expense.
    void exportingAgainReplacesOnlyThePackageFiles()
    {
        const QString folder = packageFolder(2025);
        QVERIFY(QDir().mkpath(folder));
        QFile other(folder + QStringLiteral("/notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("mine");
        other.close();
        QCOMPARE(YearEndPackage::write(folder, m_state->profile(), 2025, Clock::now()), std::nullopt);
        m_state->updateProfile([](Profile& p) { p.expenses.erase(p.expenses.begin()); });
        QCOMPARE(YearEndPackage::write(folder, m_state->profile(), 2025, Clock::now()), std::nullopt);
        QVERIFY(!readAll(folder + QStringLiteral("/expenses.csv")).contains("Late Night Diner"));
        QCOMPARE(readAll(folder + QStringLiteral("/notes.txt")), QByteArray("mine"));
        // Five files: the four of the package plus notes.txt.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);
    }

    // Temporaries a killed export left of any of its files go too, those of files it never reaches
    // included.
    void failureStopsAndKeepsEarlierFiles()
    {
        // A folder where expenses.csv should go: the first two files are written, the rest not.
        const QString folder = packageFolder(2025);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/expenses.csv")));
        for (const QString& name : YearEndPackage::fileNames) {
            // One leftover temporary for each package file, made of its name and a suffix.
            QFile leftover(folder + u'/' + name + QStringLiteral(".pUzuxj"));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        const auto failure = YearEndPackage::write(folder, m_state->profile(), 2025, Clock::now());
        // A failure comes back as a non-empty message.
        QVERIFY(failure && !failure->isEmpty());
        QVERIFY(QFile::exists(folder + QStringLiteral("/ledger.csv")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/invoices.csv")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/summary.txt")));
        // Only the two files written before the failure are left: every leftover temporary is
        // gone, and the expenses.csv folder is not a file, so it is not listed.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"invoices.csv", "ledger.csv"}));
    }

    // A write cut short says why in the system's words, and the file written before stays whole.
    void failedWriteGivesTheSystemsReason_data()
    {
        // DiskFaults::failNext makes the next call of the given step fail with the given errno
        // value.
        QTest::addColumn<test::DiskFaults::Call>("step");
        QTest::addColumn<int>("error");
        QTest::newRow("disk full while writing") << test::DiskFaults::Call::write << ENOSPC;
        QTest::newRow("flush fails") << test::DiskFaults::Call::fdatasync << EIO;
    }

    void failedWriteGivesTheSystemsReason()
    {
        QFETCH(test::DiskFaults::Call, step);
        QFETCH(int, error);
        const QString path = packageFolder(2025) + QStringLiteral("/summary.txt");
        QCOMPARE(Documents::writeFile(path, "first"), std::nullopt);
        test::DiskFaults::failNext(step, error);
        // The message is the system's text for that errno, read in the local 8-bit encoding.
        QCOMPARE(Documents::writeFile(path, "second"), QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(readAll(path), QByteArray("first"));
        // Nothing but summary.txt is in the folder, so no temporary of the failed write remains.
        QCOMPARE(QDir(packageFolder(2025)).entryList(QDir::Files), QStringList{"summary.txt"});
    }

    // Temporaries a killed write of a file left beside it go with the next write of that file; names
    // that only look alike stay.
    void writeRemovesLeftoversOfItsOwnFile()
    {
        const QString folder = packageFolder(2025);
        QVERIFY(QDir().mkpath(folder));
        // Kept: a four-character suffix, a tilde, another file's temporary and a longer name that
        // merely ends alike. The two names removed are ledger.csv, a dot and six characters.
        const QStringList kept{"ledger.csv.Ab12", "ledger.csv~", "notes.txt.pUzuxj", "xledger.csv.pUzuxj"};
        for (const QString& name : kept + QStringList{"ledger.csv.pUzuxj", "ledger.csv.000000"}) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(Documents::writeFile(folder + QStringLiteral("/ledger.csv"), "rows"), std::nullopt);
        QStringList names = QDir(folder).entryList(QDir::Files);
        QStringList expected = kept + QStringList{"ledger.csv"};
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
    }

    // A plain file named Nomira stands where the package's folder tree begins. The export must
    // fail with the ENOTDIR text and leave that file as it was.
    void fileInPlaceOfTheFolder()
    {
        QFile blocker(m_documents->path() + QStringLiteral("/Nomira"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto failure =
            YearEndPackage::write(packageFolder(2025), m_state->profile(), 2025, Clock::now());
        QVERIFY(failure);
        QCOMPARE(*failure, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QVERIFY(QFileInfo(m_documents->path() + QStringLiteral("/Nomira")).isFile());
    }
};

int main(int argc, char* argv[])
{
    // TZ is set before the application and any QDateTime exist, so every local date here is New
    // York time, as the fixtures expect.
    qputenv("TZ", "America/New_York");
    tzset();
    // en_US becomes the default locale, so anything formatted by the default locale is the same on
    // every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication app(argc, argv);
    TestYearEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_yearend.moc"
