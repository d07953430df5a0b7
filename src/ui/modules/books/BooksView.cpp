/*
 * Shows one calendar year's ledger in three panes: account filters with entry counts on the left,
 * the year's entries as a table in the middle, and the year's sums with the year-end export on the
 * right. The year and the account filter live in the view. Each change to them, and each call of
 * the callback given to ViewRefresh, runs refresh(). refresh() recomputes YearBooks from the
 * profile and pushes counts, rows, labels and sums into the widgets. Rebuilding and manual entries
 * go through LedgerOperations. The export writes its package asynchronously and updates its result
 * line only while the view still exists.
 */
#include "modules/books/BooksView.h"

#include "model/AppState.h"
#include "model/MoneyFigures.h"
#include "modules/CellTable.h"
#include "modules/DesktopServices.h"
#include "modules/ModuleWidgets.h"
#include "modules/ResultLine.h"
#include "operations/LedgerOperations.h"
#include "services/DocumentWriter.h"
#include "services/Documents.h"
#include "theme/Divider.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/SideItem.h"
#include "theme/Theme.h"
#include "theme/ThreePane.h"
#include "theme/ToolButton.h"
#include "theme/ViewRefresh.h"
#include "util/Clock.h"
#include "util/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace nomira {

namespace {

// Income is drawn good and expense bad; every other account is muted.
QColor accountColor(const Stored<LedgerAccount>& account)
{
    if (account == LedgerAccount::income)
        return Theme::good();
    if (account == LedgerAccount::expense)
        return Theme::bad();
    return Theme::muted();
}

// Used for the toolbar's margins, the gaps between its widgets, and the width estimate in
// resizeEvent, so the estimate matches the real spacing.
constexpr int toolbarSpacing = 10;

// The year's navigation, then the actions on the same row when their whole titles fit beside it, or on
// a row of their own below it when not.
class WrappingToolbar : public QWidget {
public:
    // Everything starts on one row. The actions widget takes the row's stretch, which lets its
    // inner stretch push "Add manual entry" to the right edge.
    WrappingToolbar(const QList<QWidget*>& leading, QWidget* actions) : m_actions(actions)
    {
        auto* rows = new QVBoxLayout(this);
        rows->setContentsMargins(toolbarSpacing, toolbarSpacing, toolbarSpacing, toolbarSpacing);
        rows->setSpacing(8);
        m_first = new QHBoxLayout;
        m_first->setSpacing(toolbarSpacing);
        for (QWidget* widget : leading) {
            m_first->addWidget(widget);
            m_leading.append(widget);
        }
        m_first->addWidget(actions, 1);
        rows->addLayout(m_first);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The one-row width is both margins, plus the actions' hint, plus each leading widget's
        // hint and a gap. With actions of 300 and leading widgets of 24, 40 and 24, that is 20 +
        // 300 + 118 = 438. A toolbar 438 wide keeps one row; at 437 the actions wrap.
        int wanted = 2 * toolbarSpacing + m_actions->sizeHint().width();
        for (const QWidget* widget : std::as_const(m_leading))
            wanted += widget->sizeHint().width() + toolbarSpacing;
        const bool oneRow = wanted <= width();
        auto* rows = static_cast<QVBoxLayout*>(layout());
        // The actions sit on the first row exactly when m_first holds them. When that already
        // matches what the width wants, nothing moves, so repeated resizes do not re-add widgets.
        if (oneRow == (m_first->indexOf(m_actions) >= 0))
            return;
        if (oneRow) {
            // The widget must be removed from one layout before it is added to the other.
            rows->removeWidget(m_actions);
            m_first->addWidget(m_actions, 1);
        } else {
            m_first->removeWidget(m_actions);
            rows->addWidget(m_actions);
        }
    }

private:
    QList<QWidget*> m_leading;
    QWidget* m_actions;
    QHBoxLayout* m_first;
};

} // namespace

// The view opens on the current local year with no account filter.
BooksView::BooksView(AppState* state, LedgerOperations* ledger, QWidget* parent)
    : QWidget(parent), m_state(state), m_ledger(ledger), m_year(Clock::today().year())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThreePane(240, 340, buildSide(), buildMain(), buildInspector()));
    nameParts({{m_previous, "previousYearButton"},
               {m_next, "nextYearButton"},
               {m_yearLabel, "yearLabel"},
               {m_rebuild, "rebuildButton"},
               {m_addEntry, "addEntryButton"},
               {m_table, "table"},
               {m_model, "tableModel"},
               {m_listStack, "listStack"},
               {m_empty, "emptyList"},
               {m_inspectorHeader, "inspectorHeader"},
               {m_incomeRow, "incomeRow"},
               {m_expensesRow, "expensesRow"},
               {m_netRow, "netRow"},
               {m_taxRow, "taxRow"},
               {m_export, "exportButton"},
               {m_result, "resultLine"}});

    new ViewRefresh(m_state, this, [this] { refresh(); });
    // Fills every widget once at construction instead of waiting for the first refresh callback.
    refresh();
}

