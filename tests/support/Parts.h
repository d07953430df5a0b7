#pragma once

#include "theme/SideItem.h"

#include <QMainWindow>
#include <QStackedWidget>
#include <QWidget>

#include <type_traits>

namespace nomira::test {

namespace detail {

// Whether the widget, or a widget it is in below `root`, was hidden on purpose: a part being replaced (it is
// hidden at once but deleted only on a later event-loop turn), a row kept for later, a stack's other pages.
// A widget only waiting to be shown along with its parent is not.
inline bool putAway(const QWidget* widget, const QWidget* root)
{
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace detail

// The part of a view with the type and object name (any name when none is given): the one not put away
// where there are more, else the last made; null when there is none.
template <class T> T* part(const QWidget* root, const QString& name = {})
{
    const QList<T*> found = root->findChildren<T*>(name);
    if constexpr (std::is_base_of_v<QWidget, T>) {
        for (T* candidate : found) {
            if (!detail::putAway(candidate, root))
                return candidate;
        }
    }
    return found.isEmpty() ? nullptr : found.last();
}

template <class T> T* part(const QWidget& root, const QString& name = {})
{
    return part<T>(&root, name);
}

// What a pane that follows the selection shows now (its content or placeholder), null when it shows none:
// one it showed before may still wait for deletion.
template <class T> T* shownPart(const QWidget& root, const QString& name = {})
{
    for (T* candidate : root.findChildren<T*>(name)) {
        if (!detail::putAway(candidate, &root))
            return candidate;
    }
    return nullptr;
}

template <class T> T* shownPart(const QWidget* root, const QString& name = {})
{
    return shownPart<T>(*root, name);
}

// The rows with the type and object name a list shows (rows it keeps hidden for later left out), in order.
template <class T> QList<T*> shownParts(const QWidget& root, const QString& name)
{
    QList<T*> shown;
    for (T* row : root.findChildren<T*>(name)) {
        if (!row->isHidden() || !row->testAttribute(Qt::WA_WState_ExplicitShowHide))
            shown.append(row);
    }
    return shown;
}

// The side item that picks the filter, stage, category or account `value`.
inline SideItem* sideItem(const QWidget& root, const QString& value)
{
    return part<SideItem>(root, QStringLiteral("side-") + value);
}

// Whether the window's content is of the type now (the one it replaced may still wait for deletion).
template <class T> bool shows(const QMainWindow& window)
{
    return qobject_cast<const T*>(window.centralWidget()) != nullptr;
}

// Whether the stack with the object name shows the page with the object name.
inline bool showsPage(const QWidget& root, const QString& stack, const QString& page)
{
    const QWidget* current = part<QStackedWidget>(root, stack)->currentWidget();
    return current && current->objectName() == page;
}

} // namespace nomira::test
