#include "main/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Nomira"));
    QApplication::setApplicationName(QStringLiteral("Nomira"));
    nomira::MainWindow window;
    window.show();
    return QApplication::exec();
}
