// The Mail, Calendar, Clients and Invoices modules over a sample design studio, each opened on one record.
#include "Screens.h"

#include "TestClock.h"
#include "main/MainView.h"
#include "model/AppState.h"
#include "modules/calendar/CalendarView.h"
#include "modules/clients/ClientsView.h"
#include "modules/invoices/InvoiceInspector.h"
#include "modules/invoices/InvoicesView.h"
#include "modules/mail/MailView.h"
#include "operations/LedgerOperations.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "services/SecureStore.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>

namespace nomira {

namespace {

// The size for every registration in this file except invoices-small, and the size the
// confirmation picture is based on.
const QSize windowSize(1440, 900);

// The moment the pictures are taken at, so every run draws the same days and times.
QDateTime sampleNow()
{
    // Local time, so the pinned hour is 10:00 in whatever zone the tool runs in.
    return QDateTime(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime);
}

Date at(int day, int hour, int minute = 0)
{
    // Every sample date falls in March 2026, so day must be a valid March day. For example, at(12,
    // 12, 30) is 12:30 local time on the pinned day.
    return Date::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime));
}

Contact contact(const char* name, const char* company, const char* email, const char* stage,
                const char* notes = "")
{
    // The texts are converted from UTF-8, and every sample contact gets the same phone number. The
    // stage text is handed unchanged to Stored<ContactStage>::fromRawValue.
    return Contact{.name = QString::fromUtf8(name),
                   .company = QString::fromUtf8(company),
                   .email = QString::fromUtf8(email),
                   .phone = QStringLiteral("+1 415 555 0134"),
                   .stage = Stored<ContactStage>::fromRawValue(QString::fromUtf8(stage)),
                   .notes = QString::fromUtf8(notes)};
}

CalEvent event(const char* title, Date start, int minutes, const char* location = "",
               std::optional<QUuid> contactID = std::nullopt)
{
    // The end is the start plus the minutes in seconds, so the 75-minute lunch at 12:30 ends at
    // 13:45. contactID stays empty for events tied to no client.
    return CalEvent{.title = QString::fromUtf8(title),
                    .start = start,
                    .end = start.addingSeconds(minutes * 60),
                    .location = QString::fromUtf8(location),
                    .contactID = contactID};
}

Invoice invoice(const char* number, const Contact& client, const char* status, double amount, Date due,
                double taxRate = 0)
{
    // Each invoice has one "Design work" line of quantity 1 priced at the whole amount. It copies
    // the client's id, name and email, so it stays linked to that contact.
    return Invoice{.number = QString::fromUtf8(number),
                   .contactID = client.id,
                   .clientName = client.name,
                   .clientEmail = client.email,
                   .items = {LineItem{.desc = QStringLiteral("Design work"), .qty = 1, .unitPrice = amount}},
                   .due = due,
                   .status = Stored<InvoiceStatus>::fromRawValue(QString::fromUtf8(status)),
                   .taxRate = taxRate};
}

MailMessage mail(qint64 uid, const char* from, const char* subject, const char* body,
                 std::optional<LocalAI::Triage> triage)
{
    // The header date sets the minutes to 60 minus uid, padded to two digits. So uid 48 gives
    // 08:12:00, uid 42 gives 08:18:00, and each sample message gets its own time.
    return MailMessage{
        .uid = uid,
        .from = QString::fromUtf8(from),
        .subject = QString::fromUtf8(subject),
        .date = QStringLiteral("Thu, 12 Mar 2026 08:%1:00 +0100").arg(60 - uid, 2, 10, QChar(u'0')),
        .body = QString::fromUtf8(body),
        .triage = triage,
        .draft = std::nullopt};
}

LocalAI::Triage rated(qint64 importance, const char* category, const char* summary, bool needsReply)
{
    // The fields are passed by position in the order LocalAI::Triage takes them: importance,
    // category, summary, then whether a reply is needed.
    return LocalAI::Triage{importance, QString::fromUtf8(category), QString::fromUtf8(summary), needsReply};
}

