#include "Screens.h"

#include "model/AppState.h"
#include "theme/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace nomira {

QList<Screen>& screens()
{
    static QList<Screen> all;
    return all;
}

ScreenRegistration::ScreenRegistration(std::initializer_list<Screen> added)
{
    screens().append(added);
}

bool clickButton(QWidget* root, const QString& objectName)
{
    for (auto* button : root->findChildren<QAbstractButton*>(objectName)) {
        if (button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace nomira

namespace {

void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int usage(QTextStream& err)
{
    err << "usage: nomira-screenshot <screen> <file.png>\n       nomira-screenshot --list\n"
           "       nomira-screenshot --pdf <folder>\n       nomira-screenshot --tab-stops <screen>\n";
    return 2;
}

// The stops Tab visits in one lap of the shown screen, from the selected module's tab (or the window's
// first stop) round to it, by key events as a user's presses arrive. A stop that is met again ends the lap.
int tabStops(QWidget* window)
{
    QWidget* start = nullptr;
    for (auto* tab : window->findChildren<QWidget*>()) {
        if (tab->objectName().startsWith(QStringLiteral("tab-")) && (tab->focusPolicy() & Qt::TabFocus))
            start = tab;
    }
    for (QWidget* at = window->nextInFocusChain(); !start && at != window; at = at->nextInFocusChain()) {
        if (at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus))
            start = at;
    }
    if (start)
        start->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> seen;
    for (QWidget* focus = QApplication::focusWidget(); focus && !seen.contains(focus);
         focus = QApplication::focusWidget()) {
        seen.insert(focus);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        if (QApplication::focusWidget())
            QApplication::sendEvent(QApplication::focusWidget(), &release);
        QApplication::processEvents();
    }
    return int(seen.size());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Nomira"));
    QApplication::setApplicationName(QStringLiteral("Nomira"));
    nomira::Theme::apply(app);
    // The pictures show what a user in the United States sees, grouping separators in every figure,
    // whatever the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QApplication::arguments().mid(1);
    if (args.value(0) == QStringLiteral("--list")) {
        for (const nomira::Screen& screen : nomira::screens())
            out << screen.name << "\t" << screen.summary << "\n";
        return 0;
    }
    if (args.size() == 2 && args[0] == QStringLiteral("--pdf"))
        return nomira::writeInvoicePdfs(args[1], out) ? 0 : 1;
    if (args.size() != 2)
        return usage(err);
    const bool countStops = args[0] == QStringLiteral("--tab-stops");
    const QString name = countStops ? args[1] : args[0];

    const auto found = std::find_if(nomira::screens().begin(), nomira::screens().end(),
                                    [&](const nomira::Screen& screen) { return screen.name == name; });
    if (found == nomira::screens().end()) {
        err << "no screen named " << name << "; --list shows them\n";
        return 2;
    }

    nomira::AppState state(found->settings);
    state.startBackgroundWork();
    // Gone before the state it shows: left to the application's teardown, a screen would outlive it. A sheet
    // that closed itself meanwhile is already gone.
    const QPointer<QWidget> widget(found->build(state));
    const auto deleteScreen = qScopeGuard([&] { delete widget.data(); });
    const auto closedItself = [&] {
        if (!widget)
            err << name << " closed itself before it was drawn\n";
        return !widget;
    };
    widget->resize(found->size);
    widget->show();
    settle(400);
    if (closedItself())
        return 1;
    if (countStops) {
        widget->activateWindow();
        settle(100);
        if (closedItself())
            return 1;
        out << name << "\t" << tabStops(widget.data()) << "\n";
        return 0;
    }
    QDir().mkpath(QFileInfo(args[1]).absolutePath());
    if (!widget->grab().save(args[1])) {
        err << "cannot write " << args[1] << "\n";
        return 1;
    }
    out << args[1] << "\n";
    return 0;
}
