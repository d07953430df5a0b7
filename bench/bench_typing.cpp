// Typing into module fields as a user does: QTest key clicks into the Clients name field, the Calendar
// event title, the Expense note, vendor and amount, an Invoice line's description and its client's name, the
// Mail reply box and the text of a Writing document (a tenth of the profile, with CR LF line ends and
// no-break spaces the editor keeps exactly) of the running main window, with profiles of 0.1, 1, 11 and 66
// MB; then keys typed into the Clients search box, narrowing and widening the query over every client, alone
// and each right after a client changed. After each key the window's thread is watched until the save the key
// started has ended and the event loop has been idle since (the key's handling, the views' queued refresh,
// the finished save's handling and the painting after it): the longest stretch in which the window could
// answer nothing, and the thread's CPU time over all of it. Each key is paired with the save alone (encoding,
// encrypting and writing the same profile), the floor of a keystroke that changes the profile. Medians of 60
// keys, with the 10th and 90th percentiles and the longest. Invoices and calendar events are also selected
// one after another, each watched the same way until the window is idle (the new panel made and shown, the
// one it replaced deleted). The profile key lives in the Secret Service, so run it inside
// tests/peers/isolated.sh; a third argument measures only the steps whose name holds it ("select"):
//   tests/peers/isolated.sh build/bench/bench_typing ["11 MB" [keys [step]]]
#include "Measures.h"
#include "SyntheticProfile.h"

#include "main/RootWindow.h"
#include "model/AppState.h"
#include "modules/calendar/CalendarView.h"
#include "modules/calendar/EventInspector.h"
#include "modules/clients/ClientsView.h"
#include "modules/clients/ContactInspector.h"
#include "modules/expenses/ExpensesView.h"
#include "modules/invoices/InvoicesView.h"
#include "modules/mail/MailView.h"
#include "modules/writing/WritingView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/SearchBox.h"
#include "theme/Theme.h"
#include "util/Heap.h"
#include "util/LocalZone.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

using namespace nomira;

namespace {

int keystrokeCount = 60;
// Measures only the steps whose name holds this, when not empty.
QString onlySteps;

bool wanted(const char* step)
{
    return QString::fromLatin1(step).contains(onlySteps, Qt::CaseInsensitive);
}

using bench::Figure;
using bench::figure;
using bench::settle;

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What one key cost the window's thread.
struct AfterKey {
    // The longest stretch in which the event loop did not come round (an upper bound: a timer tick apart),
    // as the clock on the wall and as the thread's CPU time in it (which other programs on a busy machine
    // do not stretch).
    double longestMs;
    double longestCpuMs;
    // The thread's CPU time from the key until the loop was idle, without the ticks' own.
    double busyMs;
};

// Presses a key with `press` and watches the window's thread until `done` has ended and the loop has been
// idle since: a timer due every millisecond ticks whenever the loop comes round, so the gaps between its
// ticks are the stretches in which the window could answer nothing.
AfterKey afterKey(const std::function<void()>& press, const std::function<QCoro::Task<void>()>& done)
{
    // Idle: this many ticks in a row, each within `quietGapMs` of the one before.
    constexpr int quietTicks = 20;
    constexpr double quietGapMs = 2.0;
    struct Tick {
        double atMs;
        double cpuMs;
    };
    std::vector<Tick> ticks;
    ticks.reserve(4096);
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    bool finished = false;
    QEventLoop idle;
    int quiet = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Tick tick{msSince(clock), threadCpuMs()};
        quiet = tick.atMs - ticks.back().atMs <= quietGapMs ? quiet + 1 : 0;
        ticks.push_back(tick);
        if (finished && quiet >= quietTicks)
            idle.quit();
    });
    clock.start();
    ticks.push_back({0, threadCpuMs()});
    ticker.start();
    press();
    QCoro::waitFor(done());
    finished = true;
    quiet = 0;
    idle.exec();
    ticker.stop();
    const size_t idleFrom = ticks.size() - quietTicks;
    // What a tick costs, as the idle ones at the end show.
    std::vector<double> idleTicks;
    for (size_t i = idleFrom + 1; i < ticks.size(); ++i)
        idleTicks.push_back(ticks[i].cpuMs - ticks[i - 1].cpuMs);
    const double tickCpuMs = bench::median(idleTicks);
    AfterKey key{0, 0, 0};
    for (size_t i = 1; i <= idleFrom; ++i) {
        const double cpuMs = std::max(0.0, ticks[i].cpuMs - ticks[i - 1].cpuMs - tickCpuMs);
        key.longestMs = std::max(key.longestMs, ticks[i].atMs - ticks[i - 1].atMs);
        key.longestCpuMs = std::max(key.longestCpuMs, cpuMs);
        key.busyMs += cpuMs;
    }
    return key;
}

