// One mail sync as the app runs it: AppState::syncMail() fetching 40 new messages from a local Dovecot
// (started here with the test peers' scripts, so run as root) and rating each with the stand-in model
// server, which answers at once. The mail password and the profile key live in the Secret Service, so run
// it inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_sync
// Every run syncs a fresh Dovecot user into an empty stored list, so all 40 messages are new each time.
#include "AsyncTest.h"
#include "LocalDovecot.h"
#include "MailPeers.h"
#include "StandIn.h"

#include "model/AppState.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "services/localai/Engine.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace nomira;

namespace {

constexpr int messageCount = 40;

const QString mailPassword = QStringLiteral("imap-secret");
const QByteArray triageReply = R"({"importance":4,"category":"client","summary":"s","needsReply":true})";

AppState* appState = nullptr;

test::DovecotMailbox fortyNewMessages()
{
    test::DovecotMailbox box = test::DovecotMailbox::create(QStringLiteral("sync"), mailPassword);
    const QByteArray text =
        QByteArray("Could you send me a quote for the spring workshop? We are twelve people "
                   "and would like to start in April.\r\n")
            .repeated(12);
    for (int n = 0; n < messageCount; ++n)
        box.drop(
            "From: Client " + QByteArray::number(n) + " <client" + QByteArray::number(n) +
            "@example.test>\r\nTo: mira@example.test\r\nSubject: Quote " + QByteArray::number(n) +
            "\r\nDate: Tue, 5 Mar 2024 09:30:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
            text);
    return box;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The app's share of a sync is this process's CPU time (all its threads) over the sync's wall time.
// Dovecot, the model server and the keyring daemon are other processes, so the time spent waiting on them
// (and on the loopback network) is left out; what remains is the app's own parsing, encoding, sealing and
// saving of the profile, and its side of TLS and D-Bus. The CPU column shows the same process time.
void BM_SyncFortyNewMessages(benchmark::State& state)
{
    double appShare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const test::DovecotMailbox box = fortyNewMessages();
        appState->updateProfile([&](Profile& profile) {
            profile.mail = box.account();
            profile.messages.clear();
        });
        state.ResumeTiming();

        QElapsedTimer wall;
        const double cpuBefore = processCpuSeconds();
        wall.start();
        const auto outcome = test::run(appState->operations().mail().syncMail());
        const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
        appShare = (processCpuSeconds() - cpuBefore) / wallSeconds;

        const auto& messages = appState->profile().messages;
        // A failed rating falls back to a neutral one; only the stand-in's own summary shows it answered.
        const bool allRated = std::all_of(messages.begin(), messages.end(), [](const MailMessage& message) {
            return message.triage && message.triage->summary == QLatin1String("s");
        });
        if (!outcome.ok() || appState->operations().mail().mailError() ||
            messages.size() != size_t(messageCount) || !allRated) {
            state.SkipWithError(
                appState->operations()
                    .mail()
                    .mailError()
                    .value_or(QStringLiteral("not all messages were stored and rated by the model"))
                    .toStdString()
                    .c_str());
            return;
        }
    }
    state.counters["app_share"] = appShare;
}
BENCHMARK(BM_SyncFortyNewMessages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

bool waitForEngine(const AppState& state)
{
    QElapsedTimer waited;
    waited.start();
    while (!state.engine().state().is(EngineState::Kind::ready) && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return state.engine().state().is(EngineState::Kind::ready);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    bench::LocalDovecot dovecot;
    if (!dovecot.start()) {
        std::fputs("Dovecot did not start (run as root)\n", stderr);
        return 1;
    }
    test::StandIn standIn;
    ServiceSettings settings;
    settings.timings.mail = test::testConnectionSettings();
    settings.localAI = standIn.engineConfig();
    standIn.setBehaviour({{QStringLiteral("content"), QString::fromUtf8(triageReply)}});
    test::StandIn::writeModel(Engine::defaultModelPath());
    if (!SecureStore::writeSecret(mailPassword.toUtf8(), SecureStore::mailPasswordAccount)) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }

    AppState state(settings);
    state.startBackgroundWork();
    if (!waitForEngine(state)) {
        std::fputs("the stand-in model server did not become ready\n", stderr);
        return 1;
    }
    state.updateProfile([](Profile& profile) {
        profile.userName = QStringLiteral("Mira Okafor");
        profile.business = QStringLiteral("Brand strategy for small food makers");
    });
    appState = &state;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
