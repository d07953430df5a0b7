/*
 * Builds the shared pieces of the setup flows (wrapped text lines, fields, buttons, rows, the
 * wordmark, the step column and the service tag) and steers keyboard focus across a flow's steps.
 * The builders parent each widget to the given parent and draw it through Theme fonts and
 * surfaces; inputField() goes through applyFieldLook(), and showResult() picks the tone from the
 * text's first character. keepFocusInStep() decides whether focus has to move after a step change
 * and hands over to focusStep(), which asks firstField() for the first control that takes a value.
 */
#include "setup/SetupWidgets.h"

#include "theme/GhostButton.h"
#include "theme/PrimaryButton.h"
#include "theme/Tag.h"
#include "theme/Theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace nomira::SetupWidgets {

namespace {

bool isHorizontalBlank(QChar c)
{
    // Tab plus the Unicode space separators such as the plain and no-break space; newlines and
    // line or paragraph separators fall outside this set, so trimming keeps them.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString rgba(const QColor& color)
{
    // All four components are integers from 0 to 255, so the wordmark's accent at 0.55 opacity
    // comes out with alpha 140.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace

QString horizontallyTrimmed(const QString& text)
{
    // Two indices walk inward: for "\t ab \n" begin stops at 'a' (2), and end stays at 6 because
    // '\n' is no blank, giving "ab \n"; empty text returns empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalBlank(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

void applyFieldLook(QWidget* field, const FieldLook& look)
{
    field->setFont(Theme::font(look.fontSize, look.weight));
    // The padding is counted from the outer edge, the border included.
    const int padding = look.bordered ? look.padding - 1 : look.padding;
    Theme::setSurface(field,
                      {Theme::bg(), look.bordered ? Theme::line() : QColor(), look.radius, padding, padding});
}

QLabel* wordmark(qreal fontSize, QWidget* parent)
{
    QColor soft = Theme::accent();
    soft.setAlphaF(0.55f);
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"color:%1\">nomira</span><span style=\"color:%2\"> ai</span>")
                       .arg(Theme::accent().name(QColor::HexRgb), rgba(soft)));
    label->setFont(Theme::font(fontSize, QFont::Bold));
    // The plain word is set as the accessible name because the label's own text is rich-text
    // markup.
    label->setAccessibleName(QStringLiteral("nomira ai"));
    return label;
}

QVBoxLayout* flowColumn(QWidget* flow, const QString& introduction, FlowFit fit)
{
    auto* inner = new QWidget(flow);
    inner->setObjectName(QStringLiteral("flowColumn"));
    QWidget* shown = inner;
    if (fit == FlowFit::scrolls) {
        auto* scroll = new QScrollArea(flow);
        scroll->setObjectName(QStringLiteral("flowScroll"));
        // The inner column takes the viewport's width, and with the horizontal bar off, long lines
        // wrap instead of scrolling sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The steps' controls take the focus; the area itself is no Tab stop.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidget(inner);
        // The flow shows whatever it is placed on (the sheet, a card); setWidget() turned the fill on.
        inner->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        shown = scroll;
    }

    // The column always belongs to the inner widget; the outer layout on the flow holds either the
    // scroll area or that widget directly.
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto* intro = textLine(introduction, 12.5, Theme::Tone::muted, inner);
    intro->setObjectName(QStringLiteral("flowIntroduction"));
    // These label margins add to the column's, so the introduction's text is inset 28 on each side
    // and sits 8 above the next entry.
    intro->setContentsMargins(14, 0, 14, 8);
    column->addWidget(intro);

    auto* outer = new QVBoxLayout(flow);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shown);
    return column;
}

void keepFocusInStep(QWidget* flow, QWidget* had, QWidget* step, QWidget* forward)
{
    // Nothing moves when focus was not inside the flow before the change.
    if (!had || !flow->isAncestorOf(had))
        return;
    const auto usable = [](const QWidget* widget) {
        return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
    };
    // The control that held focus still has it and can take Tab: it keeps it.
    if (QApplication::focusWidget() == had && usable(had))
        return;
    if (had->isVisible() && !had->isEnabled() && step->isAncestorOf(had)) {
        // A busy button: the keyboard waits on its step, and comes back to the step's first field.
        step->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusStep(step, forward);
}

void focusStep(QWidget* step, QWidget* forward)
{
    // Preference order: the step's first field, then its forward button, then the step widget
    // itself.
    if (QWidget* first = firstField(step))
        first->setFocus(Qt::TabFocusReason);
    else if (forward && forward->isVisibleTo(step) && forward->isEnabled())
        forward->setFocus(Qt::TabFocusReason);
    else
        step->setFocus(Qt::OtherFocusReason);
}

QWidget* firstField(QWidget* step)
{
    // What only takes a value: typed text, or a choice that the same key takes back.
    const auto isField = [](const QWidget* widget) {
        // Checkable buttons count as fields (check boxes, toggles, selectable cards), plain
        // buttons that act do not.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            return button->isCheckable();
        return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
               qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
               qobject_cast<const QComboBox*>(widget);
    };
    // The walk follows the whole focus chain from the step back round to it, keeping only widgets
    // inside the step; isVisibleTo() judges them as if the step were shown.
    for (QWidget* widget = step->nextInFocusChain(); widget != step; widget = widget->nextInFocusChain()) {
        if (step->isAncestorOf(widget) && widget->isVisibleTo(step) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) && isField(widget))
            return widget;
    }
    return nullptr;
}

QLabel* textLine(const QString& text, qreal fontSize, Theme::Tone tone, QWidget* parent)
{
    QLabel* label = Theme::label(text, fontSize, QFont::Normal, tone, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* stepContent(QWidget* parent, QVBoxLayout** layout)
{
    auto* content = new QWidget(parent);
    *layout = new QVBoxLayout(content);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(8);
    return content;
}

QHBoxLayout* addRow(QVBoxLayout* into, int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // Without a spacing of 0 or more, the layout keeps the style's default.
    if (spacing >= 0)
        row->setSpacing(spacing);
    into->addLayout(row);
    return row;
}

void addButtonRow(QVBoxLayout* into, std::initializer_list<QWidget*> buttons, int spacing)
{
    QHBoxLayout* row = addRow(into, spacing);
    for (QWidget* button : buttons)
        row->addWidget(button);
    row->addStretch(1);
}

GhostButton* backButton(const QString& previousStep, QWidget* parent)
{
    auto* back = new GhostButton(QStringLiteral("Back"), QString(), Theme::text(), parent);
    back->setObjectName(QStringLiteral("back"));
    // For a previous step titled "Account", assistive technology hears "Back to Account".
    back->setAccessibleName(QStringLiteral("Back to ") + previousStep);
    return back;
}

PrimaryButton* primaryButton(const QString& title, const char* name, QWidget* parent)
{
    auto* button = new PrimaryButton(title, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QLineEdit* inputField(const QString& placeholder, const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setMaximumWidth(380);
    // The default look: 14 point normal weight, padding 9, radius 8, bordered.
    applyFieldLook(field, {});
    return field;
}

void showResult(QLabel* label, const QString& text)
{
    label->setText(text);
    Theme::setTone(label, text.startsWith(u'✓') ? Theme::Tone::good : Theme::Tone::bad);
}

Tag* needsServiceTag(QWidget* parent)
{
    auto* tag = new Tag(QStringLiteral("needs service"), Theme::warn(), parent);
    // The same note serves as tooltip and as accessible description, so mouse and screen-reader
    // users get one text.
    tag->setToolTip(needsServiceNote());
    tag->setAccessibleDescription(needsServiceNote());
    return tag;
}

QString needsServiceNote()
{
    return QStringLiteral(
        "\u201CNeeds service\u201D: Booking and Video calls work through Nomira's web service, so "
        "clients can book and join while your computer sleeps. They need an account with that "
        "service; everything else works on this computer alone.");
}

} // namespace nomira::SetupWidgets
