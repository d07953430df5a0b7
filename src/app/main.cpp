#include "main/RootWindow.h"
#include "model/AppState.h"
#include "theme/Theme.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Nomira"));
    QApplication::setApplicationName(QStringLiteral("Nomira"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nomira AI"));
    QApplication::setDesktopFileName(QStringLiteral("app.nomira.Nomira"));
    nomira::Theme::apply(app);

    nomira::AppState state;
    nomira::RootWindow window(&state);
    window.show();
    return QApplication::exec();
}
