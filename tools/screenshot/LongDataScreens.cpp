// Every module in the main window with all tabs on, at the smallest window (1100x700) and a common laptop
// (1440x900), over a profile as heavy as a real one: 60 clients, 40 mails, 9 events today, 200 invoices in
// rupiah up to a trillion, 300 expenses, names of 80 characters and texts in Arabic, Hebrew, Japanese,
// Thai, Devanagari and emoji. Each screen opens one record, so its inspector shows. The environment
// variable NOMIRA_SCREENSHOT_CURRENCY draws the same figures in another currency (JPY, EUR).
#include "Screens.h"

#include "TestClock.h"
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
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"

#include <cmath>

namespace nomira {

namespace {

// Reused as a contact, the front invoice's client, the first prospect and part of a call room
// name, so the longest name appears in every module.
const QString longClient =
    QStringLiteral("Maria Alexandra Carvalho de Vasconcelos, Casa do Rio Boutique Hotel & Wine Estate");
const QString longSubject = QStringLiteral(
    "Re: Phase two of the rebrand for all forty-two shops: cups, loyalty cards, menu boards, window "
    "decals, the delivery bags and a revised timeline and quote");
// The Arabic and Japanese name and subject pairs are reused the same way, so each module carries
// right-to-left and CJK text in both names and titles.
const QString arabicClient = QStringLiteral("شركة الأمل للتجارة والمقاولات العامة");
const QString arabicSubject =
    QStringLiteral("عرض السعر للمرحلة الثانية من إعادة تصميم العلامة (3 نسخ) قبل يوم الخميس");
const QString japaneseClient = QStringLiteral("株式会社さくらデザイン事務所 東京本社");
const QString japaneseSubject =
    QStringLiteral("来週の打ち合わせについて：新しいパッケージデザインの見積もりと納期のご相談");

// The given month, day and hour of the fixed year. Records spread over the first three months use
// this.
Date inMonth(int month, int day, int hour)
{
    return Date::fromDateTime(QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::LocalTime));
}

// A moment in March, the month the pictures are taken in.
Date on(int day, int hour, int minute = 0)
{
    // Minutes default to 0; today's events pass 30 so they start on the half hour.
    return Date::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime));
}

// The i-th of a list, round and round.
QString pick(const QStringList& list, int i)
{
    // The list must not be empty and i must not be negative, since the index is i modulo the size.
    // For example, a 16-name list with i = 20 gives item 4.
    return list.at(i % list.size());
}

// Sixty contacts: three hand-made ones at the front, then 57 generated for indexes 3 to 59.
std::vector<Contact> clients()
{
    const QStringList first = {"Ana",   "Jonas",  "Priya",  "Kwame", "Lena", "Mateo",  "Sofia", "Hiro",
                               "Amara", "Tomasz", "Ingrid", "Luca",  "Yara", "Dmitri", "Chloe", "Rafael"};
    const QStringList last = {"Ruiz",   "Berg",   "Natarajan", "Mensah", "Vogel", "Silva",
                              "Rossi",  "Tanaka", "Okafor",    "Nowak",  "Lund",  "Moreau",
                              "Haddad", "Petrov", "Dubois",    "Costa"};
    const QStringList companies = {"Fernway Coffee Roasters",
                                   "Nordlys Studio",
                                   "Lumen Health",
                                   "Tidepool Studio",
                                   "Harbour & Pine Architects",
                                   "Kiln Ceramics",
                                   "Brightwater Dental Group",
                                   "Atlas Freight Forwarding"};
    const QStringList stages = {"lead", "active", "past"};
    std::vector<Contact> all;
    // The first three contacts are the ones other records point at. Today's events and the first
    // three call rooms link to contacts 0 to 2, and mails start from contact 0.
    all.push_back({.name = longClient,
                   .company = QStringLiteral("Casa do Rio Boutique Hotel & Wine Estate"),
                   .email = QStringLiteral("maria.vasconcelos@casadorio-winehotel.example"),
                   .phone = QStringLiteral("+351 22 555 0134"),
                   .stage = ContactStage::active,
                   .notes = QStringLiteral("Prefers calls before noon.")});
    all.push_back({.name = arabicClient,
                   .company = QStringLiteral("مؤسسة الأمل"),
                   .email = QStringLiteral("info@alamal-trading.example"),
                   .phone = QStringLiteral("+971 4 555 0199"),
                   .stage = ContactStage::active,
                   .notes = QStringLiteral("المرحلة 2 (3 نسخ) قبل نهاية الشهر")});
    all.push_back({.name = japaneseClient,
                   .company = QStringLiteral("さくらデザイン"),
                   .email = QStringLiteral("yamada@sakura-design.example"),
                   .phone = QStringLiteral("+81 3 5555 0123"),
                   .stage = ContactStage::lead,
                   .notes = QStringLiteral("山田花子さん：午前中の連絡を希望")});
    // Names in the other scripts the interface draws, one each.
    const QStringList others = {QStringLiteral("חברת השלום בע״מ (ירושלים)"),
                                QStringLiteral("บริษัท ช่างภาพไทย จำกัด"), QStringLiteral("नमस्ते ट्रेडिंग कंपनी"),
                                QStringLiteral("Café Lumière ☕🎉")};
    // Indexes 3 to 6 take the four names in others. Later indexes join the first name at i with
    // the last name at i*7 mod 16; for i = 7 that is first[7] with last[49 % 16 = 1].
    for (int i = 3; i < 60; ++i) {
        const QString name =
            i < 3 + others.size() ? others[i - 3] : pick(first, i) + u' ' + pick(last, i * 7);
        const QString company = pick(companies, i);
        // Indexes with i % 9 == 4 (4, 13, 22, … 58) append " and partners of " and the company, to
        // make extra-long names.
        all.push_back({.name = i % 9 == 4 ? name + QStringLiteral(" and partners of ") + company : name,
                       .company = company,
                       .email = QStringLiteral("%1.%2@example.com").arg(pick(first, i).toLower()).arg(i),
                       .phone = QStringLiteral("+1 415 555 %1").arg(1000 + i),
                       .stage = Stored<ContactStage>::fromRawValue(pick(stages, i))});
    }
    return all;
}

