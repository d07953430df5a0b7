#include "modules/invoices/InvoicesView.h"

#include "model/AppState.h"
#include "model/InvoiceRules.h"
#include "model/InvoiceTotals.h"
#include "modules/CellTable.h"
#include "modules/ListFocus.h"
#include "modules/ModuleWidgets.h"
#include "modules/NewRecordFocus.h"
#include "modules/TableSelection.h"
#include "modules/invoices/InvoiceInspector.h"
#include "modules/invoices/InvoiceList.h"
#include "operations/LedgerOperations.h"
#include "theme/Divider.h"
#include "theme/EmptyState.h"
#include "theme/FigureLabel.h"
#include "theme/GhostButton.h"
#include "theme/PaneHeader.h"
#include "theme/SideItem.h"
#include "theme/ThreePane.h"
#include "theme/ViewRefresh.h"
#include "util/Format.h"
#include "util/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace nomira {

namespace {
constexpr int numberWidth = 90;
constexpr int dateWidth = 100;
constexpr int statusWidth = 100;
} // namespace

InvoicesView::InvoicesView(AppState* state, LedgerOperations* ledger, QWidget* parent)
    : QWidget(parent), m_state(state), m_ledger(ledger)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panes = new ThreePane(240, 460, buildSide(), buildMain(), nullptr);
    layout->addWidget(m_panes);
    nameParts({{m_outstanding, "outstandingLabel"},
               {m_newInvoice, "newInvoiceButton"},
               {m_table, "table"},
               {m_model, "tableModel"},
               {m_listStack, "listStack"},
               {m_empty, "emptyList"}});

    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
    // The invoice handed over was just made on a client's page, its client picked: the keyboard starts after
    // the picker, where an arrow key would pick another client over the name and email filled in.
    if (const auto opened = m_state->takeRecordToOpen(Module::invoicing)) {
        select(*opened);
        if (const InvoiceInspector* inspector = m_inspectorPane.content())
            focusNewRecord(inspector->nameField());
    }
}

QWidget* InvoicesView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Invoices")));
    auto* items = new QVBoxLayout;
    items->setContentsMargins(8, 8, 8, 8);
    items->setSpacing(2);
    for (const InvoiceList::Filter& filter : InvoiceList::filters()) {
        auto* item = new SideItem(filter.title, filter.symbol, 0, false);
        const QString value = filter.value;
        connect(item, &SideItem::clicked, this, [this, value] { setFilter(value); });
        items->addWidget(item);
        item->setObjectName(QStringLiteral("side-") + filter.value);
        m_filterItems.emplace_back(filter.value, item);
    }
    layout->addLayout(items);
    layout->addStretch();

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(14, 14, 14, 14);
    footer->setSpacing(4);
    footer->addWidget(Theme::label(QStringLiteral("Outstanding"), 11, QFont::Normal, Theme::Tone::faint));
    m_outstanding = new FigureLabel(18, QFont::DemiBold, Theme::Tone::text);
    footer->addWidget(m_outstanding);
    layout->addLayout(footer);
    return side;
}

QWidget* InvoicesView::buildMain()
{
    auto* main = new QWidget;
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 10, 10, 10);
    m_newInvoice = new GhostButton(QStringLiteral("New invoice"), QStringLiteral("plus"), Theme::text());
    toolbar->addStretch();
    toolbar->addWidget(m_newInvoice);
    layout->addLayout(toolbar);
    layout->addWidget(new Divider);

    m_empty =
        new EmptyState(QStringLiteral("doc.text"), QStringLiteral("No invoices"),
                       QStringLiteral("Create one here or from a client's page. Nomira renders the PDF and "
                                      "sends it from your own mail account."));
    m_model =
        new CellTableModel({{QStringLiteral("Number"), numberWidth, Theme::monoFont(12)},
                            {QStringLiteral("Client"), 0, Theme::font(12.5, QFont::Medium)},
                            {QStringLiteral("Issued"), dateWidth, Theme::font(12)},
                            {QStringLiteral("Due"), dateWidth, Theme::font(12)},
                            {QStringLiteral("Status"), statusWidth, Theme::font(12)},
                            {QStringLiteral("Total"), CellTableModel::fitsTexts, Theme::monoFont(12), true}},
                           this);
    // The total is as wide as its longest figure, whatever the currency; the client keeps a readable width
    // and the dates give way, rather than hide behind a scroll bar; the number goes last, where even the
    // narrowed status and total leave the client short (the inspector's header shows it).
    m_table = cellTable(m_model, QStringLiteral("Invoices"), true, 1, {3, 2}, {0});
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_listStack = new QStackedWidget;
    m_listStack->addWidget(m_empty);
    m_listStack->addWidget(m_table);
    layout->addWidget(m_listStack, 1);

    connect(m_newInvoice, &GhostButton::clicked, this, &InvoicesView::addInvoice);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    select(m_model->idAt(current.row()));
            });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A row selected again after a click beside the rows keeps its current index, so the selection
        // itself says which invoice is open.
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        if (!rows.isEmpty()) {
            select(m_model->idAt(rows.first().row()));
            return;
        }
        // Clearing the table's selection (not a filter hiding the row) clears the invoice's selection.
        if (m_selectedId && m_model->rowOf(*m_selectedId) >= 0)
            select(std::nullopt);
    });
    return main;
}

void InvoicesView::setFilter(const QString& filter)
{
    m_filter = filter;
    refreshList();
}

void InvoicesView::select(const std::optional<QUuid>& id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    refreshList();
    refreshInspector();
}

void InvoicesView::addInvoice()
{
    const Invoice invoice = m_ledger->newInvoice(std::nullopt);
    select(invoice.id);
    focusNewRecord(m_inspectorPane.content());
}

