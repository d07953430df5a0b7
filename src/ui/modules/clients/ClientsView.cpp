#include "modules/clients/ClientsView.h"

#include "model/AppState.h"
#include "modules/CellTable.h"
#include "modules/ListFocus.h"
#include "modules/ModuleWidgets.h"
#include "modules/NewRecordFocus.h"
#include "modules/TableSelection.h"
#include "modules/clients/ClientList.h"
#include "modules/clients/ContactInspector.h"
#include "operations/RecordOperations.h"
#include "theme/Divider.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/PaneHeader.h"
#include "theme/SearchBox.h"
#include "theme/SideItem.h"
#include "theme/ThreePane.h"
#include "theme/ViewRefresh.h"
#include "util/Format.h"
#include "util/Text.h"
#include "util/Worker.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace nomira {

namespace {

QString stageSymbol(ContactStage stage)
{
    switch (stage) {
    case ContactStage::lead:
        return QStringLiteral("sparkle");
    case ContactStage::active:
        return QStringLiteral("checkmark.circle");
    case ContactStage::past:
        return QStringLiteral("clock.arrow.circlepath");
    }
    Q_UNREACHABLE();
}

} // namespace

ClientsView::ClientsView(AppState* state, RecordOperations* records, LedgerOperations* ledger,
                         QWidget* parent)
    : QWidget(parent), m_state(state), m_records(records), m_ledger(ledger), m_stage(ClientList::everyone)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panes = new ThreePane(240, 380, buildSide(), buildMain(), nullptr);
    layout->addWidget(m_panes);
    nameParts({{m_search, "searchBox"},
               {m_newClient, "newClientButton"},
               {m_table, "table"},
               {m_model, "tableModel"},
               {m_listStack, "listStack"},
               {m_empty, "emptyList"}});

    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

QWidget* ClientsView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Pipeline")));
    auto* items = new QVBoxLayout;
    items->setContentsMargins(8, 8, 8, 8);
    items->setSpacing(2);
    const auto addItem = [&](const QString& stage, const QString& title, const QString& symbol) {
        auto* item = new SideItem(title, symbol, 0, false);
        connect(item, &SideItem::clicked, this, [this, stage] { setStage(stage); });
        items->addWidget(item);
        item->setObjectName(QStringLiteral("side-") + stage);
        m_stageItems.emplace_back(stage, item);
    };
    addItem(ClientList::everyone, QStringLiteral("Everyone"), QStringLiteral("person.2"));
    for (const auto& stage : ClientList::stages())
        addItem(stage.value, stage.label, stageSymbol(stage.stage));
    layout->addLayout(items);
    layout->addStretch();
    return side;
}

QWidget* ClientsView::buildMain()
{
    auto* main = new QWidget;
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 10, 10, 10);
    m_search = new SearchBox(QStringLiteral("Search clients"));
    m_search->setMaximumWidth(320);
    m_newClient = new GhostButton(QStringLiteral("New client"), QStringLiteral("plus"), Theme::text());
    toolbar->addWidget(m_search, 1);
    toolbar->addStretch();
    toolbar->addWidget(m_newClient);
    layout->addLayout(toolbar);
    layout->addWidget(new Divider);

    m_empty = new EmptyState(QStringLiteral("person.2"), QStringLiteral("No clients yet"),
                             QStringLiteral("Add one, or let Acquisition and Mail feed this list."));
    m_model =
        new CellTableModel({{QStringLiteral("Name"), 0, Theme::font(12.5, QFont::Medium)},
                            {QStringLiteral("Company"), 0, Theme::font(12.5)},
                            {QStringLiteral("Email"), 0, Theme::font(12)},
                            {QStringLiteral("Stage"), 110, Theme::font(12)},
                            {QStringLiteral("Billed"), CellTableModel::fitsTexts, Theme::monoFont(12), true}},
                           this);
    // The billed figure shows whole, whatever the currency; the name keeps a readable width, the e-mail
    // and then the company give way.
    m_table = cellTable(m_model, QStringLiteral("Clients"), true, 0, {2, 1});

    m_listStack = new QStackedWidget;
    m_listStack->addWidget(m_empty);
    m_listStack->addWidget(m_table);
    layout->addWidget(m_listStack, 1);

    // Folded when a search is about to start, not before: a user who never searches keeps no folded texts.
    connect(m_search, &SearchBox::entered, this, [this] {
        if (!m_folded && !m_foldingAhead)
            foldAhead();
    });
    connect(m_search, &SearchBox::edited, this, [this](const QString& text) {
        m_query = text;
        refreshList();
    });
    connect(m_newClient, &GhostButton::clicked, this, &ClientsView::addClient);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    select(m_model->idAt(current.row()));
            });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A click beside the rows clears the table's selection while the inspector keeps its client: the
        // client's row shows as selected again, so list and inspector agree.
        if (m_table->selectionModel()->hasSelection() || !m_selectedId)
            return;
        const int row = m_model->rowOf(*m_selectedId);
        if (row >= 0)
            m_table->selectRow(row);
    });
    return main;
}