// Forty messages, sent in turn by the first 12 contacts, so the first contact sends messages 0,
// 12, 24 and 36.
std::vector<MailMessage> mails(const RecordList<Contact>& clients)
{
    std::vector<MailMessage> all;
    const QStringList subjects = {"Lunch Thursday?",
                                  "Invoice INV-0187 received, thank you",
                                  "Quick question about the menu boards",
                                  "Your subscription renews on 1 April",
                                  "Photos from the workshop",
                                  "Can we move Friday's call to Monday morning?",
                                  "New brief: autumn range"};
    for (int i = 0; i < 40; ++i) {
        const Contact& from = clients[size_t(i % 12)];
        QString subject = pick(subjects, i);
        // Messages 0, 1 and 2 put the long, Arabic and Japanese subjects at the top of the list,
        // and messages 9 and 10 repeat two of them further down.
        if (i == 0)
            subject = longSubject;
        else if (i == 1 || i == 9)
            subject = arabicSubject;
        else if (i == 2 || i == 10)
            subject = japaneseSubject;
        // Importance runs 5, 4, 3, 2, 1 over each group of five. The last triage field is true
        // only for 5 and 4, that is for i % 5 of 0 or 1.
        const int importance = 5 - i % 5;
        all.push_back(MailMessage{
            .uid = 400 - i,
            .from = QStringLiteral("\"%1\" <%2>").arg(from.name, from.email),
            .subject = subject,
            .date = QDateTime(QDate(2026, 3, 12).addDays(-i / 4), QTime(8, 0).addSecs(-i * 1700))
                        .toString(Qt::RFC2822Date),
            .body = QStringLiteral("Hi Mira,\n\nCould you send a quote and a rough timeline by Friday?\n\n") +
                    from.name,
            .triage =
                LocalAI::Triage{importance, QStringLiteral("client"),
                                i == 1 ? arabicSubject
                                       : QStringLiteral("%1 asks for a quote and a timeline for the next "
                                                        "phase, including cups, cards and bags.")
                                             .arg(from.name),
                                importance >= 4},
            .draft = i == 0 ? QStringLiteral("Hi Maria,\n\nThank you! The quote follows by Friday.\n\nMira")
                            : QString()});
    }
    return all;
}

