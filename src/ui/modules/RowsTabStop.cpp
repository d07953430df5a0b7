/*
 * Keeps one row of a list as its single Tab stop and moves the focus among the shown rows with Up,
 * Down, Home and End. watch registers each row in order and installs this object as its event
 * filter. place picks the stop after the rows are refilled, and the filter follows focus changes
 * and handles the keys. setStop gives Tab focus to the stop row and takes it from every other row.
 */
#include "modules/RowsTabStop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace nomira {

void RowsTabStop::watch(QWidget* row)
{
    m_rows.append(row);
    row->installEventFilter(this);
    // The first row watched becomes the stop; later ones stay out of the Tab chain until place or
    // a focus change picks them.
    row->setFocusPolicy(m_stop ? Qt::NoFocus : Qt::TabFocus);
    if (!m_stop)
        m_stop = row;
}

QList<QWidget*> RowsTabStop::shownRows() const
{
    QList<QWidget*> shown;
    for (QWidget* row : m_rows) {
        // isHidden, not isVisible, so a row set shown still counts while the whole list is off
        // screen.
        if (!row->isHidden())
            shown.append(row);
    }
    return shown;
}

void RowsTabStop::place(QWidget* selected)
{
    const QList<QWidget*> shown = shownRows();
    QWidget* focus = QApplication::focusWidget();
    // The focused row wins first, so refilling the list never pulls Tab away from where the user
    // is.
    if (shown.contains(focus))
        setStop(focus);
    else if (shown.contains(selected))
        setStop(selected);
    else
        setStop(shown.isEmpty() ? nullptr : shown.first());
}

void RowsTabStop::setStop(QWidget* row)
{
    m_stop = row;
    for (QWidget* each : m_rows)
        each->setFocusPolicy(each == row ? Qt::TabFocus : Qt::NoFocus);
}

bool RowsTabStop::eventFilter(QObject* watched, QEvent* event)
{
    // A row given the keyboard otherwise than by the arrows (after a delete) is where Tab comes back to.
    if (event->type() == QEvent::FocusIn) {
        setStop(static_cast<QWidget*>(watched));
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const QList<QWidget*> shown = shownRows();
    const qsizetype at = shown.indexOf(static_cast<QWidget*>(watched));
    // Keys on a row that is not shown pass through untouched.
    if (at < 0)
        return false;
    qsizetype to = at;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
        // Clamped at the ends: Up on the first row gives 0, equal to at, so nothing moves.
        to = qMax<qsizetype>(0, at - 1);
        break;
    case Qt::Key_Down:
        to = qMin(shown.size() - 1, at + 1);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = shown.size() - 1;
        break;
    default:
        return false;
    }
    if (to != at) {
        setStop(shown[to]);
        shown[to]->setFocus(Qt::OtherFocusReason);
    }
    // The key is eaten even when the focus stayed put at an end, so the row never receives it.
    return true;
}

} // namespace nomira
