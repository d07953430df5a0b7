#include "theme/WindowSizer.h"

#include "theme/Theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace nomira {

WindowSizer::WindowSizer(QWidget* window) : QObject(window)
{
    window->installEventFilter(this);
}

bool WindowSizer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        watched->removeEventFilter(this);
        // A later turn of the event loop: by then the window system has placed the window on a screen.
        QTimer::singleShot(0, this, [window = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
            if (window)
                fit(window);
        });
    }
    return false;
}

void WindowSizer::fit(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;

    // Geometry is the inside of the window; the frame the window manager adds goes around it.
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    const QMargins decoration(inside.left() - frame.left(), inside.top() - frame.top(),
                              frame.right() - inside.right(), frame.bottom() - inside.bottom());
    window->setGeometry(screen->availableGeometry().marginsRemoved(decoration));

    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Theme::bg());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setMinimumSize(minimumSize);
}

} // namespace nomira
