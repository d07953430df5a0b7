#pragma once

#include "theme/Theme.h"

#include <QFont>
#include <QString>

#include <initializer_list>
#include <utility>

class QLabel;
class QObject;
class QLayout;
class QScrollArea;

namespace nomira {

// Empties the layout; its widgets are hidden at once and deleted once control returns to the event loop.
void clearLayout(QLayout* layout);

// Shows a one-line field's text from its start unless the user is typing in it, so a long value that
// was set from the profile reads from its beginning.
void showFromStart(QWidget* field);

// A frameless vertical scroll area over the pane's own fill; `alwaysShowBar` keeps the scroll bar
// shown as inspectors do.
QScrollArea* paneScrollArea(QWidget* content, bool alwaysShowBar, QWidget* parent = nullptr);

// Puts a widget added to a built screen (a list's new row) in the Tab order where it is read: its Tab stops
// follow those of `previous` (the row before it) or, without one, the last Tab stop before it in the widget
// tree. A widget made into a screen is otherwise put after everything, after the panes to its right too.
void keepTabOrder(QWidget* added, QWidget* previous = nullptr);

// Makes `stop` (an inspector's Delete) the pane's last Tab stop, after every field and action in it, so a
// Tab or two from the list never reaches it before what the pane edits. Rows added later with keepTabOrder
// go before it.
void makeLastTabStop(QWidget* stop, QWidget* pane);

// Names a screen's parts: the names tests and the screenshot tool find them by.
void nameParts(std::initializer_list<std::pair<QObject*, const char*>> parts);

} // namespace nomira