QWidget* BooksView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Accounts")));
    auto* items = new QVBoxLayout;
    items->setContentsMargins(8, 8, 8, 8);
    items->setSpacing(2);
    // Each side item captures its account (std::nullopt for all entries) and is stored in
    // m_accountItems, which refresh() walks to update counts and selection.
    const auto addItem = [&](std::optional<LedgerAccount> account, const QString& title,
                             const QString& symbol) {
        auto* item = new SideItem(title, symbol, 0, false);
        connect(item, &SideItem::clicked, this, [this, account] { setAccount(account); });
        items->addWidget(item);
        item->setObjectName(QStringLiteral("side-") + (account ? States::rawValue(*account) : allRecords));
        m_accountItems.emplace_back(account, item);
    };
    // "All entries" comes first, followed by one item per LedgerAccount in the order of
    // States::all, each titled with its raw value.
    addItem(std::nullopt, QStringLiteral("All entries"), QStringLiteral("book.closed"));
    for (const StateName<LedgerAccount>& account : States::all<LedgerAccount>())
        addItem(account.value, States::rawValue(account.value), QString());
    layout->addLayout(items);
    layout->addStretch();
    return side;
}

QWidget* BooksView::buildMain()
{
    auto* main = new QWidget;
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_previous = new ToolButton(QStringLiteral("chevron.left"), QString(), false);
    m_yearLabel = Theme::label(QString(), 16, QFont::DemiBold, Theme::Tone::text);
    m_next = new ToolButton(QStringLiteral("chevron.right"), QString(), false);
    m_rebuild = new GhostButton(QStringLiteral("Rebuild from invoices and expenses"),
                                QStringLiteral("arrow.triangle.2.circlepath"), Theme::text());
    m_addEntry = new GhostButton(QStringLiteral("Add manual entry"), QStringLiteral("plus"), Theme::text());
    auto* actions = new QWidget;
    auto* actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(toolbarSpacing);
    actionsRow->addWidget(m_rebuild);
    actionsRow->addStretch();
    actionsRow->addWidget(m_addEntry);
    // Previous, year and next lead the toolbar; the actions widget is the part that wraps.
    layout->addWidget(new WrappingToolbar({m_previous, m_yearLabel, m_next}, actions));
    layout->addWidget(new Divider);

    m_empty = new EmptyState(QStringLiteral("book.closed"), QString(),
                             QStringLiteral("Paid invoices and expenses post here automatically."));
    m_model =
        new CellTableModel({{QStringLiteral("Date"), 100, Theme::font(12)},
                            {QStringLiteral("Account"), 130, Theme::font(12)},
                            {QStringLiteral("Description"), 0, Theme::font(12.5)},
                            {QStringLiteral("Source"), 80, Theme::font(11.5)},
                            {QStringLiteral("Amount"), CellTableModel::fitsTexts, Theme::monoFont(12), true}},
                           this);
    // The description tells entries apart: the source, then the account give way before it would.
    m_table = cellTable(m_model, QStringLiteral("Ledger"), false, 2, {3, 1});
    // Holds both the empty state and the table; refresh() chooses which one is visible.
    m_listStack = new QStackedWidget;
    m_listStack->addWidget(m_empty);
    m_listStack->addWidget(m_table);
    layout->addWidget(m_listStack, 1);

    // The year buttons move by one with no bound, and each move refreshes the view.
    connect(m_previous, &ToolButton::clicked, this, [this] { setYear(m_year - 1); });
    connect(m_next, &ToolButton::clicked, this, [this] { setYear(m_year + 1); });
    connect(m_rebuild, &GhostButton::clicked, this, &BooksView::rebuild);
    connect(m_addEntry, &GhostButton::clicked, this, &BooksView::addManualEntry);
    return main;
}

QWidget* BooksView::buildInspector()
{
    auto* inspector = new QWidget;
    auto* layout = new QVBoxLayout(inspector);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_inspectorHeader = new PaneHeader(QString());
    layout->addWidget(m_inspectorHeader);

    auto* summary = new InspectorSection(QStringLiteral("Summary"));
    m_incomeRow = new ValueRow(QStringLiteral("Income"), QString());
    m_expensesRow = new ValueRow(QStringLiteral("Expenses"), QString());
    m_netRow = new ValueRow(QStringLiteral("Net"), QString());
    m_taxRow = new ValueRow(QStringLiteral("Tax held"), QString());
    for (ValueRow* row : {m_incomeRow, m_expensesRow, m_netRow, m_taxRow})
        summary->addRow(row);
    layout->addWidget(summary);

    auto* package = new InspectorSection(QStringLiteral("Year-end package"));
    QLabel* about =
        Theme::label(QStringLiteral("Ledger, invoices and expenses as CSV plus a summary, ready for "
                                    "your accountant. Nomira does not file taxes."),
                     12, QFont::Normal, Theme::Tone::muted);
    about->setWordWrap(true);
    package->addRow(about);
    // Its title is set in refresh() because it names the shown year.
    m_export = new GhostButton(QString(), QStringLiteral("shippingbox"), Theme::accent());
    auto* exportRow = new QHBoxLayout;
    exportRow->addWidget(m_export);
    exportRow->addStretch();
    package->rowsLayout()->addLayout(exportRow);
    m_result = new ResultLine;
    package->addRow(m_result);
    layout->addWidget(package);
    layout->addStretch();

    connect(m_export, &GhostButton::clicked, this, [this] { exportPackage(); });
    return inspector;
}

