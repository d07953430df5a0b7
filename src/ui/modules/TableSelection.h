#pragma once

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>
#include <QUuid>

#include <optional>

namespace nomira {

// Refills a table whose selected row follows the screen's selected record: `fill` hands the model its new
// rows with the selection's signals held back (a refill is nobody's pick), then the record's row is
// selected again, or none when it is no longer listed.
template <class Model, class Fill>
void refillKeepingSelection(QTableView* table, const Model* model, const std::optional<QUuid>& selectedId,
                            Fill fill)
{
    const QSignalBlocker blocker(table->selectionModel());
    fill();
    const int row = selectedId ? model->rowOf(*selectedId) : -1;
    if (row >= 0)
        table->selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                           QItemSelectionModel::Rows);
    else
        table->selectionModel()->clear();
    table->viewport()->update();
}

} // namespace nomira
