#pragma once

#include "model/ServiceSettings.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QTextStream>
#include <QWidget>

#include <functional>

namespace nomira {

class AppState;

// One screen that the screenshot tool can draw: a widget built over a sample state, at a fixed size.
struct Screen {
    QString name;
    QString summary;
    QSize size;
    // Builds the widget to grab; the tool shows it, lets it settle, then grabs it.
    std::function<QWidget*(AppState& state)> build;
    // What the screen's state is built with.
    ServiceSettings settings;
};

// Every screen, in the order the areas registered them.
QList<Screen>& screens();

// Registers screens from a source file of this tool: `static const ScreenRegistration r{{...}, {...}};`.
struct ScreenRegistration {
    ScreenRegistration(std::initializer_list<Screen> added);
};

// Writes the invoice PDF of each sample case into `folder` as invoice-pdf-<case>.pdf, naming each file on
// `out`; false when one could not be made or written.
bool writeInvoicePdfs(const QString& folder, QTextStream& out);

// Clicks the visible, enabled button with this object name under `root`; false when there is none.
bool clickButton(QWidget* root, const QString& objectName);

} // namespace nomira
