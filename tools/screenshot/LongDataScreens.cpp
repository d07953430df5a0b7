// Every module in the main window with all tabs on, at the smallest window (1100x700) and a common laptop
// (1440x900), over data that strains the layout: an 80-character client name, a 150-character subject,
// and amounts in a currency whose figures run wide. Each screen opens one record.
#include "Screens.h"

#include "main/MainView.h"
#include "model/AppState.h"
#include "modules/acquisition/AcquisitionView.h"
#include "modules/budget/BudgetView.h"
#include "modules/calendar/CalendarView.h"
#include "modules/calls/CallsView.h"
#include "modules/campaigns/CampaignsView.h"
#include "modules/clients/ClientsView.h"
#include "modules/expenses/ExpensesView.h"
#include "modules/invoices/InvoicesView.h"
#include "modules/mail/MailView.h"
#include "modules/writing/WritingView.h"
#include "services/SecureStore.h"
#include "util/Clock.h"

namespace nomira {

namespace {

const QString longClient =
    QStringLiteral("Maria Alexandra Carvalho de Vasconcelos, Casa do Rio Boutique Hotel & Wine Estate");
const QString longSubject = QStringLiteral(
    "Re: Phase two of the rebrand for all forty-two shops: cups, loyalty cards, menu boards, window "
    "decals, the delivery bags and a revised timeline and quote");

Date on(int day, int hour, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime));
}

Profile longProfile()
{
    Profile p;
    p.setupComplete = true;
    p.userName = QStringLiteral("Mira");
    p.business = QStringLiteral("Independent brand and packaging design studio");
    p.currency = QStringLiteral("IDR");
    p.enabledModules.assign(Modules::selectable().begin(), Modules::selectable().end());
    p.mail.email = QStringLiteral("mira@studio-nomad.example");
    p.mail.displayName = QStringLiteral("Mira");
    p.mail.imapHost = QStringLiteral("imap.studio-nomad.example");
    p.mail.smtpHost = QStringLiteral("smtp.studio-nomad.example");
    p.mail.username = p.mail.email;
    p.lastMailSync = on(12, 9, 56);

    const Contact client{.name = longClient,
                         .company = QStringLiteral("Casa do Rio Boutique Hotel & Wine Estate"),
                         .email = QStringLiteral("maria.vasconcelos@casadorio-winehotel.example"),
                         .phone = QStringLiteral("+351 22 555 0134"),
                         .stage = ContactStage::active,
                         .notes = QStringLiteral("Prefers calls before noon.")};
    const Contact ana{.name = QStringLiteral("Ana Ruiz"),
                      .company = QStringLiteral("Fernway Coffee"),
                      .email = QStringLiteral("ana@fernway.example"),
                      .stage = ContactStage::lead};
    p.contacts = {client, ana};

    p.messages = {
        MailMessage{.uid = 48,
                    .from = QStringLiteral("\"%1\" <%2>").arg(client.name, client.email),
                    .subject = longSubject,
                    .date = QStringLiteral("Thu, 12 Mar 2026 08:12:00 +0100"),
                    .body = QStringLiteral("Hi Mira,\n\nThe board loved the new bags. Could you send a "
                                           "quote and a rough timeline by Friday?\n\nMaria"),
                    .triage =
                        LocalAI::Triage{5, QStringLiteral("client"),
                                        QStringLiteral("Maria wants a quote and a timeline for phase two "
                                                       "of the rebrand across all forty-two shops by "
                                                       "Friday, including cups, loyalty cards, menu "
                                                       "boards and the delivery bags."),
                                        true},
                    .draft = QStringLiteral("Hi Maria,\n\nThank you! The quote follows by Friday.\n\nMira")},
        MailMessage{.uid = 47,
                    .from = QStringLiteral("Ana Ruiz <ana@fernway.example>"),
                    .subject = QStringLiteral("Lunch Thursday?"),
                    .date = QStringLiteral("Thu, 12 Mar 2026 07:40:00 +0100"),
                    .body = QStringLiteral("12:30 at Marlow & Sons?"),
                    .triage = LocalAI::Triage{3, QStringLiteral("client"),
                                              QStringLiteral("Ana proposes lunch Thursday."), false}}};

    p.events = {CalEvent{.title = QStringLiteral("New event"), .start = on(12, 9), .end = on(12, 10)},
                CalEvent{.title = longSubject,
                         .start = on(12, 11),
                         .end = on(12, 12),
                         .location = QStringLiteral("Casa do Rio, terrace room on the second floor"),
                         .contactID = client.id},
                CalEvent{.title = QStringLiteral("Lunch with Ana"),
                         .start = on(12, 12, 30),
                         .end = on(12, 13, 30),
                         .location = QStringLiteral("Marlow & Sons"),
                         .contactID = ana.id}};

    p.invoices = {
        Invoice{.number = QStringLiteral("INV-0012"),
                .contactID = client.id,
                .clientName = client.name,
                .clientEmail = client.email,
                .items = {LineItem{.desc = QStringLiteral("Brand identity workshop (two days, on site)"),
                                   .qty = 2,
                                   .unitPrice = 145'000'000},
                          LineItem{.desc = QStringLiteral("Packaging system, forty-two shops"),
                                   .qty = 1,
                                   .unitPrice = 987'654'321.5}},
                .issued = on(2, 9),
                .due = on(30, 9),
                .status = InvoiceStatus::sent,
                .taxRate = 11,
                .notes = QStringLiteral("Payable by bank transfer within 30 days.")},
        Invoice{
            .number = QStringLiteral("INV-0011"),
            .contactID = ana.id,
            .clientName = ana.name,
            .clientEmail = ana.email,
            .items = {LineItem{.desc = QStringLiteral("Logo refinements"), .qty = 3, .unitPrice = 9'500'000}},
            .issued = on(1, 9),
            .due = on(8, 9),
            .status = InvoiceStatus::paid,
            .paidAt = on(6, 9)}};
    p.invoiceSeq = 13;

    p.expenses = {Expense{.date = on(10, 12),
                          .vendor = QStringLiteral("Gotham Press and Bindery Company of Lower Manhattan"),
                          .amount = 412'345'678.9,
                          .category = QStringLiteral("Marketing"),
                          .note = QStringLiteral("Portfolio books, twenty copies, foil stamping")},
                  Expense{.date = on(3, 12),
                          .vendor = QStringLiteral("Figma"),
                          .amount = 750'000,
                          .category = QStringLiteral("Software")}};
    p.budgets = {BudgetEnvelope{.category = QStringLiteral("Marketing"), .monthlyLimit = 500'000'000},
                 BudgetEnvelope{.category = QStringLiteral("Software"), .monthlyLimit = 2'500'000}};

    p.docs = {
        CopyDoc{.title = QStringLiteral("Packaging redesign for speciality coffee roasters — spring "
                                        "landing page"),
                .brief = QStringLiteral("Speciality coffee roasters with 2-10 staff. Calm, confident "
                                        "tone. About 300 words."),
                .content = QStringLiteral("# Coffee packaging design that sells the roast\n\nYour beans "
                                          "are exceptional. Your bags should say so."),
                .updatedAt = on(12, 9)}};
    p.booking.slug = QStringLiteral("mira-studio");
    p.booking.title = QStringLiteral("Book a 30-minute discovery call with Studio Nomad");
    p.rooms = {CallRoom{.name = QStringLiteral("Phase two kickoff with ") + longClient,
                        .createdAt = on(12, 8),
                        .contactID = client.id}};
    p.campaigns = {Campaign{.name = QStringLiteral("Spring collection for hotels and wine estates"),
                            .subject = longSubject,
                            .body = QStringLiteral("Hello {name},\n\nOur spring collection is here."),
                            .status = CampaignStatus::draft}};
    p.prospects = {Prospect{.name = longClient,
                            .title = QStringLiteral("Owner and Managing Director"),
                            .company = QStringLiteral("Casa do Rio Boutique Hotel & Wine Estate"),
                            .email = QStringLiteral("maria@casadorio-winehotel.example"),
                            .location = QStringLiteral("Porto, Portugal"),
                            .draft = QStringLiteral("Subject: ") + longSubject +
                                     QStringLiteral("\n\nHi Maria,\n\nI photograph boutique hotels."),
                            .status = ProspectStatus::drafted}};
    return p;
}

