#pragma once

class QAbstractItemView;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace nomira {

// A list's current row is where its keyboard is, apart from the selected row (the open record): a list
// can hold the keyboard on a row that is not picked, Space or an arrow then picking as usual.

// Gives `list` the keyboard on `row` (clamped to its rows) as its current row without picking it: the row
// is not selected and the screen hears of no change of the current row, so nothing opens.
void focusRowWithoutPicking(QAbstractItemView* list, int row);

// Where the keyboard goes once the record of `row` was deleted and the list shown again, its selection
// empty: to the list, on the row that took the deleted one's place (the last when it was last, the first
// when it was not listed), not picked; with no row left, to `empty` (what the list offers instead).
void focusRowAfterDelete(QAbstractItemView* list, int row, QWidget* empty);

// The current row is drawn again whole when it moves (its marker spans every cell), and Space on a
// current row that is not selected picks it, as an arrow or a click would, when the list selects at all.
void trackCurrentRow(QAbstractItemView* list);

// For a delegate painting the cell `index` of the list in `option.widget`: the focus ring around the whole
// current row while the list has the keyboard, each cell drawing its part of it.
void paintCurrentRowMarker(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

} // namespace nomira
