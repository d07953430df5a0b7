#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace nomira::test {

// Chooses the item at `index` of a closed menu as a keyboard user does: Home, then Down to it. Each move
// is reported through activated(), as it is for the user.
inline void chooseItem(QComboBox* menu, int index)
{
    QTest::keyClick(menu, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
}

// Steps one section of a date or time field with the arrow keys; negative steps go down.
inline void stepSection(QDateTimeEdit* field, QDateTimeEdit::Section section, int steps)
{
    field->setFocus();
    field->setCurrentSection(section);
    for (int i = 0; i < qAbs(steps); ++i)
        QTest::keyClick(field, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
}

// Where a date field's drop-down arrow is, which opens its calendar.
inline QRect calendarArrow(QDateTimeEdit* field)
{
    QStyleOptionComboBox option;
    option.initFrom(field);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    return field->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, field);
}

// The ways a press on a record's button can outlast the record it was made on.
struct Press {
    const char* how;
    bool byScreenReader;
    bool draggedOff;
};
inline constexpr Press presses[] = {
    {"mouse held", false, false}, {"mouse dragged off", false, true}, {"screen reader's press", true, false}};

// Presses a button as a user holding the mouse on it does, or as a screen reader does.
inline void press(QAbstractButton* button, bool byScreenReader)
{
    if (byScreenReader)
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    else
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
}

// Moves the mouse held down since a press on `button` to `to`, in the button's coordinates: off the button
// it is up while the press lasts, and down again back on it.
inline void moveHeldMouse(QAbstractButton* button, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(to), button->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &move);
}

} // namespace nomira::test
