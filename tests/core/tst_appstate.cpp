/*
 * Tests AppState: the profile it holds in memory, the saver that writes it out, and the operations
 * that change it. The tests cover how changes are applied, grouped, refused and written; how
 * unreadable files and kept copies are reported; brief and standing notices; tabs and permissions;
 * invoice numbering; ledger booking compared with a full rebuild; and records, events, documents,
 * expenses and mail settings. init erases the store and pins TestClock at start, so Date::now()
 * gives fixed values that TestClock::advance moves forward; cleanup unpins it. Most checks read
 * the result back through saved(), which flushes the saver before loading the file.
 */
#include "TestClock.h"
#include "TestHttpServer.h"
#include "Waits.h"
#include "model/AppState.h"
#include "model/InvoiceTotals.h"
#include "operations/AcquisitionOperations.h"
#include "operations/LedgerOperations.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "services/Documents.h"
#include "services/localai/Engine.h"
#include "services/mail/Autoconfig.h"
#include "util/Money.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

using namespace nomira;
using test::waitTimeout;

namespace {

// The moment the clock is pinned at for every test. Rows booked "now" carry this date unless the
// clock is advanced.
const QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);

// What the file holds once the saves under way and pending have ended.
std::optional<Profile> saved(AppState& state)
{
    // If flushing the saves under way and pending fails, this gives nullopt instead of loading a
    // file that may lag behind the state.
    if (!state.saver().flush())
        return std::nullopt;
    return SecureStore::load();
}

LedgerEntry manual(const QString& description, double seconds)
{
    // A manual owner-draw row of -10. The ledger tests use such rows to show that a rebuild keeps
    // manual entries, ids included.
    return LedgerEntry{.date = Date{seconds},
                       .account = LedgerAccount::ownerDraw,
                       .description = description,
                       .amount = -10,
                       .source = LedgerSource::manual};
}

// The records the ledger is booked from: the expenses as listed, a paid invoice and a client.
struct Books {
    // In the order they were stored, so the change rows can pick a record by index.
    QList<Expense> expenses;
    Invoice paid;
    Contact client;
};

// Changes made to the books through the operations, or to the state as a damaged profile would have them.
using LedgerChanges = std::function<void(AppState&, LedgerOperations&, const Books&)>;

Expense dated(Expense expense, double seconds)
{
    // Only the date changes; the id stays, so editExpense finds the same record and moves it.
    expense.date = Date{seconds};
    return expense;
}

// Every field of each row but its id, which a rebuild makes anew.
QStringList rowsWithoutIds(const RecordList<LedgerEntry>& ledger)
{
    // Ids are left out because a rebuild gives booked rows new ids. Comparing these strings
    // therefore checks content and order only.
    QStringList rows;
    for (const LedgerEntry& entry : ledger) {
        // The two-string arg fills %2 and %3 in one step. A row with no refID shows the null
        // QUuid's text, so it still differs from a row that has one.
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(entry.date.seconds)
                    .arg(entry.account.rawValue(), entry.description)
                    .arg(entry.amount)
                    .arg(entry.source.rawValue(), entry.refID.value_or(QUuid()).toString());
    }
    return rows;
}

} // namespace

// Lets LedgerChanges be a QTest data column.
Q_DECLARE_METATYPE(LedgerChanges)

class TestAppState : public QObject {
    Q_OBJECT

    // Brief notices last 150 ms.
    static ServiceSettings briefNotices()
    {
        // With notices this short, tests that wait for a notice to clear stay short too.
        ServiceSettings settings;
        settings.timings.noticeMilliseconds = 150;
        return settings;
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts with no profile file, no kept copies and no secrets.
        QVERIFY(SecureStore::eraseAll().complete());
        // With the clock pinned, Date::now() is the same for the state and for the test's own
        // comparisons.
        TestClock::pin(start);
    }
    void cleanup() { TestClock::unpin(); }

    void firstStartWritesNothingUntilAChange()
    {
        AppState state(briefNotices());
        QVERIFY(!state.profile().setupComplete);
        // Building the state writes nothing to disk.
        QVERIFY(!QFileInfo::exists(SecureStore::documentPath(SecureStore::profileName)));
        QSignalSpy changed(&state, &AppState::profileChanged);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Mira"); });
        // One updateProfile gives one profileChanged.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(saved(state)->userName, QStringLiteral("Mira"));
        QVERIFY(state.saver().flush());
        // A second state built on the same store reads what the first one wrote.
        AppState again(briefNotices());
        QCOMPARE(again.profile().userName, QStringLiteral("Mira"));
    }

    void interruptedCampaignGoesBackToDraft()
    {
        Profile stored;
        stored.campaigns = {Campaign{.status = CampaignStatus::sending},
                            Campaign{.status = CampaignStatus::sent}};
        // The profile is written with SecureStore directly, so the state loads it as an earlier
        // run would have left it.
        QVERIFY(SecureStore::save(stored));
        AppState state(briefNotices());
        // A campaign that was still sending at load goes back to draft, while one already sent
        // keeps its status.
        QCOMPARE(state.profile().campaigns[0].status, CampaignStatus::draft);
        QCOMPARE(state.profile().campaigns[1].status, CampaignStatus::sent);
        // The reset is saved as well, not just shown.
        QCOMPARE(saved(state)->campaigns[0].status, CampaignStatus::draft);
    }

