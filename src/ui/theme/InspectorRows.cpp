/*
 * Builds the rows of inspector and settings forms, and the titled section that stacks them. Each
 * row puts a fixed-width label column beside one editor, makes the label the editor's buddy, and
 * gives the editor the label as its accessible name. Setters never report: either a flag is set
 * around programmatic changes, or the row listens to signals that fire only on user action
 * (textEdited, activated). Amounts are rounded to the currency's minor unit before they are
 * reported, and dates keep seconds the picker cannot show.
 */
#include "theme/InspectorRows.h"

#include "theme/Divider.h"
#include "theme/ElidingComboBox.h"
#include "theme/NumberField.h"
#include "theme/PlainTextEdit.h"
#include "theme/Theme.h"
#include "theme/TypedDateTimeEdit.h"
#include "util/Clock.h"
#include "util/Format.h"
#include "util/Money.h"
#include "util/TypedInput.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace nomira {

namespace {

constexpr int labelWidth = 84;
constexpr qreal rowFontSize = 12;

// The label wraps inside its fixed width and aligns to the top, so a long label makes the row
// taller rather than wider.
QLabel* labelColumn(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(rowFontSize));
    Theme::setTone(label, Theme::Tone::muted);
    label->setFixedWidth(labelWidth);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    // There are no margins, so every row lines up with the section's own padding.
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

bool isReturn(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Covers both the main Return key and the keypad Enter.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Keeps Return in a one-line field from reaching a dialog's default button.
class ReturnSwallower : public QObject {
public:
    using QObject::QObject;

protected:
    // Consuming the key press stops it at the field; every other event passes through untouched.
    bool eventFilter(QObject*, QEvent* event) override { return isReturn(event); }
};

} // namespace

InspectorSection::InspectorSection(const QString& title, QWidget* parent) : QWidget(parent)
{
    // The padding sits on an inner block, so the divider added after that block runs across the
    // full width.
    auto* block = new QWidget(this);
    m_rows = new QVBoxLayout(block);
    m_rows->setContentsMargins(14, 10, 14, 10);
    m_rows->setSpacing(8);
    auto* heading = new QLabel(title, block);
    heading->setFont(Theme::capsFont(11, QFont::DemiBold, 0.6));
    Theme::setTone(heading, Theme::Tone::faint);
    m_rows->addWidget(heading);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(block);
    layout->addWidget(new Divider(Qt::Horizontal, this));
    setAccessibleName(title);
}

QWidget* InspectorSection::addRow(QWidget* row)
{
    m_rows->addWidget(row);
    return row;
}

TextRow::TextRow(const QString& label, bool multiline, QWidget* parent) : QWidget(parent)
{
    auto* layout = rowLayout(this);
    QLabel* name = labelColumn(label, this);
    layout->addWidget(name, 0, Qt::AlignTop);
    QWidget* editor = nullptr;
    if (multiline) {
        // Lines the label up with the editor's first line.
        name->setContentsMargins(0, 6, 0, 0);
        m_multi = new PlainTextEdit(this);
        m_multi->setMinimumHeight(70);
        m_multi->setFont(Theme::font(rowFontSize));
        // Tab moves to the next control instead of typing a tab character.
        m_multi->setTabChangesFocus(true);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            // setPlainText also fires textChanged, so the flag keeps showAnew from reporting its
            // own change.
            if (!m_updating)
                Q_EMIT edited(m_multi->toPlainText());
        });
        editor = m_multi;
    } else {
        m_line = new QLineEdit(this);
        m_line->setFont(Theme::font(rowFontSize));
        // The filter has the field as parent, so it is deleted along with the field.
        m_line->installEventFilter(new ReturnSwallower(m_line));
        // textEdited fires only for user edits, so the one-line setter needs no flag here.
        connect(m_line, &QLineEdit::textEdited, this, &TextRow::edited);
        editor = m_line;
    }
    editor->setAccessibleName(label);
    name->setBuddy(editor);
    layout->addWidget(editor, 1, Qt::AlignTop);
}

