#include "theme/KeyHolds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace nomira {

namespace {

// The physical key when the window system names it, else the key code (events made by tests).
quint64 keyOf(const QKeyEvent* event)
{
    if (event->nativeScanCode() != 0)
        return (quint64(1) << 32) | event->nativeScanCode();
    return quint64(quint32(event->key()));
}

bool inside(const QWidget* widget, const QWidget* window)
{
    return widget && (widget == window || window->isAncestorOf(widget));
}

// Keys that only move (the focus, a cursor, a page) or modify, which may go on wherever the focus went.
bool onlyMoves(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyHolds::KeyHolds(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

KeyHolds& KeyHolds::instance()
{
    static QPointer<KeyHolds> holds;
    if (!holds)
        holds = new KeyHolds(qApp);
    return *holds;
}

bool KeyHolds::beganIn(const QKeyEvent* event, const QWidget* widget) const
{
    return event == m_event && m_eventBegins && m_eventOrigin == widget;
}

void KeyHolds::keepOutHeldKeys(QWidget* window)
{
    if (m_closedToOutsideHolds.contains(window))
        return;
    m_closedToOutsideHolds.insert(window);
    connect(window, &QObject::destroyed, this, [this, window] { m_closedToOutsideHolds.remove(window); });
}

bool KeyHolds::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationDeactivate) {
        // A key released while another program has the keyboard is never reported here.
        m_down.clear();
        m_released.clear();
        return false;
    }
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A key event the widget leaves goes on to its parents: still the same press or release. (A new event
    // may be made where the last one was, but is delivered to the focus widget first.)
    const bool goingUp = key == m_event && key->type() == m_eventType &&
                         key->timestamp() == m_eventTimestamp && m_receiver && receiver != m_receiver &&
                         receiver->isAncestorOf(m_receiver);
    if (!goingUp)
        classify(key, receiver);
    m_receiver = receiver;
    return keptOut(receiver) || (!goingUp && strayHold(key, receiver));
}

void KeyHolds::classify(const QKeyEvent* event, QWidget* receiver)
{
    const quint64 key = keyOf(event);
    // X sends a repeat's release and press back to back: once another key came between them, that release
    // ended its hold, though a fast typist (a tool typing) pressed the key again within the same millisecond.
    m_released.removeIf([key](const auto& released) { return released.key() != key; });
    m_event = event;
    m_eventType = event->type();
    m_eventTimestamp = event->timestamp();
    m_eventBegins = false;
    if (event->type() == QEvent::KeyRelease) {
        const Hold hold = m_down.value(key);
        m_eventOrigin = hold.origin;
        // A release flagged as a repeat is half of one: the key is still down.
        if (!event->isAutoRepeat() && m_down.remove(key) > 0 && event->timestamp() != 0)
            m_released.insert(key, Release{hold, event->timestamp()});
        return;
    }
    if (const auto down = m_down.constFind(key); down != m_down.cend()) {
        m_eventOrigin = down->origin;
        return;
    }
    if (const auto released = m_released.constFind(key);
        released != m_released.cend() && released->timestamp == event->timestamp()) {
        // A repeat X sent as a release and a press at one moment.
        m_eventOrigin = released->hold.origin;
        m_down.insert(key, released->hold);
        return;
    }
    // A flagged repeat of a key whose first press never came here began somewhere else.
    m_eventBegins = !event->isAutoRepeat();
    m_eventOrigin = m_eventBegins ? receiver : nullptr;
    m_down.insert(key, Hold{m_eventOrigin});
}

bool KeyHolds::strayHold(const QKeyEvent* event, const QWidget* receiver) const
{
    if (event->type() != QEvent::KeyPress || onlyMoves(event->key()) || receiver == m_eventOrigin)
        return false;
    // A widget passing the event on to a part of itself (a date field to its text) is where it began; a
    // window without a focused control is not.
    return !m_eventOrigin || m_eventOrigin->isWindow() || !m_eventOrigin->isAncestorOf(receiver);
}

bool KeyHolds::keptOut(const QWidget* receiver) const
{
    const QWidget* window = receiver->window();
    return m_closedToOutsideHolds.contains(window) && !inside(m_eventOrigin, window);
}

} // namespace nomira
