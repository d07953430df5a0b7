// The first save after start against the saves that follow it in the same run: the app is started as
// main() starts it, with an ~11 MB profile, the Clients screen is opened on one client, and a keystroke
// into its name field is timed until its save has put the file in place (the saver's `wrote`); then 20
// keystrokes more, each timed the same way. Each run is a fresh process (the program starts itself with
// --once), so nothing the first save warms carries over. The file counts as in place at its rename into the
// folder, as a thread of the run's own sees it. Prints, over the runs, the medians with their 10th
// and 90th percentiles of the first save, of the later saves' medians, and of each run's ratio of the two.
// `--megabytes N` uses a profile of about N MB, `--runs N` that many runs. The profile key lives in the
// Secret Service, so run it inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_firstsave [--megabytes 66] [--runs 20]
#include "Measures.h"
#include "SyntheticProfile.h"

#include "main/RootWindow.h"
#include "model/AppState.h"
#include "modules/clients/ClientsView.h"
#include "modules/clients/ContactInspector.h"
#include "services/ProfileHeapRoom.h"
#include "services/SecureStore.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"
#include "util/Heap.h"
#include "util/LocalZone.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

using namespace nomira;

namespace {

const QString onceFlag = QStringLiteral("--once");
constexpr int laterSaves = 20;

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the profile file was last put in place, as the folder reports it: a thread of its own waits for
// the renames into it, so the moment does not wait for the window's thread.
class FileInPlace {
public:
    FileInPlace() : m_fd(inotify_init1(IN_CLOEXEC))
    {
        inotify_add_watch(m_fd, QFile::encodeName(SecureStore::directory()).constData(), IN_MOVED_TO);
        m_thread = std::thread([this] {
            alignas(inotify_event) char events[4096];
            const QByteArray name =
                QFile::encodeName(QFileInfo(SecureStore::documentPath(SecureStore::profileName)).fileName());
            for (;;) {
                const ssize_t length = ::read(m_fd, events, sizeof events);
                if (length <= 0)
                    return;
                const qint64 now = steadyNanoseconds();
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && name == event->name)
                        m_placedAt = now;
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
        });
    }
    ~FileInPlace()
    {
        ::close(m_fd);
        m_thread.detach();
    }
    FileInPlace(const FileInPlace&) = delete;
    FileInPlace& operator=(const FileInPlace&) = delete;

    qint64 placedAt() const { return m_placedAt; }

private:
    int m_fd;
    std::atomic<qint64> m_placedAt{0};
    std::thread m_thread;
};

// One key into the field, timed until the save it started has put the file in place; none when the save
// failed or never came.
std::optional<double> keyToFileMs(QWidget* editor, AppState& state, const FileInPlace& file, char key)
{
    QSignalSpy wrote(&state.saver(), &ProfileSaver::wrote);
    const qint64 pressed = steadyNanoseconds();
    QTest::keyClick(editor, key);
    if (wrote.isEmpty() && !wrote.wait(30'000))
        return std::nullopt;
    if (!wrote.front().front().toBool())
        return std::nullopt;
    // The folder's report may reach its thread after the saver's reaches this one.
    for (int tries = 0; file.placedAt() < pressed && tries < 1000; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (file.placedAt() < pressed)
        return std::nullopt;
    return double(file.placedAt() - pressed) / 1e6;
}

// One run as the app starts; prints the first save's time, then each later one's (ms).
int runOnce(int argc, char** argv)
{
    LocalZone::readOnce();
    useOneHeap();
    makeHeapRoomForProfileAhead();
    SecureStore::readProfileAhead();
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    RootWindow::loadFontAhead();
    const ServiceSettings settings;
    AppState state(settings, AppState::Opening::deferredWhileLocked);
    RootWindow window(&state);
    window.resize(1440, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    state.setSelected(Module::crm);
    bench::settle();
    auto* clients = window.findChild<ClientsView*>();
    if (!clients)
        return 1;
    clients->select(state.profile().contacts.at(state.profile().contacts.size() / 2).id);
    bench::settle();
    QWidget* name =
        clients->findChild<ContactInspector*>()->findChild<TextRow*>(QStringLiteral("nameField"))->editor();
    name->setFocus();
    bench::settle();
    const FileInPlace file;
    for (int i = 0; i <= laterSaves; ++i) {
        const std::optional<double> ms = keyToFileMs(name, state, file, char('a' + i % 26));
        if (!ms)
            return 1;
        std::printf("%.3f ", *ms);
        bench::settle();
    }
    std::printf("\n");
    return 0;
}

void print(const char* what, const std::vector<double>& values, const char* unit)
{
    const bench::Figure spread = bench::figure(values);
    std::printf("%-28s %8.2f %s (%.2f-%.2f)\n", what, spread.median, unit, spread.low, spread.high);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && QString::fromLocal8Bit(argv[1]) == onceFlag)
        return runOnce(argc, argv);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const QString& flag, qsizetype fallback) {
        const qsizetype at = args.indexOf(flag);
        return at > 0 && at + 1 < args.size() ? args[at + 1].toLongLong() : fallback;
    };
    const qsizetype megabytes = option(QStringLiteral("--megabytes"), 11);
    const qsizetype runs = option(QStringLiteral("--runs"), 15);
    Profile profile = bench::syntheticProfile(megabytes * 1024 * 1024);
    profile.setupComplete = true;
    profile.enabledModules = {Module::crm};
    if (!SecureStore::save(profile)) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    std::vector<double> firsts;
    std::vector<double> laters;
    std::vector<double> ratios;
    for (qsizetype run = 0; run < runs; ++run) {
        QProcess once;
        once.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        once.start(QCoreApplication::applicationFilePath(), {onceFlag});
        if (!once.waitForFinished(120'000) || once.exitCode() != 0) {
            std::fputs("a run did not save\n", stderr);
            return 1;
        }
        std::vector<double> saves;
        for (const QByteArray& figure : once.readAllStandardOutput().simplified().split(' '))
            saves.push_back(figure.toDouble());
        const double later = bench::median(std::vector<double>(saves.begin() + 1, saves.end()));
        firsts.push_back(saves.front());
        laters.push_back(later);
        ratios.push_back(saves.front() / later);
    }
    std::printf("%lld MB profile, %lld runs: medians (10th-90th percentile)\n",
                static_cast<long long>(megabytes), static_cast<long long>(runs));
    print("first save, key to file", firsts, "ms");
    print("later saves, key to file", laters, "ms");
    print("first over later, per run", ratios, "x");
    return 0;
}