// Medians with spread of what the keys cost.
struct Keys {
    std::vector<double> longest;
    std::vector<double> longestCpu;
    std::vector<double> busy;

    void add(const AfterKey& key)
    {
        longest.push_back(key.longestMs);
        longestCpu.push_back(key.longestCpuMs);
        busy.push_back(key.busyMs);
    }
    void print(const char* size, const char* field) const
    {
        const Figure wall = figure(longest);
        const Figure cpu = figure(longestCpu);
        const Figure all = figure(busy);
        std::printf(
            "%-7s %-16s longest %6.2f ms (%6.2f-%6.2f, max %6.2f)   its CPU %6.2f ms (%6.2f-%6.2f, max "
            "%6.2f)   busy CPU %6.2f ms (%6.2f-%6.2f)",
            size, field, wall.median, wall.low, wall.high, *std::max_element(longest.begin(), longest.end()),
            cpu.median, cpu.low, cpu.high, *std::max_element(longestCpu.begin(), longestCpu.end()),
            all.median, all.low, all.high);
    }
};

// Each keystroke into `editor` watched until the save it started has ended and the loop is idle again,
// paired with a save of the profile as it then is: on a busy machine the disk's pace moves both alike.
Keys typingMs(QWidget* editor, AppState& state, const std::function<int(int)>& keyAt,
              std::vector<double>& saves)
{
    editor->setFocus();
    settle();
    Keys keys;
    for (int i = 0; i < keystrokeCount; ++i) {
        keys.add(
            afterKey([&] { QTest::keyClick(editor, Qt::Key(keyAt(i))); },
                     [saver = &state.saver()]() -> QCoro::Task<void> { co_await saver->whenWritten(); }));
        QElapsedTimer clock;
        clock.start();
        SecureStore::save(state.profile());
        saves.push_back(msSince(clock));
    }
    return keys;
}

// Letters a to z in turn.
int letterAt(int i)
{
    return Qt::Key_A + i % 26;
}

// The visible editor a user reaches by this name, as assistive technology finds it.
QWidget* editorNamed(QWidget* root, const QString& name)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->accessibleName() == name && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus)
            return widget;
    }
    return nullptr;
}

void report(const char* size, const char* field, QWidget* editor, AppState& state,
            const std::function<int(int)>& keyAt = letterAt)
{
    if (!wanted(field))
        return;
    if (!editor) {
        std::printf("%-7s %-16s (no field shown)\n", size, field);
        return;
    }
    std::vector<double> saves;
    const Keys keys = typingMs(editor, state, keyAt, saves);
    keys.print(size, field);
    const Figure save = figure(saves);
    std::printf("   save %7.2f ms (%6.2f-%6.2f)\n", save.median, save.low, save.high);
}

// Keys typed into the Clients search box: a query narrowed letter by letter ("client 4", every client
// matching its first letters), then widened again by Backspace, over and over. Nothing is saved.
void reportSearch(const char* size, SearchBox* search, int clients)
{
    if (!wanted("Clients search"))
        return;
    QLineEdit* field = search->field();
    field->setFocus();
    // Without a window manager the window never takes the keyboard, so the field is told it has it as a click
    // would tell it; a user's first key then comes well after the work that starts.
    QFocusEvent entered(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &entered);
    QThreadPool::globalInstance()->waitForDone();
    settle();
    const QString query = QStringLiteral("client 4");
    const auto keyAt = [&](int i) -> int {
        const int step = i % (2 * int(query.size()));
        return step < query.size() ? int(query.at(step).toUpper().unicode()) : int(Qt::Key_Backspace);
    };
    Keys keys;
    for (int i = 0; i < keystrokeCount; ++i)
        keys.add(afterKey([&] { QTest::keyClick(field, Qt::Key(keyAt(i))); },
                          []() -> QCoro::Task<void> { co_return; }));
    keys.print(size, "Clients search");
    std::printf("   %d clients\n", clients);
    field->clear();
    Q_EMIT search->edited(QString());
    settle();
}

