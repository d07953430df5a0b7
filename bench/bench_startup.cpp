// Start-up with an ~11 MB profile: from starting the process to the first painted frame of the main view,
// and the memory the process then holds after a second of idling (VmRSS); beside it, the floor: an empty
// Qt Widgets window started the same way by the same binary, also in pairs with it. Each start-up runs in
// a fresh process (the program starts itself with --once), so no caches carry over between runs. The part
// after the toolkit is up (from building the state and the window on) is printed beside it.
// `--megabytes N` measures with a profile of about N MB instead.
// The profile key lives in the Secret Service, so run it inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_startup [--megabytes 66]
#include "Measures.h"
#include "SyntheticProfile.h"

#include "main/LockedView.h"
#include "main/RootWindow.h"
#include "model/AppState.h"
#include "onboarding/OnboardingView.h"
#include "services/ProfileHeapRoom.h"
#include "services/SecureStore.h"
#include "theme/Theme.h"
#include "util/Heap.h"
#include "util/LocalZone.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace nomira;
using bench::median;

namespace {

constexpr qsizetype defaultMegabytes = 11;
const QString megabytesFlag = QStringLiteral("--megabytes");
const QString onceFlag = QStringLiteral("--once");
const QString emptyFlag = QStringLiteral("--empty");

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    static const QRegularExpression vmRss(QStringLiteral(R"(^VmRSS:\s+(\d+) kB$)"),
                                          QRegularExpression::MultilineOption);
    return vmRss.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Notes when the paint pass that first painted the watched widget has finished: the zero timer runs right
// after it, so the whole first frame is drawn and flushed.
class FirstPaint : public QObject {
public:
    qint64 drawnAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && drawnAt < 0 && !m_stopping) {
            m_stopping = true;
            QTimer::singleShot(0, this, [this] { drawnAt = steadyNanoseconds(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_stopping = false;
};

// What a start-up showed, as its exit code.
enum Shown { mainWindow = 0, onboarding = 1, lockedStore = 2 };

// One start-up as the app does it (or of an empty window); prints the steady clock at the first frame and
// the time from the toolkit being up to it (ns), and the idle VmRSS (kB).
int startOnce(int argc, char** argv, bool empty)
{
    LocalZone::readOnce();
    useOneHeap();
    if (!empty) {
        makeHeapRoomForProfileAhead();
        SecureStore::readProfileAhead();
    }
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    const qint64 toolkitUp = steadyNanoseconds();
    FirstPaint firstPaint;
    const auto waitForFirstFrame = [&] {
        while (firstPaint.drawnAt < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        QApplication::exec();
        std::printf("%lld %lld %lld\n", firstPaint.drawnAt, firstPaint.drawnAt - toolkitUp,
                    residentKilobytes());
        // Out before anything on the way out can fail.
        std::fflush(stdout);
    };
    if (empty) {
        QWidget window;
        window.resize(1680, 1050);
        window.installEventFilter(&firstPaint);
        window.show();
        waitForFirstFrame();
        return mainWindow;
    }
    RootWindow::loadFontAhead();
    const ServiceSettings settings;
    AppState state(settings, AppState::Opening::deferredWhileLocked);
    RootWindow window(&state);
    window.centralWidget()->installEventFilter(&firstPaint);
    window.show();
    waitForFirstFrame();
    if (qobject_cast<OnboardingView*>(window.centralWidget()))
        return onboarding;
    return qobject_cast<LockedView*>(window.centralWidget()) ? lockedStore : mainWindow;
}

struct Figures {
    double seconds = 0;        // from starting the process
    double toolkitSeconds = 0; // from the toolkit being up
    qint64 kilobytes = 0;
};

// The figures of one start-up, or what went wrong instead.
struct StartUp {
    std::optional<Figures> figures;
    std::string failure;
};

StartUp startUp(const QString& flag)
{
    constexpr int timeoutMilliseconds = 60'000;
    QProcess once;
    once.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launched = steadyNanoseconds();
    once.start(QCoreApplication::applicationFilePath(), {flag});
    if (!once.waitForFinished(timeoutMilliseconds))
        return {std::nullopt, "did not end within 60 s"};
    const QByteArray output = once.readAllStandardOutput().simplified();
    if (once.exitStatus() == QProcess::CrashExit)
        return {std::nullopt, "crashed"};
    if (once.exitCode() == onboarding)
        return {std::nullopt, "showed the onboarding, not the main window"};
    if (once.exitCode() == lockedStore)
        return {std::nullopt, "found the store locked and showed its unlock view, not the main window"};
    if (once.exitCode() != mainWindow)
        return {std::nullopt, "ended with exit code " + std::to_string(once.exitCode())};
    const QList<QByteArray> figures = output.split(' ');
    if (figures.size() != 3)
        return {std::nullopt, "printed \"" + output.toStdString() + "\" instead of its figures"};
    return {Figures{double(figures[0].toLongLong() - launched) / 1e9, double(figures[1].toLongLong()) / 1e9,
                    figures[2].toLongLong()},
            {}};
}

void startUps(benchmark::State& state, const QString& flag)
{
    qint64 kilobytes = 0;
    for (auto _ : state) {
        const StartUp once = startUp(flag);
        if (!once.figures) {
            state.SkipWithError(("the start-up " + once.failure).c_str());
            return;
        }
        const std::optional<Figures>& figures = once.figures;
        state.SetIterationTime(figures->seconds);
        kilobytes = figures->kilobytes;
    }
    state.counters["idle_rss_MB"] = double(kilobytes) / 1024;
}

void BM_StartUpToFirstFrame(benchmark::State& state)
{
    startUps(state, onceFlag);
}
void BM_EmptyWindowToFirstFrame(benchmark::State& state)
{
    startUps(state, emptyFlag);
}
// The two in turn, so a busy machine slows both alike: the medians of each, and the median ratio of each
// start-up to the empty window started right after it, from the process's start and from the toolkit's.
void BM_StartUpOverEmptyWindow(benchmark::State& state)
{
    std::vector<double> ratios;
    std::vector<double> apps;
    std::vector<double> empties;
    std::vector<double> toolkitRatios;
    std::vector<double> toolkitApps;
    std::vector<double> toolkitEmpties;
    for (auto _ : state) {
        const StartUp appOnce = startUp(onceFlag);
        const StartUp emptyOnce = startUp(emptyFlag);
        if (!appOnce.figures || !emptyOnce.figures) {
            const std::string failure = !appOnce.figures ? "the start-up " + appOnce.failure
                                                         : "the empty window's start-up " + emptyOnce.failure;
            state.SkipWithError(failure.c_str());
            return;
        }
        const std::optional<Figures>& app = appOnce.figures;
        const std::optional<Figures>& empty = emptyOnce.figures;
        state.SetIterationTime(app->seconds);
        ratios.push_back(app->seconds / empty->seconds);
        apps.push_back(app->seconds * 1000);
        empties.push_back(empty->seconds * 1000);
        toolkitRatios.push_back(app->toolkitSeconds / empty->toolkitSeconds);
        toolkitApps.push_back(app->toolkitSeconds * 1000);
        toolkitEmpties.push_back(empty->toolkitSeconds * 1000);
    }
    // Each median with its 10th and 90th percentiles.
    const auto counters = [&](const std::string& name, const std::vector<double>& values) {
        const bench::Figure spread = bench::figure(values);
        state.counters[name] = spread.median;
        state.counters[name + "_p10"] = spread.low;
        state.counters[name + "_p90"] = spread.high;
    };
    counters("median_ms", apps);
    counters("empty_median_ms", empties);
    counters("ratio_to_empty", ratios);
    state.counters["toolkit_up_median_ms"] = median(toolkitApps);
    state.counters["toolkit_up_empty_ms"] = median(toolkitEmpties);
    state.counters["toolkit_up_ratio"] = median(toolkitRatios);
}
BENCHMARK(BM_StartUpToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EmptyWindowToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartUpOverEmptyWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 &&
        (QString::fromLocal8Bit(argv[1]) == onceFlag || QString::fromLocal8Bit(argv[1]) == emptyFlag))
        return startOnce(argc, argv, QString::fromLocal8Bit(argv[1]) == emptyFlag);

    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // What is left once the benchmark's own flags are taken.
    const qsizetype megabytes = argc == 3 && QString::fromLocal8Bit(argv[1]) == megabytesFlag
                                    ? QString::fromLocal8Bit(argv[2]).toLongLong()
                                    : defaultMegabytes;
    Profile profile = bench::syntheticProfile(megabytes * 1024 * 1024);
    profile.setupComplete = true;
    if (!SecureStore::save(profile)) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
