/*
 * Runs the expenses screen as three panes: a category list with counts, a table of the chosen
 * category's expenses with a total and a quick-entry bar, and an inspector for the selected
 * expense. refresh() updates the side, the list and the inspector, in that order. refreshList
 * first tries changeListInPlace, which redraws only the rows whose listed expense changed;
 * otherwise it builds a fresh ListedRecords snapshot and hands it, with the previous one, to
 * showRecords. The selection is kept as an id, and each new expense, whether added manually or
 * parsed from typed words, becomes selected.
 */
#include "modules/expenses/ExpensesView.h"

#include "model/AppState.h"
#include "model/MoneyFigures.h"
#include "modules/CellTable.h"
#include "modules/ListFocus.h"
#include "modules/ModuleWidgets.h"
#include "modules/NewRecordFocus.h"
#include "modules/QuickEntry.h"
#include "modules/TableSelection.h"
#include "modules/expenses/ExpenseInspector.h"
#include "operations/LedgerOperations.h"
#include "theme/Divider.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/PaneHeader.h"
#include "theme/SideItem.h"
#include "theme/ThreePane.h"
#include "theme/ViewRefresh.h"
#include "util/Format.h"
#include "util/Money.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace nomira {

ExpensesView::ExpensesView(AppState* state, LedgerOperations* ledger, QWidget* parent)
    : QWidget(parent), m_state(state), m_ledger(ledger), m_category(allRecords)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panes = new ThreePane(240, 320, buildSide(), buildMain(), nullptr);
    layout->addWidget(m_panes);
    nameParts({{m_quick, "quickEntry"},
               {m_addManually, "addManuallyButton"},
               {m_total, "totalLabel"},
               {m_table, "table"},
               {m_model, "tableModel"},
               {m_listStack, "listStack"},
               {m_empty, "emptyList"}});

    // ViewRefresh calls refresh() on state changes; the direct call fills the view once at
    // construction.
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

QWidget* ExpensesView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Categories")));
    auto* rows = new QWidget;
    auto* items = new QVBoxLayout(rows);
    items->setContentsMargins(8, 8, 8, 8);
    items->setSpacing(2);
    // Each side item is stored with its category key so refreshSide can update counts and
    // selection; the "All expenses" entry uses allRecords as its key.
    const auto addItem = [&](const QString& category, const QString& title, const QString& symbol) {
        auto* item = new SideItem(title, symbol, 0, false);
        connect(item, &SideItem::clicked, this, [this, category] { setCategory(category); });
        items->addWidget(item);
        item->setObjectName(QStringLiteral("side-") + category);
        m_categoryItems.emplace_back(category, item);
    };
    addItem(allRecords, QStringLiteral("All expenses"), QStringLiteral("creditcard"));
    for (const QString& name : expenseCategories())
        addItem(name, name, QString());
    items->addStretch();
    layout->addWidget(paneScrollArea(rows, false, side), 1);
    return side;
}

QWidget* ExpensesView::buildMain()
{
    auto* main = new QWidget;
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 10, 10, 10);
    toolbar->setSpacing(10);
    m_quick = new QuickEntry;
    m_quick->setMaximumWidth(560);
    m_quick->field()->setPlaceholderText(
        QStringLiteral("Type it: \"Adobe 79.99 yesterday\" or paste a receipt"));
    m_quick->field()->setAccessibleName(QStringLiteral("New expense in plain words"));
    m_addManually = new GhostButton(QStringLiteral("Add manually"), QStringLiteral("plus"), Theme::text());
    m_total = Theme::label(QString(), 13, QFont::DemiBold, Theme::Tone::text);
    toolbar->addWidget(m_quick, 1);
    toolbar->addWidget(m_addManually);
    toolbar->addStretch();
    toolbar->addWidget(m_total);
    layout->addLayout(toolbar);
    layout->addWidget(new Divider);

    m_empty = new EmptyState(QStringLiteral("creditcard"), QStringLiteral("No expenses"),
                             QStringLiteral("Type one in plain words above. Nomira fills in vendor, amount, "
                                            "category and date."));
    m_model =
        new CellTableModel({{QStringLiteral("Date"), 100, Theme::font(12)},
                            {QStringLiteral("Vendor"), 0, Theme::font(12.5, QFont::Medium)},
                            {QStringLiteral("Category"), 130, Theme::font(12)},
                            {QStringLiteral("Note"), 0, Theme::font(12)},
                            {QStringLiteral("Amount"), CellTableModel::fitsTexts, Theme::monoFont(12), true}},
                           this);
    // The vendor tells expenses apart: the note, then the category give way before it would.
    m_table = cellTable(m_model, QStringLiteral("Expenses"), true, 1, {3, 2});
    m_listStack = new QStackedWidget;
    m_listStack->addWidget(m_empty);
    m_listStack->addWidget(m_table);
    layout->addWidget(m_listStack, 1);

    connect(m_addManually, &GhostButton::clicked, this, &ExpensesView::addManually);
    connect(m_quick, &QuickEntry::submitted, this, [this] { addQuick(); });
    // Moving the current row selects that row's expense; an invalid index leaves the selection as
    // it is.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    select(m_model->idAt(current.row()));
            });
    return main;
}

