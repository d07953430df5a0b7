#pragma once

#include "model/Records.h"
#include "model/States.h"
#include "modules/CellTable.h"
#include "modules/RecordPane.h"
#include "modules/RecordTableModel.h"
#include "modules/clients/ClientList.h"

#include <QCoroTask>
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
class RecordOperations;
class LedgerOperations;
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
    ClientsView(AppState* state, RecordOperations* records, LedgerOperations* ledger,
                QWidget* parent = nullptr);

    void setStage(const QString& stage);
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const QUuid& id);
    void addClient();

private:
    // The clients listed, each with its billed sum; their texts are made for the rows the table shows.
    using Listed = ListedRecords<Contact, double>;

    QWidget* buildSide();
    QWidget* buildMain();
    void refresh();
    void refreshSide();
    void refreshList();
    // Changes the rows of the clients edited since the list was made, when the same clients stay listed
    // and at most a rename moves its client's row; false, changing nothing, when the list must be made
    // again.
    bool changeListInPlace();
    // Puts in `rows` the rows listed that the query still finds, when they are still those of the clients
    // as they are and hold every client the stage and query now list (the query only grew since); false
    // when the list must be made from every client.
    bool narrowListed(std::vector<Listed::Row>& rows);
    // Every client's texts folded in name order for the query typed; none without one.
    const ClientList::FoldedTexts* foldedTexts();
    // Folds every client's texts on a worker when the search field takes the keyboard, so that the first
    // search key finds them folded; a key before they are folds them itself, and the worker's are dropped.
    QCoro::Task<> foldAhead();
    // Every client in name order; a new name or clients that came or went sort only their own records in.
    const ListedRecords<Contact>& clientsByName();
    // Each client's billed sum in the order of clientsByName.
    const std::vector<double>& billedByName();
    // The row the client listed at row `from` goes to with its name as it now is, in the order of the rows.
    int sortedRow(int from, const Contact& contact) const;
    // The cells of the rows listed, which the table reads as it draws.
    CellTableModel::CellMaker cells() const;
    void refreshInspector();

    AppState* m_state;
    RecordOperations* m_records;
    LedgerOperations* m_ledger;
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
    std::shared_ptr<Listed> m_shown = std::make_shared<Listed>();
    ClientList::NameOrder m_order;
    // Every client in name order, kept through edits: a search or a stage lists without sorting.
    ListedRecords<Contact> m_byName;
    // The clients' texts folded for a search, made on a worker when the search field takes the keyboard (or
    // at the first search key, when that comes first); a search after the clients changed folds only the
    // records changed.
    std::optional<ClientList::FoldedTexts> m_folded;
    bool m_foldingAhead = false;
    ClientList::StageCounts m_counts;
    // What the list was last made with.
    QString m_listedStage;
    QString m_listedQuery;
    // Each client's billed sum, worked out again only when the invoices changed, and the currency shown.
    RecordList<Invoice> m_billedFrom;
    ClientList::BilledSums m_billed;
    // The sums in name order, looked up once per change of the invoices or the currency and carried through
    // a new order: a key that widens a search reads them without looking up every client again.
    std::optional<std::vector<double>> m_billedByName;
    QString m_billedCurrency;
    ThreePane* m_panes = nullptr;
    RecordPane<ContactInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrolling,
                                                 QStringLiteral("person.crop.rectangle"),
                                                 QStringLiteral("Pick a client")};
};

} // namespace nomira
