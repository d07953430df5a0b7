// Switching tabs in the running main window, and the memory it holds once every tab has been visited.
//
// Tab switch: two windows in one process, one on a ~1 MB four-year profile and one on an empty profile
// (the floor), every module on. Each round visits every tab in both windows in turn, each switch timed
// until the event loop is idle again (the screen built or refreshed, laid out and painted). The first
// round (first visits) is printed apart from the later ones; medians per tab, and their ratio.
//
// Idle memory: a fresh process opens a ~10 MB profile, visits all tabs, idles a second and reports VmRSS,
// also as it stood once the profile was loaded and once the first screen was shown; runs alternate with an
// empty Qt Widgets window started the same way (the floor). Printed beside the profile's JSON size.
//
// The profile key lives in the Secret Service, so run it inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_tabs [memory] [switching]
#include "Measures.h"
#include "SyntheticProfile.h"

#include "main/RootWindow.h"
#include "model/AppState.h"
#include "onboarding/OnboardingView.h"
#include "services/SecureStore.h"
#include "theme/Theme.h"
#include "util/LocalZone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

using namespace nomira;

namespace {

constexpr int laterRounds = 15;
constexpr int memoryRuns = 7;
const QString visitFlag = QStringLiteral("--visit-all");
const QString emptyFlag = QStringLiteral("--empty");

using bench::median;
using bench::settle;

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    static const QRegularExpression vmRss(QStringLiteral(R"(^VmRSS:\s+(\d+) kB$)"),
                                          QRegularExpression::MultilineOption);
    return vmRss.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

Profile everyModuleOn(Profile profile)
{
    profile.setupComplete = true;
    profile.enabledModules = std::vector<Module>(Modules::selectable().begin(), Modules::selectable().end());
    return profile;
}

double switchMs(AppState& state, Module module)
{
    QElapsedTimer clock;
    clock.start();
    state.setSelected(module);
    settle();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Prints VmRSS (kB) at three points: the profile loaded (or, for the empty window, the application set up),
// the first screen shown, and idle for a second after visiting every tab.
int idleOnce(int argc, char** argv, bool empty)
{
    LocalZone::readOnce();
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    const auto idle = [&](qint64 loaded, qint64 shown) {
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        QApplication::exec();
        std::printf("%lld %lld %lld\n", loaded, shown, residentKilobytes());
    };
    if (empty) {
        const qint64 setUp = residentKilobytes();
        QWidget window;
        window.resize(1680, 1050);
        window.show();
        settle();
        idle(setUp, residentKilobytes());
        return 0;
    }
    AppState state;
    const qint64 loaded = residentKilobytes();
    RootWindow window(&state);
    window.resize(1680, 1050);
    window.show();
    settle();
    const qint64 shown = residentKilobytes();
    for (Module module : state.tabs())
        switchMs(state, module);
    state.setSelected(Module::home);
    settle();
    idle(loaded, shown);
    return qobject_cast<OnboardingView*>(window.centralWidget()) ? 1 : 0;
}

// The three figures of one run, in MB; none when the run failed.
std::optional<std::array<double, 3>> residentMegabytes(const QString& flag)
{
    QProcess once;
    once.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    once.start(QCoreApplication::applicationFilePath(), {flag});
    if (!once.waitForFinished(120'000) || once.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> figures = once.readAllStandardOutput().simplified().split(' ');
    if (figures.size() != 3)
        return std::nullopt;
    return std::array<double, 3>{figures[0].toDouble() / 1024, figures[1].toDouble() / 1024,
                                 figures[2].toDouble() / 1024};
}

void measureMemory()
{
    const Profile profile = everyModuleOn(bench::syntheticProfile(10 * 1024 * 1024));
    const double jsonMB = double(profile.toJson()->size()) / (1024 * 1024);
    SecureStore::save(profile);
    std::array<std::vector<double>, 3> visited;
    std::array<std::vector<double>, 3> empty;
    std::vector<double> ratios;
    for (int run = 0; run < memoryRuns; ++run) {
        const auto app = residentMegabytes(visitFlag);
        const auto floor = residentMegabytes(emptyFlag);
        if (!app || !floor) {
            std::fputs("a memory run did not reach its window\n", stderr);
            return;
        }
        for (size_t point = 0; point < 3; ++point) {
            visited[point].push_back((*app)[point]);
            empty[point].push_back((*floor)[point]);
        }
        ratios.push_back((*app)[2] / (*floor)[2]);
    }
    const double goal = 2 * jsonMB + 40;
    std::printf("VmRSS MB, medians of %d runs     %14s %14s %14s\n", memoryRuns, "loaded/set up",
                "first screen", "all tabs, idle");
    std::printf("%4.1f MB profile, every module on  %14.1f %14.1f %14.1f\n", jsonMB, median(visited[0]),
                median(visited[1]), median(visited[2]));
    std::printf("empty window (floor)             %14.1f %14.1f %14.1f\n", median(empty[0]), median(empty[1]),
                median(empty[2]));
    std::printf(
        "idle: %.2fx the empty window (median of pairs); goal %.1f MB (2x the JSON + 40), now %.0f%% of it\n",
        median(ratios), goal, 100 * median(visited[2]) / goal);
}

void measureSwitching()
{
    AppState state;
    state.setProfile(everyModuleOn(bench::syntheticProfile(1024 * 1024)));
    RootWindow window(&state);
    window.resize(1680, 1050);
    window.show();
    settle();
    AppState emptyState;
    emptyState.setProfile(everyModuleOn(Profile()));
    RootWindow emptyWindow(&emptyState);
    emptyWindow.resize(1680, 1050);
    emptyWindow.show();
    settle();

    std::map<Module, std::vector<double>> first;
    std::map<Module, std::vector<double>> later;
    std::map<Module, std::vector<double>> laterEmpty;
    for (int round = 0; round <= laterRounds; ++round) {
        for (Module module : state.tabs()) {
            const double time = switchMs(state, module);
            const double floor = switchMs(emptyState, module);
            if (round == 0) {
                first[module] = {time, floor};
                continue;
            }
            later[module].push_back(time);
            laterEmpty[module].push_back(floor);
        }
    }
    std::printf("%-12s %12s %12s %12s %12s %7s\n", "tab (1 MB)", "first ms", "first empty", "later ms",
                "later empty", "ratio");
    for (Module module : state.tabs()) {
        const double time = median(later[module]);
        const double floor = median(laterEmpty[module]);
        std::printf("%-12s %12.2f %12.2f %12.2f %12.2f %7.2f\n", qPrintable(Modules::info(module).title),
                    first[module][0], first[module][1], time, floor, time / floor);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 &&
        (QString::fromLocal8Bit(argv[1]) == visitFlag || QString::fromLocal8Bit(argv[1]) == emptyFlag))
        return idleOnce(argc, argv, QString::fromLocal8Bit(argv[1]) == emptyFlag);

    LocalZone::readOnce();
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    // "memory" or "switching" runs that part alone.
    const QStringList parts = app.arguments().mid(1);
    if (!SecureStore::save(Profile())) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    if (parts.isEmpty() || parts.contains(u"memory"))
        measureMemory();
    if (parts.isEmpty() || parts.contains(u"switching"))
        measureSwitching();
    return 0;
}
