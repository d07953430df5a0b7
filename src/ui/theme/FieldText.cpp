/*
 * Refreshes form fields from stored text. A field that has focus is skipped, and for the two Qt
 * editors so is a write that would change nothing.
 */
#include "theme/FieldText.h"

#include "theme/InspectorRows.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace nomira {

void showStoredText(QLineEdit* field, const QString& text)
{
    if (field->hasFocus() || field->text() == text)
        return;
    field->setText(text);
    // The cursor goes back to 0 so that a long line shows its start.
    field->setCursorPosition(0);
}

void showStoredText(QPlainTextEdit* field, const QString& text)
{
    if (!field->hasFocus() && field->toPlainText() != text)
        field->setPlainText(text);
}

void showStoredText(TextRow* field, const QString& text)
{
    if (!field->editor()->hasFocus())
        field->setText(text);
}

} // namespace nomira
