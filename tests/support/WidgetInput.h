#pragma once

#include <QComboBox>
#include <QDateTimeEdit>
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

} // namespace nomira::test