QString TextRow::text() const
{
    // Exactly one of the two editors exists, chosen in the constructor.
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void TextRow::setText(const QString& text)
{
    // Equal text is skipped, so the cursor and undo history stay as they are.
    if (text != this->text())
        showAnew(text);
}

void TextRow::showAnew(const QString& text)
{
    m_updating = true;
    if (m_line) {
        // On a QLineEdit, setText also clears the undo history.
        m_line->setText(text);
        // A long text shows its start, not its end.
        m_line->setCursorPosition(0);
    } else
        m_multi->setPlainText(text);
    m_updating = false;
}

QWidget* TextRow::editor() const
{
    return m_line ? static_cast<QWidget*>(m_line) : m_multi;
}

// The formatter reads m_currency each time it runs, so a new currency changes how the same amount
// is shown.
AmountRow::AmountRow(const QString& label, QWidget* parent)
    : QWidget(parent),
      m_field(new NumberField(
          [this](double amount, const QLocale& locale) { return amountText(amount, m_currency, locale); },
          this))
{
    auto* layout = rowLayout(this);
    QLabel* name = labelColumn(label, this);
    layout->addWidget(name, 0, Qt::AlignVCenter);
    m_field->setFont(Theme::monoFont(rowFontSize));
    m_field->setAccessibleName(label);
    name->setBuddy(m_field);
    layout->addWidget(m_field, 1, Qt::AlignVCenter);
    // What is stored is what the field shows: the amount to the currency's minor unit.
    m_field->setStore([this](double typed) -> std::optional<double> {
        // With two minor digits, a typed 12.3 and a stored 12.30 are the same amount, so nothing
        // is emitted.
        const double amount = roundedTo(typed, minorUnitDigits(m_currency));
        if (amount != m_field->value())
            Q_EMIT edited(amount);
        // The rounded amount is handed back as the value the field keeps.
        return amount;
    });
}

double AmountRow::value() const
{
    return m_field->value();
}

void AmountRow::setValue(double value, const QString& currencyCode)
{
    // The currency is set before the value, so the field formats the new value with the new
    // currency's digits.
    m_currency = currencyCode;
    m_field->setValue(value);
}

DateRow::DateRow(const QString& label, bool time, QWidget* parent)
    : QWidget(parent), m_picker(new TypedDateTimeEdit(time, this)), m_time(time)
{
    auto* layout = rowLayout(this);
    QLabel* name = labelColumn(label, this);
    layout->addWidget(name, 0, Qt::AlignVCenter);
    m_picker->setCalendarPopup(true);
    m_picker->setFont(Theme::font(rowFontSize));
    m_picker->setTimeSpec(Qt::LocalTime);
    m_picker->setAccessibleName(label);
    name->setBuddy(m_picker);
    layout->addWidget(m_picker, 0, Qt::AlignVCenter);
    layout->addStretch();
    // The format and the first value are applied before dateTimeChanged is connected, so neither
    // of them emits.
    applyFormat();
    setDateTime(Clock::now());

    connect(m_picker, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& shown) {
        if (m_updating)
            return;
        // The picker shows no seconds: they stay while the hour and minute do, and a time the user sets
        // (typed or stepped) is that minute's start.
        const QTime before = m_value.toLocalTime().time();
        const QTime after = shown.time();
        const bool sameMinute = after.hour() == before.hour() && after.minute() == before.minute();
        // With 10:15:42 stored, a picker at 10:15 keeps 10:15:42, and a picker at 10:20 gives
        // 10:20:00. A date-only row always keeps the stored time.
        const QTime clock = !m_time || sameMinute ? before : QTime(after.hour(), after.minute());
        const QDateTime value(shown.date(), clock);
        // Stepping a part back to the stored moment reports nothing.
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT edited(m_value);
    });
}

void DateRow::setDateTime(const QDateTime& value)
{
    if (value == m_value)
        return;
    // The value is stored in local time, matching the picker's time spec, so the comparison in the
    // change handler works on like values.
    m_value = value.toLocalTime();
    // The picker emits dateTimeChanged for this change, and the flag keeps the handler from
    // reporting it.
    m_updating = true;
    m_picker->setDateTime(m_value);
    m_updating = false;
}

void DateRow::applyFormat()
{
    // Changing the display format can change the picker's value, and that change must not be
    // reported as an edit.
    m_updating = true;
    m_picker->setDisplayFormat(typedDatePattern(m_time));
    m_updating = false;
}

void DateRow::changeEvent(QEvent* event)
{
    // On a locale change the display format is built again from typedDatePattern.
    if (event->type() == QEvent::LocaleChange)
        applyFormat();
    QWidget::changeEvent(event);
}

ChoiceRow::ChoiceRow(const QString& label, const QList<Option>& options, QWidget* parent)
    : ChoiceRow(
          label, [](QWidget* row) { return new ElidingComboBox(row); }, parent)
{
    // The options are filled in only after the delegated constructor has made the menu and wired
    // it up.
    setOptions(options);
}

ChoiceRow::ChoiceRow(const QString& label, const std::function<QComboBox*(QWidget* row)>& makeMenu,
                     QWidget* parent)
    : QWidget(parent), m_menu(makeMenu(this))
{
    // m_menu already exists here, made by makeMenu with the row as its parent.
    auto* layout = rowLayout(this);
    QLabel* name = labelColumn(label, this);
    layout->addWidget(name, 0, Qt::AlignVCenter);
    m_menu->setFont(Theme::font(rowFontSize));
    m_menu->setAccessibleName(label);
    name->setBuddy(m_menu);
    layout->addWidget(m_menu, 1, Qt::AlignVCenter | Qt::AlignLeft);
    // activated fires only when the user picks an item, so refilling the menu or calling
    // setSelection never emits picked().
    connect(m_menu, &QComboBox::activated, this,
            [this](int index) { Q_EMIT picked(m_menu->itemData(index)); });
}

void ChoiceRow::setOptions(const QList<Option>& options)
{
    // Refilling the menu measures every label again: a redraw with the same choices leaves it alone.
    if (options == m_options)
        return;
    m_options = options;
    // The selection is read before clear(), which empties the current choice.
    const QVariant selected = selection();
    m_menu->clear();
    for (const Option& option : options)
        m_menu->addItem(option.label, option.value);
    // The old value is chosen again by its data. If no new option carries it, the menu shows no
    // choice.
    setSelection(selected);
}

QVariant ChoiceRow::selection() const
{
    return m_menu->currentData();
}

void ChoiceRow::setSelection(const QVariant& value)
{
    // An invalid value, or one that findData cannot find (-1), leaves the menu with no choice.
    m_menu->setCurrentIndex(value.isValid() ? m_menu->findData(value) : -1);
}

ValueRow::ValueRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), m_value(new QLabel(this))
{
    auto* layout = rowLayout(this);
    layout->addWidget(labelColumn(label, this), 0, Qt::AlignTop);
    m_value->setFont(Theme::font(rowFontSize));
    Theme::setTone(m_value, Theme::Tone::text);
    m_value->setWordWrap(true);
    // Plain text, so any markup in a value is shown exactly as written.
    m_value->setTextFormat(Qt::PlainText);
    // The value can be selected but not edited, so it can be copied.
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_value->setAccessibleName(label);
    layout->addWidget(m_value, 1, Qt::AlignTop);
    setValue(value);
}

QString ValueRow::value() const
{
    return m_value->text();
}

void ValueRow::setValue(const QString& value)
{
    m_value->setText(value);
}

} // namespace nomira
