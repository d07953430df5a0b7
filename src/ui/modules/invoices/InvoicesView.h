#pragma once

#include "modules/RecordPane.h"

#include <QUuid>
#include <QWidget>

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
class InvoiceTableModel;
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
    InvoiceTableModel* m_model = nullptr;
    ThreePane* m_panes = nullptr;
    RecordPane<InvoiceInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrollBarShown,
                                                 QStringLiteral("doc.text"),
                                                 QStringLiteral("Pick an invoice")};
};

} // namespace nomira
