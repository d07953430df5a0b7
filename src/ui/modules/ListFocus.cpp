/*
 * Keeps a list's keyboard row (its current index) apart from its selected row. The free functions
 * move the current index with the selection model's signals blocked, so the screen's handlers for
 * a changed current row never run and nothing opens. trackCurrentRow ties a viewport repaint to
 * each move of the current row and adds a key filter owned by the list. paintCurrentRowMarker is
 * called by delegates for every cell, and together the cells draw one ring across the row.
 */
#include "modules/ListFocus.h"

#include "theme/FocusRing.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace nomira {

namespace {

constexpr qreal markerRadius = 6;

// Parented to the list, so it is deleted with it; it filters only that list's key presses.
class SpacePicksCurrentRow : public QObject {
public:
    explicit SpacePicksCurrentRow(QAbstractItemView* list) : QObject(list), m_list(list)
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_list || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Space or Select counts, with no modifier but the keypad one; a list that selects
        // nothing keeps its own Space handling, as returning false passes the key on.
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
            m_list->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        QItemSelectionModel* selection = m_list->selectionModel();
        const QModelIndex current = selection ? selection->currentIndex() : QModelIndex();
        // With no selection model the index is invalid and this returns before using it; a row
        // already selected leaves Space to the view.
        if (!current.isValid() || selection->isRowSelected(current.row(), current.parent()))
            return false;
        // The screens open a record when the current row changes: the row comes back as current, selected.
        {
            // Setting the same index again would report no change of the current row; clearing it
            // first, silently, makes the setCurrentIndex below report one for this row.
            const QSignalBlocker blocker(selection);
            selection->clearCurrentIndex();
        }
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Taken here, so the view does not handle the same Space too.
        return true;
    }

private:
    QAbstractItemView* m_list;
};

} // namespace

void focusRowWithoutPicking(QAbstractItemView* list, int row)
{
    QAbstractItemModel* model = list->model();
    // Rows are counted under the root index; with none, only the focus moves.
    const int rows = model->rowCount(list->rootIndex());
    if (rows > 0) {
        QItemSelectionModel* selection = list->selectionModel();
        {
            const QSignalBlocker blocker(selection);
            // A row of 7 in a list of 5 rows becomes 4, and -1 becomes 0; NoUpdate leaves the
            // selection as it was.
            selection->setCurrentIndex(model->index(std::clamp(row, 0, rows - 1), 0, list->rootIndex()),
                                       QItemSelectionModel::NoUpdate);
        }
        list->scrollTo(list->currentIndex());
        // The blocked signals never reach the repaint trackCurrentRow connects, so the viewport is
        // repainted here.
        list->viewport()->update();
    }
    list->setFocus(Qt::OtherFocusReason);
}

void focusRowAfterDelete(QAbstractItemView* list, int row, QWidget* empty)
{
    // `empty` is used only when no row is left.
    if (list->model()->rowCount(list->rootIndex()) == 0)
        empty->setFocus(Qt::OtherFocusReason);
    else
        focusRowWithoutPicking(list, row);
}

void trackCurrentRow(QAbstractItemView* list)
{
    // The whole viewport is repainted, not one cell, because the marker spans every cell of the
    // row.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, list->viewport(),
                     qOverload<>(&QWidget::update));
    new SpacePicksCurrentRow(list);
}

void paintCurrentRowMarker(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* list = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!list || !list->hasFocus())
        return;
    const QModelIndex current = list->currentIndex();
    // Only the row and parent are compared, not the column, so every cell of the current row draws
    // its share.
    if (!current.isValid() || current.row() != index.row() || current.parent() != index.parent())
        return;
    painter->save();
    // The ring is laid over the full viewport width from x 0, and each cell's clip keeps only its
    // slice; save and restore undo the clip for the delegate.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    FocusRing::paint(*painter, QRectF(0, option.rect.top(), list->viewport()->width(), option.rect.height()),
                     markerRadius);
    painter->restore();
}

} // namespace nomira
