#include "main/ModuleViews.h"

#include "main/HomeView.h"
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

namespace nomira {

QWidget* createModuleView(Module module, AppState* state, QWidget* parent)
{
    switch (module) {
    case Module::home:
        return new HomeView(state, parent);
    case Module::mail:
        return new MailView(state, parent);
    case Module::calendar:
        return new CalendarView(state, parent);
    case Module::crm:
        return new ClientsView(state, parent);
    case Module::expenses:
        return new ExpensesView(state, parent);
    case Module::budget:
        return new BudgetView(state, parent);
    case Module::books:
        return new BooksView(state, parent);
    case Module::invoicing:
        return new InvoicesView(state, parent);
    case Module::copywriting:
        return new WritingView(state, parent);
    case Module::scheduler:
        return new BookingView(state, parent);
    case Module::calls:
        return new CallsView(state, parent);
    case Module::massmail:
        return new CampaignsView(state, parent);
    case Module::acquisition:
        return new AcquisitionView(state, parent);
    }
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace nomira
