#pragma once

#include "model/MoneyFigures.h"
#include "model/Records.h"
#include "modules/RecordPane.h"
#include "modules/RecordTableModel.h"

#include <QCoroTask>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QTableView;

namespace nomira {

class AppState;
class LedgerOperations;
class CellTableModel;
class EmptyState;
class ExpenseInspector;
class GhostButton;
class QuickEntry;
class SideItem;
class ThreePane;

// The Expenses module: categories with their counts on the left; the plain-words entry, the total and
// the expense table in the middle; the selected expense's inspector on the right. The filter, selection
// and typed text live only as long as the screen; every change to the expenses books its own ledger row.
class ExpensesView : public QWidget {
    Q_OBJECT
public:
    ExpensesView(AppState* state, LedgerOperations* ledger, QWidget* parent = nullptr);

    QString category() const { return m_category; }
    void setCategory(const QString& category);
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const QUuid& id);
    // A new empty expense, dated now, at the front of the list; selected.
    void addManually();
    // Reads the entry field's text as one expense with the local model and adds it.
    QCoro::Task<void> addQuick();

private:
    QWidget* buildSide();
    QWidget* buildMain();
    void refresh();
    void refreshSide();
    void refreshList();
    // Changes the rows of the expenses edited since the list was made, when the same expenses stay listed
    // in the same order; false, changing nothing, when the list must be made again.
    bool changeListInPlace();
    void refreshInspector();
    void insert(const Expense& expense);

    AppState* m_state;
    LedgerOperations* m_ledger;
    QString m_category;
    std::optional<QUuid> m_selectedId;
    bool m_parsing = false;

    std::vector<std::pair<QString, SideItem*>> m_categoryItems;
    QuickEntry* m_quick = nullptr;
    GhostButton* m_addManually = nullptr;
    QLabel* m_total = nullptr;
    QStackedWidget* m_listStack = nullptr;
    EmptyState* m_empty = nullptr;
    QTableView* m_table = nullptr;
    CellTableModel* m_model = nullptr;
    // What the table shows now, shared with its cells: an edit changes its rows in place.
    std::shared_ptr<ListedRecords<Expense>> m_shown = std::make_shared<ListedRecords<Expense>>();
    QString m_shownCurrency;
    QString m_listedCategory;
    ExpenseList::CategoryCounts m_counts;
    ThreePane* m_panes = nullptr;
    RecordPane<ExpenseInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrollBarShown,
                                                 QStringLiteral("creditcard"),
                                                 QStringLiteral("Pick an expense")};
};

} // namespace nomira