void ClientsView::setStage(const QString& stage)
{
    m_stage = stage;
    refreshSide();
    refreshList();
}

void ClientsView::select(const QUuid& id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    refreshList();
    refreshInspector();
}

void ClientsView::addClient()
{
    select(m_records->addContact());
    focusNewRecord(m_inspectorPane.content());
}

void ClientsView::refresh()
{
    refreshSide();
    refreshList();
    refreshInspector();
}

void ClientsView::refreshSide()
{
    m_counts.follow(m_state->profile().contacts);
    // Items change (and lay out again) only when what they show changes.
    for (const auto& [stage, item] : m_stageItems) {
        if (const int count = m_counts.of(stage); item->count() != count)
            item->setCount(count);
        if (item->isSelected() != (stage == m_stage))
            item->setSelected(stage == m_stage);
    }
}

void ClientsView::refreshList()
{
    const Profile& profile = m_state->profile();
    // A sum rounds its invoices to the currency's minor unit: another currency adds them up again.
    const bool billedAgain =
        !profile.invoices.sharesAll(m_billedFrom) || profile.currency != m_billedCurrency;
    if (billedAgain) {
        m_billed = ClientList::BilledSums(profile.invoices, profile.currency);
        m_billedFrom = profile.invoices;
        m_billedByName.reset();
    } else if (changeListInPlace()) {
        return;
    }
    std::vector<Listed::Row> rows;
    if (billedAgain || !narrowListed(rows)) {
        rows.clear();
        const ListedRecords<Contact>& byName = clientsByName();
        const std::vector<double>& billed = billedByName();
        const ClientList::FoldedTexts* folded = foldedTexts();
        const QStringMatcher foldedQuery(folded ? ClientList::FoldedTexts::fold(m_query) : QString());
        rows.reserve(size_t(byName.size()));
        for (int row = 0; row < byName.size(); ++row) {
            const Contact& contact = byName[row];
            const bool found =
                folded ? ClientList::listed(contact, m_stage, QString()) && folded->holds(row, foldedQuery)
                       : ClientList::listed(contact, m_stage, m_query);
            if (found)
                rows.push_back({&contact, billed[size_t(row)]});
        }
    }
    // The rows are kept until the next listing: a search keeps no room for the clients it leaves out.
    rows.shrink_to_fit();
    // Another currency draws every figure again.
    const bool sameCurrency = profile.currency == m_billedCurrency;
    m_billedCurrency = profile.currency;
    m_listedStage = m_stage;
    m_listedQuery = m_query;
    // Typing into one client changes one row: it alone is drawn again.
    std::shared_ptr<const Listed> before = m_shown;
    m_shown = std::make_shared<Listed>(profile.contacts, std::move(rows));
    showRecords(m_table, m_model, before, m_shown, cells(), m_selectedId, sameCurrency);
    m_listStack->setCurrentWidget(m_shown->empty() ? static_cast<QWidget*>(m_empty) : m_table);
}

