#pragma once

#include "model/Modules.h"

class QWidget;

namespace nomira {

class AppState;

// Builds the screen of one module, afresh each time its tab is chosen, handing it the state and the
// operations of the modules it works with.
QWidget* createModuleView(Module module, AppState* state, QWidget* parent);

} // namespace nomira
