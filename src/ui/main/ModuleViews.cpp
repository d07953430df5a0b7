/*
 * Maps each module to a newly built instance of its screen. Each screen gets the application state
 * and the given parent, and all but home also get pointers to the one or two operation services it
 * works with.
 */
#include "main/ModuleViews.h"

#include "main/HomeView.h"
#include "model/AppState.h"
#include "modules/acquisition/AcquisitionView.h"
#include "modules/booking/BookingView.h"
#include "modules/books/BooksView.h"
#include "modules/budget/BudgetView.h"
#include "modules/calendar/CalendarView.h"
#include "modules/calls/CallsView.h"
#include "modules/campaigns/CampaignsView.h"
#include "modules/clients/ClientsView.h"
#include "modules/expenses/ExpensesView.h"
#include "modules/invoices/InvoicesView.h"
#include "modules/mail/MailView.h"
#include "modules/writing/WritingView.h"
#include "operations/Operations.h"

namespace nomira {

QWidget* createModuleView(Module module, AppState* state, QWidget* parent)
{
    // Bound by reference once, so every case hands out pointers into the same object that
    // state->operations() returns, not into a copy that would die when this function returns.
    const Operations& operations = state->operations();
    switch (module) {
    // Home is the only screen built from the state alone.
    case Module::home:
        return new HomeView(state, parent);
    case Module::mail:
        return new MailView(state, &operations.mail(), parent);
    case Module::calendar:
        return new CalendarView(state, &operations.records(), parent);
    // The client screen is the only one given two services: the records and the ledger.
    case Module::crm:
        return new ClientsView(state, &operations.records(), &operations.ledger(), parent);
    case Module::expenses:
        return new ExpensesView(state, &operations.ledger(), parent);
    case Module::budget:
        return new BudgetView(state, &operations.records(), parent);
    case Module::books:
        return new BooksView(state, &operations.ledger(), parent);
    case Module::invoicing:
        return new InvoicesView(state, &operations.ledger(), parent);
    case Module::copywriting:
        return new WritingView(state, &operations.records(), parent);
    case Module::scheduler:
        return new BookingView(state, &operations.booking(), parent);
    case Module::calls:
        return new CallsView(state, &operations.records(), parent);
    case Module::massmail:
        return new CampaignsView(state, &operations.acquisition(), parent);
    case Module::acquisition:
        return new AcquisitionView(state, &operations.acquisition(), parent);
    }
    // Every case listed above returns. A value outside them reaches Q_UNREACHABLE, and the nullptr
    // return only satisfies compilers that still expect a value after the switch.
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace nomira
