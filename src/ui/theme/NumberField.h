#pragma once

#include <QLineEdit>
#include <QLocale>

#include <functional>
#include <optional>

namespace nomira {

// The one way every number field takes what is typed: the number is stored when the user is done with it
// (Return, or leaving the field), never at each keystroke, so a text on its way to a number ("1e4" of
// "1e400", "1" of "1,5") is never stored. The text is read with readNumber() in the current locale; the
// owner's store takes the number and gives back what it kept (rounded, say), or nothing when it refused
// it. Text that does not read, and a number the owner refused, give way to the value from before the edit.
// While the user types, setValue() changes the value to fall back on but leaves the text alone. Return never
// reaches a dialog's default button.
class NumberField : public QLineEdit {
    Q_OBJECT
public:
    // The value as the field shows it, in the locale given.
    using Text = std::function<QString(double, const QLocale&)>;
    using Store = std::function<std::optional<double>(double)>;

    explicit NumberField(Text text, QWidget* parent = nullptr);

    // Options of the locale that reads and shows the number (ports are written without grouping).
    void setNumberOptions(QLocale::NumberOptions options);
    void setStore(Store store) { m_store = std::move(store); }

    double value() const { return m_value; }
    void setValue(double value);
    // Takes the text as the user left it, as Return or leaving the field do.
    void finish();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLocale numberLocale() const;
    void showValue();

    Text m_text;
    Store m_store;
    QLocale::NumberOptions m_options = QLocale::DefaultNumberOptions;
    double m_value = 0;
};

} // namespace nomira
