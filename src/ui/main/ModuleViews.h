#pragma once

#include "model/Modules.h"

class QWidget;

namespace nomira {

class AppState;

// Builds the screen of one module, afresh each time its tab is chosen.
QWidget* createModuleView(Module module, AppState* state, QWidget* parent);

} // namespace nomira
