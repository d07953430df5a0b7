// The Expenses, Budget and Bookkeeping modules inside the main window, over a sample studio's March.
#include "Screens.h"

#include "TestClock.h"
#include "main/MainView.h"
#include "model/AppState.h"
#include "modules/budget/BudgetView.h"
#include "modules/expenses/ExpensesView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"

namespace nomira {

namespace {

QDateTime sampleNow()
{
    // 26 March, late in the month, so most sample expenses fall in the current month and two in
    // February.
    return QDateTime(QDate(2026, 3, 26), QTime(10, 0), Qt::LocalTime);
}

Date on(int month, int day, int hour = 12)
{
    // Unlike the helper in the module screens, the month can be chosen; the hour defaults to noon.
    return Date::fromDateTime(QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::LocalTime));
}

Expense expense(Date date, const char* vendor, double amount, const char* category, const char* note = "")
{
    return Expense{.date = date,
                   .vendor = QString::fromUtf8(vendor),
                   .amount = amount,
                   .category = QString::fromUtf8(category),
                   .note = QString::fromUtf8(note)};
}

Invoice paid(const char* number, const char* client, double amount, Date paidAt, double taxRate = 0)
{
    // A paid invoice has no contact, one line at the whole amount, and an issue date 20 × 86400
    // seconds before payment. For example, a payment on 18 March was issued on 26 February.
    return Invoice{.number = QString::fromUtf8(number),
                   .clientName = QString::fromUtf8(client),
                   .items = {LineItem{.desc = QStringLiteral("Design work"), .qty = 1, .unitPrice = amount}},
                   .issued = paidAt.addingSeconds(-20 * 86400),
                   .status = InvoiceStatus::paid,
                   .taxRate = taxRate,
                   .paidAt = paidAt};
}

void sampleMoney(AppState& state)
{
    TestClock::pin(sampleNow());
    state.updateProfile([](Profile& p) {
        p.setupComplete = true;
        p.userName = QStringLiteral("Mira");
        p.currency = QStringLiteral("USD");
        // Turns on all selectable modules, so the window has a tab for each of the three money
        // screens.
        p.enabledModules.assign(Modules::selectable().begin(), Modules::selectable().end());
        p.expenses = {
            expense(on(3, 24), "Adobe Creative Cloud", 79.99, "Software", "Monthly seat"),
            expense(on(3, 21), "Amtrak", 148, "Travel", "Client workshop in Philadelphia, return trip"),
            expense(on(3, 19), "Blue Bottle Coffee", 18.5, "Meals", "Coffee with Jonas from Nordlys"),
            expense(on(3, 14), "Gotham Press and Bindery Company of Lower Manhattan", 412, "Marketing",
                    "Portfolio books, 20 copies, matte cover with foil stamping"),
            expense(on(3, 10), "Figma", 45, "Software"),
            expense(on(3, 3), "WeWork", 450, "Rent", "Hot desk, March"),
            expense(on(3, 2), "Stripe", 32.1, "Fees", "Card fees"),
            expense(on(2, 26), "B&H Photo", 1299, "Equipment", "Camera body"),
            expense(on(2, 12), "Delta", 389, "Travel", "Austin conference"),
        };
        // Against the March expenses: Software 79.99 + 45 = 124.99 of 150, Travel 148 of 160,
        // Marketing 412 of 300, Meals 18.5 of 200, and Rent 450 of 450. Equipment and Fees have no
        // envelope.
        p.budgets = {BudgetEnvelope{.category = QStringLiteral("Software"), .monthlyLimit = 150},
                     BudgetEnvelope{.category = QStringLiteral("Travel"), .monthlyLimit = 160},
                     BudgetEnvelope{.category = QStringLiteral("Marketing"), .monthlyLimit = 300},
                     BudgetEnvelope{.category = QStringLiteral("Meals"), .monthlyLimit = 200},
                     BudgetEnvelope{.category = QStringLiteral("Rent"), .monthlyLimit = 450}};
        // Two invoices were paid in March and one in February; two carry 8.875 percent tax.
        p.invoices = {paid("INV-0014", "Fernway Coffee Roasters", 4200, on(3, 18), 8.875),
                      paid("INV-0013", "Lumen Health", 2800, on(3, 5)),
                      paid("INV-0011", "Tidepool Studio", 1900, on(2, 20), 8.875)};
        // The ledger starts with one manual owner draw of -2000 on 1 March.
        p.ledger = {LedgerEntry{.date = on(3, 1),
                                .account = LedgerAccount::ownerDraw,
                                .description = QStringLiteral("Transfer to personal account"),
                                .amount = -2000,
                                .source = LedgerSource::manual}};
    });
    // Runs after updateProfile returns, so it works on the profile that already holds the sample
    // above.
    state.operations().ledger().rebuildLedger();
}

QWidget* mainWindowOn(AppState& state, Module module)
{
    sampleMoney(state);
    // The module is selected before MainView is built.
    state.setSelected(module);
    return new MainView(&state);
}

Screen screen(const char* name, const char* summary, QSize size, Module module)
{
    // One builder serves all three modules. It selects the fourth expense, the Gotham Press one
    // with the long vendor name and note, and the second envelope, Travel. Each selection happens
    // only when that view is found under the window.
    return {QString::fromLatin1(name), QString::fromLatin1(summary), size, [module](AppState& state) {
                QWidget* window = mainWindowOn(state, module);
                if (auto* expenses = window->findChild<ExpensesView*>())
                    expenses->select(state.profile().expenses[3].id);
                if (auto* budget = window->findChild<BudgetView*>())
                    budget->select(state.profile().budgets[1].id);
                return window;
            }};
}

// Each module is registered at both of these sizes.
const QSize large(1440, 900);
const QSize small(1100, 700);

const ScreenRegistration registration{
    screen("expenses", "expenses: categories, plain-words entry, table and an expense", large,
           Module::expenses),
    screen("budget", "budget: this month's figures, envelope bars and an envelope", large, Module::budget),
    screen("books", "bookkeeping: one year's ledger, sums and the year-end package", large, Module::books),
    screen("expenses-small", "expenses at 1100x700", small, Module::expenses),
    screen("budget-small", "budget at 1100x700", small, Module::budget),
    screen("books-small", "bookkeeping at 1100x700", small, Module::books),
};

} // namespace

} // namespace nomira
