#pragma once

#include "theme/Theme.h"

#include <QFont>
#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace nomira {
class GhostButton;
class PrimaryButton;
class Tag;
} // namespace nomira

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

// How a flow fits its host: in a sheet of fixed size it scrolls itself; on a page that scrolls (onboarding)
// it takes the height of its content, so no second scroll bar hides its buttons.
enum class FlowFit { scrolls, growsInPage };

// Fills `flow` with its column and returns it: spacing 6, padded 14, with the flow's introduction (muted,
// padded 14 left and right and 8 below) as its first entry; inside a vertical scroll area when it scrolls.
QVBoxLayout* flowColumn(QWidget* flow, const QString& introduction, FlowFit fit = FlowFit::scrolls);

// After a flow showed another step or state, keeps the keyboard in it: when the focus was in the flow
// (`had` held it before) and its control was hidden, it goes to the first field of the current step
// (`step`), else to the step's `forward` button (what moves the flow on), instead of to whatever follows
// the flow (a page's Back) or to a button that acts; while `had` is only disabled (busy), it waits on the
// step.
void keepFocusInStep(QWidget* flow, QWidget* had, QWidget* step, QWidget* forward = nullptr);
// Puts the keyboard on the first field of `step`, else on its `forward` button, else on the step itself.
void focusStep(QWidget* step, QWidget* forward);

// The first field of `step` that Tab reaches and that is shown and enabled in it, or null: a text field
// or a choice (check box, toggle, pop-up menu, a selectable card or segment), never a button that acts.
QWidget* firstField(QWidget* step);

// A wrapping plain-text line at the given size and tone.
QLabel* textLine(const QString& text, qreal fontSize, Theme::Tone tone, QWidget* parent);

// The content of one step: a widget whose column (no margins, spacing 8) is returned through `layout`.
QWidget* stepContent(QWidget* parent, QVBoxLayout** layout);
// A row without margins appended to `into`; a negative spacing keeps the style's.
QHBoxLayout* addRow(QVBoxLayout* into, int spacing = -1);
// A row of the buttons, held to the left by a stretch after them.
void addButtonRow(QVBoxLayout* into, std::initializer_list<QWidget*> buttons, int spacing = -1);
// The step's "Back" button, named "back", heard as "Back to" the title of the step it returns to.
GhostButton* backButton(const QString& previousStep, QWidget* parent);
// A primary button with the object name.
PrimaryButton* primaryButton(const QString& title, const char* name, QWidget* parent);
// A field of the flows, at most 380 wide, whose placeholder is also its accessible name.
QLineEdit* inputField(const QString& placeholder, const char* name, QWidget* parent);

// A result line: texts that begin with "✓" in the good colour, others in the bad colour.
void showResult(QLabel* label, const QString& text);

// The "needs service" tag of a module that works through Nomira's web service, its meaning as its tooltip.
Tag* needsServiceTag(QWidget* parent);
// What "needs service" means, for the line under a list of modules that carries the tag.
QString needsServiceNote();

} // namespace nomira::SetupWidgets
