// How long the window stops answering, as the user feels it: a 5 ms timer runs in the window's own event
// loop while the main window does one thing, and the longest gap between its ticks is the stall. Each
// heavy run is paired with a light one of the same kind (the floor), interleaved A B A B:
//   choosing  — "Pick filters" answered by the model with 80,000 titles and 80,000 places (a 2.6 MB reply,
//               refused at 256 KiB), and with 3,000 of each (cut to the 6 and 4 asked for) (floor: 6 and 4);
//   more      — "+N more" opening the list of 80,000 stored titles and places, as a profile from before
//               the cut may hold (floor: 13 titles, 6 places, "+1 more");
//   bookings  — a booking sync bringing 10,000 new bookings (3,000 new guests) while the Calendar, the
//               Clients or the Home tab is shown (floor: 10 bookings).
// The model and the vendor service are local stand-ins; the credential and the profile key live in the
// Secret Service, so run it inside tests/peers/isolated.sh, on a real X server or offscreen:
//   tests/peers/isolated.sh build/bench/bench_stalls [choosing] [more] [bookings]
#include "Measures.h"
#include "TestHttpServer.h"

#include "main/RootWindow.h"
#include "model/AppState.h"
#include "operations/BookingOperations.h"
#include "operations/Operations.h"
#include "services/Account.h"
#include "services/SecureStore.h"
#include "services/localai/LocalAIConfig.h"
#include "theme/Theme.h"
#include "util/LocalZone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

using namespace nomira;
using nomira::test::TestHttpServer;

namespace {

constexpr int pairs = 7;
constexpr int manyFilters = 80'000;
constexpr int manyBookings = 10'000;
constexpr int guests = 3'000;

using bench::median;

// The longest the event loop went without running a 5 ms timer, from `start` until `done` holds and
// what it posted has run.
double longestStallMs(const std::function<void()>& start, const std::function<bool()>& done)
{
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    sinceTick.start();
    tick.start();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Refreshes and paints queued by the change, and a few ticks after them.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longest = std::max(longest, sinceTick.nsecsElapsed());
    return double(longest) / 1e6;
}

QByteArray filtersReply(int titles, int places)
{
    QJsonArray titleList;
    for (int i = 0; i < titles; ++i)
        titleList.append(QStringLiteral("Owner of boutique hotel no. %1").arg(i));
    QJsonArray placeList;
    for (int i = 0; i < places; ++i)
        placeList.append(QStringLiteral("Town %1, Portugal").arg(i));
    const QByteArray content =
        QJsonDocument(QJsonObject{{QStringLiteral("titles"), titleList},
                                  {QStringLiteral("locations"), placeList},
                                  {QStringLiteral("keywords"), QStringLiteral("hotel")}})
            .toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonObject{{QStringLiteral("message"),
                                      QJsonObject{{QStringLiteral("content"), QString::fromUtf8(content)}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray bookingsReply(int count)
{
    QJsonArray bookings;
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-3);
    for (int n = 0; n < count; ++n) {
        bookings.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("bk_%1_%2").arg(count).arg(n)},
            {QStringLiteral("slug"), QStringLiteral("mira")},
            {QStringLiteral("starts_at"), first.addSecs(qint64(n) * 3600).toString(Qt::ISODate)},
            {QStringLiteral("duration"), 30},
            {QStringLiteral("guest_name"), QStringLiteral("Guest %1").arg(n % guests)},
            {QStringLiteral("guest_email"), QStringLiteral("guest%1@example.test").arg(n % guests)},
            {QStringLiteral("note"), QStringLiteral("About the spring menu and the tasting on site.")}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("bookingSlug"), QStringLiteral("mira")},
                                     {QStringLiteral("bookings"), bookings}})
        .toJson(QJsonDocument::Compact);
}

struct Figures {
    std::vector<double> heavy;
    std::vector<double> floor;
};

void print(const char* what, const Figures& figures)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < figures.heavy.size(); ++i)
        ratios.push_back(figures.heavy[i] / figures.floor[i]);
    const auto [heavyMin, heavyMax] = std::minmax_element(figures.heavy.begin(), figures.heavy.end());
    const auto [floorMin, floorMax] = std::minmax_element(figures.floor.begin(), figures.floor.end());
    std::printf("%-28s %8.1f (%6.1f-%6.1f) %8.1f (%5.1f-%5.1f) %7.2f\n", what, median(figures.heavy),
                *heavyMin, *heavyMax, median(figures.floor), *floorMin, *floorMax, median(ratios));
    std::fflush(stdout);
}

