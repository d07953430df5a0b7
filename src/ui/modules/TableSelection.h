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
    QItemSelectionModel* selection = table->selectionModel();
    const QSignalBlocker blocker(selection);
    fill();
    const int row = selectedId ? model->rowOf(*selectedId) : -1;
    // Rows changed in place keep their selection: then nothing needs drawing beyond the changed rows.
    const bool alreadySelected = row >= 0 && selection->currentIndex().row() == row &&
                                 selection->selectedRows().size() == 1 && selection->isRowSelected(row);
    if (alreadySelected || (row < 0 && !selection->hasSelection()))
        return;
    if (row >= 0)
        selection->setCurrentIndex(model->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clear();
    // The view did not hear of the new selection (its signals were held back): draw it.
    table->viewport()->update();
}

} // namespace nomira