// Nine events on the pinned day, plus a morning and an afternoon event on each odd day of the
// month.
std::vector<CalEvent> events(const RecordList<Contact>& clients)
{
    std::vector<CalEvent> all;
    const QStringList titles = {"Standup with the print shop",
                                longSubject,
                                arabicSubject,
                                "Lunch with Ana",
                                japaneseSubject,
                                "Review packaging proofs",
                                "Call with Jonas",
                                "Portfolio photography",
                                "Invoice run and bookkeeping"};
    for (int i = 0; i < 9; ++i) {
        // Today's i-th event starts at 8 + i, on the half hour for odd i, and ends at 9 + i. So i
        // = 1 runs 09:30–10:00 and i = 2 runs 10:00–11:00. They link to contacts 0, 1, 2 in turn.
        all.push_back(CalEvent{
            .title = titles[i],
            .start = on(12, 8 + i, i % 2 * 30),
            .end = on(12, 9 + i),
            .location = i == 1 ? QStringLiteral("Casa do Rio, terrace room on the second floor") : QString(),
            .contactID = clients[size_t(i % 3)].id});
    }
    // Days 1, 3, … 31 make 16 days, so 32 events. The morning title is Arabic on days divisible by
    // 3, and the afternoon title is Japanese on days divisible by 5.
    for (int day = 1; day <= 31; day += 2) {
        if (day == 12)
            continue;
        all.push_back(CalEvent{.title = day % 3 == 0 ? arabicSubject : pick(titles, day),
                               .start = on(day, 10),
                               .end = on(day, 11)});
        all.push_back(CalEvent{.title = day % 5 == 0 ? japaneseSubject : QStringLiteral("Client call"),
                               .start = on(day, 15),
                               .end = on(day, 16)});
    }
    return all;
}

