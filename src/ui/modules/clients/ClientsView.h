#pragma once

#include "model/Records.h"
#include "model/States.h"
#include "modules/CellTable.h"
#include "modules/RecordPane.h"
#include "modules/clients/ClientList.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QTableView;

namespace nomira {

class ThreePane;

class AppState;
class ContactInspector;
class EmptyState;
class GhostButton;
class SearchBox;
class SideItem;

// The Clients module: stage filters with counts on the left, the searchable client table with each
// client's billed total in the middle, the selected client's inspector on the right. The filter, search
// and selection live only as long as the screen; the rest is worked out from the profile at each redraw.
class ClientsView : public QWidget {
    Q_OBJECT
public:
    explicit ClientsView(AppState* state, QWidget* parent = nullptr);

    void setStage(const QString& stage);
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const QUuid& id);
    void addClient();

private:
    // A client as the table shows it.
    struct ShownClient {
        QUuid id;
        // The name as stored, which orders the rows; `name` as drawn.
        QString sortName;
        QString name;
        QString company;
        QString email;
        Stored<ContactStage> stage = ContactStage::lead;
        QString billed;

        bool operator==(const ShownClient&) const = default;
    };

    QWidget* buildSide();
    QWidget* buildMain();
    void refresh();
    void refreshSide();
    void refreshList();
    // Changes the rows of the clients edited since the list was made, when the same clients stay listed
    // and at most a rename moves its client's row; false, changing nothing, when the list must be made
    // again.
    bool changeListInPlace();
    // The row the client listed at row `from` goes to with its name as it now is, in the order of the rows.
    int sortedRow(int from, const Contact& contact) const;
    ShownClient shownClient(const Contact& contact);
    QString billedText(double amount);
    // The cells of the rows `shown`, which the table reads as it draws.
    static CellTableModel::CellMaker cells(std::shared_ptr<const std::vector<ShownClient>> shown);
    void showList(std::shared_ptr<std::vector<ShownClient>> shown);
    void refreshInspector();

    AppState* m_state;
    QString m_stage;
    QString m_query;
    std::optional<QUuid> m_selectedId;

    std::vector<std::pair<QString, SideItem*>> m_stageItems;
    SearchBox* m_search = nullptr;
    GhostButton* m_newClient = nullptr;
    QStackedWidget* m_listStack = nullptr;
    EmptyState* m_empty = nullptr;
    QTableView* m_table = nullptr;
    CellTableModel* m_model = nullptr;
    // The rows listed, shared with the table's cells; an edit changes its rows in place.
    std::shared_ptr<std::vector<ShownClient>> m_shown = std::make_shared<std::vector<ShownClient>>();
    ClientList::NameOrder m_order;
    // What the list was last made from.
    RecordList<Contact> m_listedFrom;
    QString m_listedStage;
    QString m_listedQuery;
    // Each client's billed sum, worked out again only when the invoices changed.
    RecordList<Invoice> m_billedFrom;
    QHash<QUuid, double> m_billed;
    // The billed figures listed last, as text, and their currency.
    QString m_billedCurrency;
    QHash<double, QString> m_billedTexts;
    ThreePane* m_panes = nullptr;
    RecordPane<ContactInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrolling,
                                                 QStringLiteral("person.crop.rectangle"),
                                                 QStringLiteral("Pick a client")};
};

} // namespace nomira
