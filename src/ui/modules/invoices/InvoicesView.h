#pragma once

#include "model/Date.h"
#include "model/RecordList.h"
#include "model/Records.h"
#include "modules/CellTable.h"
#include "modules/RecordPane.h"
#include "modules/RecordTableModel.h"
#include "modules/ShownTexts.h"

#include <QColor>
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
class EmptyState;
class GhostButton;
class InvoiceInspector;
class SideItem;
class ThreePane;

// The Invoices module: status filters with counts and the amount still owed on the left, the invoice
// table in the middle, the selected invoice's inspector on the right. The filter and the selection live
// only as long as the screen; everything else is worked out from the profile at each redraw.
class InvoicesView : public QWidget {
    Q_OBJECT
public:
    InvoicesView(AppState* state, LedgerOperations* ledger, QWidget* parent = nullptr);

    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const std::optional<QUuid>& id);
    void addInvoice();

private:
    // The invoices listed, each with its total; their other texts are made for the rows the table shows.
    using Listed = ListedRecords<Invoice, double>;
    // The texts of the dates and totals shown so far, kept across redraws.
    struct ShownFigures {
        ShownDates dates;
        ShownAmounts totals;
    };

    QWidget* buildSide();
    QWidget* buildMain();
    void refresh();
    // Shows the side's counts and the table from the profile: in place when it can, else made again.
    void refreshList();
    // Changes the rows and the amount owed of the invoices edited since the list was made, and selects the
    // selected invoice's row, when no edit added, removed or moved an invoice or changed what the filters,
    // counts and order go by, and no listed invoice has turned overdue since; false, changing nothing, when
    // the list must be made again.
    bool changeListInPlace();
    void refreshSide();
    void showOutstanding();
    CellTableModel::CellMaker cells() const;
    void refreshInspector();

    AppState* m_state;
    LedgerOperations* m_ledger;
    QString m_filter = QStringLiteral("all");
    std::optional<QUuid> m_selectedId;

    std::vector<std::pair<QString, SideItem*>> m_filterItems;
    QLabel* m_outstanding = nullptr;
    GhostButton* m_newInvoice = nullptr;
    QStackedWidget* m_listStack = nullptr;
    EmptyState* m_empty = nullptr;
    QTableView* m_table = nullptr;
    CellTableModel* m_model = nullptr;
    // The rows the table shows; an edit changes its rows in place.
    std::shared_ptr<Listed> m_shown = std::make_shared<Listed>();
    QString m_shownCurrency;
    // When the rows were listed, none before the first listing: the moment their overdue tags are of, and
    // until when none of them turns overdue.
    std::optional<QString> m_listedFilter;
    Date m_listedAt;
    Date m_listedUntil;
    std::shared_ptr<ShownFigures> m_figures = std::make_shared<ShownFigures>();
    ThreePane* m_panes = nullptr;
    RecordPane<InvoiceInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrollBarShown,
                                                 QStringLiteral("doc.text"),
                                                 QStringLiteral("Pick an invoice")};
};

} // namespace nomira
