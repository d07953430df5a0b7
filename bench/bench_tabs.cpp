// Switching tabs in the running main window, and the memory it holds once every tab has been visited.
//
// Tab switch: two windows in one process, one on a ~1 MB four-year profile and one on an empty profile
// (the floor), every module on. Each round visits every tab in both windows in turn, each switch timed
// until the event loop is idle again (the screen built or refreshed, laid out and painted). The first
// round (first visits) is printed apart from the later ones; medians per tab, and their ratio.
//
// Idle memory: a fresh process opens a ~10 MB profile, visits all tabs, idles a second and reports VmRSS;
// runs alternate with an empty Qt Widgets window started the same way (the floor). Printed beside the
// profile's JSON size.
//
// The profile key lives in the Secret Service, so run it inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_tabs
#include "Measures.h"
#include "SyntheticProfile.h"

#include "main/RootWindow.h"
#include "model/AppState.h"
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
#include <cstdio>
#include <map>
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

// Prints VmRSS (kB) after visiting every tab, or of an empty window, once idle for a second.
int idleOnce(int argc, char** argv, bool empty)
{
    QApplication app(argc, argv);
    LocalZone::readOnce(&app);
    Theme::apply(app);
    const auto idle = [&] {
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        QApplication::exec();
        std::printf("%lld\n", residentKilobytes());
    };
    if (empty) {
        QWidget window;
        window.resize(1680, 1050);
        window.show();
        settle();
        idle();
        return 0;
    }
    AppState state;
    RootWindow window(&state);
    window.resize(1680, 1050);
    window.show();
    settle();
    for (Module module : state.tabs())
        switchMs(state, module);
    state.setSelected(Module::home);
    settle();
    idle();
    return window.showsOnboarding() ? 1 : 0;
}

qint64 idleKilobytes(const QString& flag)
{
    QProcess once;
    once.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    once.start(QCoreApplication::applicationFilePath(), {flag});
    if (!once.waitForFinished(120'000) || once.exitCode() != 0)
        return -1;
    return once.readAllStandardOutput().trimmed().toLongLong();
}

void measureMemory()
{
    const Profile profile = everyModuleOn(bench::syntheticProfile(10 * 1024 * 1024));
    const double jsonMB = double(profile.toJson()->size()) / (1024 * 1024);
    SecureStore::save(profile);
    std::vector<double> visited;
    std::vector<double> empty;
    for (int run = 0; run < memoryRuns; ++run) {
        visited.push_back(double(idleKilobytes(visitFlag)) / 1024);
        empty.push_back(double(idleKilobytes(emptyFlag)) / 1024);
    }
    const double rss = median(visited);
    std::printf(
        "idle RSS, all tabs visited, %.1f MB profile: %.1f MB   empty window %.1f MB   goal %.1f MB\n",
        jsonMB, rss, median(empty), 2 * jsonMB + 40);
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

    QApplication app(argc, argv);
    LocalZone::readOnce(&app);
    Theme::apply(app);
    if (!SecureStore::save(Profile())) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    measureMemory();
    measureSwitching();
    return 0;
}
