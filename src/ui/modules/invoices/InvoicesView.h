#pragma once

#include "model/Date.h"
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
class CellTableModel;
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
    void refreshSide();
    void refreshList();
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
    std::shared_ptr<const std::vector<ShownInvoice>> m_shown = std::make_shared<std::vector<ShownInvoice>>();
    QString m_shownCurrency;
    std::shared_ptr<ShownFigures> m_figures = std::make_shared<ShownFigures>();
    ThreePane* m_panes = nullptr;
    RecordPane<InvoiceInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrollBarShown,
                                                 QStringLiteral("doc.text"),
                                                 QStringLiteral("Pick an invoice")};
};

} // namespace nomira
