/*
 * Qt Test cases that build a BooksView over an AppState and its ledger operations, click its named
 * parts and check the table model, the side-item counts, the inspector sums, the toast and the
 * export result line. Each test seeds the profile through updateProfile before it constructs the
 * view, so the view opens on data that is already there. init erases the secure store, pins the
 * clock and creates a fresh AppState. cleanup destroys that state before unpinning the clock, so
 * no test sees another's ledger or time.
 */
#include "FileManagerService.h"
#include "Parts.h"
#include "TestClock.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"
#include "model/AppState.h"
#include "modules/CellTable.h"
#include "modules/ResultLine.h"
#include "modules/books/BooksView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "services/Documents.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/SideItem.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <cstring>
#include <ctime>

using namespace nomira;
using nomira::test::settle;

namespace {

// Local wall-clock time on the hour, noon by default. In New York that is 16:00 or 17:00 UTC, so
// the calendar day is the same in both zones unless an hour near midnight is passed.
Date at(int year, int month, int day, int hour = 12)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime));
}

// init pins the clock to this time. The view therefore opens on 2026, and a manual entry is
// expected to carry exactly this date.
const QDateTime pinned(QDate(2026, 6, 15), QTime(10, 0), Qt::LocalTime);

// Account and source are wrapped from raw text with fromRawValue, so a test can store spellings
// such as "Manual" next to the exact "manual". The source defaults to "manual".
LedgerEntry entry(Date date, const char* account, const char* description, double amount,
                  const char* source = "manual")
{
    return LedgerEntry{.date = date,
                       .account = Stored<LedgerAccount>::fromRawValue(QString::fromUtf8(account)),
                       .description = QString::fromUtf8(description),
                       .amount = amount,
                       .source = Stored<LedgerSource>::fromRawValue(QString::fromUtf8(source))};
}

// Reads column 2, the description, for every row in order. Comparing the whole list therefore also
// checks how the rows are sorted.
QStringList descriptions(const CellTableModel* model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 2).data().toString());
    return texts;
}

} // namespace

// The books screen: the year and account filters, the year's sums, rebuilding, manual entries and the
// export's result line.
class tst_BooksView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> m_state;

    // Seven entries, listed newest first: six in 2026 and one at 23:00 on 31 Dec 2025. For 2026
    // the expected sums are income 1500, expenses 45+20=65, net 1500-65=1435 and tax held 150. The
    // owner draw of -500 and the suspense 80 are left out of every sum, and the suspense entry
    // counts only under "all".
    void sampleLedger()
    {
        m_state->updateProfile([](Profile& p) {
            p.ledger = {entry(at(2026, 5, 2), "Income", "INV-0007 \u00B7 Acme", 1500, "invoice"),
                        entry(at(2026, 5, 2), "Tax collected", "INV-0007 tax", 150, "invoice"),
                        entry(at(2026, 4, 1), "Expense", "Figma \u00B7 Software", -45, "expense"),
                        entry(at(2026, 3, 1), "Owner draw", "To savings", -500),
                        entry(at(2026, 2, 1), "Suspense", "Unsorted", 80),
                        // The first minutes of the year in local time, still the old year in UTC.
                        entry(at(2026, 1, 1, 0), "Expense", "New Year taxi \u00B7 Travel", -20, "expense"),
                        entry(at(2025, 12, 31, 23), "Income", "INV-0003 \u00B7 Old", 700, "invoice")};
        });
    }

