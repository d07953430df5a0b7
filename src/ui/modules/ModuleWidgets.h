#pragma once

#include "theme/Theme.h"

#include <QFont>
#include <QString>

class QLabel;
class QLayout;
class QScrollArea;

namespace nomira {

// Empties the layout; its widgets are hidden at once and deleted once control returns to the event loop.
void clearLayout(QLayout* layout);

// A frameless vertical scroll area over the pane's own fill; `alwaysShowBar` keeps the scroll bar
// shown as inspectors do.
QScrollArea* paneScrollArea(QWidget* content, bool alwaysShowBar, QWidget* parent = nullptr);

} // namespace nomira