Profile studioProfile()
{
    Profile p;
    p.setupComplete = true;
    p.userName = QStringLiteral("Mira");
    p.business = QStringLiteral("Independent brand and packaging design studio");
    // Only the four modules whose screens this file registers; invoicesWindow later widens this.
    p.enabledModules = {Module::mail, Module::calendar, Module::crm, Module::invoicing};
    p.mail.email = QStringLiteral("mira@studio-nomad.example");
    p.mail.imapHost = QStringLiteral("imap.studio-nomad.example");
    p.mail.smtpHost = QStringLiteral("smtp.studio-nomad.example");
    // The login name is the mail address itself.
    p.mail.username = p.mail.email;
    // 240 seconds before the pinned moment, that is 09:56 on 12 March.
    p.lastMailSync = Date::fromDateTime(sampleNow().addSecs(-240));

    const Contact ana = contact("Ana Ruiz", "Fernway Coffee", "ana@fernway.example", "active",
                                "Prefers calls before noon. Rebrand phase two starts in April.");
    const Contact jonas = contact("Jonas Berg", "Nordlys Outdoor", "jonas@nordlys.example", "lead");
    const Contact priya = contact("Priya Shah", "Lumen Health", "priya@lumen.example", "active");
    const Contact tom = contact("Tom Okafor", "Okafor & Daughters", "tom@okafor.example", "past");
    const Contact lea = contact("Léa Martin", "Atelier Sel", "lea@sel.example", "lead");
    const Contact kai = contact("Kai Nakamura", "Tidepool Games", "kai@tidepool.example", "active");
    // The order matters: contacts.front() is Ana, whom clientsScreen opens, and contacts[4] is
    // Léa, whom invoicesWindow bills.
    p.contacts = {ana, jonas, priya, tom, lea, kai};

    // The events span 4 to 30 March, and three fall on the pinned day. events.front(), the Fernway
    // review at 11:00, is the one calendarScreen opens. Contact ids come from the contacts above,
    // linking events to clients.
    p.events = {event("Fernway packaging review", at(12, 11), 60, "Studio", ana.id),
                event("Lunch with Jonas", at(12, 12, 30), 75, "Marlow & Sons", jonas.id),
                event("Portfolio shoot", at(12, 15), 120, "Pier 70"),
                event("Lumen kickoff", at(16, 9, 30), 90, "Video call", priya.id),
                event("Invoice run", at(17, 16), 30),
                event("Tidepool style frames", at(19, 14), 60, "Tidepool office", kai.id),
                event("Print proof check", at(20, 10), 45, "Gotham Press"),
                event("Atelier Sel intro call", at(23, 11), 30, "Phone", lea.id),
                event("Quarterly taxes", at(25, 9), 60),
                event("Fernway phase two", at(30, 10), 120, "Fernway HQ", ana.id),
                event("Yoga", at(4, 7), 60),
                event("Nordlys moodboard", at(6, 14), 60, "", jonas.id),
                event("Type foundry webinar", at(9, 17), 60)};

    // The list mixes sent and paid invoices, with due dates before and after the pinned day; only
    // INV-0011 carries tax, at 8.5 percent.
    p.invoices = {invoice("INV-0012", ana, "sent", 4200, at(20, 9)),
                  invoice("INV-0011", priya, "paid", 2800, at(2, 9), 8.5),
                  invoice("INV-0010", ana, "paid", 3600, at(1, 9)),
                  invoice("INV-0009", kai, "sent", 1900, at(5, 9)),
                  invoice("INV-0008", tom, "paid", 950, at(1, 9))};
    // One past the highest sample number, INV-0012.
    p.invoiceSeq = 13;

    // Listed by falling uid. messages.front(), uid 48, is the message mailScreen opens. The last
    // message carries no triage, giving one unrated message among rated ones.
    p.messages = {
        mail(48, "\"Ana Ruiz\" <ana@fernway.example>", "Phase two: timeline and quote",
             "Hi Mira,\n\nThe board loved the new bags. We'd like to start phase two in April: cups, the "
             "loyalty "
             "card and the menu boards. Could you send a quote and a rough timeline by "
             "Friday?\n\nThanks!\nAna",
             rated(5, "client", "Ana wants a quote and timeline for phase two by Friday.", true)),
        mail(47, "Gotham Press <proofs@gothampress.example>", "Proofs ready for pickup",
             "Your proofs for job 4471 are ready. We are open until 6pm.",
             rated(4, "meeting", "Print proofs are ready; pick up before 6pm.", false)),
        mail(46, "Jonas Berg <jonas@nordlys.example>", "Re: Lunch Thursday?",
             "Great, 12:30 at Marlow & Sons works. I'll bring the catalogue samples.",
             rated(3, "client", "Jonas confirms lunch Thursday 12:30 and will bring samples.", false)),
        mail(45, "Stripe <receipts@stripe.example>", "Receipt for your payment",
             "Amount paid $2,800.00 from Lumen Health.",
             rated(3, "invoice", "Lumen Health paid $2,800.", false)),
        mail(44, "Kai Nakamura <kai@tidepool.example>", "Style frames feedback",
             "Loving frames 2 and 5. Could we push the palette a bit warmer? Also, can we move Thursday's "
             "review?",
             rated(4, "client", "Kai likes frames 2 and 5, wants warmer colours and to move the review.",
                   true)),
        mail(43, "Design Weekly <hello@designweekly.example>", "This week: variable fonts everywhere",
             "Ten studios on how they ship variable fonts.",
             rated(1, "newsletter", "Newsletter on variable fonts.", false)),
        mail(42, "noreply@calendar.example", "Invitation: Lumen kickoff", "Monday 9:30 AM, video call.",
             std::nullopt)};
    return p;
}