// Two hundred invoices spread over all 60 clients in turn.
std::vector<Invoice> invoices(const RecordList<Contact>& clients)
{
    std::vector<Invoice> all;
    const QStringList statuses = {"paid", "sent", "draft", "sent", "paid"};
    for (int i = 0; i < 200; ++i) {
        const Contact& client = clients[size_t(i % 60)];
        // From a million rupiah up to a trillion, with cents.
        const double price = std::round(1.5e6 * std::pow(666'666.0, i / 199.0)) + 0.87;
        // Months 1 to 3 and days 1 + i % 27, so the day never passes 27 and always exists in
        // February. The due date is 30 days after issue.
        const Date issued = inMonth(1 + i % 3, 1 + i % 27, 9);
        // Numbers count down and are padded to four digits: i = 0 is INV-0200 and i = 199 is
        // INV-0001.
        Invoice invoice{.number = QStringLiteral("INV-%1").arg(200 - i, 4, 10, QChar(u'0')),
                        .contactID = client.id,
                        .clientName = client.name,
                        .clientEmail = client.email,
                        .items = {LineItem{.desc = i % 7 == 1   ? arabicSubject
                                                   : i % 7 == 2 ? japaneseSubject
                                                                : QStringLiteral("Brand identity workshop"),
                                           .qty = double(1 + i % 3),
                                           .unitPrice = price}},
                        .issued = issued,
                        .due = issued.addingSeconds(30 * 86400),
                        .status = Stored<InvoiceStatus>::fromRawValue(pick(statuses, i)),
                        .taxRate = i % 2 ? 11.0 : 0.0,
                        .notes = QStringLiteral("Payable by bank transfer within 30 days.")};
        // Only paid invoices get a paid date, ten days after issue.
        if (invoice.status == InvoiceStatus::paid)
            invoice.paidAt = issued.addingSeconds(10 * 86400);
        all.push_back(invoice);
    }
    // The front invoice, the one the invoices screen selects, is rebuilt as the hardest case: the
    // long client name, a 1e12 price, 1000 units at a fractional price, a Thai line with emoji,
    // and notes in two languages.
    all.front().clientName = longClient;
    all.front().items = {
        LineItem{.desc = QStringLiteral("Brand identity workshop (two days, on site)"),
                 .qty = 2,
                 .unitPrice = 145'000'000},
        LineItem{.desc = arabicSubject, .qty = 1, .unitPrice = 1e12},
        LineItem{.desc = japaneseSubject, .qty = 1000, .unitPrice = 987'654'321.5},
        LineItem{.desc = QStringLiteral("ออกแบบบรรจุภัณฑ์ใหม่ (2 แบบ) ☕🎉"), .qty = 1.5, .unitPrice = 12.5}};
    all.front().notes =
        QStringLiteral("Payable by bank transfer within 30 days.\nالدفع خلال 30 يومًا (تحويل بنكي).");
    // Invoice 0 came out of the loop as paid, since statuses[0] is "paid". Setting it to sent and
    // clearing paidAt keeps the two fields in step.
    all.front().status = InvoiceStatus::sent;
    all.front().paidAt.reset();
    return all;
}

// Three hundred expenses over three months, with the day capped at 28 so February dates are valid.
std::vector<Expense> expenses()
{
    const QStringList vendors = {"Gotham Press and Bindery Company of Lower Manhattan",
                                 "Figma",
                                 "Adobe Creative Cloud",
                                 "مطبعة النور للطباعة والنشر",
                                 "東京印刷株式会社",
                                 "Garuda Indonesia",
                                 "WeWork",
                                 "Blue Bird Taxi"};
    const QStringList categories = {"Marketing", "Software", "Travel", "Rent", "Meals", "Equipment"};
    std::vector<Expense> all;
    for (int i = 0; i < 300; ++i) {
        // Expense 0 gets a fixed large amount. The others are 25,000 × 1.05^(i % 120), rising to
        // about 8.3 million at i = 119 and starting again at i = 120.
        all.push_back(Expense{.date = inMonth(1 + i % 3, 1 + i % 28, 12),
                              .vendor = pick(vendors, i),
                              .amount = i == 0 ? 412'345'678.9 : std::round(25'000 * std::pow(1.05, i % 120)),
                              .category = pick(categories, i),
                              .note = i % 4 == 0
                                          ? QStringLiteral("Portfolio books, twenty copies, foil stamping")
                                          : QString()});
    }
    return all;
}

Profile longProfile()
{
    Profile p;
    p.setupComplete = true;
    p.userName = QStringLiteral("Mira");
    p.business = QStringLiteral("Independent brand and packaging design studio");
    // Without NOMIRA_SCREENSHOT_CURRENCY the profile uses IDR. The figures stay the same numbers
    // whatever currency draws them.
    p.currency = qEnvironmentVariable("NOMIRA_SCREENSHOT_CURRENCY", QStringLiteral("IDR"));
    p.enabledModules.assign(Modules::selectable().begin(), Modules::selectable().end());
    p.mail.email = QStringLiteral("mira@studio-nomad.example");
    p.mail.displayName = QStringLiteral("Mira");
    p.mail.imapHost = QStringLiteral("imap.studio-nomad.example");
    p.mail.smtpHost = QStringLiteral("smtp.studio-nomad.example");
    p.mail.username = p.mail.email;
    // The last sync is set to 09:56 on the pinned day, four minutes before the pinned time of
    // 10:00.
    p.lastMailSync = on(12, 9, 56);

    // Contacts are filled first because messages, events and invoices read them and copy their
    // ids.
    p.contacts = clients();
    p.messages = mails(p.contacts);
    p.events = events(p.contacts);
    p.invoices = invoices(p.contacts);
    // 201 is one past INV-0200, the highest number generated above.
    p.invoiceSeq = 201;
    p.expenses = expenses();
    // Limits range from 2.5 million to a trillion. The Arabic and Japanese categories match no
    // expense category, so those envelopes have no spending to show.
    p.budgets = {
        BudgetEnvelope{.category = QStringLiteral("Marketing"), .monthlyLimit = 1'000'000'000'000},
        BudgetEnvelope{.category = QStringLiteral("Software"), .monthlyLimit = 22'500'000'000},
        BudgetEnvelope{.category = QStringLiteral("Travel"), .monthlyLimit = 2'500'000},
        BudgetEnvelope{.category = QStringLiteral("مصاريف الطباعة والتغليف"), .monthlyLimit = 90'000'000},
        BudgetEnvelope{.category = QStringLiteral("交通費と出張費"), .monthlyLimit = 15'000'000}};

    const QString docTitle =
        QStringLiteral("Packaging redesign for speciality coffee roasters — %1 landing page");
    // Only the front document, the one the writing screen selects, has a brief and content. It
    // also has the latest update time.
    p.docs = {
        CopyDoc{.title = docTitle.arg(QStringLiteral("spring")),
                .brief = QStringLiteral("Speciality coffee roasters with 2-10 staff. Calm, confident "
                                        "tone. About 300 words."),
                .content = QStringLiteral("# Coffee packaging design that sells the roast\n\nYour beans "
                                          "are exceptional. Your bags should say so."),
                .updatedAt = on(12, 9)},
        CopyDoc{.title = docTitle.arg(QStringLiteral("summer")), .updatedAt = on(11, 9)},
        CopyDoc{.title = japaneseSubject, .kind = QStringLiteral("Email"), .updatedAt = on(10, 9)},
        CopyDoc{.title = arabicSubject, .kind = QStringLiteral("Email"), .updatedAt = on(9, 9)}};
    p.booking.slug = QStringLiteral("mira-studio");
    p.booking.title = QStringLiteral("Book a 30-minute discovery call with Studio Nomad");
    // The first three rooms link to contacts 0 to 2; the last has no contact.
    p.rooms = {CallRoom{.name = QStringLiteral("Phase two kickoff with ") + longClient,
                        .createdAt = on(12, 8),
                        .contactID = p.contacts[0].id},
               CallRoom{.name = arabicSubject, .createdAt = on(11, 8), .contactID = p.contacts[1].id},
               CallRoom{.name = japaneseSubject, .createdAt = on(10, 8), .contactID = p.contacts[2].id},
               CallRoom{.name = QStringLiteral("Weekly studio review"), .createdAt = inMonth(2, 20, 8)}};
    p.campaigns = {Campaign{.name = QStringLiteral("Spring collection for hotels and wine estates"),
                            .subject = longSubject,
                            .body = QStringLiteral("Hello {name},\n\nOur spring collection is here."),
                            .status = CampaignStatus::draft},
                   Campaign{.name = arabicSubject,
                            .subject = arabicSubject,
                            .status = CampaignStatus::sent,
                            .sentCount = 58,
                            .sentAt = inMonth(2, 14, 10)},
                   Campaign{.name = japaneseSubject, .subject = japaneseSubject}};
    // Thirty prospects. The first three carry the long, Arabic and Japanese names. Only the first
    // has a draft and the drafted status; the rest are found.
    for (int i = 0; i < 30; ++i) {
        p.prospects.push_back(
            Prospect{.name = i == 0   ? longClient
                             : i == 1 ? arabicClient
                             : i == 2 ? japaneseClient
                                      : QStringLiteral("Prospect %1 Lindqvist").arg(i),
                     .title = QStringLiteral("Owner and Managing Director"),
                     .company = QStringLiteral("Casa do Rio Boutique Hotel & Wine Estate"),
                     .email = QStringLiteral("owner%1@casadorio-winehotel.example").arg(i),
                     .location = QStringLiteral("Porto, Portugal"),
                     .draft = i == 0 ? QStringLiteral("Subject: ") + longSubject +
                                           QStringLiteral("\n\nHi Maria,\n\nI photograph boutique hotels.")
                                     : QString(),
                     .status = i == 0 ? ProspectStatus::drafted : ProspectStatus::found});
    }
    return p;
}

// Pins the clock, stores the sample secrets, loads the heavy profile, rebuilds the ledger and
// selects the module before building the window. Then it selects one record in each module view
// the window contains, so its inspector opens.
QWidget* longWindow(AppState& state, Module module, QSize size)
{
    TestClock::pin(QDateTime(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime));
    SecureStore::writeSecret(QByteArrayLiteral("sample-password"), SecureStore::mailPasswordAccount);
    SecureStore::writeSecret(QByteArrayLiteral("sample-key"), SecureStore::apolloKeyAccount);
    state.setProfile(longProfile());
    // The profile's invoices and expenses were placed in it directly, so the ledger is rebuilt
    // from them before any view reads it.
    state.operations().ledger().rebuildLedger();
    state.setSelected(module);
    auto* window = new MainView(&state);
    window->resize(size);
    const Profile& p = state.profile();
    // findChild returns null for a view that is not in the window, so each select only runs where
    // that module's view exists. Every view except the calendar selects the front of its list.
    if (auto* view = window->findChild<MailView*>())
        view->select(p.messages.front().uid);
    // events[2] is today's third event: it has the Arabic title and runs 10:00–11:00, so it is in
    // progress at the pinned time.
    if (auto* view = window->findChild<CalendarView*>())
        view->select(p.events[2].id);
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

// One screen per module at each of the two sizes, named long-<raw module value>-<width>; for
// example, the 1100x700 pass gives names ending in -1100.
QList<Screen> everyModule()
{
    QList<Screen> all;
    for (const QSize size : {QSize(1100, 700), QSize(1440, 900)}) {
        for (const Module module : Modules::all()) {
            const QString name =
                QStringLiteral("long-%1-%2").arg(Modules::rawValue(module)).arg(size.width());
            const QString summary = QStringLiteral("%1 at %2x%3 over a heavy profile: long, Arabic and "
                                                   "Japanese names, rupiah up to a trillion")
                                        .arg(Modules::info(module).title)
                                        .arg(size.width())
                                        .arg(size.height());
            // The lambda captures module and size by value, so each screen builds its own window
            // from the AppState it is given.
            all.append({name, summary, size,
                        [module, size](AppState& state) { return longWindow(state, module, size); }});
        }
    }
    return all;
}

// Runs during static initialization and appends every screen to screens(). The bool only exists so
// the lambda runs, which is why it is marked maybe_unused.
[[maybe_unused]] const bool registered = [] {
    screens().append(everyModule());
    return true;
}();

} // namespace

} // namespace nomira
