#pragma once

#include "theme/NumberField.h"

#include <QDateTime>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace nomira {

// The rows that inspectors and settings forms are built from: a label column exactly 84 wide in the
// muted colour, and the value beside it. The rows hold no data of their own: the owner shows its value
// with the setter and stores what the row's signal reports. Setters never emit; signals come only from
// the user's edits, and a setter given the text already shown leaves the cursor where it is.

// A titled block of rows: the title in faint capitals, rows 8 apart, padded 14 left and right and 10
// top and bottom, then a hairline across the whole width.
class InspectorSection : public QWidget {
    Q_OBJECT
public:
    explicit InspectorSection(const QString& title, QWidget* parent = nullptr);

    // Adds a row (or any widget) below the previous ones; returns it.
    QWidget* addRow(QWidget* row);
    QVBoxLayout* rowsLayout() const { return m_rows; }

private:
    QVBoxLayout* m_rows;
};

// Text: a one-line field, or with multiline an editor at least 70 high. edited() reports the whole text
// at every change the user makes. Return in the one-line field does nothing.
class TextRow : public QWidget {
    Q_OBJECT
public:
    TextRow(const QString& label, bool multiline, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Shows the text as a field just made does: the cursor at its start, nothing to undo.
    void showAnew(const QString& text);
    // The one-line field or the multi-line editor.
    QWidget* editor() const;

Q_SIGNALS:
    void edited(const QString& text);

private:
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    bool m_updating = false;
};

// An amount, shown to its currency's minor unit with the locale's grouping, no currency sign, in a
// NumberField: edited() reports the amount, rounded to that unit, when the user finishes typing a different
// one; other text is put back to the current amount and nothing is reported.
class AmountRow : public QWidget {
    Q_OBJECT
public:
    explicit AmountRow(const QString& label, QWidget* parent = nullptr);

    double value() const;
    // The amount and the currency it is in, whose minor unit sets the digits it is shown and stored with.
    void setValue(double value, const QString& currencyCode);
    NumberField* field() const { return m_field; }

Q_SIGNALS:
    void edited(double value);

private:
    // Before the field, which shows its value as it is made.
    QString m_currency;
    NumberField* m_field;
};

// A date, and with time also hour and minute (never seconds), in a compact picker with a calendar
// pop-up, shown and typed in the locale's short numeric form. edited() reports the new moment when the
// user steps a part, picks a day, or finishes typing a text that reads as a date (Return or leaving the
// field); other text shows the current value again. Parts the picker does not show keep their value, except
// the seconds, which go with a changed hour or minute: a time the user sets is that minute's start.
class DateRow : public QWidget {
    Q_OBJECT
public:
    DateRow(const QString& label, bool time, QWidget* parent = nullptr);

    QDateTime dateTime() const { return m_value; }
    void setDateTime(const QDateTime& value);
    QDateTimeEdit* picker() const { return m_picker; }

Q_SIGNALS:
    void edited(const QDateTime& value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyFormat();

    QDateTimeEdit* m_picker;
    QDateTime m_value;
    bool m_time;
    bool m_updating = false;
};

// A choice from a list shown as a pop-up menu of labels, in the order given; each option carries a value
// (a text, an id). picked() reports the value of the item the user chooses. A selection that matches no
// option shows an empty choice.
class ChoiceRow : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString label;

        bool operator==(const Option&) const = default;
    };

    ChoiceRow(const QString& label, const QList<Option>& options, QWidget* parent = nullptr);

    void setOptions(const QList<Option>& options);
    QVariant selection() const;
    void setSelection(const QVariant& value);
    QComboBox* menu() const { return m_menu; }

Q_SIGNALS:
    void picked(const QVariant& value);

protected:
    // A row around the menu `makeMenu` makes as the row's child (made so, its style sheet is resolved once),
    // whose items the subclass provides.
    ChoiceRow(const QString& label, const std::function<QComboBox*(QWidget* row)>& makeMenu, QWidget* parent);

private:
    QComboBox* m_menu;
    QList<Option> m_options;
};

// A read-only value that can be selected and copied; long values wrap.
class ValueRow : public QWidget {
    Q_OBJECT
public:
    ValueRow(const QString& label, const QString& value, QWidget* parent = nullptr);

    QString value() const;
    void setValue(const QString& value);

private:
    QLabel* m_value;
};

} // namespace nomira
