#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QString>
#include <QTest>

namespace nomira::test {

namespace detail {

// The pixels of `rect` in `drawn`, with the keyboard on `focus` and then with none: empty when they are the
// same, i.e. nothing shows where the keyboard is. The keyboard goes back to `focus`.
inline QString focusDrawn(QWidget* focus, QWidget* drawn, const QRect& rect)
{
    const QImage focused = drawn->grab(rect).toImage();
    focus->clearFocus();
    const QImage unfocused = drawn->grab(rect).toImage();
    focus->setFocus(Qt::OtherFocusReason);
    return focused == unfocused ? QStringLiteral("nothing shows the keyboard on the row") : QString();
}

inline QString focusedName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->metaObject()->className() + QStringLiteral(" ") + focus->objectName()
                 : QStringLiteral("nothing");
}

} // namespace detail

// Shows `view` in a window of its own with the keyboard, as a user has it; false when it never gets it.
inline bool showActive(QWidget& view)
{
    view.show();
    view.activateWindow();
    return QTest::qWaitForWindowActive(&view);
}

// What is wrong, or empty: the keyboard is on `list`, on `row` as its current row, with no row selected
// (nothing picked), and the row shows the focus marker.
inline QString keyboardRestsOnRow(QAbstractItemView* list, int row)
{
    if (QApplication::focusWidget() != list)
        return QStringLiteral("the keyboard is on ") + detail::focusedName();
    if (list->currentIndex().row() != row)
        return QStringLiteral("the current row is %1, not %2").arg(list->currentIndex().row()).arg(row);
    if (list->selectionModel()->hasSelection())
        return QStringLiteral("a row is selected");
    QRect shown = list->visualRect(list->currentIndex());
    shown.setLeft(0);
    shown.setRight(list->viewport()->width() - 1);
    return detail::focusDrawn(list, list->viewport(), shown);
}

// What is wrong, or empty: the keyboard is on the row widget `row`, which shows it.
inline QString keyboardRestsOnRow(QWidget* row)
{
    if (QApplication::focusWidget() != row)
        return QStringLiteral("the keyboard is on ") + detail::focusedName();
    return detail::focusDrawn(row, row, row->rect());
}

} // namespace nomira::test
