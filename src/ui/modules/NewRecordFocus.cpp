#include "modules/NewRecordFocus.h"

#include "setup/SetupWidgets.h"

#include <QLineEdit>

namespace nomira {

void focusNewRecord(QWidget* editor)
{
    QWidget* field = editor ? SetupWidgets::firstField(editor) : nullptr;
    if (!field)
        return;
    // Selected here, not by the focus: an editor placed this turn is shown on the next, and the window may
    // not be active, so the focus may come in later and for another reason than Tab.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    field->setFocus(Qt::TabFocusReason);
}

} // namespace nomira
