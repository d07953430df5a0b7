#include "QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nomira {

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the event loop.
int signalPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int signal)
{
    const int savedErrno = errno;
    const char number = char(signal);
    // Nothing to do when the pipe is full: a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &number, 1);
    errno = savedErrno;
}

} // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(signalPipe[1]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (const int signal : quitSignals)
        m_installed = ::sigaction(signal, &action, nullptr) == 0 && m_installed;
}

QuitOnSignals::~QuitOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
    delete m_notifier;
    for (int& fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitOnSignals::readSignal()
{
    char numbers[16];
    while (::read(signalPipe[1], numbers, sizeof numbers) > 0) {
    }
    // Not quit(): that closes the windows first, and a window with unsaved changes would ask whether to
    // quit, with nobody there to answer during a logout. The last save attempt runs on aboutToQuit.
    QCoreApplication::exit(0);
}

} // namespace nomira
