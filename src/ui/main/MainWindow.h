/*
 * Declares the top-level main window, with just a constructor.
 */
#pragma once

#include <QMainWindow>

namespace nomira {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace nomira
