#pragma once

#include "modules/RowPool.h"

#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace nomira {

class RecordRow;
class SymbolButton;

// The side pane of a module that keeps a list of records: a header with a "plus" button, a line saying
// the list is empty while it is, and one row per record in the given order. The selection and the
// records are the owner's: the list only shows them and reports clicks.
class RecordSideList : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QUuid id;
        QString title;
        QString detail;
    };

    RecordSideList(const QString& title, const QString& emptyText, const QString& addName,
                   const QFont& detailFont, bool wrapTitles, QWidget* parent = nullptr);

    void setItems(const std::vector<Item>& items, const std::optional<QUuid>& selected);

    SymbolButton* addButton() const { return m_add; }
    int rowCount() const { return m_shown; }
    RecordRow* row(int index) const { return m_rows.row(index); }

    // The shown row of the record, or -1.
    int rowOf(const QUuid& id) const;
    // Once the record of row `index` was deleted and the list shown again, the keyboard goes to the row
    // that took its place (not opened), or with no row left to the "plus" button.
    void focusAfterRemoval(int index);

Q_SIGNALS:
    void addClicked();
    void picked(const QUuid& id);

private:
    RecordRow* makeRow();

    QFont m_detailFont;
    bool m_wrapTitles;
    SymbolButton* m_add;
    QLabel* m_empty;
    QVBoxLayout* m_list;
    RowPool<RecordRow> m_rows;
    int m_shown = 0;
};

} // namespace nomira
