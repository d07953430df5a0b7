/*
 * Sets the title, a 1680×1050 starting size and a 1100×700 floor.
 */
#include "main/MainWindow.h"

namespace nomira {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Nomira AI"));
    resize(1680, 1050);
    setMinimumSize(1100, 700);
}

} // namespace nomira
