#include "modules/clients/ClientsView.h"

#include "model/AppState.h"
#include "modules/CellTable.h"
#include "modules/ModuleWidgets.h"
#include "modules/TableSelection.h"
#include "modules/clients/ClientList.h"
#include "modules/clients/ContactInspector.h"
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

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nomira {

namespace {

// Figures no longer listed that are kept before they are let go (a few edits of a paid invoice's lines).
constexpr qsizetype keptUnlistedFigures = 64;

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

ClientsView::ClientsView(AppState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_stage(ClientList::everyone)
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
    select(m_state->addContact());
}

void ClientsView::refresh()
{
    refreshSide();
    refreshList();
    refreshInspector();
}

void ClientsView::refreshSide()
{
    const auto& contacts = m_state->profile().contacts;
    // Items change (and lay out again) only when what they show changes.
    for (const auto& [stage, item] : m_stageItems) {
        if (const int count = ClientList::count(contacts, stage); item->count() != count)
            item->setCount(count);
        if (item->isSelected() != (stage == m_stage))
            item->setSelected(stage == m_stage);
    }
}

void ClientsView::refreshList()
{
    const Profile& profile = m_state->profile();
    if (!profile.invoices.sharesAll(m_billedFrom)) {
        m_billed = ClientList::billedByContact(profile.invoices);
        m_billedFrom = profile.invoices;
    } else if (changeListInPlace()) {
        return;
    }
    const auto clients = ClientList::list(profile.contacts, m_stage, m_query, m_order);
    // Figures are formatted once and kept: a keystroke formats only a figure it changed. Every listed figure
    // is kept, however many clients there are, unlike the capped amount texts of other tables; all are let go
    // once figures no longer listed outnumber the listed ones, and the listed ones formatted again.
    if (profile.currency != m_billedCurrency ||
        m_billedTexts.size() > 2 * qsizetype(clients.size()) + keptUnlistedFigures) {
        m_billedTexts.clear();
        m_billedCurrency = profile.currency;
    }
    auto shown = std::make_shared<std::vector<ShownClient>>();
    shown->reserve(clients.size());
    for (const Contact* contact : clients)
        shown->push_back(shownClient(*contact));
    m_listedFrom = profile.contacts;
    m_listedStage = m_stage;
    m_listedQuery = m_query;
    showList(std::move(shown));
    m_listStack->setCurrentWidget(clients.empty() ? static_cast<QWidget*>(m_empty) : m_table);
}

bool ClientsView::changeListInPlace()
{
    const Profile& profile = m_state->profile();
    const RecordList<Contact>& contacts = profile.contacts;
    if (m_stage != m_listedStage || m_query != m_listedQuery || profile.currency != m_billedCurrency ||
        contacts.size() != m_listedFrom.size())
        return false;
    // Records of chunks the edit copied sit at new addresses; only those whose shown fields differ count.
    std::vector<std::pair<const Contact*, const Contact*>> edited;
    auto before = m_listedFrom.cbegin();
    for (const Contact& contact : contacts) {
        const Contact& old = *before++;
        if (&contact == &old)
            continue;
        if (contact.id != old.id)
            return false;
        if (contact.name != old.name || contact.company != old.company || contact.email != old.email ||
            contact.stage != old.stage)
            edited.emplace_back(&old, &contact);
    }
    // Every row is checked before any changes: the rows are the table's own, read as it draws.
    std::vector<std::pair<qsizetype, ShownClient>> changed;
    const Contact* renamed = nullptr;
    for (const auto& [old, contact] : edited) {
        const bool wasListed = ClientList::listed(*old, m_stage, m_query);
        if (wasListed != ClientList::listed(*contact, m_stage, m_query))
            return false;
        if (!wasListed)
            continue;
        const auto at = std::find_if(m_shown->cbegin(), m_shown->cend(),
                                     [&](const ShownClient& row) { return row.id == contact->id; });
        if (at == m_shown->cend())
            return false;
        // A new name moves its row alone, and only when no other row changed with it.
        if (contact->name != old->name) {
            if (edited.size() > 1)
                return false;
            renamed = contact;
        }
        changed.emplace_back(at - m_shown->cbegin(), shownClient(*contact));
    }
    m_listedFrom = contacts;
    if (renamed) {
        const int from = int(changed.front().first);
        const int to = sortedRow(from, *renamed);
        if (to != from) {
            // One row moves: those it passes shift by one, and only it is drawn and measured again.
            moveElement(*m_shown, from, to);
            (*m_shown)[size_t(to)] = std::move(changed.front().second);
            refillKeepingSelection(m_table, m_model, m_selectedId,
                                   [&] { m_model->moveChangedRow(cells(m_shown), from, to); });
            return true;
        }
    }
    // Only the edited rows change: the list is not copied, so a keystroke costs the same at any length.
    int first = -1;
    int last = -1;
    for (auto& [row, client] : changed) {
        ShownClient& shown = (*m_shown)[size_t(row)];
        if (shown == client)
            continue;
        shown = std::move(client);
        first = first < 0 ? int(row) : std::min(first, int(row));
        last = std::max(last, int(row));
    }
    refillKeepingSelection(m_table, m_model, m_selectedId, [&] {
        if (first >= 0)
            m_model->changeRows(cells(m_shown), first, last);
    });
    return true;
}

int ClientsView::sortedRow(int from, const Contact& contact) const
{
    // The other rows, without the one at `from`, are in order: the first row whose name sorts after the
    // client's (or alike, with `alike`) by binary search.
    const int others = int(m_shown->size()) - 1;
    const auto nameAt = [&](int row) -> const QString& {
        return (*m_shown)[size_t(row < from ? row : row + 1)].sortName;
    };
    const auto firstAfter = [&](bool alike) {
        int low = 0;
        int high = others;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const int order = m_order.compare(nameAt(middle), contact.name);
            if (order > 0 || (alike && order == 0))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    const int alikeFrom = firstAfter(true);
    const int alikeTo = firstAfter(false);
    if (alikeFrom == alikeTo)
        return alikeFrom;
    // Equal names go by stored order: the client follows those of them stored before it.
    QSet<QUuid> alike;
    for (int row = alikeFrom; row < alikeTo; ++row)
        alike.insert((*m_shown)[size_t(row < from ? row : row + 1)].id);
    int before = 0;
    for (const Contact& stored : m_state->profile().contacts) {
        if (stored.id == contact.id)
            break;
        before += alike.contains(stored.id) ? 1 : 0;
    }
    return alikeFrom + before;
}

ClientsView::ShownClient ClientsView::shownClient(const Contact& contact)
{
    return {contact.id,
            contact.name,
            withControlsShown(contact.name),
            withControlsShown(contact.company),
            withControlsShown(contact.email),
            contact.stage,
            billedText(m_billed.value(contact.id))};
}

QString ClientsView::billedText(double amount)
{
    if (const auto known = m_billedTexts.constFind(amount); known != m_billedTexts.cend())
        return *known;
    QString text = money(amount, m_billedCurrency);
    if (std::isfinite(amount))
        m_billedTexts.insert(amount, text);
    return text;
}

CellTableModel::CellMaker ClientsView::cells(std::shared_ptr<const std::vector<ShownClient>> shown)
{
    return [shown = std::move(shown)](int row, int column) -> CellTableModel::Cell {
        const ShownClient& client = (*shown)[size_t(row)];
        switch (column) {
        case 0:
            return {client.name.isEmpty() ? QStringLiteral("Unnamed") : client.name, Theme::text()};
        case 1:
            return {client.company, Theme::muted()};
        case 2:
            return {client.email, Theme::muted()};
        case 3:
            return {client.stage.rawValue(), ClientList::stageColor(client.stage), true};
        default:
            return {client.billed, Theme::text()};
        }
    };
}

void ClientsView::showList(std::shared_ptr<std::vector<ShownClient>> shown)
{
    // Typing into one client changes one row: it alone is drawn again.
    std::shared_ptr<const std::vector<ShownClient>> before = m_shown;
    showRecords(m_table, m_model, before, shown, cells(shown), m_selectedId);
    m_shown = std::move(shown);
}

void ClientsView::refreshInspector()
{
    auto binding = m_selectedId ? m_state->binding(&Profile::contacts, *m_selectedId) : std::nullopt;
    m_inspectorPane.show(m_panes, std::move(binding), [this](auto contact) {
        const QUuid id = contact.id();
        return new ContactInspector(m_state, std::move(contact), [this, id] {
            m_selectedId.reset();
            m_state->remove(&Profile::contacts, id);
        });
    });
}

} // namespace nomira
