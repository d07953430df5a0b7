#include "main/ModuleViews.h"

#include "modules/CalendarView.h"
#include "modules/ClientsView.h"

namespace nomira {

QWidget* createModuleView(Module module, AppState* state, QWidget* parent)
{
    switch (module) {
    case Module::calendar:
        return new CalendarView(state, parent);
    case Module::crm:
        return new ClientsView(state, parent);
    default:
        return nullptr;
    }
}

} // namespace nomira