// The stand-ins answer from a thread of their own, as the real peers answer from other processes: their
// work is not the window's.
class Bench {
public:
    Bench()
    {
        m_peers.start();
        m_peerContext.moveToThread(&m_peers);
        QMetaObject::invokeMethod(
            &m_peerContext,
            [this] {
                m_model = std::make_unique<TestHttpServer>();
                m_service = std::make_unique<TestHttpServer>();
                m_model->listen();
                m_service->listen();
                m_model->setHandler([this](const TestHttpServer::Request& request) {
                    if (request.path.startsWith("/api/tags"))
                        return TestHttpServer::json(200, R"({"models":[{"name":"nomira"}]})");
                    const QMutexLocker lock(&m_replies);
                    ++m_chats;
                    return TestHttpServer::json(200, m_filters);
                });
                m_service->setHandler([this](const TestHttpServer::Request&) {
                    const QMutexLocker lock(&m_replies);
                    return TestHttpServer::json(200, m_bookings);
                });
            },
            Qt::BlockingQueuedConnection);
        m_settings.localAI.ollamaBase = m_model->baseUrl();
        m_settings.account = {m_service->baseUrl(), std::chrono::seconds(60)};
        m_settings.timings.accountSyncMilliseconds = 24 * 3600 * 1000;
        setBookings(bookingsReply(0));
    }

    ~Bench()
    {
        m_window.reset();
        m_state.reset();
        QMetaObject::invokeMethod(
            &m_peerContext,
            [this] {
                m_model.reset();
                m_service.reset();
            },
            Qt::BlockingQueuedConnection);
        m_peers.quit();
        m_peers.wait();
    }

    void setFilters(QByteArray reply)
    {
        const QMutexLocker lock(&m_replies);
        m_filters = std::move(reply);
    }
    void setBookings(QByteArray reply)
    {
        const QMutexLocker lock(&m_replies);
        m_bookings = std::move(reply);
    }