bool ClientsView::narrowListed(std::vector<Listed::Row>& rows)
{
    // A query holding the one listed finds only clients that one found.
    if (m_stage != m_listedStage || !m_state->profile().contacts.sharesAll(m_shown->from()) ||
        !m_query.contains(m_listedQuery, Qt::CaseInsensitive))
        return false;
    rows.reserve(size_t(m_shown->size()));
    const ClientList::FoldedTexts* folded = foldedTexts();
    if (!folded) {
        for (int row = 0; row < m_shown->size(); ++row) {
            if (const Contact& contact = (*m_shown)[row]; ClientList::listed(contact, m_stage, m_query))
                rows.push_back({&contact, m_shown->figure(row)});
        }
        return true;
    }
    // The rows are in the folded texts' order: each client's texts are found walking forward.
    const QStringMatcher foldedQuery(ClientList::FoldedTexts::fold(m_query));
    int entry = 0;
    for (int row = 0; row < m_shown->size(); ++row) {
        const Contact& contact = (*m_shown)[row];
        while (entry < folded->size() && folded->client(entry) != &contact)
            ++entry;
        if (entry == folded->size())
            return false;
        if (folded->holds(entry, foldedQuery))
            rows.push_back({&contact, m_shown->figure(row)});
    }
    return true;
}

const ClientList::FoldedTexts* ClientsView::foldedTexts()
{
    // Kept while the clients stay as they are, also over an empty query: the first key of the next search
    // folds no client again.
    if (m_query.isEmpty() || !ClientList::FoldedTexts::searches(m_query))
        return nullptr;
    const ListedRecords<Contact>& byName = clientsByName();
    if (!m_folded)
        m_folded.emplace();
    if (!m_folded->from().sharesAll(byName.from()))
        m_folded->follow(byName);
    return &*m_folded;
}

QCoro::Task<> ClientsView::foldAhead()
{
    QPointer<ClientsView> self(this);
    m_foldingAhead = true;
    // The worker reads its own copy of the listing: the records it points at stay as they are meanwhile.
    QFuture<ClientList::FoldedTexts> folding = onWorker([clients = clientsByName()] {
        ClientList::FoldedTexts folded;
        folded.follow(clients);
        return folded;
    });
    co_await folding;
    if (!self)
        co_return;
    m_foldingAhead = false;
    if (m_folded)
        co_return;
    // Clients changed meanwhile are folded again at the next search key.
    m_folded = folding.takeResult();
}

const ListedRecords<Contact>& ClientsView::clientsByName()
{
    const RecordList<Contact>& contacts = m_state->profile().contacts;
    if (contacts.sharesAll(m_byName.from()))
        return m_byName;
    const std::optional<std::vector<ListedRecords<Contact>::Change>> changes = m_byName.changesIn(contacts);
    const bool renamed = !changes || std::any_of(changes->begin(), changes->end(), [](const auto& change) {
        return change.first->name != change.second->name;
    });
    if (renamed) {
        ListedRecords<Contact> byName = m_order.follow(m_byName, contacts);
        // Each sum goes with its client: only the clients sorted in look theirs up.
        if (m_billedByName) {
            m_billedByName =
                ClientList::carried(m_byName, *m_billedByName, byName,
                                    [this](const Contact& client) { return m_billed.of(client.id); });
        }
        m_byName = std::move(byName);
    } else {
        m_byName.follow(contacts, *changes);
    }
    return m_byName;
}

const std::vector<double>& ClientsView::billedByName()
{
    const ListedRecords<Contact>& byName = clientsByName();
    if (!m_billedByName) {
        std::vector<double> sums;
        sums.reserve(size_t(byName.size()));
        for (int row = 0; row < byName.size(); ++row)
            sums.push_back(m_billed.of(byName[row].id));
        m_billedByName = std::move(sums);
    }
    return *m_billedByName;
}

