#pragma once

#include "theme/Theme.h"

#include <QFont>
#include <QString>

class QLabel;
class QLayout;
class QScrollArea;

namespace nomira {

// A label that shows its text exactly as given: never as rich text or links, because the screens put
// mail, client and model text in labels.
QLabel* plainLabel(const QString& text, qreal pixelSize, QFont::Weight weight, Theme::Tone tone,
                   QWidget* parent = nullptr);

// Empties the layout; its widgets are hidden at once and deleted once control returns to the event loop.
void clearLayout(QLayout* layout);

// A frameless vertical scroll area over the pane's own fill; `alwaysShowBar` keeps the scroll bar
// shown as inspectors do.
QScrollArea* paneScrollArea(QWidget* content, bool alwaysShowBar, QWidget* parent = nullptr);

} // namespace nomira
