// Redraws of the module screens: the inbox after a sync brought 40 messages, and the calendar switching
// months with 2,000 stored events. Each iteration recomputes what the screen shows from the profile, then
// (argument 1) lets the shown window lay out and paint what changed, as the event loop does after the
// change; argument 0 times the recomputation alone. A redraw must stay well under one frame (16.7 ms).
// Run inside tests/peers/isolated.sh: the inbox's connection test reads the keyring at every redraw.
#include "TestClock.h"
#include "model/AppState.h"
#include "modules/calendar/CalendarView.h"
#include "modules/mail/MailView.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "services/SecureStore.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace nomira;

namespace {

const QDateTime pinned(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime);

// The 40 newest after `round` syncs: each sync brought one new message and let the oldest go.
std::vector<MailMessage> newestForty(int round)
{
    std::vector<MailMessage> messages;
    for (int i = 0; i < 40; ++i) {
        MailMessage m;
        m.uid = 1000 + round - i;
        m.from = QStringLiteral("Client %1 <client%1@example.com>").arg(m.uid);
        m.subject = QStringLiteral("Quote for the spring workshop, part %1").arg(m.uid);
        m.date = QStringLiteral("Thu, 12 Mar 2026 08:00:00 +0100");
        m.body =
            QStringLiteral("Hello Mira, could you send me a quote for the spring workshop? ").repeated(40);
        if ((1000 + round - i) % 4 != 0)
            m.triage = LocalAI::Triage{m.uid % 5 + 1, QStringLiteral("client"),
                                       QStringLiteral("Asks for a quote."), m.uid % 2 == 0};
        messages.push_back(m);
    }
    return messages;
}

std::vector<CalEvent> manyEvents(int count)
{
    std::vector<CalEvent> events;
    const Date from = Date::fromDateTime(pinned.addMonths(-6));
    for (int i = 0; i < count; ++i) {
        CalEvent e;
        e.title = QStringLiteral("Meeting %1").arg(i);
        // Spread over a year, several a day, at odd minutes.
        e.start = from.addingSeconds(i * 15731.0);
        e.end = e.start.addingSeconds(3600);
        events.push_back(e);
    }
    return events;
}

void inboxRedrawAfterSync(benchmark::State& bench)
{
    AppState state;
    state.updateProfile([](Profile& p) {
        p.mail.imapHost = QStringLiteral("imap.example.com");
        p.mail.email = QStringLiteral("mira@example.com");
        p.messages = newestForty(0);
        p.lastMailSync = Date::now();
    });
    SecureStore::writeSecret(QByteArrayLiteral("password"), SecureStore::mailPasswordAccount);
    MailView view(&state, &state.operations().mail());
    view.resize(1440, 900);
    view.select(990);
    view.show();
    QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : bench) {
        // A sync replaced the stored messages: the profile changes once (the save is not the screen's).
        bench.PauseTiming();
        state.updateProfile([&](Profile& p) { p.messages = newestForty(++round); });
        bench.ResumeTiming();
        Q_EMIT state.profileChanged();
        if (bench.range(0))
            QCoreApplication::processEvents();
    }
}

void calendarMonthSwitch(benchmark::State& bench)
{
    AppState state;
    state.updateProfile([&](Profile& p) { p.events = manyEvents(int(bench.range(1))); });
    CalendarView view(&state, &state.operations().records());
    view.resize(1440, 900);
    view.show();
    QCoreApplication::processEvents();
    auto* next = view.findChild<ToolButton*>(QStringLiteral("nextButton"));
    auto* previous = view.findChild<ToolButton*>(QStringLiteral("previousButton"));
    bool forward = true;
    for (auto _ : bench) {
        (forward ? next : previous)->click();
        forward = !forward;
        if (bench.range(0))
            QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(inboxRedrawAfterSync)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(calendarMonthSwitch)
    ->Args({0, 2000})
    ->Args({1, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    Theme::apply(app);
    TestClock::pin(pinned);
    SecureStore::eraseAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