private Q_SLOTS:
    void init()
    {
        // Starts each test with an empty secure store, so state from a previous test cannot reach
        // the new AppState.
        QVERIFY(SecureStore::eraseAll().complete());
        TestClock::pin(pinned);
        ServiceSettings settings;
        // Notices last a minute, so the "Books rebuilt." toast is still there when the rebuild
        // test reads it after settling.
        settings.timings.noticeMilliseconds = 60000;
        m_state = std::make_unique<AppState>(settings);
    }

    void cleanup()
    {
        m_state.reset();
        TestClock::unpin();
    }

    // A negative yearSteps clicks the previous-year button that many times and a positive one
    // clicks next. Counts follow the side items in the order noted below. Example: "a year without
    // entries" steps twice to 2028 and expects every count and sum to be zero.
    void yearAndAccountFilters_data()
    {
        QTest::addColumn<int>("yearSteps");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<int>>("counts"); // all, Income, Expense, Tax collected, Owner draw, Other
        QTest::addColumn<QStringList>("sums");  // Income, Expenses, Net, Tax held
        const QList<int> thisYear{6, 1, 2, 1, 1, 0};
        const QStringList thisYearSums{"$1,500.00", "$65.00", "$1,435.00", "$150.00"};
        QTest::newRow("this year, everything")
            << 0 << "all"
            << QStringList{"INV-0007 \u00B7 Acme", "INV-0007 tax", "Figma \u00B7 Software",
                           "To savings",           "Unsorted",     "New Year taxi \u00B7 Travel"}
            << thisYear << thisYearSums;
        QTest::newRow("this year, expenses")
            << 0 << "Expense" << QStringList{"Figma \u00B7 Software", "New Year taxi \u00B7 Travel"}
            << thisYear << thisYearSums;
        QTest::newRow("this year, an account without entries")
            << 0 << "Other" << QStringList{} << thisYear << thisYearSums;
        QTest::newRow("last year") << -1 << "Income" << QStringList{"INV-0003 \u00B7 Old"}
                                   << QList<int>{1, 1, 0, 0, 0, 0}
                                   << QStringList{"$700.00", "$0.00", "$700.00", "$0.00"};
        QTest::newRow("a year without entries") << 2 << "all" << QStringList{} << QList<int>{0, 0, 0, 0, 0, 0}
                                                << QStringList{"$0.00", "$0.00", "$0.00", "$0.00"};
    }
    void yearAndAccountFilters()
    {
        QFETCH(int, yearSteps);
        QFETCH(QString, account);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, sums);
        sampleLedger();
        BooksView view(m_state.get(), &m_state->operations().ledger());
        QCOMPARE(view.year(), 2026);
        // Clicks qAbs(yearSteps) times. The sign only picks the button, and zero clicks nothing.
        for (int i = 0; i < qAbs(yearSteps); ++i)
            (yearSteps < 0 ? test::part<ToolButton>(view, "previousYearButton")
                           : test::part<ToolButton>(view, "nextYearButton"))
                ->click();
        // The account is chosen after the year has changed. The counts and sums checked below must
        // therefore cover the whole year, not just the chosen account.
        test::sideItem(view, account)->click();
        const int year = 2026 + yearSteps;
        // The year label, the inspector header and the export button all follow the chosen year.
        QCOMPARE(test::part<QLabel>(view, "yearLabel")->text(), QString::number(year));
        QCOMPARE(test::part<PaneHeader>(view, "inspectorHeader")->findChild<QLabel*>()->text(),
                 QStringLiteral("Year %1").arg(year));
        QCOMPARE(test::part<GhostButton>(view, "exportButton")->text(),
                 QStringLiteral("Export %1 package").arg(year));
        QCOMPARE(descriptions(test::part<CellTableModel>(view, "tableModel")), shown);
        // The empty-list page shows exactly when the filtered table has no rows.
        QCOMPARE(test::showsPage(view, "listStack", "emptyList"), shown.isEmpty());
        QList<int> shownCounts;
        for (const char* name : {"all", "Income", "Expense", "Tax collected", "Owner draw", "Other"})
            shownCounts.append(test::sideItem(view, QString::fromLatin1(name))->count().value_or(-1));
        QCOMPARE(shownCounts, counts);
        QCOMPARE(QStringList({test::part<ValueRow>(view, "incomeRow")->value(),
                              test::part<ValueRow>(view, "expensesRow")->value(),
                              test::part<ValueRow>(view, "netRow")->value(),
                              test::part<ValueRow>(view, "taxRow")->value()}),
                 sums);
    }

    // Column 4 holds the amount. The zero amount is expected in Theme::good() and the negative one
    // in Theme::bad(), so zero is coloured as not negative.
    void amountColours()
    {
        m_state->updateProfile([](Profile& p) {
            p.ledger = {entry(at(2026, 2, 1), "Expense", "Zero", 0),
                        entry(at(2026, 2, 1), "Expense", "Out", -3)};
        });
        BooksView view(m_state.get(), &m_state->operations().ledger());
        const auto colour = [&](int row) {
            return test::part<CellTableModel>(view, "tableModel")
                ->index(row, 4)
                .data(Qt::ForegroundRole)
                .value<QColor>();
        };
        QCOMPARE(colour(0), Theme::good());
        QCOMPARE(colour(1), Theme::bad());
        // A zero amount is shown as plain $0.00.
        QCOMPARE(test::part<CellTableModel>(view, "tableModel")->index(0, 4).data().toString(),
                 QStringLiteral("$0.00"));
    }

    // Only entries whose source is exactly "manual" survive a rebuild, so "Manual" and the stale
    // "expense" row are dropped. The rest is rebuilt from the paid invoice and the expense. The
    // invoice gives 2×100=200 income and 10% of that, 20, as tax. The expense gives 45.
    void rebuildKeepsOnlyManualEntries()
    {
        m_state->updateProfile([](Profile& p) {
            p.ledger = {entry(at(2026, 3, 1), "Owner draw", "Kept", -100, "manual"),
                        entry(at(2026, 3, 2), "Other", "Wrong case", 5, "Manual"),
                        entry(at(2026, 3, 3), "Expense", "Stale", -9, "expense")};
            p.expenses = {Expense{.date = at(2026, 4, 1),
                                  .vendor = QStringLiteral("Figma"),
                                  .amount = 45,
                                  .category = QStringLiteral("Software")}};
            Invoice paid{.number = QStringLiteral("INV-0009"),
                         .clientName = QStringLiteral("Acme"),
                         .items = {LineItem{.qty = 2, .unitPrice = 100}},
                         .issued = at(2026, 1, 10),
                         .status = InvoiceStatus::paid,
                         .taxRate = 10,
                         .paidAt = at(2026, 5, 5)};
            p.invoices = {paid};
        });
        BooksView view(m_state.get(), &m_state->operations().ledger());
        test::sideItem(view, QStringLiteral("Owner draw"))->click();
        test::part<GhostButton>(view, "rebuildButton")->click();
        // Rebuilding runs asynchronously, so the toast and the table are read only after settle.
        settle();
        QCOMPARE(m_state->toast(), std::optional(QStringLiteral("Books rebuilt.")));
        // The account filter chosen before the rebuild is still selected afterwards.
        QVERIFY(test::sideItem(view, QStringLiteral("Owner draw"))->isSelected());
        test::sideItem(view, QStringLiteral("all"))->click();
        // Rows come out newest first: the invoice paid on 5 May, its tax line, the expense on 1
        // Apr, then the kept entry on 1 Mar.
        QCOMPARE(descriptions(test::part<CellTableModel>(view, "tableModel")),
                 QStringList({"INV-0009 \u00B7 Acme", "INV-0009 tax", "Figma \u00B7 Software", "Kept"}));
        QCOMPARE(test::part<ValueRow>(view, "incomeRow")->value(), QStringLiteral("$200.00"));
        QCOMPARE(test::part<ValueRow>(view, "taxRow")->value(), QStringLiteral("$20.00"));
        QCOMPARE(test::part<ValueRow>(view, "expensesRow")->value(), QStringLiteral("$45.00"));
    }

    // A new entry takes the filtered account, or Other when "all" is selected. It is always dated
    // today, 15 June 2026, whatever year is on screen.
    void manualEntries_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("yearSteps");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("visible");
        QTest::newRow("all entries: Other") << "all" << 0 << "Other" << true;
        QTest::newRow("expense filter: an Expense of 0") << "Expense" << 0 << "Expense" << true;
        QTest::newRow("a past year: dated today, not shown") << "all" << -1 << "Other" << false;
    }
    void manualEntries()
    {
        QFETCH(QString, account);
        QFETCH(int, yearSteps);
        QFETCH(QString, stored);
        QFETCH(bool, visible);
        sampleLedger();
        BooksView view(m_state.get(), &m_state->operations().ledger());
        test::sideItem(view, account)->click();
        // This only steps backwards, the one direction the data rows use.
        if (yearSteps < 0)
            test::part<ToolButton>(view, "previousYearButton")->click();
        const QString expensesBefore = test::part<ValueRow>(view, "expensesRow")->value();
        test::part<GhostButton>(view, "addEntryButton")->click();
        settle();
        // The new entry is expected at the front of the profile's ledger.
        const LedgerEntry& added = m_state->profile().ledger.front();
        QCOMPARE(added.account.rawValue(), stored);
        QCOMPARE(added.description, QStringLiteral("Manual entry"));
        QCOMPARE(added.source, LedgerSource::manual);
        QCOMPARE(added.amount, 0.0);
        QCOMPARE(added.date, Date::fromDateTime(pinned));
        // The entry counts as visible only if it is the table's first row. In 2025 it is absent
        // because it is dated 2026.
        QCOMPARE(descriptions(test::part<CellTableModel>(view, "tableModel")).value(0) == u"Manual entry",
                 visible);
        // The new entry's amount is zero, so the expenses sum must not move.
        QCOMPARE(test::part<ValueRow>(view, "expensesRow")->value(), expensesBefore);
        QVERIFY(test::sideItem(view, account)->isSelected());
    }

    void exportShowsWhereThePackageIs_data()
    {
        // When blocked, a regular file named Nomira takes the place of the export folder inside
        // Documents.
        QTest::addColumn<bool>("blocked");
        QTest::newRow("written and revealed") << false;
        QTest::newRow("a file named Nomira in Documents") << true;
    }
    void exportShowsWhereThePackageIs()
    {
        QFETCH(bool, blocked);
        test::FileManagerService fileManager;
        QVERIFY(fileManager.isRegistered());
        // The user's Documents folder is wherever the XDG user folders put it.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(config));
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        dirs.close();
        QCOMPARE(Documents::folder(), QDir::homePath() + QStringLiteral("/Papers"));
        sampleLedger();
        // Removes any earlier export, so the folder-existence and file-count checks only see this
        // run's output.
        QDir(Documents::folder() + QStringLiteral("/Nomira")).removeRecursively();
        if (blocked) {
            QVERIFY(QDir().mkpath(Documents::folder()));
            QFile nomira(Documents::folder() + QStringLiteral("/Nomira"));
            QVERIFY(nomira.open(QIODevice::WriteOnly));
        }
        BooksView view(m_state.get(), &m_state->operations().ledger());
        QVERIFY(test::part<ResultLine>(view, "resultLine")->isHidden());
        test::part<GhostButton>(view, "exportButton")->click();
        const QString folder = Documents::yearEndFolder(2026);
        if (blocked) {
            // With a file in the way, the result line shows the system text for ENOTDIR and is not
            // marked as a success.
            QTRY_COMPARE(test::part<ResultLine>(view, "resultLine")->text(),
                         QString::fromLocal8Bit(std::strerror(ENOTDIR)));
            QVERIFY(!test::part<ResultLine>(view, "resultLine")->isSuccess());
            QVERIFY(fileManager.earlierCallsHandled());
            // A failed export shows nothing in the file manager and leaves the year-end folder
            // uncreated.
            QVERIFY(fileManager.shown().isEmpty());
            QVERIFY(!QFileInfo::exists(folder));
            return;
        }
        // The home directory is shortened to ~ in the success text.
        const QString exported = QStringLiteral("\u2713 Exported to ~/Papers/Nomira/Year-End-2026");
        QTRY_COMPARE(test::part<ResultLine>(view, "resultLine")->text(), exported);
        QVERIFY(test::part<ResultLine>(view, "resultLine")->isSuccess());
        QVERIFY(test::part<ResultLine>(view, "resultLine")->isVisibleTo(&view));
        QTRY_COMPARE(fileManager.shown().size(), 1);
        // The file manager is asked exactly once, with the folder's file URL as the only item.
        QCOMPARE(fileManager.shown()[0], QStringList{QUrl::fromLocalFile(folder).toString()});
        // The 2026 package holds four files.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
        // The result stays through a change of year.
        test::part<ToolButton>(view, "previousYearButton")->click();
        QCOMPARE(test::part<ResultLine>(view, "resultLine")->text(), exported);
    }
};

int main(int argc, char* argv[])
{
    // Runs the suite in America/New_York, a zone behind UTC. The 23:00 entry on 31 Dec 2025 is
    // already 1 January in UTC, yet the expectations place it in 2025, going by local time.
    return test::runViewTest<tst_BooksView>(argc, argv, "America/New_York");
}

#include "tst_booksview.moc"
