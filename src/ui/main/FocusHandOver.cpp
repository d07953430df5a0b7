/*
 * Moves the keyboard off a control that turns off or hides, then watches both ends until the
 * hand-over is settled. handOver walks the focus chain backwards to pick a target and installs
 * filters on the control that went and on its target. eventFilter returns focus if that control
 * comes back while focus still sits on the target. Any key, click or lasting focus loss there ends
 * the watch through forget.
 */
#include "main/FocusHandOver.h"

#include "modules/ListFocus.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

namespace nomira {

namespace {

bool takesKeyboard(const QWidget* widget, const QWidget* screen)
{
    return screen->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// Return and Space do nothing here: no button, no editor that takes Return as a new line.
bool doesNothingOnItsOwn(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

} // namespace

void FocusHandOver::handOver(QWidget* gone, QWidget* screen)
{
    // Only one hand-over is followed at a time, so an earlier one's filters are removed first and
    // cannot pull focus back to an older control.
    forget();
    QWidget* to = screen;
    // The walk ends on reaching `gone` again, so each widget in the chain is tried once.
    for (QWidget* at = gone->previousInFocusChain(); at != gone; at = at->previousInFocusChain()) {
        if (!takesKeyboard(at, screen))
            continue;
        if (auto* list = qobject_cast<QAbstractItemView*>(at)) {
            // A list focused without a current row would take its first row as picked.
            focusRowWithoutPicking(list, list->currentIndex().isValid() ? list->currentIndex().row() : 0);
            to = list;
            break;
        }
        if (doesNothingOnItsOwn(at)) {
            at->setFocus(Qt::BacktabFocusReason);
            to = at;
            break;
        }
    }
    if (to == screen)
        screen->setFocus(Qt::OtherFocusReason);
    m_gone = gone;
    m_to = to;
    gone->installEventFilter(this);
    to->installEventFilter(this);
    // Mouse presses on a list reach its viewport, not the list itself, so the viewport is watched
    // too.
    if (auto* list = qobject_cast<QAbstractItemView*>(to))
        list->viewport()->installEventFilter(this);
}

bool FocusHandOver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gone) {
        if ((event->type() == QEvent::EnabledChange || event->type() == QEvent::Show) &&
            m_gone->isVisible() && m_gone->isEnabled()) {
            // Focus returns only if it still rests on the target; either way the hand-over ends
            // here.
            if (m_to && m_to->window()->focusWidget() == m_to)
                m_gone->setFocus(Qt::OtherFocusReason);
            forget();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        // The user acts where the keyboard went (a key held on the control that went never gets here).
        forget();
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a pop-up takes focus only for a while, without the user
        // moving the keyboard within the screen.
        if (watched == m_to && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            forget();
        break;
    }
    default:
        break;
    }
    return false;
}

void FocusHandOver::forget()
{
    if (m_gone)
        m_gone->removeEventFilter(this);
    if (m_to) {
        m_to->removeEventFilter(this);
        if (auto* list = qobject_cast<QAbstractItemView*>(m_to.data()))
            list->viewport()->removeEventFilter(this);
    }
    m_gone = nullptr;
    m_to = nullptr;
}

} // namespace nomira
