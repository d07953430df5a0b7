#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace nomira {

class TextRow;

// Puts the stored text into a field when a refresh runs, unless the user is typing in it: a change made
// elsewhere must not take away what they are typing. A long one-line text shows its start.
void showStoredText(QLineEdit* field, const QString& text);
void showStoredText(QPlainTextEdit* field, const QString& text);
void showStoredText(TextRow* field, const QString& text);

} // namespace nomira