    // A change holding a number JSON cannot store is undone at once with a notice; it never stops the
    // saves after it.
    void changeThatCannotBeStoredIsRefused_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("way");
        // Every row except the infinities uses NaN, and each row puts the bad number in through a
        // different path.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("NaN") << nan << "one change";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "one change";
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "one change";
        QTest::newRow("NaN among changes saved together") << nan << "changes together";
        QTest::newRow("NaN in one record") << nan << "one record";
        QTest::newRow("NaN after edits of two records") << nan << "records together";
        QTest::newRow("NaN after a record edit") << nan << "record, then whole";
        QTest::newRow("NaN in a record after a change") << nan << "whole, then record";
        QTest::newRow("NaN in an expense, the books rebuilt") << nan << "expense";
    }

    void changeThatCannotBeStoredIsRefused()
    {
        QFETCH(double, value);
        QFETCH(QString, way);
        AppState state(briefNotices());
        const Expense kept{.vendor = QStringLiteral("Kept")};
        const Expense other{.vendor = QStringLiteral("Other")};
        state.updateProfile([&](Profile& p) { p.expenses = {kept, other}; });
        // The JSON from before the change. Comparing against it afterwards shows that the whole
        // change was undone, including its valid parts such as renames made in the same group.
        const QByteArray before = *state.profile().toJson();
        QSignalSpy changed(&state, &AppState::profileChanged);
        // A valid edit of one expense made through its binding.
        const auto rename = [&](const Expense& expense) {
            state.binding(&Profile::expenses, expense.id)->update([](Expense& e) {
                e.vendor = QStringLiteral("Renamed");
            });
        };
        const auto renameUser = [&] {
            state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Refused"); });
        };
        const auto breakRecord = [&] {
            // Puts the bad amount in through the record's binding, not through updateProfile.
            state.binding(&Profile::expenses, kept.id)->update([value](Expense& e) { e.amount = value; });
        };
        const auto breakWhole = [&] {
            state.updateProfile([value](Profile& p) { p.expenses.front().amount = value; });
        };
        // One updateProfile carries both a valid part and the bad amount.
        if (way == u"one change") {
            state.updateProfile([value](Profile& p) {
                p.userName = QStringLiteral("Refused");
                p.expenses.front().amount = value;
            });
        } else if (way == u"changes together") {
            // Within changeTogether the valid rename comes first and the bad number comes later in
            // the same group.
            state.changeTogether([&] {
                renameUser();
                breakWhole();
            });
        } else if (way == u"one record") {
            breakRecord();
        } else if (way == u"records together") {
            state.changeTogether([&] {
                rename(kept);
                rename(other);
                breakRecord();
            });
        } else if (way == u"record, then whole") {
            state.changeTogether([&] {
                rename(kept);
                renameUser();
                breakWhole();
            });
        } else if (way == u"whole, then record") {
            state.changeTogether([&] {
                renameUser();
                rename(other);
                breakRecord();
            });
        } else {
            // The bad amount goes through editExpense, which also books the ledger, so the refusal
            // has to cover the ledger rows too.
            Expense edited = kept;
            edited.amount = value;
            state.operations().ledger().editExpense(edited);
        }
        // However the bad number came in, the profile matches its state from before.
        QCOMPARE(state.profile().toJson(), before);
        // Each way ends with exactly one profileChanged, grouped or not.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(state.toast(), QStringLiteral("That change was not kept: a number in it cannot be stored."));
        // The refusal is not recorded as a save failure, so it cannot block or mark the saves that
        // follow.
        QVERIFY(!state.saver().failure());

        // A later valid change is written as usual.
        state.updateProfile([](Profile& p) { p.contacts = {Contact{.name = QStringLiteral("Later")}}; });
        QVERIFY(!state.saver().failure());
        QVERIFY(state.saver().flush());
        AppState reloaded(briefNotices());
        QCOMPARE(reloaded.profile().contacts.front().name, QStringLiteral("Later"));
        // The reload shows that neither the rename nor the refused user name reached the file.
        QCOMPARE(reloaded.profile().expenses.front().vendor, QStringLiteral("Kept"));
        QVERIFY(reloaded.profile().userName.isEmpty());
    }

    // A profile that cannot be read (here cut short, as by a full disk or a copy broken off) is named at
    // start, before anything is typed, and stays as it was until the first change keeps it aside.
    void unreadableFileIsKeptAsideWithANotice_data()
    {
        QTest::addColumn<bool>("truncated");
        QTest::newRow("cut short") << true;
        QTest::newRow("not a profile") << false;
    }
    void unreadableFileIsKeptAsideWithANotice()
    {
        QFETCH(bool, truncated);
        const QString path = SecureStore::documentPath(SecureStore::profileName);
        // The "not a profile" case writes 64 bytes of x. The "cut short" case writes a valid
        // profile and drops its last 20 bytes.
        QByteArray bytes(64, 'x');
        if (truncated) {
            Profile earlier;
            earlier.userName = QStringLiteral("Earlier");
            QVERIFY(SecureStore::save(earlier));
            QFile whole(path);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            bytes = whole.readAll().chopped(20);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        // A brief notice lasts 200 ms here; the probe fires twice as late.
        ServiceSettings settings;
        settings.timings.noticeMilliseconds = 200;
        AppState state(settings);
        // The notice is set at construction and names the file's path as shown to the user.
        QCOMPARE(state.toast(),
                 QStringLiteral("Your earlier data could not be read, so Nomira starts without it. "
                                "The file stays as it was at %1.")
                     .arg(Documents::displayPath(path)));
        // It outlasts a brief notice: the probe ends the wait well after a brief notice would have gone.
        QSignalSpy toasts(&state, &AppState::toastChanged);
        QTimer probe;
        probe.setSingleShot(true);
        QSignalSpy probed(&probe, &QTimer::timeout);
        // At 400 ms the probe fires after a 200 ms brief notice would have cleared, and no
        // toastChanged has come by then.
        probe.start(2 * settings.timings.noticeMilliseconds);
        QVERIFY(probed.wait());
        QCOMPARE(toasts.size(), 0);
        QVERIFY(state.toast());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Starting leaves the unreadable file exactly as it was.
        QCOMPARE(file.readAll(), bytes);
        file.close();

        // The first change saves over the file, so the earlier bytes are moved aside first.
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Mira"); });
        QVERIFY(state.saver().flush());
        // keptCopy gives the path of the copy set aside.
        const QString aside = *SecureStore::keptCopy();
        QCOMPARE(state.standingNotice(),
                 QStringLiteral("Your earlier data could not be read. A copy was kept at %1.")
                     .arg(Documents::displayPath(aside)));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The kept copy holds exactly the unreadable bytes.
        QCOMPARE(kept.readAll(), bytes);
        // A brief notice shows beside it and leaves it standing.
        state.notify(QStringLiteral("Brief"));
        // A brief notice does not replace the standing one.
        QVERIFY(state.standingNotice());
        // Once the user has seen the standing notice, it is gone.
        state.standingNoticeSeen();
        QVERIFY(!state.standingNotice());
    }

    // A folder with kept copies and no profile file (a save cut short by an earlier version) starts as a
    // new user would, but names the newest copy until the user has seen it.
    void keptCopyWithoutAFileIsNamedAtStart()
    {
        const QString path = SecureStore::documentPath(SecureStore::profileName);
        // Four stamps. Between -10 and -9 on the same second, -10 must win, so the suffix is
        // compared as a number, where 10 > 9; compared as text, -9 would come after -10. The -3
        // copy loses because its day is earlier.
        for (const QString& stamp :
             {QStringLiteral("20261213T235959Z-3"), QStringLiteral("20261214T090000Z"),
              QStringLiteral("20261214T090000Z-10"), QStringLiteral("20261214T090000Z-9")}) {
            // Empty files are enough, since only their names are compared.
            QFile copy(path + QStringLiteral(".unreadable-") + stamp);
            QVERIFY(copy.open(QIODevice::WriteOnly));
        }
        AppState state(briefNotices());
        // With no profile file, the state starts as a new user would.
        QVERIFY(!state.profile().setupComplete);
        QCOMPARE(state.standingNotice(),
                 QStringLiteral("No data file was found, only a copy of earlier data that could not be read, "
                                "kept at %1.")
                     .arg(Documents::displayPath(path + QStringLiteral(".unreadable-20261214T090000Z-10"))));
    }

    void modelChecksAtStartAndOnEveryEngineChange()
    {
        test::TestHttpServer ollama;
        QVERIFY(ollama.listen());
        // The server lists one model with the expected name, so the check reports the AI as
        // online.
        ollama.setHandler([](const test::TestHttpServer::Request&) {
            return test::TestHttpServer::json(200, R"({"models":[{"name":"nomira:latest"}]})");
        });
        ServiceSettings settings = briefNotices();
        settings.localAI.ollamaBase = ollama.baseUrl();
        AppState state(settings);
        state.startBackgroundWork();
        // The check runs in the background, so right after the start the AI is not online yet.
        QVERIFY(!state.aiOnline());
        QTRY_VERIFY(state.aiOnline());
        // Counting requests here shows that boot sends a new check rather than reusing the last
        // answer.
        const qsizetype checks = ollama.requests().size();
        state.engine().boot();
        QTRY_VERIFY(ollama.requests().size() > checks);
    }

    void tabsFollowTheCatalogue()
    {
        AppState state(briefNotices());
        state.updateProfile([](Profile& p) {
            // The stored list has crm twice and home in second place.
            p.enabledModules = {Module::crm, Module::home, Module::mail, Module::crm, Module::acquisition};
        });
        // Tabs come out as home, mail, crm, acquisition: home first, the duplicate dropped,
        // whatever the stored order.
        QCOMPARE(state.tabs(), (QList<Module>{Module::home, Module::mail, Module::crm, Module::acquisition}));

        state.toggleModuleEnabled(Module::mail);
        state.toggleModuleEnabled(Module::mail);
        // Disabling and enabling mail again moves it to the end of enabledModules, yet the tabs do
        // not change.
        QCOMPARE(state.profile().enabledModules.back(), Module::mail);
        QCOMPARE(state.tabs(), (QList<Module>{Module::home, Module::mail, Module::crm, Module::acquisition}));
        state.setSelected(Module::crm);
        // Disabling the selected module leaves the selection as it was.
        state.toggleModuleEnabled(Module::crm);
        QCOMPARE(state.selected(), Module::crm);
    }

    void permissions()
    {
        AppState state(briefNotices());
        const Capability& send = *Modules::capability(u"mail.send");
        const Capability& read = *Modules::capability(u"mail.read");
        // Sending mail starts at ask and reading mail starts at free.
        QCOMPARE(state.permission(send), Permission::ask);
        QCOMPARE(state.permission(read), Permission::free);
        state.setPermission(read, Permission::off);
        // A lookup by CapabilityId reads the same setting as one by Capability.
        QCOMPARE(state.permission(CapabilityId::mailRead), Permission::off);
        // Permissions are saved under the capability's text id.
        QCOMPARE(saved(state)->permissions.value(QStringLiteral("mail.read")), Permission::off);
    }

    void noticesClearThemselves()
    {
        const ServiceSettings settings = briefNotices();
        AppState state(settings);
        // A timer started right after a notice, with the same length, fires just after the notice's own and
        // before that of a notice posted after it was started.
        QTimer firstTimer;
        firstTimer.setSingleShot(true);
        firstTimer.setTimerType(Qt::PreciseTimer);
        QSignalSpy firstTimerRan(&firstTimer, &QTimer::timeout);
        state.notify(QStringLiteral("First"));
        firstTimer.start(settings.timings.noticeMilliseconds);
        // The second notice is posted while the first notice's timer is still running, and it is
        // set to stay until the next one.
        state.notify(QStringLiteral("Second"), AppState::Notice::untilNext);
        QVERIFY(firstTimerRan.wait(waitTimeout));
        // The first notice's timer must not clear the newer one; a newer one clears itself.
        QCOMPARE(state.toast(), QStringLiteral("Second"));
        state.notify(QStringLiteral("Third"));
        // A brief notice clears itself within waitTimeout.
        QTRY_VERIFY_WITH_TIMEOUT(!state.toast(), waitTimeout);

        // The same text again does not restart the time: the first post's timer clears it, before the
        // second post's would.
        QTimer sameTimer;
        sameTimer.setSingleShot(true);
        sameTimer.setTimerType(Qt::PreciseTimer);
        QSignalSpy sameTimerRan(&sameTimer, &QTimer::timeout);
        state.notify(QStringLiteral("Same"));
        sameTimer.start(settings.timings.noticeMilliseconds);
        // The same text posted again does not start a new timer.
        state.notify(QStringLiteral("Same"));
        QVERIFY(sameTimerRan.wait(waitTimeout));
        // The first post's timer has cleared the text, before a timer from the second post would
        // have.
        QVERIFY(!state.toast());
    }

    void eraseStartsOver()
    {
        AppState state(briefNotices());
        state.updateProfile([](Profile& p) {
            p.setupComplete = true;
            p.enabledModules = {Module::mail};
        });
        SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);
        state.setSelected(Module::mail);
        // Erasing completes before the checks below run.
        QVERIFY(state.eraseEverything().complete());
        // The selection falls back to home because mail is no longer enabled.
        QCOMPARE(state.selected(), Module::home);
        QCOMPARE(state.tabs(), QList<Module>{Module::home});
        QVERIFY(!state.profile().setupComplete);
        // Secrets in the keyring are erased along with the profile.
        QVERIFY(!SecureStore::readSecret(SecureStore::mailPasswordAccount));
        // Erasing still leaves a readable profile file.
        QVERIFY(saved(state));
    }

    // Erasing, reading the file again and closing the state each wait for the write under way and drop
    // the change pending behind it: nothing written before lands after, and a closed state leaves a whole
    // file.
    void writesUnderWayEndFirst_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("erase") << QStringLiteral("erase");
        QTest::newRow("read again") << QStringLiteral("read again");
        QTest::newRow("close") << QStringLiteral("close");
    }
    void writesUnderWayEndFirst()
    {
        QFETCH(QString, then);
        // Built with default settings. Only the file contents matter here.
        auto state = std::make_unique<AppState>();
        // Large enough that the first write is still under way when the next changes come.
        state->updateProfile([](Profile& p) {
            // 20000 contacts make the first write slow enough that the next two changes arrive
            // while it is still under way.
            p.contacts = RecordList<Contact>(std::vector<Contact>(20000));
            p.userName = QStringLiteral("One");
        });
        // Two and Three are pending behind the write of One. Every case below drops them.
        state->updateProfile([](Profile& p) { p.userName = QStringLiteral("Two"); });
        state->updateProfile([](Profile& p) { p.userName = QStringLiteral("Three"); });
        if (then == u"erase") {
            // Erasing waits for the write under way and drops the pending ones, so the file is
            // left empty, not holding One, Two or Three.
            QVERIFY(state->eraseEverything().complete());
            const std::optional<Profile> stored = saved(*state);
            QVERIFY(stored);
            QVERIFY(stored->userName.isEmpty());
            QVERIFY(stored->contacts.empty());
        } else if (then == u"read again") {
            // Reading again finds One, which is what the first write left.
            state->openStore();
            QCOMPARE(state->profile().userName, QStringLiteral("One"));
            // The notice names what was dropped, here the user's details.
            QCOMPARE(state->toast(),
                     QStringLiteral("Changes not saved yet were dropped as your data was read again: your "
                                    "details."));
            QVERIFY(state->saver().flush());
            QCOMPARE(SecureStore::load()->userName, QStringLiteral("One"));
        } else {
            // Destroying the state waits for the write under way, so the file is whole and holds
            // One.
            state.reset();
            QCOMPARE(SecureStore::load()->userName, QStringLiteral("One"));
        }
        // Hidden files count too, so this also checks that no temporary or partial files were left
        // beside the profile.
        const QStringList files = QDir(SecureStore::directory()).entryList(QDir::Files | QDir::Hidden);
        const QString file = QFileInfo(SecureStore::documentPath(SecureStore::profileName)).fileName();
        QCOMPARE(files, QStringList{file});
    }

    void invoicesAreNumberedInSequence()
    {
        AppState state(briefNotices());
        const Contact jo{.name = QStringLiteral("Jo"), .email = QStringLiteral("jo@example.com")};
        QSignalSpy saves(&state, &AppState::profileChanged);
        const Invoice first = state.operations().ledger().newInvoice(jo);
        // The sequence and the invoice are one save: a crash never keeps one without the other.
        QCOMPARE(saves.size(), 1);
        // The number has at least four digits.
        QCOMPARE(first.number, QStringLiteral("INV-0001"));
        QCOMPARE(first.contactID, jo.id);
        QCOMPARE(first.clientEmail, jo.email);
        // Without a contact the client fields stay empty.
        const Invoice second = state.operations().ledger().newInvoice();
        QCOMPARE(second.number, QStringLiteral("INV-0002"));
        QVERIFY(second.clientName.isEmpty());
        QVERIFY(!second.contactID);
        // The newest invoice is listed first.
        QCOMPARE(state.profile().invoices.front().id, second.id);
        state.remove(&Profile::invoices, second.id);
        // Removing INV-0002 does not free its number, so the next one is INV-0003.
        QCOMPARE(state.operations().ledger().newInvoice().number, QStringLiteral("INV-0003"));
        state.updateProfile([](Profile& p) { p.invoiceSeq = 123456; });
        // Four digits is only the minimum width; 123456 is shown in full.
        QCOMPARE(state.operations().ledger().newInvoice().number, QStringLiteral("INV-123456"));
    }

    void ledgerRebuild()
    {
        AppState state(briefNotices());
        const double day = 86400;
        // Its lines come to 2 × 150 + 1.5 × 100 = 450 before tax. It is paid on day 20.
        Invoice taxed{.number = QStringLiteral("INV-0001"),
                      .clientName = QStringLiteral("Jo"),
                      .items = {LineItem{.qty = 2, .unitPrice = 150}, LineItem{.qty = 1.5, .unitPrice = 100}},
                      .issued = Date{10 * day},
                      .status = InvoiceStatus::paid,
                      .taxRate = 20,
                      .paidAt = Date{20 * day}};
        // It has a negative tax rate and no paid date. No tax row is booked for it, and its row
        // takes the issue date.
        Invoice untaxedNoDate{.number = QStringLiteral("INV-0002"),
                              .clientName = QStringLiteral("Al"),
                              .items = {LineItem{.unitPrice = 80}},
                              .issued = Date{20 * day},
                              .status = InvoiceStatus::paid,
                              .taxRate = -5};
        // Its status is built from the raw text "Paid" with a capital letter. The rebuild books no
        // row for it.
        Invoice unpaid{.status = Stored<InvoiceStatus>::fromRawValue(u"Paid")};
        Expense printer{.date = Date{20 * day},
                        .vendor = QStringLiteral("Printer"),
                        .amount = 50,
                        .category = QStringLiteral("Office")};
        const LedgerEntry draw = manual(QStringLiteral("Draw"), 20 * day);
        const LedgerEntry old = manual(QStringLiteral("Old"), 1 * day);
        state.updateProfile([&](Profile& p) {
            p.invoices = {taxed, untaxedNoDate, unpaid};
            p.expenses = {printer};
            // The invoice-sourced row is dropped by the rebuild, while Old and Draw are manual and
            // are kept.
            p.ledger = {old, LedgerEntry{.source = LedgerSource::invoice}, draw};
        });
        state.operations().ledger().rebuildLedger();

        const auto& ledger = state.profile().ledger;
        QStringList descriptions;
        for (const LedgerEntry& entry : ledger)
            descriptions << entry.description;
        // Rows run newest first: four rows on day 20, then Old on day 1. Within day 20 the order
        // is invoices, then the expense, then the manual entry.
        QCOMPARE(descriptions,
                 (QStringList{QStringLiteral("INV-0001 · Jo"), QStringLiteral("INV-0001 tax"),
                              QStringLiteral("INV-0002 · Al"), QStringLiteral("Printer · Office"),
                              QStringLiteral("Draw"), QStringLiteral("Old")}));
        // The invoice row and its tax row together come to the invoice total.
        QCOMPARE(ledger[0].amount + ledger[1].amount, invoiceTotals(taxed, state.profile().currency).total);
        QCOMPARE(ledger[1].account, LedgerAccount::taxCollected);
        QCOMPARE(ledger[2].date, untaxedNoDate.issued);
        // An expense of 50 is booked as -50 and points back to its expense by refID.
        QCOMPARE(ledger[3].amount, -50.0);
        QCOMPARE(ledger[3].refID, printer.id);
        // The manual row keeps its own id.
        QCOMPARE(ledger[4].id, draw.id);

        const QUuid generatedId = ledger[0].id;
        state.operations().ledger().rebuildLedger();
        // Booked rows get new ids on every rebuild, while manual rows keep theirs.
        QVERIFY(state.profile().ledger[0].id != generatedId);
        QCOMPARE(state.profile().ledger[4].id, draw.id);
    }

    // A change of an expense or of a paid invoice books only the record's own rows, and the ledger is then
    // the one a rebuild makes: same rows in the same order, also among rows of one date (invoices, the
    // expenses in list order, manual entries).
    void ledgerChangesBookWhatARebuildBooks_data()
    {
        QTest::addColumn<LedgerChanges>("changes");
        const double day = 86400;
        // Expenses a and b share day 30, d falls on day 31 and c on day 29.
        const double shared = 30 * day;
        const auto vendor = [](Expense expense) {
            expense.vendor = QStringLiteral("Paper Mill");
            return expense;
        };
        // The expenses are listed a (the shared day), d (a day later), b (shared), c (a day earlier).
        QTest::newRow("vendor") << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books& books) {
            // Changes the vendor of b, which sits on the shared day after a.
            ops.editExpense(vendor(books.expenses[2]));
        });
        QTest::newRow("amount and category")
            << LedgerChanges([](AppState&, LedgerOperations& ops, const Books& books) {
                   Expense changed = books.expenses[0];
                   changed.amount = 12.5;
                   changed.category = QStringLiteral("Travel");
                   ops.editExpense(changed);
               });
        QTest::newRow("onto a shared day, between its expenses")
            << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books& books) {
                   // Moves d onto the shared day. In list order it sits between a and b.
                   ops.editExpense(dated(books.expenses[1], shared));
               });
        QTest::newRow("onto a shared day, after its expenses")
            << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books& books) {
                   // Moves c onto the shared day. In list order it sits after both a and b.
                   ops.editExpense(dated(books.expenses[3], shared));
               });
        QTest::newRow("onto a day before, ahead of its expense")
            << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books& books) {
                   // Moves a onto c's day. a comes before c in the list.
                   ops.editExpense(dated(books.expenses[0], shared - day));
               });
        QTest::newRow("onto a day of its own")
            << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books& books) {
                   ops.editExpense(dated(books.expenses[2], shared + 2 * day));
               });
        QTest::newRow("added on a shared day") << LedgerChanges(
            [=](AppState&, LedgerOperations& ops, const Books&) {
                ops.addExpense(Expense{.date = Date{shared}, .vendor = QStringLiteral("Added"), .amount = 3});
            });
        QTest::newRow("removed") << LedgerChanges([](AppState&, LedgerOperations& ops, const Books& books) {
            ops.removeExpense(books.expenses[2].id);
        });
        QTest::newRow("a series") << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books& books) {
            const Expense added{.date = Date{shared - day}, .vendor = QStringLiteral("Added"), .amount = 3};
            ops.addExpense(added);
            ops.editExpense(dated(books.expenses[1], shared - day));
            ops.editExpense(vendor(added));
            ops.removeExpense(books.expenses[0].id);
            ops.editExpense(dated(books.expenses[2], shared + day));
            ops.editExpense(dated(vendor(books.expenses[3]), shared));
            ops.editExpense(dated(books.expenses[1], shared));
        });
        QTest::newRow("a second row of one expense")
            << LedgerChanges([=](AppState& state, LedgerOperations& ops, const Books& books) {
                   // Copies the first expense row to the front of the ledger, as a damaged profile
                   // might hold it. After the edit the books must still match a rebuild.
                   state.updateProfile([](Profile& p) {
                       const LedgerEntry twin =
                           *std::find_if(p.ledger.begin(), p.ledger.end(),
                                         [](const auto& row) { return row.source == LedgerSource::expense; });
                       p.ledger.insert(p.ledger.cbegin(), twin);
                   });
                   ops.editExpense(vendor(books.expenses[1]));
               });
        QTest::newRow("a paid invoice's line price")
            << LedgerChanges([](AppState&, LedgerOperations& ops, const Books& books) {
                   // Changing the figures of a paid invoice rebooks its rows.
                   ops.changeInvoiceFigures(books.paid.id,
                                            [](Invoice& edited) { edited.items.front().unitPrice = 120; });
               });
        QTest::newRow("a paid invoice's tax dropped")
            << LedgerChanges([](AppState&, LedgerOperations& ops, const Books& books) {
                   ops.changeInvoiceFigures(books.paid.id, [](Invoice& edited) { edited.taxRate = 0; });
               });
        QTest::newRow("a paid invoice's line removed")
            << LedgerChanges([](AppState&, LedgerOperations& ops, const Books& books) {
                   // Removing a line of the paid invoice.
                   ops.removeInvoiceLine(books.paid.id, books.paid.items.front().id);
               });
        QTest::newRow("a paid invoice's client")
            << LedgerChanges([](AppState&, LedgerOperations& ops, const Books& books) {
                   // Picking a client changes the invoice's name on its booked row.
                   ops.pickInvoiceClient(books.paid.id, books.client.id);
               });
        QTest::newRow("a paid invoice's name") << LedgerChanges([](AppState&, LedgerOperations& ops,
                                                                   const Books& books) {
            // Renaming the client changes the description of the booked row.
            ops.editInvoice(books.paid.id, [](Invoice& edited) { edited.clientName = QStringLiteral("Jo"); });
        });
        QTest::newRow("a draft marked paid")
            << LedgerChanges([](AppState&, LedgerOperations& ops, const Books&) {
                   // A new draft with one line of 40 and 5 percent tax is marked paid, so it is
                   // booked with a tax row.
                   const Invoice draft = ops.newInvoice();
                   ops.addInvoiceLine(draft.id);
                   ops.changeInvoiceFigures(draft.id, [](Invoice& edited) {
                       edited.items.front().unitPrice = 40;
                       edited.taxRate = 5;
                   });
                   ops.markPaid(draft.id);
               });
        for (const bool listedFirstPaidFirst : {true, false}) {
            QTest::addRow("drafts marked paid at one moment, the one listed %s paid first",
                          listedFirstPaidFirst ? "first" : "later")
                << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books&) {
                       // listedLater is made first, and the newer invoice is listed above it. Both
                       // are paid at the same pinned moment, in either order.
                       const Invoice listedLater = ops.newInvoice();
                       const Invoice listedFirst = ops.newInvoice();
                       ops.markPaid(listedFirstPaidFirst ? listedFirst.id : listedLater.id);
                       ops.markPaid(listedFirstPaidFirst ? listedLater.id : listedFirst.id);
                   });
        }
        QTest::newRow("a draft marked paid below a future expense")
            << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books&) {
                   // An expense dated tomorrow sits above today's rows, so the newly paid invoice
                   // has to be booked below it.
                   const Date tomorrow = Date::now().addingSeconds(day);
                   ops.addExpense(Expense{.date = tomorrow, .vendor = QStringLiteral("Ahead"), .amount = 3});
                   ops.markPaid(ops.newInvoice().id);
               });
        // Marking the invoice paid again dates its payment now, which moves its rows.
        QTest::newRow("a paid invoice marked paid again") << LedgerChanges(
            [](AppState&, LedgerOperations& ops, const Books& books) { ops.markPaid(books.paid.id); });
        QTest::newRow("a paid invoice removed") << LedgerChanges(
            [](AppState&, LedgerOperations& ops, const Books& books) { ops.removeInvoice(books.paid.id); });
        QTest::newRow("a draft removed") << LedgerChanges(
            [](AppState&, LedgerOperations& ops, const Books&) { ops.removeInvoice(ops.newInvoice().id); });
        // In a currency without cents, the line price of 100.4 rounds.
        QTest::newRow("currency without cents") << LedgerChanges(
            [](AppState&, LedgerOperations& ops, const Books&) { ops.setCurrency(QStringLiteral("JPY")); });
        QTest::newRow("a manual entry beside a future expense")
            << LedgerChanges([=](AppState&, LedgerOperations& ops, const Books&) {
                   const Date tomorrow = Date::now().addingSeconds(day);
                   ops.addExpense(Expense{.date = tomorrow, .vendor = QStringLiteral("Ahead"), .amount = 3});
                   // A manual entry with no account is added on a day that already holds a future
                   // expense.
                   ops.addManualEntry(std::nullopt);
               });
    }
    void ledgerChangesBookWhatARebuildBooks()
    {
        QFETCH(LedgerChanges, changes);
        AppState state;
        const double day = 86400;
        const double shared = 30 * day;
        // Its figures round otherwise in a currency without cents.
        const Invoice paid{.number = QStringLiteral("INV-0001"),
                           .items = {LineItem{.unitPrice = 100.4}, LineItem{.unitPrice = 20}},
                           .issued = Date{shared - 5 * day},
                           .status = InvoiceStatus::paid,
                           .taxRate = 10,
                           .paidAt = Date{shared}};
        const auto expense = [](const char* vendor, double seconds) {
            return Expense{.date = Date{seconds}, .vendor = QString::fromLatin1(vendor), .amount = 10};
        };
        // They are listed a, d, b, c, so list order and date order differ.
        const QList<Expense> stored{expense("a", shared), expense("d", shared + day), expense("b", shared),
                                    expense("c", shared - day)};
        const Contact client{.name = QStringLiteral("Ada Byron")};
        state.updateProfile([&](Profile& p) {
            p.contacts = {client};
            p.invoices = {paid};
            p.expenses = RecordList<Expense>(stored.begin(), stored.end());
            // Two manual rows, one on the shared day and one much earlier.
            p.ledger = {manual(QStringLiteral("Draw"), shared), manual(QStringLiteral("Old"), day)};
        });
        LedgerOperations& ops = state.operations().ledger();
        // Rebuilding first means the books start out exactly as a rebuild makes them.
        ops.rebuildLedger();

        // Each row's changes book only their own rows. Rebuilding afterwards must give the same
        // rows in the same order.
        changes(state, ops, Books{.expenses = stored, .paid = paid, .client = client});
        const QStringList booked = rowsWithoutIds(state.profile().ledger);
        ops.rebuildLedger();
        QCOMPARE(booked, rowsWithoutIds(state.profile().ledger));
    }

    void markPaidDatesThePaymentNow()
    {
        AppState state(briefNotices());
        const Invoice invoice = state.operations().ledger().newInvoice();
        state.operations().ledger().markPaid(invoice.id);
        // The payment is dated at the pinned clock.
        QCOMPARE(*state.profile().invoices.front().paidAt, Date::now());
        // Paying books a single row.
        QCOMPARE(state.profile().ledger.size(), size_t(1));

        TestClock::advance(3600 * 1000);
        // Paying again an hour later moves the payment date and the row to the new moment.
        state.operations().ledger().markPaid(invoice.id);
        QCOMPARE(*state.profile().invoices.front().paidAt, Date::now());
        QCOMPARE(state.profile().ledger.front().date, Date::now());
        // The new date is saved.
        QCOMPARE(*saved(state)->invoices.front().paidAt, Date::now());

        QSignalSpy changed(&state, &AppState::profileChanged);
        // Marking an unknown id paid changes nothing and emits nothing.
        state.operations().ledger().markPaid(QUuid::createUuid());
        QCOMPARE(changed.size(), 0);
    }

    // Operations that change several things for one input write the file once, and what they wrote is
    // what a new start reads.
    void oneInputIsOneSave()
    {
        AppState state(briefNotices());
        const Contact client{.name = QStringLiteral("Ada Byron"), .email = QStringLiteral("ada@example.com")};
        state.updateProfile([&](Profile& p) { p.contacts = {client}; });
        const Invoice invoice = state.operations().ledger().newInvoice();
        const Expense printer{.vendor = QStringLiteral("Printer"), .amount = 50};
        QSignalSpy saves(&state, &AppState::profileChanged);

        // A single save fills the client name, the email and the contact id.
        state.operations().ledger().pickInvoiceClient(invoice.id, client.id);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(state.profile().invoices.front().clientName, client.name);
        QCOMPARE(state.profile().invoices.front().clientEmail, client.email);
        QCOMPARE(state.profile().invoices.front().contactID, std::optional<QUuid>(client.id));
        state.operations().ledger().markPaid(invoice.id);
        QCOMPARE(saves.size(), 2);
        state.operations().ledger().addExpense(printer);
        QCOMPARE(saves.size(), 3);
        // At this point the ledger has two rows: the paid invoice and the expense.
        QCOMPARE(state.profile().ledger.size(), size_t(2));
        state.operations().ledger().removeExpense(printer.id);
        QCOMPARE(saves.size(), 4);
        state.operations().ledger().removeInvoice(invoice.id);
        QCOMPARE(saves.size(), 5);
        // Removing the expense and the invoice removes their rows as well.
        QVERIFY(state.profile().ledger.empty());

        state.changeTogether([&] {
            state.operations().ledger().addExpense(printer);
            // A nested group does not save on its own, and its markPaid of an unknown id adds
            // nothing.
            state.changeTogether([&] { state.operations().ledger().markPaid(QUuid::createUuid()); });
            QCOMPARE(saves.size(), 5);
        });
        // The outermost group ends with one save for everything inside it.
        QCOMPARE(saves.size(), 6);
        state.changeTogether([] {});
        // An empty group saves nothing.
        QCOMPARE(saves.size(), 6);
        Expense dearer = state.profile().expenses.front();
        dearer.amount = 80;
        state.operations().ledger().editExpense(dearer);
        QCOMPARE(saves.size(), 7);
        // Editing an expense that does not exist saves nothing.
        state.operations().ledger().editExpense(Expense{.amount = 5});
        QCOMPARE(saves.size(), 7);
        // A note is not in the books: the entries stay as they were, ids included.
        const RecordList<LedgerEntry> books = state.profile().ledger;
        Expense noted = state.profile().expenses.front();
        noted.note = QStringLiteral("paid by card");
        state.operations().ledger().editExpense(noted);
        QCOMPARE(saves.size(), 8);
        QCOMPARE(state.profile().expenses.front().note, noted.note);
        // A change to the note alone is saved, but the ledger stays as it was, ids included.
        QCOMPARE(state.profile().ledger, books);

        QVERIFY(state.saver().flush());
        AppState reopened(briefNotices());
        QCOMPARE(reopened.profile().expenses.size(), size_t(1));
        QCOMPARE(reopened.profile().ledger.size(), size_t(1));
        // The reloaded books hold the one expense, booked at its new amount of -80.
        QCOMPARE(reopened.profile().ledger.front().amount, -80.0);
    }

    void bindingsFollowTheirRecord()
    {
        AppState state(briefNotices());
        const Contact a{.name = QStringLiteral("A")};
        const Contact b{.name = QStringLiteral("B")};
        // twin has the same id as a, which the following steps use to show how a duplicate id is
        // handled.
        const Contact twin{.id = a.id, .name = QStringLiteral("Twin")};
        state.updateProfile([&](Profile& p) { p.contacts = {a, b, twin}; });
        // An unknown id gives no binding.
        QVERIFY(!state.binding(&Profile::contacts, QUuid::createUuid()));

        auto second = state.binding(&Profile::contacts, b.id);
        QVERIFY(second);
        // An insertion at the front moves b to index 2. The binding finds b by its id, not by its
        // old position.
        state.updateProfile([](Profile& p) { p.contacts.insert(p.contacts.begin(), Contact{}); });
        QVERIFY(second->update([](Contact& c) { c.notes = QStringLiteral("edited"); }));
        QCOMPARE(state.profile().contacts[2].notes, QStringLiteral("edited"));

        auto first = state.binding(&Profile::contacts, a.id);
        // Of the two records with a's id, the binding reads the one listed first.
        QCOMPARE(first->get().name, QStringLiteral("A"));
        state.remove(&Profile::contacts, a.id);
        // Four contacts go down to two, so both records with a's id were removed.
        QCOMPARE(state.profile().contacts.size(), size_t(2));
        QSignalSpy changed(&state, &AppState::profileChanged);
        // A binding whose record is gone refuses to set, emits nothing and still returns the last
        // value it read.
        QVERIFY(!first->set(Contact{.name = QStringLiteral("Ghost")}));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(first->get().name, QStringLiteral("A"));

        state.remove(&Profile::contacts, QUuid::createUuid());
        // Removing by an unknown id still emits one profileChanged.
        QCOMPARE(changed.size(), 1);
    }

    // A new record has its defaults, is saved at once and is found by the id the operation gives back.
    void newRecordsTakeTheirDefaults()
    {
        AppState state(briefNotices());
        state.updateProfile([](Profile& p) {
            p.contacts = {Contact{.name = QStringLiteral("Earlier")}};
            p.rooms = {CallRoom{}};
            p.docs = {CopyDoc{}};
            p.budgets = {BudgetEnvelope{}};
            p.campaigns = {Campaign{}};
        });
        QSignalSpy saves(&state, &AppState::profileChanged);

        // Each record is default-built here with the returned id, so the equality checks below
        // show that the stored record holds its defaults.
        Contact contact;
        contact.id = state.operations().records().addContact();
        CopyDoc doc;
        doc.id = state.operations().records().addDocument();
        BudgetEnvelope envelope;
        envelope.id = state.operations().records().addEnvelope();
        Campaign campaign;
        campaign.id = state.operations().acquisition().addCampaign();
        const std::optional<QUuid> room = state.operations().records().addCallRoom();
        // Five additions make five saves.
        QCOMPARE(saves.size(), 5);

        QVERIFY(state.saver().flush());
        AppState reopened(briefNotices());
        const Profile& p = reopened.profile();
        QVERIFY(p.contacts.front() == contact);
        QVERIFY(p.docs.front() == doc);
        // A new envelope goes to the end of the list, while the other new records go to the front.
        QVERIFY(p.budgets.back() == envelope);
        QVERIFY(p.campaigns.front() == campaign);
        QVERIFY(room);
        QCOMPARE(p.rooms.front().id, *room);
        QCOMPARE(p.rooms.front().name, CallRoom().name);
        // The new room's code differs from the code of the room that was already there.
        QVERIFY(p.rooms.front().code != p.rooms.back().code);

        state.setPermission(*Modules::capability(u"call.start"), Permission::off);
        saves.clear();
        // With call.start off, no room is added, nothing is returned and nothing is saved.
        QVERIFY(!state.operations().records().addCallRoom());
        QCOMPARE(saves.size(), 0);
        QCOMPARE(state.profile().rooms.size(), size_t(2));
    }

    // Start and end are set in hours from 2001; every event starts at 10 and ends at 12 unless the row
    // gives a damaged one.
    void eventTimesStayInOrder_data()
    {
        QTest::addColumn<double>("endBefore");
        QTest::addColumn<bool>("movesStart");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("startAfter");
        QTest::addColumn<double>("endAfter");
        // Moving the start from 10 to 15 keeps the two-hour length, so the end moves to 17.
        QTest::newRow("later start keeps the length") << 12.0 << true << 15.0 << 15.0 << 17.0;
        QTest::newRow("earlier start keeps the length") << 12.0 << true << 5.0 << 5.0 << 7.0;
        // A damaged event runs from 10 to 8. Moving its start to 11 also puts its end at 11, so it
        // is never negative in length.
        QTest::newRow("start of an event ending before it") << 8.0 << true << 11.0 << 11.0 << 11.0;
        QTest::newRow("later end") << 12.0 << false << 14.0 << 10.0 << 14.0;
        QTest::newRow("end at the start") << 12.0 << false << 10.0 << 10.0 << 10.0;
        // An end of 9 is before the start, so it is held at 10.
        QTest::newRow("end before the start stops at the start") << 12.0 << false << 9.0 << 10.0 << 10.0;
    }
    void eventTimesStayInOrder()
    {
        QFETCH(double, endBefore);
        QFETCH(bool, movesStart);
        QFETCH(double, value);
        const auto hours = [](double count) { return Date{count * 3600}; };
        AppState state(briefNotices());
        const CalEvent event{.start = hours(10), .end = hours(endBefore)};
        // A default event is added first. The last check shows that it is left untouched.
        state.operations().records().addEvent(CalEvent{});
        state.operations().records().addEvent(event);
        QCOMPARE(state.profile().events.back().id, event.id);
        if (movesStart)
            state.operations().records().moveEventStart(event.id, hours(value));
        else
            state.operations().records().setEventEnd(event.id, hours(value));
        const CalEvent stored = saved(state)->events.back();
        // QTEST compares the hours with the row's startAfter column.
        QTEST(stored.start.seconds / 3600, "startAfter");
        QTEST(stored.end.seconds / 3600, "endAfter");
        QVERIFY(saved(state)->events.front() == state.profile().events.front());
    }

    void documentText()
    {
        AppState state(briefNotices());
        const QUuid id = state.operations().records().addDocument();
        const CopyDoc made = state.profile().docs.front();
        // The clock is moved a minute on, so the updatedAt check below shows the edit's time and
        // not the creation time.
        TestClock::advance(60 * 1000);
        QSignalSpy saves(&state, &AppState::profileChanged);

        state.operations().records().editDocumentText(id, QStringLiteral("Typed"));
        QCOMPARE(saves.size(), 1);
        QCOMPARE(state.profile().docs.front().content, QStringLiteral("Typed"));
        QCOMPARE(state.profile().docs.front().updatedAt, Date::now());

        state.operations().records().storeWrittenCopy(id, QString());
        state.operations().records().storeSeoBrief(id, QString());
        // Empty written copy and empty brief are not stored and not saved.
        QCOMPARE(saves.size(), 1);
        state.operations().records().storeWrittenCopy(id, QStringLiteral("Written"));
        QCOMPARE(state.profile().docs.front().content, QStringLiteral("Written"));
        // A written copy keeps the document's kind.
        QCOMPARE(state.profile().docs.front().kind, made.kind);
        state.operations().records().storeSeoBrief(id, QStringLiteral("Brief"));
        QCOMPARE(state.profile().docs.front().content, QStringLiteral("Brief"));
        // A brief also sets the kind to "SEO brief".
        QCOMPARE(state.profile().docs.front().kind, QStringLiteral("SEO brief"));

        state.remove(&Profile::docs, id);
        saves.clear();
        state.operations().records().editDocumentText(id, QStringLiteral("Late"));
        state.operations().records().storeWrittenCopy(id, QStringLiteral("Late"));
        state.operations().records().storeSeoBrief(id, QStringLiteral("Late"));
        // Once the document is removed, all three edits of its id are ignored without saving.
        QCOMPARE(saves.size(), 0);
        QVERIFY(state.profile().docs.empty());
    }

    void invoiceLinesAndManualEntries()
    {
        AppState state(briefNotices());
        const Invoice invoice = state.operations().ledger().newInvoice();
        const Invoice other = state.operations().ledger().newInvoice();
        state.operations().ledger().addInvoiceLine(invoice.id);
        const auto lines = [&] { return state.binding(&Profile::invoices, invoice.id)->get().items; };
        // A new invoice has one line, and an added line has quantity 1 and price 0.
        QCOMPARE(lines().size(), size_t(2));
        QVERIFY(lines().front() == invoice.items.front());
        QCOMPARE(lines().back().qty, 1.0);
        QCOMPARE(lines().back().unitPrice, 0.0);
        state.operations().ledger().removeInvoiceLine(invoice.id, invoice.items.front().id);
        // A line id from another invoice removes nothing from either invoice.
        state.operations().ledger().removeInvoiceLine(invoice.id, other.items.front().id);
        QCOMPARE(lines().size(), size_t(1));
        // The line left is the added one.
        QVERIFY(lines().front().id != invoice.items.front().id);
        QVERIFY(state.binding(&Profile::invoices, other.id)->get().items == other.items);

        state.operations().ledger().addManualEntry(std::nullopt);
        TestClock::advance(1000);
        // Added a second after the first manual entry.
        state.operations().ledger().addManualEntry(LedgerAccount::ownerDraw);
        state.operations().ledger().markPaid(other.id);
        const RecordList<LedgerEntry> ledger = saved(state)->ledger;
        // The rows run newest first. The invoice paid at start+1s comes before the owner draw
        // booked at the same moment, and both come before the entry with no account at start.
        QCOMPARE(ledger.size(), size_t(3));
        QCOMPARE(ledger[0].refID, other.id);
        QCOMPARE(ledger[1].account, LedgerAccount::ownerDraw);
        QCOMPARE(ledger[2].account, LedgerAccount::other);
        QCOMPARE(ledger[2].amount, 0.0);
        // An entry with no account is booked to other, with an amount of 0 and a fixed
        // description.
        QCOMPARE(ledger[2].description, QStringLiteral("Manual entry"));
    }

    // Expense amounts are stored to the currency's minor unit by the money rule, whoever made them (a typed
    // amount or the model's extraction), so the books, the screens and the export read the same figures.
    void expenseAmountsAreHeldToTheMinorUnit_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        // 2.675 is held in binary just below the half, yet it is stored as 2.68.
        QTest::newRow("binary just below a half cent") << "USD" << 2.675 << 2.68;
        QTest::newRow("many digits") << "USD" << 24646.33499999 << 24646.33;
        // A half rounds away from zero, so -0.125 becomes -0.13.
        QTest::newRow("negative") << "USD" << -0.125 << -0.13;
        // Rounded to zero, the stored value is plain 0 and not negative zero, as the signbit check
        // below requires.
        QTest::newRow("rounds to zero") << "USD" << -0.001 << 0.0;
        // No minor unit, so 1234.5 becomes 1235.
        QTest::newRow("whole yen") << "JPY" << 1234.5 << 1235.0;
        // Three digits, so 2.6745 becomes 2.675.
        QTest::newRow("fils of a dinar") << "KWD" << 2.6745 << 2.675;
    }
    void expenseAmountsAreHeldToTheMinorUnit()
    {
        QFETCH(QString, currency);
        QFETCH(double, given);
        QFETCH(double, stored);
        AppState state(briefNotices());
        state.updateProfile([&](Profile& p) { p.currency = currency; });
        Expense added{.vendor = QStringLiteral("Paper"), .amount = given};
        state.operations().ledger().addExpense(added);
        QCOMPARE(state.profile().expenses.front().amount, stored);
        QVERIFY(!std::signbit(state.profile().expenses.front().amount) || stored < 0);
        // The ledger books the rounded amount with its sign turned.
        QCOMPARE(state.profile().ledger.front().amount, -stored);
        // An edit that gives only the id and the amount is rounded too. For example, 2.675 × 2 =
        // 5.35.
        state.operations().ledger().editExpense(Expense{.id = added.id, .amount = given * 2});
        const double twice = roundedTo(given * 2, minorUnitDigits(currency));
        QCOMPARE(state.profile().expenses.front().amount, twice);
        QCOMPARE(saved(state)->expenses.front().amount, twice);
        // The currency changed later: a note typed leaves the stored amount as it is.
        state.updateProfile([](Profile& p) { p.currency = QStringLiteral("JPY"); });
        Expense noted = state.profile().expenses.front();
        noted.note = QStringLiteral("receipt kept");
        state.operations().ledger().editExpense(noted);
        // Changing the currency later does not round the stored amount again; 5.35 stays 5.35
        // after an edit of the note under JPY.
        QCOMPARE(state.profile().expenses.front().amount, twice);
    }

    // A quantity, price or rate whose invoice amounts would pass 10^13 is refused with the notice for a
    // number that cannot be stored; the invoice keeps its figures and nothing is saved.
    void invoiceFiguresStayHeld()
    {
        AppState state(briefNotices());
        const Invoice invoice = state.operations().ledger().newInvoice();
        const QUuid line = invoice.items.front().id;
        const auto setLine = [&](double qty, double price) {
            return state.operations().ledger().changeInvoiceFigures(invoice.id, [&](Invoice& edited) {
                edited.items.front().qty = qty;
                edited.items.front().unitPrice = price;
            });
        };
        // 1e6 × 1234567.89 comes to about 1.23e12, which stays below 10^13.
        QVERIFY(setLine(1e6, 1234567.89));
        QCOMPARE(invoiceTotals(state.profile().invoices.front(), state.profile().currency).total,
                 1234567890000.0);
        const QByteArray before = *state.profile().toJson();
        QSignalSpy changed(&state, &AppState::profileChanged);
        // 1e7 times the same price comes to about 1.23e13, past the limit, so the change is
        // refused.
        QVERIFY(!setLine(1e7, 1234567.89));
        QVERIFY(!state.operations().ledger().changeInvoiceFigures(
            invoice.id, [](Invoice& edited) { edited.taxRate = 800; }));
        QCOMPARE(changed.size(), 0);
        // The refusals leave the invoice exactly as it was and save nothing.
        QCOMPARE(*state.profile().toJson(), before);
        QCOMPARE(state.toast(), QStringLiteral("That change was not kept: a number in it cannot be stored."));
        QVERIFY(state.operations().ledger().changeInvoiceFigures(
            invoice.id, [](Invoice& edited) { edited.taxRate = 700; }));
        QCOMPARE(state.profile().invoices.front().items.front().id, line);
        QCOMPARE(saved(state)->invoices.front().taxRate, 700.0);
        // An unknown invoice is reported as not changed.
        QVERIFY(!state.operations().ledger().changeInvoiceFigures(QUuid::createUuid(), [](Invoice&) {}));
    }

    void onboardingChoices()
    {
        AppState state(briefNotices());
        state.enableAllModules();
        QList<Module> all{Module::home};
        all.append(Modules::selectable());
        // Enabling everything gives home followed by every selectable module.
        QCOMPARE(state.tabs(), all);
        state.disableAllModules();
        QCOMPARE(state.tabs(), QList<Module>{Module::home});
        state.finishOnboarding();
        // Finishing onboarding is saved.
        QVERIFY(saved(state)->setupComplete);
    }

    void skippedProspect()
    {
        AppState state(briefNotices());
        const Prospect kept{.name = QStringLiteral("Kept")};
        const Prospect skipped{.name = QStringLiteral("Skipped")};
        state.updateProfile([&](Profile& p) { p.prospects = {kept, skipped}; });
        state.operations().acquisition().skipProspect(skipped.id);
        // Only the skipped prospect changes; the other is left as it was.
        QVERIFY(state.profile().prospects[1].status == ProspectStatus::skipped);
        QVERIFY(state.profile().prospects[0] == kept);
    }

    // The address carries guessed servers along; found servers come with the address as login name.
    void mailAccountSettings()
    {
        AppState state(briefNotices());
        state.updateProfile([](Profile& p) {
            p.userName = QStringLiteral("Lena");
            p.mail.imapPort = 143;
            p.mail.smtpPort = 2525;
        });
        // Changing the address fills in servers guessed from its domain.
        state.operations().mail().changeMailAddress(QStringLiteral("lena@vogtdesign.test"));
        QCOMPARE(saved(state)->mail.email, QStringLiteral("lena@vogtdesign.test"));
        QCOMPARE(state.profile().mail.imapHost, QStringLiteral("imap.vogtdesign.test"));

        const Autoconfig::Result found{.imapHost = QStringLiteral("imap.host.test"),
                                       .imapPort = 993,
                                       .smtpHost = QStringLiteral("smtp.host.test"),
                                       .smtpPort = 587};
        state.operations().mail().useFoundMailServers(found, QStringLiteral("lena@vogtdesign.test"));
        MailAccount mail = saved(state)->mail;
        QCOMPARE(mail.imapHost, found.imapHost);
        QCOMPARE(mail.imapPort, 993);
        QCOMPARE(mail.smtpHost, found.smtpHost);
        QCOMPARE(mail.smtpPort, 465);
        QCOMPARE(mail.username, QStringLiteral("lena@vogtdesign.test"));
        // The display name is taken from the user's name when the found servers are used.
        QCOMPARE(mail.displayName, QStringLiteral("Lena"));

        state.updateProfile([](Profile& p) { p.mail.displayName = QStringLiteral("Vogt Design"); });
        // A display name that is already set is kept.
        state.operations().mail().useFoundMailServers(found, QStringLiteral("lena@vogtdesign.test"));
        QCOMPARE(state.profile().mail.displayName, QStringLiteral("Vogt Design"));
    }

    // A lookup keeps what it found for the address looked up; one that finds nothing changes nothing.
    void mailServerLookup()
    {
        test::TestHttpServer database;
        QVERIFY(database.listen());
        ServiceSettings settings = briefNotices();
        settings.mailSettingsDatabase = {database.baseUrl(), std::chrono::seconds(8)};
        AppState state(settings);
        state.operations().mail().changeMailAddress(QStringLiteral("lena@vogtdesign.test"));
        const Profile before = state.profile();
        QVERIFY(!QCoro::waitFor(
            state.operations().mail().lookUpMailServers(QStringLiteral("lena@vogtdesign.test"))));
        QCOMPARE(state.profile().mail, before.mail);
        QCOMPARE(database.requests().size(), 1);

        const auto found =
            QCoro::waitFor(state.operations().mail().lookUpMailServers(QStringLiteral("lena@gmail.com")));
        // This address is found, and its servers and login name are stored and saved.
        QVERIFY(found);
        QCOMPARE(state.profile().mail.imapHost, QStringLiteral("imap.gmail.com"));
        QCOMPARE(state.profile().mail.username, QStringLiteral("lena@gmail.com"));
        QCOMPARE(saved(state)->mail.imapHost, QStringLiteral("imap.gmail.com"));
    }

    void mailPorts_data()
    {
        QTest::addColumn<double>("typed");
        QTest::addColumn<bool>("stored");
        // Whole numbers from 0 to 65535 are stored.
        QTest::newRow("usual port") << 993.0 << true;
        QTest::newRow("lowest") << 0.0 << true;
        QTest::newRow("highest") << 65535.0 << true;
        // Numbers out of that range, fractions and NaN are refused without a save.
        QTest::newRow("past the highest") << 65536.0 << false;
        QTest::newRow("negative") << -1.0 << false;
        QTest::newRow("fraction") << 993.5 << false;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    }
    void mailPorts()
    {
        QFETCH(double, typed);
        QFETCH(bool, stored);
        AppState state(briefNotices());
        const qint64 before = state.profile().mail.smtpPort;
        QSignalSpy saves(&state, &AppState::profileChanged);
        QCOMPARE(state.operations().mail().setMailPort(&MailAccount::smtpPort, typed), stored);
        QCOMPARE(saves.size(), stored ? 1 : 0);
        QCOMPARE(state.profile().mail.smtpPort, stored ? qint64(typed) : before);
        // Setting the SMTP port leaves the IMAP port at its default.
        QCOMPARE(state.profile().mail.imapPort, MailAccount().imapPort);
    }
};

QTEST_GUILESS_MAIN(TestAppState)
#include "tst_appstate.moc"