void ExpensesView::setCategory(const QString& category)
{
    m_category = category;
    refreshSide();
    refreshList();
}

void ExpensesView::select(const QUuid& id)
{
    // m_selectedId is set before refreshList, so a current-row signal raised while the table
    // re-selects the same row returns here without refreshing again.
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    refreshList();
    refreshInspector();
}

void ExpensesView::insert(const Expense& expense)
{
    // The expense is added first so that select() finds it when the inspector's binding is built.
    m_ledger->addExpense(expense);
    select(expense.id);
}

void ExpensesView::addManually()
{
    insert(Expense{});
    // The inspector built by select() is the one that receives focus for the new record.
    focusNewRecord(m_inspectorPane.content());
}

QCoro::Task<void> ExpensesView::addQuick()
{
    const QString text = m_quick->text();
    // Empty text, or a switched-off expenses-write permission, sends no request and leaves the bar
    // as it is.
    if (text.isEmpty() || m_state->permission(CapabilityId::expensesWrite) == Permission::off)
        co_return;
    m_parsing = true;
    m_quick->setBusy(true);
    QPointer<ExpensesView> self(this);
    const std::optional<QUuid> selectedBefore = m_selectedId;
    // The expense is stored and booked even when the screen has gone meanwhile.
    QCoro::Task<std::optional<QUuid>> adding = m_ledger->addExpenseFromWords(text);
    const std::optional<QUuid> added = co_await std::move(adding);
    if (!self)
        co_return;
    if (added) {
        // A user who opened another expense meanwhile may be typing in it: its editor stays.
        if (m_selectedId == selectedBefore)
            select(*added);
        // Text typed since the request started is the user's next entry: only the sent text goes.
        if (m_quick->text() == text)
            m_quick->setText(QString());
    }
    // The busy state is cleared whatever the outcome; when no expense came back, the typed text
    // stays in the bar.
    m_parsing = false;
    m_quick->setBusy(false);
}

void ExpensesView::refresh()
{
    refreshSide();
    refreshList();
    refreshInspector();
}

void ExpensesView::refreshSide()
{
    m_counts.follow(m_state->profile().expenses);
    for (const auto& [category, item] : m_categoryItems) {
        // Setters run only when a value differs, so unchanged side items are left untouched on
        // each refresh.
        if (const int count = m_counts.of(category); item->count() != count)
            item->setCount(count);
        if (item->isSelected() != (category == m_category))
            item->setSelected(category == m_category);
    }
}