QWidget* longWindow(AppState& state, Module module, QSize size)
{
    Clock::pin(QDateTime(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime));
    SecureStore::setSecret(QStringLiteral("sample-password"), SecureStore::mailPasswordAccount);
    SecureStore::setSecret(QStringLiteral("sample-key"), SecureStore::apolloKeyAccount);
    state.setProfile(longProfile());
    state.rebuildLedger();
    state.setSelected(module);
    auto* window = new MainView(&state);
    window->resize(size);
    const Profile& p = state.profile();
    if (auto* view = window->findChild<MailView*>())
        view->select(p.messages.front().uid);
    if (auto* view = window->findChild<CalendarView*>())
        view->select(p.events[1].id);
    if (auto* view = window->findChild<ClientsView*>())
        view->select(p.contacts.front().id);
    if (auto* view = window->findChild<ExpensesView*>())
        view->select(p.expenses.front().id);
    if (auto* view = window->findChild<BudgetView*>())
        view->select(p.budgets.front().id);
    if (auto* view = window->findChild<InvoicesView*>())
        view->select(p.invoices.front().id);
    if (auto* view = window->findChild<WritingView*>())
        view->select(p.docs.front().id);
    if (auto* view = window->findChild<CallsView*>())
        view->select(p.rooms.front().id);
    if (auto* view = window->findChild<CampaignsView*>())
        view->select(p.campaigns.front().id);
    if (auto* view = window->findChild<AcquisitionView*>())
        view->select(p.prospects.front().id);
    return window;
}

QList<Screen> everyModule()
{
    QList<Screen> all;
    for (const QSize size : {QSize(1100, 700), QSize(1440, 900)}) {
        for (const Module module : Modules::all()) {
            const QString name =
                QStringLiteral("long-%1-%2").arg(Modules::rawValue(module)).arg(size.width());
            const QString summary = QStringLiteral("%1 at %2x%3 with long names, a long subject and a wide "
                                                   "currency")
                                        .arg(Modules::info(module).title)
                                        .arg(size.width())
                                        .arg(size.height());
            all.append({name, summary, size,
                        [module, size](AppState& state) { return longWindow(state, module, size); }});
        }
    }
    return all;
}

[[maybe_unused]] const bool registered = [] {
    screens().append(everyModule());
    return true;
}();

} // namespace

} // namespace nomira
