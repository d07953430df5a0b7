// The application's quit path with its window, as main() sets it up, around one change whose save failed as
// on a full disk; with "fails-again", the next save attempt fails too (as on a failing disk). Prints "ready"
// once the window is up and the change is in memory only.
#include "DiskFaults.h"
#include "QuitOnSignals.h"
#include "main/RootWindow.h"
#include "model/AppState.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstdio>

using namespace nomira;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QuitOnSignals quitOnSignals;
    Theme::apply(app);
    ServiceSettings settings;
    settings.timings.saveRetryMilliseconds = 600 * 1000;
    AppState state(settings);
    RootWindow window(&state);
    window.show();
    const QString name = app.arguments().value(1);
    test::DiskFaults::failNext(test::DiskFaults::Call::write, ENOSPC);
    state.updateProfile([&name](Profile& p) { p.userName = name; });
    QEventLoop written;
    QObject::connect(&state.saver(), &ProfileSaver::wrote, &written, &QEventLoop::quit);
    written.exec();
    if (!quitOnSignals.installed() || !state.saver().failure())
        return 2;
    // Not a failing write: the signal handler's own write must still get through.
    if (app.arguments().contains(QStringLiteral("fails-again")))
        test::DiskFaults::failNext(test::DiskFaults::Call::fdatasync, EIO);
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