void useSample(AppState& state)
{
    // Called first by each builder in this file. The clock is pinned before anything else, so
    // every later step works against 12 March 10:00. A sample mail password is stored under the
    // mail password account.
    TestClock::pin(sampleNow());
    SecureStore::writeSecret(QByteArrayLiteral("sample-password"), SecureStore::mailPasswordAccount);
    state.setProfile(studioProfile());
}

QWidget* mailScreen(AppState& state)
{
    useSample(state);
    auto* view = new MailView(&state, &state.operations().mail());
    // Selecting the first message's uid opens Ana's phase-two request.
    view->select(state.profile().messages.front().uid);
    return view;
}

QWidget* calendarScreen(AppState& state)
{
    useSample(state);
    auto* view = new CalendarView(&state, &state.operations().records());
    // The calendar is backed by the record operations, and it opens on the first event in the
    // list.
    view->select(state.profile().events.front().id);
    return view;
}

QWidget* clientsScreen(AppState& state)
{
    useSample(state);
    // The clients view takes the ledger operations as well as the record operations.
    auto* view = new ClientsView(&state, &state.operations().records(), &state.operations().ledger());
    view->select(state.profile().contacts.front().id);
    return view;
}

// The main window with every module on, on the invoices screen: the studio with a draft invoice for a
// client with a long name, several lines and tax, selected.
QWidget* invoicesWindow(AppState& state)
{
    useSample(state);
    // A reference into the profile, used for newInvoice before updateProfile below changes the
    // profile.
    const Contact& client = state.profile().contacts[4];
    // Only the draft's id is kept, for the selection after the window is built.
    const Invoice draft = state.operations().ledger().newInvoice(client);
    state.updateProfile([&](Profile& p) {
        // Turns on all selectable modules, replacing the four set by studioProfile.
        p.enabledModules.assign(Modules::selectable().begin(), Modules::selectable().end());
        // The edits go to the first invoice in the stored list; the view is then asked to select
        // the draft by its id.
        Invoice& stored = p.invoices.front();
        stored.clientName = QStringLiteral("Léa Martin-Vasconcelos de Albuquerque, Atelier Sel");
        // The line totals are 2 × 1450 = 2900, 3.5 × 95 = 332.5 and 1 × 33.335 = 33.335, which
        // makes 3265.835 in all. The third decimal place means the figures shown depend on
        // rounding.
        stored.items = {LineItem{.desc = QStringLiteral("Brand identity workshop (two days, on site)"),
                                 .qty = 2,
                                 .unitPrice = 1450},
                        LineItem{.desc = QStringLiteral("Logo refinements"), .qty = 3.5, .unitPrice = 95},
                        LineItem{.desc = QStringLiteral("Print proofs"), .qty = 1, .unitPrice = 33.335}};
        stored.taxRate = 7.25;
        stored.notes = QStringLiteral("Payable by bank transfer within 30 days.");
    });
    // The module is selected before MainView is built.
    state.setSelected(Module::invoicing);
    auto* window = new MainView(&state);
    // The selection is made only when an InvoicesView is found under the window.
    if (auto* view = window->findChild<InvoicesView*>())
        view->select(draft.id);
    return window;
}