void InvoicesView::refresh()
{
    refreshList();
    refreshInspector();
}

void InvoicesView::refreshSide()
{
    const Profile& profile = m_state->profile();
    const Date now = Date::now();
    // Items change (and lay out again) only when what they show changes.
    for (const auto& [filter, item] : m_filterItems) {
        if (const int count = InvoiceList::count(profile.invoices, filter, now); item->count() != count)
            item->setCount(count);
        if (item->isSelected() != (filter == m_filter))
            item->setSelected(filter == m_filter);
    }
    showOutstanding();
}

void InvoicesView::showOutstanding()
{
    const Profile& profile = m_state->profile();
    const QString outstanding =
        money(InvoiceRules::outstanding(profile.invoices, profile.currency), profile.currency);
    m_outstanding->setText(outstanding);
    // Heard alone, the figure says what it is and how much.
    m_outstanding->setAccessibleName(QStringLiteral("Outstanding ") + outstanding);
}

void InvoicesView::refreshList()
{
    if (changeListInPlace())
        return;
    refreshSide();
    const Profile& profile = m_state->profile();
    const Date now = Date::now();
    const auto invoices = InvoiceList::list(profile.invoices, m_filter, now);
    std::vector<Listed::Row> rows;
    rows.reserve(invoices.size());
    for (const Invoice* invoice : invoices)
        rows.push_back({invoice, invoiceTotals(*invoice, profile.currency).total});
    // A change to one invoice redraws its row alone; another currency, or an invoice turned overdue since,
    // redraws them all.
    const bool sameLook = profile.currency == m_shownCurrency && (!m_listedFilter || now <= m_listedUntil);
    m_shownCurrency = profile.currency;
    m_listedAt = now;
    std::shared_ptr<const Listed> before = m_shown;
    m_shown = std::make_shared<Listed>(profile.invoices, std::move(rows));
    showRecords(m_table, m_model, before, m_shown, cells(), m_selectedId, sameLook);
    m_listStack->setCurrentWidget(invoices.empty() ? static_cast<QWidget*>(m_empty) : m_table);

    m_listedFilter = m_filter;
    // The first moment a sent invoice not yet overdue would be: its row, the filters and counts change then.
    m_listedUntil = Date::fromSeconds(std::numeric_limits<double>::infinity());
    for (const Invoice& invoice : profile.invoices) {
        if (invoice.status == InvoiceStatus::sent && invoice.due >= now)
            m_listedUntil = std::min(m_listedUntil, invoice.due);
    }
}

bool InvoicesView::changeListInPlace()
{
    const Profile& profile = m_state->profile();
    const Date now = Date::now();
    if (m_filter != m_listedFilter || profile.currency != m_shownCurrency || now > m_listedUntil)
        return false;
    std::optional<std::vector<Listed::Change>> changes = m_shown->changesIn(profile.invoices);
    if (!changes)
        return false;
    // The rows of edited invoices with a changed text, each with its total.
    std::vector<std::pair<int, double>> changed;
    bool owedChanged = false;
    for (const auto& [old, invoice] : *changes) {
        if (*old == *invoice)
            continue;
        if (old->status != invoice->status || old->due != invoice->due || old->issued != invoice->issued)
            return false;
        const double total = invoiceTotals(*invoice, profile.currency).total;
        const double totalBefore = invoiceTotals(*old, profile.currency).total;
        owedChanged = owedChanged || (invoice->status == InvoiceStatus::sent && total != totalBefore);
        // A row whose texts stay (a line's description was typed) is not looked for nor drawn again.
        if (!InvoiceList::passes(*invoice, m_filter, m_listedAt) ||
            (invoice->number == old->number && invoice->clientName == old->clientName &&
             total == totalBefore))
            continue;
        const int row = m_shown->rowOf(old);
        if (row < 0)
            return false;
        changed.emplace_back(row, total);
    }
    m_shown->follow(profile.invoices, *changes);
    if (owedChanged)
        showOutstanding();
    refillKeepingSelection(m_table, m_model, m_selectedId, [&] {
        for (const auto& [row, total] : changed) {
            m_shown->figure(row) = total;
            m_model->changeRows(row, row);
        }
    });
    return true;
}

CellTableModel::CellMaker InvoicesView::cells() const
{
    return [shown = std::shared_ptr<const Listed>(m_shown), figures = m_figures, currency = m_shownCurrency,
            now = m_listedAt](int row, int column) -> CellTableModel::Cell {
        const Invoice& invoice = (*shown)[row];
        switch (column) {
        case 0:
            return {invoice.number, Theme::text()};
        case 1:
            return {withControlsShown(invoice.clientName), Theme::text()};
        case 2:
            return {figures->dates.text(invoice.issued), Theme::text()};
        case 3:
            return {figures->dates.text(invoice.due),
                    InvoiceRules::isOverdue(invoice, now) ? Theme::bad() : Theme::text()};
        case 4: {
            const InvoiceList::StatusTag tag = InvoiceList::statusTag(invoice, now);
            return {tag.text, tag.color, true};
        }
        default:
            return {figures->totals.text(shown->figure(row), currency), Theme::text()};
        }
    };
}

void InvoicesView::refreshInspector()
{
    auto binding = m_selectedId ? m_state->binding(&Profile::invoices, *m_selectedId) : std::nullopt;
    m_inspectorPane.show(m_panes, std::move(binding), [this](auto invoice) {
        // The panel shows one invoice after another: Delete removes the one it shows as it is clicked.
        return new InvoiceInspector(m_state, m_ledger, std::move(invoice), [this](const QUuid& id) {
            const int row = m_model->rowOf(id);
            m_ledger->removeInvoice(id);
            select(std::nullopt);
            focusRowAfterDelete(m_table, row, m_newInvoice);
        });
    });
}

} // namespace nomira
