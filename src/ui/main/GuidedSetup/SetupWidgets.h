#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace nomira::SetupWidgets {

// The text with spaces, tabs and the other horizontal blanks removed from both ends; line breaks stay.
QString horizontallyTrimmed(const QString& text);

// How an input field of the guided flows and onboarding is drawn: a flat field on the window colour with
// rounded corners, optionally with a hairline border.
struct FieldLook {
    qreal fontSize = 14;
    QFont::Weight weight = QFont::Normal;
    int padding = 9;
    int radius = 8;
    bool bordered = true;
};
void applyFieldLook(QWidget* field, const FieldLook& look);

// The "nomira ai" wordmark in the accent colour at the given size.
QLabel* wordmark(qreal fontSize, QWidget* parent);

// Fills `flow` with a vertical scroll area and returns the column inside it: spacing 6, padded 14, with
// the flow's introduction (muted, padded 14 left and right and 8 below) as its first entry.
QVBoxLayout* flowColumn(QWidget* flow, const QString& introduction);

// A wrapping plain-text line at the given size and tone.
QLabel* textLine(const QString& text, qreal fontSize, QWidget* parent);

// A result line: texts that begin with "✓" in the good colour, others in the bad colour.
void showResult(QLabel* label, const QString& text);

} // namespace nomira::SetupWidgets
