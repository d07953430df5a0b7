/*
 * Builds the expense pane with rows for vendor, amount, date, category and note. Every row's edit
 * goes through edit(), which copies the bound expense, applies the one change to the copy and
 * hands the whole record to LedgerOperations::editExpense instead of writing through the binding.
 * refresh() reads the stored expense back into the rows, and the delete button only calls the
 * owner's callback.
 */
#include "modules/expenses/ExpenseInspector.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "operations/LedgerOperations.h"
#include "theme/FieldText.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/Theme.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nomira {

namespace {

// Each category name serves as both value and label, so the stored category string is what
// setSelection matches.
QList<ChoiceRow::Option> categoryOptions()
{
    QList<ChoiceRow::Option> options;
    for (const QString& name : expenseCategories())
        options.append({name, name});
    return options;
}

} // namespace

ExpenseInspector::ExpenseInspector(AppState* state, LedgerOperations* ledger, RecordRef<Expense> expense,
                                   std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), m_state(state), m_ledger(ledger), m_expense(std::move(expense)),
      m_vendor(new TextRow(QStringLiteral("Vendor"), false)),
      m_amount(new AmountRow(QStringLiteral("Amount"))), m_date(new DateRow(QStringLiteral("Date"), false)),
      m_category(new ChoiceRow(QStringLiteral("Category"), categoryOptions())),
      m_note(new TextRow(QStringLiteral("Note"), true)),
      m_delete(new GhostButton(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Expense"), m_delete));

    auto* details = new InspectorSection(QStringLiteral("Details"));
    details->addRow(m_vendor);
    details->addRow(m_amount);
    details->addRow(m_date);
    details->addRow(m_category);
    details->addRow(m_note);
    layout->addWidget(details);
    layout->addStretch();

    connect(m_vendor, &TextRow::edited, this,
            [this](const QString& text) { edit([&](Expense& e) { e.vendor = text; }); });
    connect(m_amount, &AmountRow::edited, this,
            [this](double value) { edit([&](Expense& e) { e.amount = value; }); });
    connect(m_date, &DateRow::edited, this, [this](const QDateTime& value) {
        edit([&](Expense& e) { e.date = Date::fromDateTime(value); });
    });
    connect(m_category, &ChoiceRow::picked, this,
            [this](const QVariant& value) { edit([&](Expense& e) { e.category = value.toString(); }); });
    connect(m_note, &TextRow::edited, this,
            [this](const QString& text) { edit([&](Expense& e) { e.note = text; }); });
    connect(m_delete, &GhostButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });

    nameParts({{m_vendor, "vendorField"},
               {m_amount, "amountField"},
               {m_date, "dateField"},
               {m_category, "categoryPicker"},
               {m_note, "noteField"},
               {m_delete, "deleteButton"}});
    makeLastTabStop(m_delete, this);
    refresh();
}

// The change is applied to a copy, so the binding is not written here; the ledger receives the
// full record, and an amount edit, for example, passes the current vendor, date, category and note
// along unchanged.
template <class Change> void ExpenseInspector::edit(Change&& change)
{
    Expense edited = m_expense.get();
    change(edited);
    m_ledger->editExpense(edited);
}

void ExpenseInspector::refresh()
{
    const Expense& expense = m_expense.get();
    showStoredText(m_vendor, expense.vendor);
    // The profile's currency is passed on every refresh, so a currency change shows in the amount
    // row the next time.
    m_amount->setValue(expense.amount, m_state->profile().currency);
    // The date is left alone while its picker has focus, so a refresh arriving mid-edit does not
    // reset a date being typed.
    if (!m_date->picker()->hasFocus())
        m_date->setDateTime(expense.date.toDateTime());
    m_category->setSelection(expense.category);
    showStoredText(m_note, expense.note);
}

} // namespace nomira
