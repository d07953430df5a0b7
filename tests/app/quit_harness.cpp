// The application's quit path without its window: the signal handling and the last save of main(),
// around one change whose save fails as on a full disk. Prints "ready" once the change is in memory only.
#include "DiskFaults.h"
#include "QuitOnSignals.h"
#include "model/AppState.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstdio>

using namespace nomira;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QuitOnSignals quitOnSignals;
    AppState state;
    const QString name = app.arguments().value(1);
    test::DiskFaults::failNext(test::DiskFaults::Call::write, ENOSPC);
    state.updateProfile([&name](Profile& p) { p.userName = name; });
    QEventLoop written;
    QObject::connect(&state.saver(), &ProfileSaver::wrote, &written, &QEventLoop::quit);
    written.exec();
    if (!quitOnSignals.installed() || !state.saver().failure())
        return 2;
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
