#include "theme/FinishEditing.h"

#include "theme/NumberField.h"
#include "theme/TypedDateTimeEdit.h"

namespace nomira {

void finishEditing(QWidget* window)
{
    QWidget* focused = window ? window->window()->focusWidget() : nullptr;
    // A date field's text lies in a line edit of its own.
    for (QWidget* field = focused; field; field = field->isWindow() ? nullptr : field->parentWidget()) {
        if (auto* number = qobject_cast<NumberField*>(field)) {
            number->finish();
            return;
        }
        if (auto* date = qobject_cast<TypedDateTimeEdit*>(field)) {
            date->commit();
            return;
        }
    }
}

} // namespace nomira
