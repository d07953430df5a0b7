#pragma once

#include "model/States.h"

#include <QCoroTask>
#include <QWidget>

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
class GhostButton;
class ValueRow;
class PaneHeader;
class ResultLine;
class SideItem;
class ToolButton;

// The Bookkeeping module: the ledger of one local calendar year, filtered by account, with the year's
// sums and the year-end package for an accountant. Entries are read-only; the screen can rebuild the
// generated ones and add a manual entry. Year, filter and the export's result line live only as long as
// the screen.
class BooksView : public QWidget {
    Q_OBJECT
public:
    BooksView(AppState* state, LedgerOperations* ledger, QWidget* parent = nullptr);

    int year() const { return m_year; }
    void setYear(int year);
    void rebuild();
    // A manual entry of 0, dated now, in the selected account ("Other" when all are shown), at the front.
    void addManualEntry();
    // Writes the year-end package of the shown year off the window's thread and shows where it went, or
    // why it failed.
    QCoro::Task<void> exportPackage();

private:
    QWidget* buildSide();
    QWidget* buildMain();
    QWidget* buildInspector();
    void refresh();
    // The account whose entries are shown, all of them without one.
    void setAccount(std::optional<LedgerAccount> account);

    AppState* m_state;
    LedgerOperations* m_ledger;
    int m_year;
    std::optional<LedgerAccount> m_account;

    std::vector<std::pair<std::optional<LedgerAccount>, SideItem*>> m_accountItems;
    ToolButton* m_previous = nullptr;
    QLabel* m_yearLabel = nullptr;
    ToolButton* m_next = nullptr;
    GhostButton* m_rebuild = nullptr;
    GhostButton* m_addEntry = nullptr;
    QStackedWidget* m_listStack = nullptr;
    EmptyState* m_empty = nullptr;
    QTableView* m_table = nullptr;
    CellTableModel* m_model = nullptr;
    PaneHeader* m_inspectorHeader = nullptr;
    ValueRow* m_incomeRow = nullptr;
    ValueRow* m_expensesRow = nullptr;
    ValueRow* m_netRow = nullptr;
    ValueRow* m_taxRow = nullptr;
    GhostButton* m_export = nullptr;
    ResultLine* m_result = nullptr;
};

} // namespace nomira