void ExpensesView::refreshList()
{
    // An in-place update, when possible, skips building a new snapshot and total.
    if (changeListInPlace())
        return;
    const Profile& profile = m_state->profile();
    const auto list = ExpenseList::list(profile.expenses, m_category);
    m_total->setText(QStringLiteral("Total ") +
                     money(ExpenseList::total(list, profile.currency), profile.currency));
    // The snapshot is shared as const with the cell function, so the table reads rows from the
    // same list it was filled from; m_shown keeps it for the next in-place comparison.
    auto shown = std::make_shared<ListedRecords<Expense>>(profile.expenses, list);
    const auto cell = [shown = std::shared_ptr<const ListedRecords<Expense>>(shown),
                       currency = profile.currency](int row, int column) -> CellTableModel::Cell {
        const Expense& expense = (*shown)[row];
        switch (column) {
        case 0:
            return {shortDate(expense.date), Theme::text()};
        case 1:
            return {expense.vendor, Theme::text()};
        case 2:
            return {expense.category, Theme::muted(), true};
        case 3:
            return {expense.note, Theme::muted()};
        default:
            return {money(expense.amount, currency), Theme::text()};
        }
    };
    // Another currency redraws every row.
    const bool sameCurrency = profile.currency == m_shownCurrency;
    m_shownCurrency = profile.currency;
    // These record what the snapshot was built for; changeListInPlace falls back to a full list
    // when either one differs.
    m_listedCategory = m_category;
    std::shared_ptr<const ListedRecords<Expense>> before = m_shown;
    m_shown = shown;
    showRecords(m_table, m_model, before, std::move(shown), cell, m_selectedId, sameCurrency);
    m_listStack->setCurrentWidget(list.empty() ? static_cast<QWidget*>(m_empty) : m_table);
}

bool ExpensesView::changeListInPlace()
{
    const Profile& profile = m_state->profile();
    if (m_category != m_listedCategory || profile.currency != m_shownCurrency)
        return false;
    const std::optional<std::vector<ListedRecords<Expense>::Change>> changes =
        m_shown->changesIn(profile.expenses);
    // Without a change list, this snapshot cannot follow the profile's expenses, so the list is
    // built again.
    if (!changes)
        return false;
    // Records of chunks the edit copied sit at new addresses; only those that differ are drawn again.
    // Every one is checked before anything changes: the rows are the table's own, read as it draws.
    const auto listed = [this](const Expense& expense) {
        return m_category == allRecords || expense.category == m_category;
    };
    std::vector<int> changed;
    bool amountChanged = false;
    for (const auto& [old, expense] : *changes) {
        // An equal record needs no redraw, even if it now sits at a new address.
        if (*old == *expense)
            continue;
        const bool wasListed = listed(*old);
        // An expense entering or leaving the category, or a new date, lists again.
        if (wasListed != listed(*expense) || (wasListed && old->date != expense->date))
            return false;
        // An expense outside the category both before and after the change touches no shown row.
        if (!wasListed)
            continue;
        // A listed expense that is not found in the snapshot forces a full rebuild.
        const int row = m_shown->rowOf(old);
        if (row < 0)
            return false;
        changed.push_back(row);
        amountChanged = amountChanged || old->amount != expense->amount;
    }
    // The snapshot adopts the new records only after every change has passed, so any early return
    // above leaves it intact for the full rebuild.
    m_shown->follow(profile.expenses, *changes);
    // Only an amount change recomputes the total, summing every shown row in the profile's
    // currency; a vendor or note edit leaves the label as it is.
    if (amountChanged) {
        MoneySum total(profile.currency);
        for (int row = 0; row < m_shown->size(); ++row)
            total.add((*m_shown)[row].amount);
        m_total->setText(QStringLiteral("Total ") + money(total.value(), profile.currency));
    }
    // Each changed row is redrawn on its own inside the refill, which restores the selected id
    // afterwards.
    refillKeepingSelection(m_table, m_model, m_selectedId, [&] {
        for (const int row : changed)
            m_model->changeRows(row, row);
    });
    return true;
}

void ExpensesView::refreshInspector()
{
    // Without a selection, no binding is passed to the inspector pane.
    auto binding = m_selectedId ? m_state->binding(&Profile::expenses, *m_selectedId) : std::nullopt;
    m_inspectorPane.show(m_panes, std::move(binding), [this](auto expense) {
        const QUuid id = expense.id();
        // The row is read before anything is removed so focus can move to the row after it, with
        // Add manually passed as the fallback. The selection is cleared before removal so the
        // refresh builds no inspector for the removed id.
        return new ExpenseInspector(m_state, m_ledger, std::move(expense), [this, id] {
            const int row = m_model->rowOf(id);
            m_selectedId.reset();
            m_ledger->removeExpense(id);
            refresh();
            focusRowAfterDelete(m_table, row, m_addManually);
        });
    });
}

} // namespace nomira
