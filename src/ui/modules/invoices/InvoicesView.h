#pragma once

#include "model/Date.h"
#include "model/RecordList.h"
#include "model/Records.h"
#include "modules/CellTable.h"
#include "modules/RecordPane.h"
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
    explicit InvoicesView(AppState* state, QWidget* parent = nullptr);

    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const std::optional<QUuid>& id);
    void addInvoice();

private:
    // An invoice as the table shows it. Dates and totals are kept as values: their texts are made for the
    // rows the table shows, not for every invoice listed.
    struct ShownInvoice {
        QUuid id;
        QString number;
        QString client;
        Date issued;
        Date due;
        bool overdue = false;
        QString status;
        QColor statusColor;
        double total = 0;

        bool operator==(const ShownInvoice&) const = default;
    };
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
    ShownInvoice shownInvoice(const Invoice& invoice, double total, Date now) const;
    CellTableModel::CellMaker cells() const;
    void refreshInspector();

    AppState* m_state;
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
    std::shared_ptr<std::vector<ShownInvoice>> m_shown = std::make_shared<std::vector<ShownInvoice>>();
    QString m_shownCurrency;
    // What the list was last made from, and until when none of its invoices turns overdue.
    std::optional<RecordList<Invoice>> m_listedFrom;
    QString m_listedFilter;
    Date m_listedUntil;
    std::shared_ptr<ShownFigures> m_figures = std::make_shared<ShownFigures>();
    ThreePane* m_panes = nullptr;
    RecordPane<InvoiceInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrollBarShown,
                                                 QStringLiteral("doc.text"),
                                                 QStringLiteral("Pick an invoice")};
};

} // namespace nomira