// Keys typed into the Clients search box as in reportSearch, each right after a client changed: a key into
// the selected client's name, its stage picked, or a new client added, in turn. Only the search keys count.
void reportSearchAfterEdits(const char* size, ClientsView* clients, AppState& state)
{
    if (!wanted("Search after edit"))
        return;
    QLineEdit* field = clients->findChild<SearchBox*>(QStringLiteral("searchBox"))->field();
    const QString query = QStringLiteral("client 4");
    const auto waitForSave = [saver = &state.saver()]() -> QCoro::Task<void> {
        co_await saver->whenWritten();
    };
    Keys keys;
    for (int i = 0; i < keystrokeCount; ++i) {
        const auto edit = [&] {
            switch (i % 3) {
            case 0: {
                QWidget* name = clients->findChild<ContactInspector*>()
                                    ->findChild<TextRow*>(QStringLiteral("nameField"))
                                    ->editor();
                name->setFocus();
                QTest::keyClick(name, Qt::Key(letterAt(i)));
                break;
            }
            case 1:
                state.updateProfile([&](Profile& p) {
                    Contact& changed = p.contacts[p.contacts.size() / 3];
                    changed.stage =
                        changed.stage == ContactStage::past ? ContactStage::active : ContactStage::past;
                });
                break;
            default:
                clients->addClient();
                break;
            }
        };
        afterKey(edit, waitForSave);
        field->setFocus();
        settle();
        const int step = i % (2 * int(query.size()));
        const int key =
            step < query.size() ? int(query.at(step).toUpper().unicode()) : int(Qt::Key_Backspace);
        keys.add(afterKey([&] { QTest::keyClick(field, Qt::Key(key)); },
                          []() -> QCoro::Task<void> { co_return; }));
    }
    keys.print(size, "Search after edit");
    std::printf("   %d clients\n", int(state.profile().contacts.size()));
    field->clear();
    Q_EMIT clients->findChild<SearchBox*>(QStringLiteral("searchBox"))->edited(QString());
    settle();
}

// Records selected one after another by `selectAt` (the i-th), each watched until the loop is idle again.
void reportSelecting(const char* size, const char* what, const std::function<void(int)>& selectAt)
{
    if (!wanted(what))
        return;
    settle();
    Keys picks;
    for (int i = 0; i < keystrokeCount; ++i)
        picks.add(afterKey([&] { selectAt(i); }, []() -> QCoro::Task<void> { co_return; }));
    picks.print(size, what);
    std::printf("\n");
}

// A panel's button clicked on one record after another, each picked first by `pick` (not counted; false
// when none is left), and watched until the save the click started has ended and the loop is idle again.
void reportClicking(const char* size, const char* what, QWidget* view, const QString& button, AppState& state,
                    const std::function<bool()>& pick)
{
    if (!wanted(what))
        return;
    Keys clicks;
    for (int i = 0; i < keystrokeCount; ++i) {
        if (!pick()) {
            std::printf("%-7s %-16s (%d records to click)\n", size, what, i);
            return;
        }
        settle();
        const QList<GhostButton*> found = view->findChildren<GhostButton*>(button);
        const auto shown =
            std::find_if(found.begin(), found.end(), [](QWidget* b) { return b->isVisible(); });
        if (shown == found.end()) {
            std::printf("%-7s %-16s (no button shown)\n", size, what);
            return;
        }
        clicks.add(
            afterKey([&] { (*shown)->click(); },
                     [saver = &state.saver()]() -> QCoro::Task<void> { co_await saver->whenWritten(); }));
    }
    clicks.print(size, what);
    std::printf("\n");
}