// Accepts any year; a year with no entries shows the empty state.
void BooksView::setYear(int year)
{
    m_year = year;
    refresh();
}

void BooksView::setAccount(std::optional<LedgerAccount> account)
{
    m_account = account;
    refresh();
}

void BooksView::rebuild()
{
    // After the rebuild, the notice goes through AppState.
    m_ledger->rebuildLedger();
    m_state->notify(QStringLiteral("Books rebuilt."));
}

void BooksView::addManualEntry()
{
    // The current filter is passed on, or std::nullopt when all accounts are shown.
    m_ledger->addManualEntry(m_account);
}

QCoro::Task<void> BooksView::exportPackage()
{
    // The year, folder, profile and time are copied before the await. The package therefore
    // reflects the state at the moment of the request, even if the user changes year while it is
    // being written.
    const int year = m_year;
    const QString folder = Documents::yearEndFolder(year);
    const Profile profile = m_state->profile();
    const QDateTime now = Clock::now();
    // The view may be destroyed during the await; the guard then becomes null, and the result line
    // is left alone.
    QPointer<BooksView> self(this);
    // A value means failure and holds the message to show; std::nullopt means the package was
    // written.
    const std::optional<QString> failure = co_await DocumentWriter::writeYearEnd(folder, profile, year, now);
    // The folder is shown also when the screen went meanwhile: the user asked for it.
    if (!failure)
        DesktopServices::reveal(folder);
    // Only the result line depends on the view still existing.
    if (self)
        m_result->setResult(failure ? *failure
                                    : QStringLiteral("\u2713 Exported to ") + Documents::displayPath(folder));
}

void BooksView::refresh()
{
    const Profile& profile = m_state->profile();
    // Computed once per refresh; the counts, rows and sums below all read from this one YearBooks.
    const YearBooks books = YearBooks::compute(profile.ledger, m_year, profile.currency);
    const QString year = QString::number(m_year);

    // Counts and selection are written only when they differ from what the item already shows.
    for (const auto& [account, item] : m_accountItems) {
        if (const int count = books.count(account); item->count() != count)
            item->setCount(count);
        // std::nullopt equals std::nullopt, so "All entries" is selected when no filter is set.
        if (item->isSelected() != (account == m_account))
            item->setSelected(account == m_account);
    }

    m_yearLabel->setText(year);
    const auto entries = books.filtered(m_account);
    // The listed records sit in a shared pointer that the cell lambda captures, so the model can
    // still read rows after refresh() returns.
    auto shown = std::make_shared<const ListedRecords<LedgerEntry>>(profile.ledger, entries);
    const auto cell = [shown, currency = profile.currency](int row, int column) -> CellTableModel::Cell {
        const LedgerEntry& entry = (*shown)[row];
        switch (column) {
        case 0:
            return {shortDate(entry.date), Theme::text()};
        case 1:
            return {entry.account.rawValue(), accountColor(entry.account), true};
        case 2:
            return {entry.description, Theme::text()};
        case 3:
            return {entry.source.rawValue(), Theme::faintText()};
        // Column 4 is the amount. An amount of zero or more is drawn good; a negative amount is
        // drawn bad.
        default:
            return {money(entry.amount, currency), entry.amount >= 0 ? Theme::good() : Theme::bad()};
        }
    };
    m_model->setRows(shown->size(), recordIds(shown), cell);
    m_empty->setTitle(QStringLiteral("No entries for ") + year);
    // The cast gives both branches of the conditional the same pointer type.
    m_listStack->setCurrentWidget(entries.empty() ? static_cast<QWidget*>(m_empty) : m_table);

    m_inspectorHeader->setTitle(QStringLiteral("Year ") + year);
    m_incomeRow->setValue(money(books.income, profile.currency));
    m_expensesRow->setValue(money(books.expenses, profile.currency));
    // Net is income minus expenses, so 12 000 of income against 4 500 of expenses shows 7 500.
    m_netRow->setValue(money(books.income - books.expenses, profile.currency));
    m_taxRow->setValue(money(books.taxCollected, profile.currency));
    m_export->setText(QStringLiteral("Export ") + year + QStringLiteral(" package"));
}

} // namespace nomira
