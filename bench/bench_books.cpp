// The books with 10,000 ledger entries: writing the year-end package (four files, atomically) and the
// Bookkeeping screen recomputing its counts, table and sums when the year changes. Argument 1 of the
// screen benchmark also lets the shown window lay out and paint, as the event loop does after the change.
// Run inside tests/peers/isolated.sh: the state reads the keyring when it starts.
#include "TestClock.h"
#include "model/AppState.h"
#include "modules/books/BooksView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"
#include "services/YearEndPackage.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"
#include "util/LocalZone.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>

using namespace nomira;

namespace {

// The fixed "now" for every benchmark here, 14 December 2026 at 10:00 local time. TestClock is
// pinned to it, the ledger runs back two years from it, and the package is written for 2026 as of
// it.
const QDateTime pinned(QDate(2026, 12, 14), QTime(10, 0), Qt::LocalTime);
constexpr int ledgerSize = 10000;

// Two years of books: every entry, invoice and expense a few hours after the one before.
Profile busyBooks()
{
    Profile profile;
    profile.userName = QStringLiteral("Mira");
    const std::vector<LedgerAccount> accounts{LedgerAccount::income, LedgerAccount::expense,
                                              LedgerAccount::expense, LedgerAccount::taxCollected,
                                              LedgerAccount::ownerDraw};
    const Date from = Date::fromDateTime(pinned.addYears(-2));
    // Seconds between one entry and the next, so that 10,000 entries span exactly two years:
    // 63,072,000 / 10,000 = 6,307.2 s, about 1.75 hours.
    const double step = 2.0 * 365 * 24 * 3600 / ledgerSize;
    for (int i = 0; i < ledgerSize; ++i) {
        // The account list repeats every five entries and holds expense twice. That gives 4,000
        // expense entries and 2,000 each of income, tax collected and owner draws.
        const LedgerAccount account = accounts[i % accounts.size()];
        const Date date = from.addingSeconds(i * step);
        // Expense amounts are negative and vary with i % 90; entry 1, for example, gives -13.5.
        // Every other account is positive, at 40 plus i % 300.
        profile.ledger.push_back(
            LedgerEntry{.date = date,
                        .account = account,
                        .description = QStringLiteral("Entry %1 \u00B7 Software").arg(i),
                        .amount = account == LedgerAccount::expense ? -12.5 - i % 90 : 40.0 + i % 300,
                        .source = LedgerSource::expense});
        // Every fifth entry, 2,000 in all, also gets a paid invoice of 2 × 125.5 = 251 before 8 %
        // tax. Since i % 5 == 0 picks accounts[0], these are exactly the income entries.
        if (i % 5 == 0)
            profile.invoices.push_back(
                Invoice{.number = QStringLiteral("INV-%1").arg(i, 5, 10, QLatin1Char('0')),
                        .clientName = QStringLiteral("Client %1").arg(i),
                        .items = {LineItem{.qty = 2, .unitPrice = 125.5}},
                        .issued = date,
                        .status = InvoiceStatus::paid,
                        .taxRate = 8});
        // Every second entry, 5,000 in all, also gets an expense on the same date.
        if (i % 2 == 0)
            profile.expenses.push_back(Expense{.date = date,
                                               .vendor = QStringLiteral("Vendor %1").arg(i),
                                               .amount = 12.5 + i % 90,
                                               .category = QStringLiteral("Software"),
                                               .note = QStringLiteral("Seat, monthly")});
    }
    // The loop adds entries oldest first, so reversing leaves the ledger newest first.
    std::reverse(profile.ledger.begin(), profile.ledger.end());
    return profile;
}

void yearEndExport(benchmark::State& bench)
{
    const Profile profile = busyBooks();
    // The folder goes away with the QTemporaryDir, and every iteration writes the package into the
    // same path.
    QTemporaryDir documents;
    const QString folder = documents.filePath(QStringLiteral("Nomira/Year-End-2026"));
    for (auto _ : bench) {
        if (YearEndPackage::write(folder, profile, 2026, pinned))
            bench.SkipWithError("the package could not be written");
    }
}

void booksYearSwitch(benchmark::State& bench)
{
    AppState state;
    state.setProfile(busyBooks());
    BooksView view(&state, &state.operations().ledger());
    view.resize(1440, 900);
    view.show();
    // Lets the first layout and paint happen before the loop, so the timed clicks do not pay for
    // them.
    QCoreApplication::processEvents();
    auto* previous = view.findChild<ToolButton*>(QStringLiteral("previousYearButton"));
    auto* next = view.findChild<ToolButton*>(QStringLiteral("nextYearButton"));
    // Alternating previous and next keeps the shown year moving between two neighbouring years.
    // Each click therefore recomputes a different year, and the loop never walks past the two
    // years of data.
    bool back = true;
    for (auto _ : bench) {
        (back ? previous : next)->click();
        back = !back;
        // With argument 0 only the work done inside the click is timed; argument 1 also runs the
        // layout and paint queued by it.
        if (bench.range(0))
            QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(yearEndExport)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(booksYearSwitch)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless one is already set, so no display is needed; this has to
    // happen before QApplication is built.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // A fixed locale keeps number and date formatting the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The zone is read before the application exists and told to follow changes once it does.
    LocalZone::readOnce();
    QApplication app(argc, argv);
    Theme::apply(app);
    LocalZone::followChanges(&app);
    TestClock::pin(pinned);
    SecureStore::eraseAll();
    // --package-to=DIR writes the package once and stops: bench/csv_floor.py times the same rows there.
    const QString packageTo = QStringLiteral("--package-to=");
    // Looks through the arguments for the first one with the prefix; the rest of that argument is
    // the target folder.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(packageTo))
            return YearEndPackage::write(argument.mid(packageTo.size()), busyBooks(), 2026, pinned) ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