    bool open()
    {
        if (!SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount))
            return false;
        Profile profile;
        profile.setupComplete = true;
        profile.userName = QStringLiteral("Mira Okafor");
        profile.enabledModules =
            std::vector<Module>(Modules::selectable().begin(), Modules::selectable().end());
        profile.acquisition.goal = QStringLiteral("Owners of boutique hotels in Portugal");
        m_state = std::make_unique<AppState>(m_settings);
        m_state->setProfile(profile);
        m_window = std::make_unique<RootWindow>(m_state.get());
        m_window->resize(1440, 900);
        m_window->show();
        bench::settle();
        return true;
    }

    double choose(int titles, int places)
    {
        m_state->setSelected(Module::acquisition);
        m_state->updateProfile([](Profile& p) {
            p.acquisition.titles.clear();
            p.acquisition.locations.clear();
        });
        setFilters(filtersReply(titles, places));
        bench::settle();
        auto* pick = m_window->findChild<QAbstractButton*>(QStringLiteral("pickButton"));
        const int before = m_chats;
        return longestStallMs([pick] { pick->click(); },
                              [this, pick, before] { return m_chats > before && pick->isEnabled(); });
    }

    // Filters as a profile stored them before answers were cut to what the prompt asks for.
    void storeFilters(int titles, int places)
    {
        m_state->setSelected(Module::acquisition);
        m_state->updateProfile([&](Profile& p) {
            p.acquisition.titles.clear();
            p.acquisition.locations.clear();
            for (int i = 0; i < titles; ++i)
                p.acquisition.titles.push_back(QStringLiteral("Owner of boutique hotel no. %1").arg(i));
            for (int i = 0; i < places; ++i)
                p.acquisition.locations.push_back(QStringLiteral("Town %1, Portugal").arg(i));
        });
        bench::settle();
    }

    double openMore()
    {
        auto* more = m_window->findChild<QAbstractButton*>(QStringLiteral("moreFilters"));
        QDialog* opened = nullptr;
        const double stall =
            longestStallMs([more] { more->click(); },
                           [this, &opened] {
                               opened = m_window->findChild<QDialog*>(QStringLiteral("allFilters"));
                               return opened && opened->isVisible();
                           });
        opened->reject();
        bench::settle();
        return stall;
    }

    double sync(Module shown, int bookings)
    {
        m_state->setSelected(shown);
        m_state->updateProfile([](Profile& p) {
            p.events.clear();
            p.contacts.clear();
        });
        setBookings(bookingsReply(bookings));
        bench::settle();
        bool finished = false;
        std::optional<QCoro::Task<void>> syncing;
        const double stall = longestStallMs(
            [&] {
                syncing.emplace([](AppState* state, bool* finished) -> QCoro::Task<void> {
                    QCoro::Task<void> task = state->operations().booking().syncAccount(false);
                    co_await std::move(task);
                    *finished = true;
                }(m_state.get(), &finished));
            },
            [&] { return finished; });
        return stall;
    }

private:
    QThread m_peers;
    QObject m_peerContext;
    std::unique_ptr<TestHttpServer> m_model;
    std::unique_ptr<TestHttpServer> m_service;
    QMutex m_replies;
    QByteArray m_filters;
    QByteArray m_bookings;
    std::atomic<int> m_chats = 0;
    ServiceSettings m_settings;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<RootWindow> m_window;
};

} // namespace

int main(int argc, char** argv)
{
    LocalZone::readOnce();
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    const QStringList parts = app.arguments().mid(1);
    const auto wanted = [&](const char* part) {
        return parts.isEmpty() || parts.contains(QLatin1String(part));
    };
    Bench bench;
    if (!bench.open()) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    std::printf("longest stall, ms, %d pairs   %8s %15s %8s %13s %7s\n", pairs, "median", "(min-max)",
                "floor", "(min-max)", "ratio");
    if (wanted("choosing")) {
        Figures refused;
        Figures cut;
        for (int i = 0; i < pairs; ++i) {
            refused.heavy.push_back(bench.choose(manyFilters, manyFilters));
            refused.floor.push_back(bench.choose(6, 4));
            cut.heavy.push_back(bench.choose(3'000, 3'000));
            cut.floor.push_back(bench.choose(6, 4));
        }
        print("choosing: 80,000 filters, refused", refused);
        print("choosing: 3,000 filters, cut", cut);
    }
    if (wanted("more")) {
        Figures more;
        for (int i = 0; i < pairs; ++i) {
            bench.storeFilters(manyFilters, manyFilters);
            more.heavy.push_back(bench.openMore());
            bench.storeFilters(13, 6);
            more.floor.push_back(bench.openMore());
        }
        print("\"+159,982 more\"", more);
    }
    if (wanted("bookings")) {
        for (const auto& [module, name] : {std::pair{Module::calendar, "10,000 bookings, Calendar"},
                                           std::pair{Module::crm, "10,000 bookings, Clients"},
                                           std::pair{Module::home, "10,000 bookings, Home"}}) {
            Figures sync;
            for (int i = 0; i < pairs; ++i) {
                sync.heavy.push_back(bench.sync(module, manyBookings));
                sync.floor.push_back(bench.sync(module, 10));
            }
            print(name, sync);
        }
    }
    return 0;
}
