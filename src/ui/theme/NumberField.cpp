/*
 * Keeps the number in m_value and the text as a view of it: showValue() writes the text and clears
 * the modified flag, and finish(), run on editingFinished, reads modified text back through the
 * store. That flag marks typing in progress, so option changes, setValue and locale changes redraw
 * the text only when it is not set.
 */
#include "theme/NumberField.h"

#include "util/TypedInput.h"

#include <QEvent>
#include <QKeyEvent>

namespace nomira {

NumberField::NumberField(Text text, QWidget* parent) : QLineEdit(parent), m_text(std::move(text))
{
    connect(this, &QLineEdit::editingFinished, this, &NumberField::finish);
    showValue();
}

void NumberField::setNumberOptions(QLocale::NumberOptions options)
{
    m_options = options;
    if (!isModified())
        showValue();
}

void NumberField::setValue(double value)
{
    m_value = value;
    // What the user is typing stays until they are done with it.
    if (!(hasFocus() && isModified()))
        showValue();
}

QLocale NumberField::numberLocale() const
{
    QLocale locale;
    locale.setNumberOptions(m_options);
    return locale;
}

void NumberField::finish()
{
    if (!isModified())
        return;
    const auto typed = readNumber(text(), numberLocale());
    // An unchanged number skips the store; text that does not read, or a number the store refuses,
    // leaves m_value as it was, and showValue() puts its text back.
    if (typed && *typed != m_value) {
        if (const auto kept = m_store ? m_store(*typed) : typed)
            m_value = *kept;
    }
    showValue();
}

void NumberField::showValue()
{
    const QString shown = m_text(m_value, numberLocale());
    if (text() != shown) {
        setText(shown);
        // A long figure shows its start.
        setCursorPosition(0);
    }
    setModified(false);
}

void NumberField::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    // QLineEdit ignores Return after handling it; accepting it afterwards stops it here, so it
    // does not go on to the parents and the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

void NumberField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange && !isModified())
        showValue();
    QLineEdit::changeEvent(event);
}

} // namespace nomira
