// One booking sync as the app runs it: AppState::syncAccount() fetching 10,000 new bookings from a local
// stand-in of the vendor service and importing them into the calendar and the client list (3,000 new
// guests), then saving the profile. The credential and the profile key live in the Secret Service, so run
// it inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_booking
// Each run starts from a profile without those events and contacts, so every booking is new. The
// "longest_stall_ms" counter is the longest the main thread went without running a 5 ms timer during the
// sync: how long the window would not have answered.
#include "AsyncTest.h"
#include "TestHttpServer.h"

#include "model/AppState.h"
#include "operations/BookingOperations.h"
#include "operations/Operations.h"
#include "services/Account.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace nomira;

namespace {

constexpr int bookingCount = 10'000;
constexpr int guestCount = 3'000;

AppState* appState = nullptr;

QByteArray tenThousandBookings()
{
    QJsonArray bookings;
    const QDateTime first(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);
    for (int n = 0; n < bookingCount; ++n) {
        bookings.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("bk_%1").arg(n)},
            {QStringLiteral("slug"), QStringLiteral("mira")},
            {QStringLiteral("starts_at"), first.addSecs(qint64(n) * 3600).toString(Qt::ISODate)},
            {QStringLiteral("duration"), 30},
            {QStringLiteral("guest_name"), QStringLiteral("Guest %1").arg(n % guestCount)},
            {QStringLiteral("guest_email"), QStringLiteral("guest%1@example.test").arg(n % guestCount)},
            {QStringLiteral("note"), QStringLiteral("About the spring menu and the tasting on site.")}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("bookingSlug"), QStringLiteral("mira")},
                                     {QStringLiteral("bookings"), bookings}})
        .toJson(QJsonDocument::Compact);
}

void BM_ImportTenThousandBookings(benchmark::State& state)
{
    double longestStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        appState->updateProfile([](Profile& profile) {
            profile.events.clear();
            profile.contacts.clear();
        });
        state.ResumeTiming();

        // A timer that should fire every 5 ms: the longest gap between its ticks is the longest stall.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        tick.start();
        const auto outcome = test::run(appState->operations().booking().syncAccount(false));
        longest = std::max(longest, sinceTick.elapsed());
        tick.stop();
        longestStall = std::max(longestStall, double(longest));

        if (!outcome.ok() || appState->operations().booking().accountError() ||
            appState->profile().events.size() != bookingCount ||
            appState->profile().contacts.size() != guestCount) {
            state.SkipWithError(appState->operations()
                                    .booking()
                                    .accountError()
                                    .value_or(QStringLiteral("not every booking was imported"))
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_ImportTenThousandBookings)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    test::TestHttpServer service;
    if (!service.listen()) {
        std::fputs("no loopback port for the service stand-in\n", stderr);
        return 1;
    }
    const QByteArray reply = tenThousandBookings();
    service.setHandler(
        [&](const test::TestHttpServer::Request&) { return test::TestHttpServer::json(200, reply); });
    ServiceSettings settings;
    settings.account = {service.baseUrl(), std::chrono::seconds(60)};

    AppState state(settings);
    if (!SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount)) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    state.updateProfile([](Profile& profile) { profile.userName = QStringLiteral("Mira Okafor"); });
    appState = &state;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
