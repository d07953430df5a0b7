#include "QuitOnSignals.h"
#include "SingleInstance.h"
#include "main/RootWindow.h"
#include "model/AppState.h"
#include "services/ProfileHeapRoom.h"
#include "services/SecureStore.h"
#include "theme/Theme.h"
#include "util/Heap.h"
#include "util/LocalZone.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before any thread: the zone goes into the environment, and every thread allocates from one heap.
    nomira::LocalZone::readOnce();
    nomira::useOneHeap();
    // The keyring answers over D-Bus in tens of milliseconds, and the profile takes longer to read: both
    // while the toolkit comes up.
    nomira::makeHeapRoomForProfileAhead();
    nomira::SecureStore::readProfileAhead();
    QApplication app(argc, argv);
    nomira::LocalZone::followChanges(&app);
    QApplication::setOrganizationName(QStringLiteral("Nomira"));
    QApplication::setApplicationName(QStringLiteral("Nomira"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nomira AI"));
    QApplication::setDesktopFileName(QStringLiteral("app.nomira.Nomira"));

    // A logout's SIGTERM, Ctrl+C and a closed terminal end the program through the event loop, after
    // the state's last save attempt.
    nomira::QuitOnSignals quitOnSignals;

    // A second copy would save its own profile over the first one's: the running copy comes forward instead.
    nomira::SingleInstance instance(nomira::SecureStore::directory());
    if (!instance.claim()) {
        nomira::SecureStore::dropProfileReadAhead();
        return 0;
    }

    nomira::Theme::apply(app);
    nomira::RootWindow::loadFontAhead();
    // The application's own services: the built-in addresses and the standard waits.
    nomira::ServiceSettings services;
    nomira::AppState state(services, nomira::AppState::Opening::deferredWhileLocked);
    nomira::RootWindow window(&state);
    window.openStoreWhenDrawn();
    state.startBackgroundWork();
    QObject::connect(&instance, &nomira::SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return QApplication::exec();
}
