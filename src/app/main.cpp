#include "SingleInstance.h"
#include "main/RootWindow.h"
#include "model/AppState.h"
#include "services/SecureStore.h"
#include "theme/Theme.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Nomira"));
    QApplication::setApplicationName(QStringLiteral("Nomira"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nomira AI"));
    QApplication::setDesktopFileName(QStringLiteral("app.nomira.Nomira"));

    // A second copy would save its own profile over the first one's: the running copy comes forward instead.
    nomira::SingleInstance instance(nomira::SecureStore::directory());
    if (!instance.claim())
        return 0;

    nomira::Theme::apply(app);
    nomira::AppState state(nullptr, nomira::AppState::Opening::deferredWhileLocked);
    nomira::RootWindow window(&state);
    window.openStoreWhenDrawn();
    QObject::connect(&instance, &nomira::SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return QApplication::exec();
}