void measure(const char* size, qsizetype bytes)
{
    Profile profile = bench::syntheticProfile(bytes);
    profile.setupComplete = true;
    profile.enabledModules = {Module::mail, Module::calendar, Module::crm, Module::expenses,
                              Module::invoicing};
    profile.mail.email = QStringLiteral("mira@example.com");
    profile.mail.imapHost = QStringLiteral("imap.example.com");
    profile.mail.smtpHost = QStringLiteral("smtp.example.com");
    profile.mail.username = profile.mail.email;
    for (MailMessage& message : profile.messages)
        message.triage =
            LocalAI::Triage{4, QStringLiteral("client"), QStringLiteral("Asks for a quote."), true};
    profile.enabledModules.push_back(Module::copywriting);
    const QString paragraph = QStringLiteral("Fresh beans, roasted\u00A0daily, for people who care.\r\n");
    const CopyDoc written{.title = QStringLiteral("Long copy"),
                          .content = paragraph.repeated(bytes / 10 / paragraph.size())};
    profile.docs.insert(profile.docs.begin(), written);
    SecureStore::save(profile);

    AppState state;
    RootWindow window(&state);
    window.resize(1440, 900);
    window.show();
    settle();

    state.setSelected(Module::crm);
    settle();
    auto* clients = window.findChild<ClientsView*>();
    clients->select(state.profile().contacts.at(state.profile().contacts.size() / 2).id);
    settle();
    report(
        size, "Clients name",
        clients->findChild<ContactInspector*>()->findChild<TextRow*>(QStringLiteral("nameField"))->editor(),
        state);
    reportSearch(size, clients->findChild<SearchBox*>(QStringLiteral("searchBox")),
                 int(state.profile().contacts.size()));
    reportSearchAfterEdits(size, clients, state);

    state.setSelected(Module::calendar);
    settle();
    auto* calendar = window.findChild<CalendarView*>();
    calendar->select(state.profile().events.back().id);
    settle();
    report(
        size, "Calendar title",
        calendar->findChild<EventInspector*>()->findChild<TextRow*>(QStringLiteral("titleField"))->editor(),
        state);
    // The latest events in turn, most in the month already shown.
    reportSelecting(size, "Event select", [&](int i) {
        const RecordList<CalEvent>& events = state.profile().events;
        calendar->select(events.at(events.size() - 1 - size_t(i) % events.size()).id);
    });

    state.setSelected(Module::expenses);
    settle();
    auto* expenses = window.findChild<ExpensesView*>();
    expenses->select(state.profile().expenses.at(state.profile().expenses.size() / 2).id);
    settle();
    report(size, "Expense note", editorNamed(expenses, QStringLiteral("Note")), state);
    report(size, "Expense vendor", editorNamed(expenses, QStringLiteral("Vendor")), state);
    // A 1 put before the amount and taken away again, each kept by Return: every other key books it.
    report(size, "Expense amount", editorNamed(expenses, QStringLiteral("Amount")), state, [](int i) {
        const int keys[] = {Qt::Key_1, Qt::Key_Return, Qt::Key_Delete, Qt::Key_Return};
        return keys[i % 4];
    });

    state.setSelected(Module::invoicing);
    settle();
    auto* invoices = window.findChild<InvoicesView*>();
    invoices->select(state.profile().invoices.at(state.profile().invoices.size() / 2).id);
    settle();
    report(size, "Invoice line", editorNamed(invoices, QStringLiteral("Description")), state);
    // A paid invoice's client name is in the books: every key books the invoice again.
    const RecordList<Invoice>& listed = state.profile().invoices;
    const auto paid =
        std::find_if(listed.begin() + std::ptrdiff_t(listed.size() / 2), listed.end(),
                     [](const Invoice& invoice) { return invoice.status == InvoiceStatus::paid; });
    invoices->select(paid->id);
    settle();
    report(size, "Invoice name", editorNamed(invoices, QStringLiteral("Name")), state);
    reportSelecting(size, "Invoice select", [&](int i) {
        const RecordList<Invoice>& all = state.profile().invoices;
        invoices->select(all.at((all.size() / 2 + size_t(i)) % all.size()).id);
    });
    // Invoices not yet paid from the middle of the list on, marked paid; then the one in the middle deleted,
    // over and over. The ledger first as the app keeps it (the synthetic one is not), so both book into it.
    if (wanted("Invoice paid") || wanted("Invoice delete")) {
        state.operations().ledger().rebuildLedger();
        QCoro::waitFor(state.saver().whenWritten());
        settle();
    }
    reportClicking(size, "Invoice paid", invoices, QStringLiteral("markPaidButton"), state, [&] {
        const RecordList<Invoice>& all = state.profile().invoices;
        const auto unpaid =
            std::find_if(all.begin() + std::ptrdiff_t(all.size() / 2), all.end(),
                         [](const Invoice& invoice) { return invoice.status != InvoiceStatus::paid; });
        if (unpaid == all.end())
            return false;
        invoices->select(unpaid->id);
        return true;
    });
    reportClicking(size, "Invoice delete", invoices, QStringLiteral("deleteButton"), state, [&] {
        const RecordList<Invoice>& all = state.profile().invoices;
        if (all.empty())
            return false;
        invoices->select(all.at(all.size() / 2).id);
        return true;
    });

    state.setSelected(Module::mail);
    settle();
    auto* mail = window.findChild<MailView*>();
    mail->select(state.profile().messages.back().uid);
    settle();
    auto* reply = mail->findChild<QPlainTextEdit*>(QStringLiteral("editor"));
    report(size, "Mail reply", reply && reply->isVisible() ? reply : nullptr, state);

    state.setSelected(Module::copywriting);
    settle();
    auto* writing = window.findChild<WritingView*>();
    writing->select(written.id);
    settle();
    report(size, "Writing text", editorNamed(writing, QStringLiteral("Text")), state);
}

} // namespace

int main(int argc, char** argv)
{
    LocalZone::readOnce();
    useOneHeap();
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    if (!SecureStore::writeSecret("bench", SecureStore::mailPasswordAccount)) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    // One size may be named ("11 MB") to profile it alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc > 2)
        keystrokeCount = QString::fromLocal8Bit(argv[2]).toInt();
    if (argc > 3)
        onlySteps = QString::fromLocal8Bit(argv[3]);
    for (const auto& [size, bytes] :
         {std::pair{"0.1 MB", qsizetype(100 * 1024)}, std::pair{"1 MB", qsizetype(1024 * 1024)},
          std::pair{"11 MB", qsizetype(11 * 1024 * 1024)}, std::pair{"66 MB", qsizetype(66 * 1024 * 1024)}}) {
        if (only.isEmpty() || only == QLatin1String(size))
            measure(size, bytes);
    }
    return 0;
}