// The confirmation is a window of its own: it is drawn over the screen where the window manager shows it.
QWidget* invoiceConfirmScreen(AppState& state)
{
    QWidget* window = invoicesWindow(state);
    // The window never drops below its minimum size hint. A hint of 1500x850, for example, gives
    // 1500x900. It is shown so the grab below draws it laid out.
    window->resize(windowSize.expandedTo(window->minimumSizeHint()));
    window->show();
    auto* view = window->findChild<InvoicesView*>();
    auto* inspector = view->findChild<InvoiceInspector*>();
    // Asking the inspector to send brings up the confirmation, which is then looked up by object
    // name among the inspector's children.
    inspector->requestSend();
    auto* box = inspector->findChild<QMessageBox*>(QStringLiteral("sendConfirmation"));
    // Handles pending events so the window and the box are laid out and painted before either is
    // grabbed.
    QApplication::processEvents();
    QPixmap picture = window->grab();
    const QPixmap dialog = box->grab();
    QPainter painter(&picture);
    // Darkens the whole picture with black at alpha 90 of 255, then draws the box on top, centred
    // across and 80 pixels down. A 400-pixel box on a 1440-pixel picture, for example, lands at x
    // 520.
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    painter.drawPixmap((picture.width() - dialog.width()) / 2, 80, dialog);
    painter.end();
    // Both grabs are already in the picture, so the box is closed and the window hidden, leaving
    // the label as the only thing shown.
    box->close();
    window->hide();
    auto* label = new QLabel;
    label->setPixmap(picture);
    // The pixmap is measured in device pixels, so dividing by its ratio gives the logical size. At
    // ratio 2, for example, 2880x1800 becomes 1440x900.
    label->setMinimumSize(picture.size() / picture.devicePixelRatio());
    // The window becomes a child of the label and so is deleted along with it.
    window->setParent(label);
    return label;
}

// Each entry gives a name, summary, size and builder, with default settings. invoices and
// invoices-small share invoicesWindow and differ only in size.
const ScreenRegistration registration{
    {QStringLiteral("mail"), QStringLiteral("mail: rated inbox with a message and its reply box"), windowSize,
     mailScreen},
    {QStringLiteral("calendar"), QStringLiteral("calendar: month grid, day list and an event"), windowSize,
     calendarScreen},
    {QStringLiteral("clients"), QStringLiteral("clients: pipeline with billed totals and a client"),
     windowSize, clientsScreen},
    {QStringLiteral("invoices"), QStringLiteral("invoices: list with filters and an invoice being edited"),
     windowSize, invoicesWindow},
    {QStringLiteral("invoices-small"), QStringLiteral("invoices at the smallest window size"),
     QSize(1100, 700), invoicesWindow},
    {QStringLiteral("invoices-confirm"), QStringLiteral("invoices: the send confirmation"), windowSize,
     invoiceConfirmScreen},
};

} // namespace

} // namespace nomira