bool ClientsView::changeListInPlace()
{
    const Profile& profile = m_state->profile();
    const RecordList<Contact>& contacts = profile.contacts;
    if (m_stage != m_listedStage || m_query != m_listedQuery || profile.currency != m_billedCurrency)
        return false;
    std::optional<std::vector<Listed::Change>> changes = m_shown->changesIn(contacts);
    if (!changes)
        return false;
    // Records of chunks the edit copied sit at new addresses; only those whose shown fields differ count.
    // Every one is checked before anything changes: the rows are the table's own, read as it draws.
    std::vector<std::pair<const Contact*, const Contact*>> edited;
    for (const auto& [old, contact] : *changes) {
        if (contact->name != old->name || contact->company != old->company || contact->email != old->email ||
            contact->stage != old->stage)
            edited.emplace_back(old, contact);
    }
    std::vector<int> changed;
    const Contact* renamed = nullptr;
    for (const auto& [old, contact] : edited) {
        const bool wasListed = ClientList::listed(*old, m_stage, m_query);
        if (wasListed != ClientList::listed(*contact, m_stage, m_query))
            return false;
        if (!wasListed)
            continue;
        const int row = m_shown->rowOf(old);
        if (row < 0)
            return false;
        // A new name moves its row alone, and only when no other row changed with it.
        if (contact->name != old->name) {
            if (edited.size() > 1)
                return false;
            renamed = contact;
        }
        changed.push_back(row);
    }
    // The rows point at the records as they now are; a keystroke costs the same at any length.
    m_shown->follow(contacts, *changes);
    if (renamed) {
        const int from = changed.front();
        const int to = sortedRow(from, *renamed);
        if (to != from) {
            // One row moves: those it passes shift by one, and only it is drawn and measured again.
            refillKeepingSelection(m_table, m_model, m_selectedId, [&] {
                m_model->moveChangedRow(from, to, [&] { m_shown->move(from, to); });
            });
            return true;
        }
    }
    refillKeepingSelection(m_table, m_model, m_selectedId, [&] {
        for (const int row : changed)
            m_model->changeRows(row, row);
    });
    return true;
}

int ClientsView::sortedRow(int from, const Contact& contact) const
{
    // The other rows, without the one at `from`, are in order.
    const auto at = [&](int row) -> const Contact& { return (*m_shown)[row < from ? row : row + 1]; };
    const auto [alikeFrom, alikeTo] = m_order.alikeRows(contact.name, m_shown->size() - 1, at);
    if (alikeFrom == alikeTo)
        return alikeFrom;
    // Equal names go by stored order: the client follows those of them stored before it.
    QSet<QUuid> alike;
    for (int row = alikeFrom; row < alikeTo; ++row)
        alike.insert(at(row).id);
    int before = 0;
    for (const Contact& stored : m_state->profile().contacts) {
        if (stored.id == contact.id)
            break;
        before += alike.contains(stored.id) ? 1 : 0;
    }
    return alikeFrom + before;
}

CellTableModel::CellMaker ClientsView::cells() const
{
    return [shown = std::shared_ptr<const Listed>(m_shown),
            currency = m_billedCurrency](int row, int column) -> CellTableModel::Cell {
        const Contact& client = (*shown)[row];
        switch (column) {
        case 0:
            return {client.name.isEmpty() ? QStringLiteral("Unnamed") : withControlsShown(client.name),
                    Theme::text()};
        case 1:
            return {withControlsShown(client.company), Theme::muted()};
        case 2:
            return {withControlsShown(client.email), Theme::muted()};
        case 3:
            return {client.stage.rawValue(), ClientList::stageColor(client.stage), true};
        default:
            // Nearly every client's sum differs: texts kept by amount would be made for one row each.
            return {money(shown->figure(row), currency), Theme::text()};
        }
    };
}

void ClientsView::refreshInspector()
{
    auto binding = m_selectedId ? m_state->binding(&Profile::contacts, *m_selectedId) : std::nullopt;
    m_inspectorPane.show(m_panes, std::move(binding), [this](auto contact) {
        const QUuid id = contact.id();
        return new ContactInspector(m_state, m_records, m_ledger, std::move(contact), [this, id] {
            const int row = m_model->rowOf(id);
            m_selectedId.reset();
            m_state->remove(&Profile::contacts, id);
            refresh();
            focusRowAfterDelete(m_table, row, m_newClient);
        });
    });
}

} // namespace nomira
