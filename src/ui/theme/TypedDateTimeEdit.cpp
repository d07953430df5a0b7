#include "theme/TypedDateTimeEdit.h"

#include "theme/Theme.h"
#include "util/TypedInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include <algorithm>

namespace nomira {

TypedDateTimeEdit::TypedDateTimeEdit(bool withTime, QWidget* parent)
    : QDateTimeEdit(parent), m_withTime(withTime)
{
    // A wheel must not give the field the focus: focus is what lets the wheel step it.
    setFocusPolicy(Qt::StrongFocus);
    // The drop-down button, the arrows and the calendar keep the style sheet's drawing, on this field alone.
    setStyleSheet(Theme::styleSheet());
}

QValidator::State TypedDateTimeEdit::validate(QString& input, int& pos) const
{
    // Text being typed is read only when the user is done with it.
    if (m_typing)
        return QValidator::Intermediate;
    return QDateTimeEdit::validate(input, pos);
}

void TypedDateTimeEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        commit();
        QDateTimeEdit::keyPressEvent(event);
        return;
    case Qt::Key_Escape:
        if (m_typing) {
            m_typing = false;
            showValue();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        type(event, false);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (m_typing) {
            type(event, false);
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (printable || event->matches(QKeySequence::Paste))
        type(event, true);
    else
        QDateTimeEdit::keyPressEvent(event);
}

void TypedDateTimeEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && calendarPopup()) {
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        const QPoint at = event->position().toPoint();
        if (style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, this) !=
            QStyle::SC_ComboBoxArrow) {
            setFocus(Qt::MouseFocusReason);
            const QPoint inText = lineEdit()->mapFrom(this, at);
            lineEdit()->setCursorPosition(lineEdit()->cursorPositionAt(
                QPoint(std::clamp(inText.x(), 0, lineEdit()->width() - 1), lineEdit()->height() / 2)));
            event->accept();
            return;
        }
    }
    QDateTimeEdit::mousePressEvent(event);
}

void TypedDateTimeEdit::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    commit();
    QDateTimeEdit::wheelEvent(event);
}

void TypedDateTimeEdit::focusInEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
        selectAll();
}

void TypedDateTimeEdit::focusOutEvent(QFocusEvent* event)
{
    commit();
    QDateTimeEdit::focusOutEvent(event);
}

bool TypedDateTimeEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the field, as in any text field: the field is one stop, not one per section (the arrow
    // keys still step the section under the cursor).
    commit();
    return QWidget::focusNextPrevChild(next);
}

void TypedDateTimeEdit::type(QKeyEvent* event, bool entersText)
{
    // The edit's own section handling never sees the text while it is typed.
    const QSignalBlocker quiet(lineEdit());
    // Typing from a bare cursor never writes into the middle of the old text: at the start (after Home) it
    // starts a new value, elsewhere it replaces the part under the cursor, the one the arrow keys step.
    if (entersText && !m_typing && !lineEdit()->hasSelectedText()) {
        if (lineEdit()->cursorPosition() == 0)
            lineEdit()->selectAll();
        else
            setSelectedSection(currentSection());
    }
    m_typing = true;
    QCoreApplication::sendEvent(lineEdit(), event);
}

void TypedDateTimeEdit::commit()
{
    if (!m_typing)
        return;
    m_typing = false;
    if (const auto typed = readDateTime(lineEdit()->text(), dateTime(), m_withTime, locale()))
        setDateTime(*typed);
    showValue();
}

void TypedDateTimeEdit::showValue()
{
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(textFromDateTime(dateTime()));
}

} // namespace nomira
