/*
 * Checks that a WindowSizer attached to a main window makes the window's frame fill the available
 * area of the screen the window was placed on once it is first shown, sets a minimum of 1100 by
 * 700 and the theme's background, and leaves a size the user set alone when the window is shown
 * again. A widget that is not a window is not touched. main writes an offscreen screen layout of
 * two side-by-side screens of different sizes and passes it as the -platform argument before
 * QApplication is built, which is why initTestCase can demand exactly two screens.
 */
#include "theme/Theme.h"
#include "theme/WindowSizer.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace nomira;

// The window fills the usable area of the screen it was created on, once, after it is first shown.
// Runs on two offscreen screens side by side (set up in main below).
class tst_WindowSizer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fillsItsOwnScreen_data();
    void fillsItsOwnScreen();
    void userResizeIsNotUndone();
    void widgetOutsideAWindowIsLeftAlone();
};

void tst_WindowSizer::initTestCase()
{
    Theme::apply(*qApp);
    // Stops the run early if the platform did not take the two-screen layout, since the second row
    // of fillsItsOwnScreen needs screen 1.
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void tst_WindowSizer::fillsItsOwnScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("first screen") << 0;
    QTest::newRow("second screen") << 1;
}

void tst_WindowSizer::fillsItsOwnScreen()
{
    QFETCH(int, screen);
    QScreen* target = QGuiApplication::screens().at(screen);
    QMainWindow window;
    // The sizer is parented to the window, so it is deleted with it and needs no variable.
    new WindowSizer(&window);
    window.resize(1200, 800);
    // The 40-pixel offset puts the window inside the target screen, so that screen is the one it
    // was created on: the right screen starts at x = 1920.
    window.move(target->geometry().topLeft() + QPoint(40, 40));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QTRY because the sizing happens after the first show, not during show().
    QTRY_COMPARE(window.frameGeometry(), target->availableGeometry());
    QCOMPARE(window.minimumSize(), QSize(1100, 700));
    QCOMPARE(window.palette().color(QPalette::Window), Theme::bg());
}

void tst_WindowSizer::userResizeIsNotUndone()
{
    QMainWindow window;
    new WindowSizer(&window);
    window.show();
    QTRY_COMPARE(window.frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
    window.resize(1300, 800);
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Lets any sizing queued by the second show run; the size staying at 1300 by 700-plus then
    // proves the fill happens only once.
    QCoreApplication::processEvents();
    QCOMPARE(window.size(), QSize(1300, 800));
    // Below the minimum is not allowed.
    window.resize(800, 500);
    // 800 by 500 is below the minimum, so resize is clamped to exactly the minimum.
    QCOMPARE(window.size(), QSize(1100, 700));
}

void tst_WindowSizer::widgetOutsideAWindowIsLeftAlone()
{
    QMainWindow window;
    auto* child = new QWidget(&window);
    child->setGeometry(10, 10, 50, 50);
    // The child is not a window, so fit must leave its geometry as set.
    WindowSizer::fit(child);
    QCOMPARE(child->geometry(), QRect(10, 10, 50, 50));
}

int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
        {"name": "right", "x": 1920, "y": 0, "width": 2560, "height": 1440, "logicalDpi": 96}]})");
    file.close();

    // Passes "-platform offscreen:configfile=<path>" right after the program name; platform must
    // outlive the application because args points into its bytes.
    QByteArray platform = "offscreen:configfile=" + config.toLocal8Bit();
    QList<char*> args(argv, argv + argc);
    args.insert(1, const_cast<char*>("-platform"));
    args.insert(2, platform.data());
    int count = int(args.size());
    // QApplication takes count by reference and may remove the arguments it consumed, so qExec is
    // given the updated count and list.
    QApplication app(count, args.data());
    tst_WindowSizer test;
    return QTest::qExec(&test, count, args.data());
}

#include "tst_window_sizer.moc"
