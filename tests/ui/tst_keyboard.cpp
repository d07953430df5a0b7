// Every module in the main window and the first run, walked by keyboard alone: from the tab bar, Tab moves
// through the screen in reading order (the arrows pick a row in a list, Space opens a record), each of the
// module's actions takes the focus on the way, every stop shows the focus, and a stop out of view is
// scrolled into it.
#include "ListKeyboard.h"
#include "Parts.h"
#include "TestClock.h"
#include "TestHttpServer.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"
#include "main/MainView.h"
#include "main/RootWindow.h"
#include "model/AppState.h"
#include "modules/calendar/CalendarView.h"
#include "modules/calendar/DayCell.h"
#include "onboarding/OnboardingView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"
#include "theme/PermissionPicker.h"
#include "theme/PlainButton.h"
#include "theme/Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace nomira;

namespace {

const QDateTime pinned(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime);

Date at(int day, int hour)
{
    return Date::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::LocalTime));
}

// One record in every module, so each screen shows its inspector and all of its actions.
Profile sample()
{
    Profile p;
    p.setupComplete = true;
    p.userName = QStringLiteral("Mira");
    p.enabledModules.assign(Modules::selectable().begin(), Modules::selectable().end());
    p.mail.email = QStringLiteral("mira@example.org");
    p.mail.imapHost = QStringLiteral("127.0.0.1");
    p.mail.smtpHost = QStringLiteral("127.0.0.1");
    p.mail.username = p.mail.email;
    const Contact ana{.name = QStringLiteral("Ana Ruiz"),
                      .company = QStringLiteral("Fernway"),
                      .email = QStringLiteral("ana@fernway.example"),
                      .stage = ContactStage::active};
    p.contacts = {ana};
    p.messages = {MailMessage{
        .uid = 7,
        .from = QStringLiteral("Ana Ruiz <ana@fernway.example>"),
        .subject = QStringLiteral("Quote for phase two"),
        .body = QStringLiteral("Could you send a quote?"),
        .triage = LocalAI::Triage{4, QStringLiteral("client"), QStringLiteral("Ana wants a quote."), true},
        .draft = QStringLiteral("Here it is.")}};
    p.events = {CalEvent{.title = QStringLiteral("Packaging review"),
                         .start = at(12, 14),
                         .end = at(12, 15),
                         .contactID = ana.id}};
    p.expenses = {Expense{.date = at(10, 12),
                          .vendor = QStringLiteral("Figma"),
                          .amount = 45,
                          .category = QStringLiteral("Software")}};
    p.budgets = {BudgetEnvelope{.category = QStringLiteral("Software"), .monthlyLimit = 150}};
    p.invoices = {Invoice{.number = QStringLiteral("INV-0001"),
                          .contactID = ana.id,
                          .clientName = ana.name,
                          .clientEmail = ana.email,
                          .items = {LineItem{.desc = QStringLiteral("Design"), .qty = 2, .unitPrice = 400}},
                          .issued = at(1, 9),
                          .due = at(30, 9),
                          .status = InvoiceStatus::sent}};
    p.invoiceSeq = 2;
    p.docs = {CopyDoc{.title = QStringLiteral("Spring landing page"),
                      .brief = QStringLiteral("Launch of the spring range"),
                      .content = QStringLiteral("Fresh packaging for spring.")}};
    p.rooms = {CallRoom{.name = QStringLiteral("Weekly sync")}};
    p.campaigns = {Campaign{.name = QStringLiteral("Spring news"),
                            .subject = QStringLiteral("New this spring"),
                            .body = QStringLiteral("Hello {name},")}};
    p.prospects = {Prospect{.name = QStringLiteral("Bo Lind"),
                            .title = QStringLiteral("Founder"),
                            .company = QStringLiteral("Lind Tea"),
                            .email = QStringLiteral("bo@lindtea.example"),
                            .draft = QStringLiteral("Subject: Hello\n\nHi Bo,")}};
    p.booking.slug = QStringLiteral("mira-calls");
    p.acquisition.goal = QStringLiteral("Owners of tea shops in Sweden");
    p.acquisition.titles = {QStringLiteral("Owner")};
    return p;
}

// The sample with a second record in each list a Delete removes from, so a record takes the deleted one's
// row. Both events are on the pinned day.
Profile twoOfEach()
{
    Profile p = sample();
    p.contacts.push_back(Contact{.name = QStringLiteral("Zoe Park"), .stage = ContactStage::lead});
    p.events.push_back(
        CalEvent{.title = QStringLiteral("Packaging follow-up"), .start = at(12, 16), .end = at(12, 17)});
    p.expenses.push_back(Expense{.date = at(9, 12),
                                 .vendor = QStringLiteral("Notion"),
                                 .amount = 10,
                                 .category = QStringLiteral("Software")});
    p.budgets.push_back(BudgetEnvelope{.category = QStringLiteral("Travel"), .monthlyLimit = 90});
    Invoice second = p.invoices.front();
    second.id = QUuid::createUuid();
    second.number = QStringLiteral("INV-0002");
    p.invoices.push_back(second);
    p.docs.push_back(CopyDoc{.title = QStringLiteral("Summer offer")});
    p.rooms.push_back(CallRoom{.name = QStringLiteral("Daily standup")});
    p.campaigns.push_back(Campaign{.name = QStringLiteral("Autumn news")});
    return p;
}

// How many records of the module's list the profile holds.
size_t recordCount(const Profile& p, Module module)
{
    switch (module) {
    case Module::calendar:
        return p.events.size();
    case Module::crm:
        return p.contacts.size();
    case Module::expenses:
        return p.expenses.size();
    case Module::budget:
        return p.budgets.size();
    case Module::invoicing:
        return p.invoices.size();
    case Module::copywriting:
        return p.docs.size();
    case Module::calls:
        return p.rooms.size();
    case Module::massmail:
        return p.campaigns.size();
    default:
        return 0;
    }
}

// The first field of each record of the module's list, as stored.
QStringList firstFields(const Profile& p, Module module)
{
    QStringList values;
    const auto collect = [&](const auto& records, auto field) {
        for (const auto& record : records)
            values.append(record.*field);
    };
    switch (module) {
    case Module::calendar:
        collect(p.events, &CalEvent::title);
        break;
    case Module::crm:
        collect(p.contacts, &Contact::name);
        break;
    case Module::expenses:
        collect(p.expenses, &Expense::vendor);
        break;
    case Module::budget:
        collect(p.budgets, &BudgetEnvelope::category);
        break;
    case Module::invoicing:
        collect(p.invoices, &Invoice::clientName);
        break;
    case Module::copywriting:
        collect(p.docs, &CopyDoc::title);
        break;
    case Module::calls:
        collect(p.rooms, &CallRoom::name);
        break;
    case Module::massmail:
        collect(p.campaigns, &Campaign::name);
        break;
    default:
        break;
    }
    return values;
}

// The name a screen reader gives the control.
QString nameOf(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    const QString name = face ? face->text(QAccessible::Name) : QString();
    return name.isEmpty() ? widget->objectName() : name;
}

// One key press, then what the event loop does before the next one (a screen redraws once per turn).
void pressKey(QWidget* widget, Qt::Key key)
{
    QTest::keyClick(widget, key);
    QCoreApplication::processEvents();
}

// The control's pixels that its focus changes by at least 3:1 against its look without the focus.
int focusPixels(const QImage& focused, const QImage& unfocused)
{
    if (focused.size() != unfocused.size())
        return -1;
    const QImage a = focused.convertToFormat(QImage::Format_RGB32);
    const QImage b = unfocused.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += Theme::contrast(QColor(rowA[x]), QColor(rowB[x])) >= 3.0 ? 1 : 0;
    }
    return count;
}

// A visible focus: at least a line along half the control's edge changes by 3:1 (a ring all round changes
// four times that; a text caret far less).
bool showsFocus(const QImage& focused, const QImage& unfocused)
{
    return focusPixels(focused, unfocused) >= focused.width() + focused.height();
}

// The main window on one module, shown and active, the focus on the module's tab.
class Screen {
public:
    explicit Screen(Module module, const Profile& profile = sample(), QSize size = {1440, 900})
        : m_module(module)
    {
        m_state.setProfile(profile);
        m_state.operations().ledger().rebuildLedger();
        m_state.setSelected(module);
        m_window = std::make_unique<MainView>(&m_state);
        m_window->resize(size);
        m_window->show();
        m_window->activateWindow();
    }

    bool ready()
    {
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return false;
        tab()->setFocus(Qt::TabFocusReason);
        return QApplication::focusWidget() == tab();
    }

    MainView& window() { return *m_window; }
    AppState& state() { return m_state; }
    QWidget* tab() const
    {
        return m_window->findChild<QWidget*>(QStringLiteral("tab-") + Modules::rawValue(m_module));
    }

    // Tabs from the tab bar to the list (Down picks its first row) or the record's row (Space opens it); the
    // focus goes back to the tab. Empty `record`: the list is a table.
    bool openRecord(const QString& record)
    {
        for (int press = 0; press < 200; ++press) {
            QWidget* focus = QApplication::focusWidget();
            if (auto* list = qobject_cast<QAbstractItemView*>(focus);
                list && list->model() && list->model()->rowCount() > 0) {
                pressKey(focus, Qt::Key_Down);
                break;
            }
            if (!record.isEmpty() && nameOf(focus).startsWith(record) &&
                qobject_cast<QAbstractButton*>(focus)) {
                pressKey(focus, Qt::Key_Space);
                break;
            }
            pressKey(focus, Qt::Key_Tab);
        }
        test::settle();
        tab()->setFocus(Qt::TabFocusReason);
        return QApplication::focusWidget() == tab();
    }

    // Tabs from the focus to the stop with the name; false when a lap does not reach it.
    bool tabTo(const QString& name)
    {
        for (int press = 0; press < 200; ++press) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && nameOf(focus) == name)
                return true;
            pressKey(focus, Qt::Key_Tab);
        }
        return false;
    }

    // Each stop Tab visits from the tab round to the tab bar; `atStop` sees each before Tab leaves it.
    QList<QPointer<QWidget>> lap(const std::function<void(QWidget*)>& atStop = {})
    {
        QList<QPointer<QWidget>> stops;
        QWidget* bar = tab()->parentWidget();
        for (int press = 0; press < 400; ++press) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || (press > 0 && (focus == bar || bar->isAncestorOf(focus))))
                break;
            stops.append(focus);
            if (atStop)
                atStop(focus);
            pressKey(focus, Qt::Key_Tab);
        }
        return stops;
    }

private:
    Module m_module;
    AppState m_state;
    std::unique_ptr<MainView> m_window;
};

QStringList namesOf(const QList<QPointer<QWidget>>& stops)
{
    QStringList names;
    for (QWidget* stop : stops)
        names.append(stop ? nameOf(stop) : QStringLiteral("(gone)"));
    return names;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestClock::pin(pinned);
        QVERIFY(SecureStore::eraseAll().complete());
        SecureStore::writeSecret(QByteArrayLiteral("secret"), SecureStore::mailPasswordAccount);
        SecureStore::writeSecret(QByteArrayLiteral("key"), SecureStore::apolloKeyAccount);
    }

    void tabReachesEveryAction_data()
    {
        QTest::addColumn<Module>("module");
        // The record's row is opened with Space when Tab reaches it (empty: the list is a table, where
        // Down picks the first row).
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("actions");

        QTest::newRow("home") << Module::home << QString()
                              << QStringList{"Open Mail", "Calendar", "Invoices"};
        QTest::newRow("mail") << Module::mail << QString()
                              << QStringList{"Sync now", "Search mail", "Reply", "Send"};
        QTest::newRow("calendar") << Module::calendar << QStringLiteral("Packaging review")
                                  << QStringList{"Today",    "New event", "New event in plain words",
                                                 "Title",    "Starts",    "Ends",
                                                 "Location", "Linked to", "Notes",
                                                 "Delete"};
        QTest::newRow("clients") << Module::crm << QString()
                                 << QStringList{"Search clients", "New client", "Clients",
                                                "Name",           "Company",    "Email",
                                                "Phone",          "Stage",      "Summarize relationship",
                                                "New invoice",    "Notes",      "Delete"};
        QTest::newRow("expenses") << Module::expenses << QString()
                                  << QStringList{"Add manually", "Expenses", "Vendor", "Amount",
                                                 "Date",         "Category", "Note",   "Delete"};
        QTest::newRow("budget") << Module::budget << QStringLiteral("Software")
                                << QStringList{"Add envelope", "Category", "Per month", "Delete"};
        QTest::newRow("books") << Module::books << QString()
                               << QStringList{"Rebuild from invoices and expenses", "Add manual entry",
                                              "Ledger"};
        QTest::newRow("invoices") << Module::invoicing << QString()
                                  << QStringList{"New invoice", "Invoices",  "Client",   "Name",  "Email",
                                                 "Issued",      "Due",       "Add line", "Notes", "Save PDF",
                                                 "Send",        "Mark paid", "Delete"};
        QTest::newRow("writing") << Module::copywriting << QStringLiteral("Spring landing page")
                                 << QStringList{"Copy",     "Delete",    "Kind", "Brief",
                                                "Write it", "SEO brief", "Text"};
        QTest::newRow("booking") << Module::scheduler << QString()
                                 << QStringList{"Title", "Link name", "Connect account"};
        QTest::newRow("calls") << Module::calls << QStringLiteral("Weekly sync")
                               << QStringList{"Name", "Open call", "Copy link", "Delete"};
        QTest::newRow("campaigns") << Module::massmail << QStringLiteral("Spring news")
                                   << QStringList{"New campaign", "Campaign name", "Subject", "Campaign text",
                                                  "Send to",      "Send campaign", "Delete"};
        QTest::newRow("acquisition") << Module::acquisition << QString()
                                     << QStringList{"Pick filters",  "Search Apollo", "Draft all new",
                                                    "Prospects",     "Email",         "Outreach email",
                                                    "Draft",         "Send",          "Skip",
                                                    "Add to clients"};
    }

    void tabReachesEveryAction()
    {
        QFETCH(Module, module);
        QFETCH(QString, record);
        QFETCH(QStringList, actions);
        AppState state;
        state.setProfile(sample());
        state.operations().ledger().rebuildLedger();
        state.setSelected(module);
        MainView window(&state);
        window.resize(1440, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.findChild<QWidget*>(QStringLiteral("tab-") + Modules::rawValue(module))->setFocus();

        QStringList missing = actions;
        QStringList walked;
        bool opened = false;
        // Generous: a screen has a few dozen stops; the walk ends early once everything was reached.
        for (int press = 0; press < 400 && !missing.isEmpty(); ++press) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            const QString name = nameOf(focus);
            walked.append(name);
            missing.removeAll(name);
            if (auto* list = qobject_cast<QAbstractItemView*>(focus);
                list && !opened && list->model() && list->model()->rowCount() > 0) {
                pressKey(focus, Qt::Key_Down);
                opened = true;
            } else if (!record.isEmpty() && !opened && name.startsWith(record) &&
                       qobject_cast<QAbstractButton*>(focus)) {
                pressKey(focus, Qt::Key_Space);
                opened = true;
            }
            pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not reached: ") + missing.join(u", ") +
                                               QStringLiteral("\nwalked: ") + walked.join(u" | ")));
    }

    // Every stop of every module shows that it has the focus, by 3:1 against its look without it; a pop-up
    // menu is heard by its label, not its choice; no stop is a scroll area that only holds content; every
    // action button is a themed one (PlainButton), which a held key presses once, while a stock button may
    // only be a choice; and the lap from the tab bar round to it takes at most `stops` presses.
    void everyStopShowsTheFocus_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("stops");
        QTest::newRow("home") << Module::home << QString() << 6;
        QTest::newRow("mail") << Module::mail << QString() << 16;
        QTest::newRow("calendar") << Module::calendar << QStringLiteral("Packaging review") << 18;
        QTest::newRow("clients") << Module::crm << QString() << 19;
        QTest::newRow("expenses") << Module::expenses << QString() << 23;
        QTest::newRow("budget") << Module::budget << QStringLiteral("Software") << 8;
        QTest::newRow("books") << Module::books << QString() << 15;
        QTest::newRow("invoices") << Module::invoicing << QString() << 26;
        QTest::newRow("writing") << Module::copywriting << QStringLiteral("Spring landing page") << 13;
        QTest::newRow("booking") << Module::scheduler << QString() << 24;
        QTest::newRow("calls") << Module::calls << QStringLiteral("Weekly sync") << 9;
        QTest::newRow("campaigns") << Module::massmail << QStringLiteral("Spring news") << 11;
        QTest::newRow("acquisition") << Module::acquisition << QString() << 20;
    }

    void everyStopShowsTheFocus()
    {
        QFETCH(Module, module);
        QFETCH(QString, record);
        QFETCH(int, stops);
        Screen screen(module);
        QVERIFY(screen.ready());
        QVERIFY(screen.openRecord(record));
        QStringList unseen;
        QStringList misnamed;
        QStringList areas;
        QStringList stock;
        QStringList outOfView;
        // The stop Tab just left, as it looked with the focus.
        QPointer<QWidget> left;
        QString leftName;
        QImage focused;
        const auto compareLeft = [&] {
            if (left && QApplication::focusWidget() != left && !showsFocus(focused, left->grab().toImage()))
                unseen.append(QStringLiteral("%1 (%2 of %3 pixels)")
                                  .arg(leftName)
                                  .arg(focusPixels(focused, left->grab().toImage()))
                                  .arg(focused.width() + focused.height()));
        };
        QStringList repeated;
        QWidget* last = nullptr;
        const QList<QPointer<QWidget>> lap = screen.lap([&](QWidget* focus) {
            // Each control is one stop: Tab leaves a date field at once, not section by section.
            if (focus == std::exchange(last, focus))
                repeated.append(nameOf(focus));
            compareLeft();
            const QString name = nameOf(focus);
            if (focus->visibleRegion().isEmpty())
                outOfView.append(name);
            if (auto* menu = qobject_cast<QComboBox*>(focus); menu && name == menu->currentText())
                misnamed.append(name);
            if (qobject_cast<QScrollArea*>(focus))
                areas.append(name);
            if (auto* button = qobject_cast<QAbstractButton*>(focus);
                button && !qobject_cast<PlainButton*>(button) && !button->isCheckable())
                stock.append(name);
            // A field drawn without a frame inside a framed box (a search box) shows the focus on the box.
            left =
                focus->property("chrome").toString() == u"plain" && focus->parentWidget()->inherits("QFrame")
                    ? focus->parentWidget()
                    : focus;
            leftName = name;
            focused = left->grab().toImage();
        });
        compareLeft();
        const QStringList names = namesOf(lap);
        qInfo("%s: %d stops", QTest::currentDataTag(), int(lap.size()));
        QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("no visible focus: ") + unseen.join(u", ")));
        QVERIFY2(misnamed.isEmpty(),
                 qPrintable(QStringLiteral("named by the choice: ") + misnamed.join(u", ")));
        QVERIFY2(areas.isEmpty(), qPrintable(QStringLiteral("scroll areas: ") + areas.join(u", ")));
        QVERIFY2(stock.isEmpty(), qPrintable(QStringLiteral("stock action buttons: ") + stock.join(u", ")));
        QVERIFY2(outOfView.isEmpty(), qPrintable(QStringLiteral("out of view: ") + outOfView.join(u", ")));
        QVERIFY2(repeated.isEmpty(), qPrintable(QStringLiteral("stopped again: ") + repeated.join(u", ")));
        QVERIFY2(lap.size() <= stops, qPrintable(names.join(u" | ")));
    }

    // Tab goes where the eye goes: top to bottom in a pane, and the list on the left before the record it
    // opens on the right.
    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("invoice lines") << Module::invoicing << QString()
                                       << QStringList{"Due", "Description", "Add line", "Notes", "Save PDF"};
        QTest::newRow("calls") << Module::calls << QStringLiteral("Weekly sync")
                               << QStringList{"Weekly sync", "Name", "Open call"};
        QTest::newRow("writing") << Module::copywriting << QStringLiteral("Spring landing page")
                                 << QStringList{"Spring landing page", "Copy", "Kind", "Brief"};
        // An inspector's Delete comes after every field and action of it, not first after the list.
        QTest::newRow("invoice Delete last")
            << Module::invoicing << QString()
            << QStringList{"Invoices", "Client", "Notes", "Save PDF", "Send", "Mark paid", "Delete"};
        QTest::newRow("client Delete last")
            << Module::crm << QString()
            << QStringList{"Clients",     "Name",  "Stage", "Summarize relationship",
                           "New invoice", "Notes", "Delete"};
        QTest::newRow("expense Delete last")
            << Module::expenses << QString()
            << QStringList{"Expenses", "Vendor", "Category", "Note", "Delete"};
        QTest::newRow("envelope Delete last")
            << Module::budget << QStringLiteral("Software") << QStringList{"Category", "Per month", "Delete"};
        QTest::newRow("document Delete last")
            << Module::copywriting << QStringLiteral("Spring landing page")
            << QStringList{"Kind", "Brief", "Write it", "SEO brief", "Delete"};
        QTest::newRow("room Delete last") << Module::calls << QStringLiteral("Weekly sync")
                                          << QStringList{"Name", "Open call", "Copy link", "Delete"};
        QTest::newRow("campaign Delete last") << Module::massmail << QStringLiteral("Spring news")
                                              << QStringList{"Send to", "Send campaign", "Delete"};
        QTest::newRow("event Delete last") << Module::calendar << QStringLiteral("Packaging review")
                                           << QStringList{"Title", "Location", "Notes", "Delete"};
    }

    void tabFollowsReadingOrder()
    {
        QFETCH(Module, module);
        QFETCH(QString, record);
        QFETCH(QStringList, order);
        Screen screen(module);
        QVERIFY(screen.ready());
        QVERIFY(screen.openRecord(record));
        const QStringList names = namesOf(screen.lap());
        qsizetype last = -1;
        for (const QString& name : order) {
            const auto at = std::find_if(names.begin(), names.end(),
                                         [&](const QString& stop) { return stop.startsWith(name); });
            const qsizetype index = at - names.begin();
            QVERIFY2(at != names.end() && index > last,
                     qPrintable(name + QStringLiteral(" out of order in: ") + names.join(u" | ")));
            last = index;
        }
    }

    // Delete pressed by key removes the open record and empties the selection; the keyboard rests on the
    // list, on the record that took the deleted one's row, shown there but not opened until Space opens it;
    // never on the top bar. The last record gone, the keyboard goes to what the list offers instead.
    void deleteLeavesTheKeyboardOnTheList_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("record");
        // Where the keyboard goes: the table, or the row of the record that took the deleted one's place.
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("empty");
        QTest::newRow("invoices") << Module::invoicing << QString() << "Invoices"
                                  << "New invoice";
        QTest::newRow("clients") << Module::crm << QString() << "Clients"
                                 << "New client";
        QTest::newRow("expenses") << Module::expenses << QString() << "Expenses"
                                  << "Add manually";
        QTest::newRow("budget") << Module::budget << "Software"
                                << "Travel"
                                << "Add envelope";
        QTest::newRow("writing") << Module::copywriting << "Spring landing page"
                                 << "Summer offer"
                                 << "New document";
        QTest::newRow("calls") << Module::calls << "Weekly sync"
                               << "Daily standup"
                               << "New room";
        QTest::newRow("campaigns") << Module::massmail << "Spring news"
                                   << "Autumn news"
                                   << "New campaign";
        QTest::newRow("calendar") << Module::calendar << "Packaging review"
                                  << "Packaging follow-up"
                                  << "New event";
    }

    void deleteLeavesTheKeyboardOnTheList()
    {
        QFETCH(Module, module);
        QFETCH(QString, record);
        QFETCH(QString, next);
        QFETCH(QString, empty);
        Screen screen(module, twoOfEach());
        QVERIFY(screen.ready());
        QWidget* view = test::part<QWidget>(screen.window(), QStringLiteral("moduleView"));
        QVERIFY(screen.openRecord(record));
        // The first round deletes the open record, the second the one that took its row.
        for (const bool last : {false, true}) {
            const size_t before = recordCount(screen.state().profile(), module);
            QVERIFY(screen.tabTo(QStringLiteral("Delete")));
            pressKey(QApplication::focusWidget(), Qt::Key_Return);
            test::settle();
            QCOMPARE(recordCount(screen.state().profile(), module), before - 1);
            QVERIFY(!test::shownPart<QWidget>(view, QStringLiteral("deleteButton")));
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus && nameOf(focus).startsWith(last ? empty : next), qPrintable(nameOf(focus)));
            if (last)
                break;
            auto* list = qobject_cast<QAbstractItemView*>(focus);
            const QString problem =
                list ? test::keyboardRestsOnRow(list, 0) : test::keyboardRestsOnRow(focus);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            pressKey(focus, Qt::Key_Space);
            test::settle();
            QVERIFY(test::shownPart<QWidget>(view, QStringLiteral("deleteButton")));
        }
    }

    // A "New …" action that makes a record and opens it puts the keyboard on the record's first field, from
    // wherever it was (a search field holding a query): the keys typed next go into the new record, over the
    // default it starts with, and Tab goes on to the field after it.
    void newRecordPutsTheKeyboardOnItsFirstField_data()
    {
        QTest::addColumn<Module>("module");
        // Whether the list's first record is opened before, for an action of its inspector.
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("action");
        // The field the keyboard is in before, "Zo" typed into it; none: the tab bar.
        QTest::addColumn<QString>("from");
        // The list the new record goes to, and its editor's first field and the field after it.
        QTest::addColumn<Module>("list");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const auto add = [](const char* tag, Module module, const char* action, Module list,
                            const char* field, const char* next, const char* typed, const char* stored) {
            QTest::newRow(tag) << module << false << action << QString() << list << field << next << typed
                               << stored;
        };
        add("clients", Module::crm, "newClientButton", Module::crm, "Name", "Company", "Zoe Park",
            "Zoe Park");
        QTest::newRow("clients, from a search") << Module::crm << false << "newClientButton"
                                                << "searchBox" << Module::crm << "Name"
                                                << "Company"
                                                << "Zoe Park"
                                                << "Zoe Park";
        add("invoices", Module::invoicing, "newInvoiceButton", Module::invoicing, "Client", "Name", "Ana",
            "Ana Ruiz");
        // Made on the client's page, the invoice opens on the Invoices screen with its client picked: the
        // keyboard starts on the name, past the picker an arrow key would change.
        QTest::newRow("invoice of a client")
            << Module::crm << true << "newInvoiceButton" << QString() << Module::invoicing << "Name"
            << "Email"
            << "Ana Lopez"
            << "Ana Lopez";
        add("expenses", Module::expenses, "addManuallyButton", Module::expenses, "Vendor", "Amount", "Notion",
            "Notion");
        QTest::newRow("expenses, from the quick entry") << Module::expenses << false << "addManuallyButton"
                                                        << "quickEntry" << Module::expenses << "Vendor"
                                                        << "Amount"
                                                        << "Notion"
                                                        << "Notion";
        add("budget", Module::budget, "addEnvelopeButton", Module::budget, "Category", "Per month", "Tr",
            "Travel");
        add("calendar", Module::calendar, "newEventButton", Module::calendar, "Title", "Starts", "Review",
            "Review");
        add("writing", Module::copywriting, "addButton", Module::copywriting, "Title", "Copy", "Summer offer",
            "Summer offer");
        add("calls", Module::calls, "addButton", Module::calls, "Name", "Open call", "Daily standup",
            "Daily standup");
        add("campaigns", Module::massmail, "addButton", Module::massmail, "Campaign name", "Subject",
            "Autumn news", "Autumn news");
    }

    void newRecordPutsTheKeyboardOnItsFirstField()
    {
        QFETCH(Module, module);
        QFETCH(bool, opened);
        QFETCH(QString, action);
        QFETCH(QString, from);
        QFETCH(Module, list);
        QFETCH(QString, field);
        QFETCH(QString, next);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Screen screen(module);
        QVERIFY(screen.ready());
        if (opened)
            QVERIFY(screen.openRecord(QString()));
        QWidget* view = test::part<QWidget>(screen.window(), QStringLiteral("moduleView"));
        if (!from.isEmpty()) {
            auto* start = test::part<QWidget>(view, from)->findChild<QLineEdit*>();
            QVERIFY(start);
            start->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(start, QStringLiteral("Zo"));
            test::settle();
        }
        const Profile before = screen.state().profile();
        auto* button = test::part<QAbstractButton>(view, action);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
        QCOMPARE(recordCount(screen.state().profile(), list), recordCount(before, list) + 1);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && focus->isVisible());
        QCOMPARE(nameOf(focus), field);
        QTest::keyClicks(focus, typed);
        test::settle();
        QCOMPARE(firstFields(screen.state().profile(), list).count(stored),
                 firstFields(before, list).count(stored) + 1);
        pressKey(focus, Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), next);
    }

    // A control that turns off or goes away under the keyboard (a Send while it sends) hands it to the
    // nearest control before it in the same screen that does nothing by itself (a field, a list on its
    // row): never to another action nor to the top bar's status pill, so the next Return changes nothing.
    // The send fails (no server takes it) and the control comes back: the keyboard, used meanwhile, stays;
    // left alone, it comes back with the control.
    void actionsKeepTheKeyboardInTheScreen_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("capability");
        // Return pressed where the keyboard went, while the send runs.
        QTest::addColumn<bool>("used");
        for (const bool used : {true, false}) {
            const char* how = used ? "Return meanwhile" : "left alone";
            QTest::addRow("invoice, %s", how) << Module::invoicing << QString() << "Send"
                                              << "inv.send" << used;
            QTest::addRow("reply, %s", how) << Module::mail << QString() << "Send"
                                            << "mail.send" << used;
            QTest::addRow("campaign, %s", how) << Module::massmail << "Spring news"
                                               << "Send campaign"
                                               << "mm.send" << used;
        }
    }

    void actionsKeepTheKeyboardInTheScreen()
    {
        QFETCH(Module, module);
        QFETCH(QString, record);
        QFETCH(QString, action);
        QFETCH(QString, capability);
        QFETCH(bool, used);
        Profile profile = sample();
        profile.permissions.insert(capability, Permission::free);
        Screen screen(module, profile);
        QVERIFY(screen.ready());
        QWidget* view = test::part<QWidget>(screen.window(), QStringLiteral("moduleView"));
        QVERIFY(screen.openRecord(record));
        QVERIFY(screen.tabTo(action));
        QPointer<QWidget> button = QApplication::focusWidget();
        pressKey(button, Qt::Key_Return);
        QVERIFY2(!button->isEnabled() || !button->isVisible(), "the send did not start");
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && view->isAncestorOf(focus) && !qobject_cast<QAbstractButton*>(focus),
                 qPrintable(nameOf(focus)));
        if (used) {
            QSignalSpy changed(&screen.state(), &AppState::profileChanged);
            QSignalSpy switched(&screen.state(), &AppState::selectedChanged);
            QTest::keyClick(focus, Qt::Key_Return);
            QCOMPARE(changed.size(), 0);
            QCOMPARE(switched.size(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(button && button->isEnabled() && button->isVisible(), 20000);
        QCOMPARE(QApplication::focusWidget() == button, !used);
    }

    // Each event list is one stop, on the selected event's row (else the first): the arrows move along the
    // rows and stop at the ends, Home and End go to the ends, Space opens the row's event, and Tab leaves.
    void eventListsAreOneStopMovedByArrows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::newRow("upcoming") << "upcomingRow";
        QTest::newRow("day") << "dayRow";
    }

    void eventListsAreOneStopMovedByArrows()
    {
        QFETCH(QString, rows);
        Profile profile = sample();
        const QStringList titles = {QStringLiteral("Standup"), QStringLiteral("Lunch with Bo"),
                                    QStringLiteral("Packaging review"), QStringLiteral("Print check")};
        profile.events.clear();
        for (int i = 0; i < titles.size(); ++i)
            profile.events.push_back(
                CalEvent{.title = titles[i], .start = at(12, 11 + 2 * i), .end = at(12, 12 + 2 * i)});
        Screen screen(Module::calendar, profile);
        QVERIFY(screen.ready());
        QList<QWidget*> stops;
        for (QWidget* stop : screen.lap()) {
            if (stop && stop->objectName() == rows)
                stops.append(stop);
        }
        QCOMPARE(stops.size(), 1);
        stops.first()->setFocus(Qt::TabFocusReason);
        const auto focusedTitle = [] { return nameOf(QApplication::focusWidget()).section(u',', 0, 0); };
        QCOMPARE(focusedTitle(), titles[0]);
        const QList<std::pair<Qt::Key, int>> moves = {{Qt::Key_Up, 0},   {Qt::Key_Down, 1}, {Qt::Key_Down, 2},
                                                      {Qt::Key_End, 3},  {Qt::Key_Down, 3}, {Qt::Key_Home, 0},
                                                      {Qt::Key_Down, 1}, {Qt::Key_Down, 2}};
        for (const auto& [key, row] : moves) {
            pressKey(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget()->objectName(), rows);
            QCOMPARE(focusedTitle(), titles[row]);
        }
        pressKey(QApplication::focusWidget(), Qt::Key_Space);
        test::settle();
        auto* view = screen.window().findChild<CalendarView*>();
        QCOMPARE(view->selectedId(), std::optional(screen.state().profile().events[2].id));
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget()->objectName() != rows);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusedTitle(), titles[2]);
    }

    // The month is one stop, on the selected day: the arrows move a day sideways and a week up and down,
    // and stop at the month's edge; Space picks the day.
    void monthGridIsOneStopMovedByArrows()
    {
        Screen screen(Module::calendar);
        QVERIFY(screen.ready());
        QList<DayCell*> cells;
        for (QWidget* stop : screen.lap()) {
            if (auto* cell = qobject_cast<DayCell*>(stop))
                cells.append(cell);
        }
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.first()->date(), QDate(2026, 3, 12));
        cells.first()->setFocus(Qt::TabFocusReason);
        const QList<std::pair<Qt::Key, int>> moves = {
            {Qt::Key_Down, 19}, {Qt::Key_Right, 20}, {Qt::Key_Up, 13},  {Qt::Key_Left, 12},
            {Qt::Key_Up, 5},    {Qt::Key_Up, 5},     {Qt::Key_Left, 4},
        };
        for (const auto& [key, day] : moves) {
            pressKey(QApplication::focusWidget(), key);
            auto* cell = qobject_cast<DayCell*>(QApplication::focusWidget());
            QVERIFY(cell);
            QCOMPARE(cell->date(), QDate(2026, 3, day));
        }
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!qobject_cast<DayCell*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        auto* back = qobject_cast<DayCell*>(QApplication::focusWidget());
        QVERIFY(back);
        QCOMPARE(back->date(), QDate(2026, 3, 4));
        pressKey(back, Qt::Key_Space);
        test::settle();
        QVERIFY(
            test::part<QLabel>(screen.window(), QStringLiteral("dayHeading"))->text().contains(u"March 4"));
    }

    // A capability's levels are one radio group: Tab lands on the current level, each level is heard with
    // the capability's title, and the arrows pick the next level.
    void permissionLevelsAreOneRadioGroup()
    {
        const Capability capability = Modules::info(Module::mail).capabilities.first();
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* before = new QLineEdit(&form);
        auto* picker = new PermissionPicker(capability, Permission::ask, &form);
        auto* after = new QLineEdit(&form);
        layout->addWidget(before);
        layout->addWidget(picker);
        layout->addWidget(after);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QSignalSpy picks(picker, &PermissionPicker::levelPicked);
        before->setFocus(Qt::TabFocusReason);

        pressKey(before, Qt::Key_Tab);
        QWidget* level = QApplication::focusWidget();
        QCOMPARE(nameOf(level), capability.title + QStringLiteral(": Ask me"));
        QCOMPARE(QAccessible::queryAccessibleInterface(level)->role(), QAccessible::RadioButton);
        QVERIFY(QAccessible::queryAccessibleInterface(level)->state().checked);

        pressKey(level, Qt::Key_Right);
        QCOMPARE(nameOf(QApplication::focusWidget()), capability.title + QStringLiteral(": Free"));
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.first().first().value<Permission>(), Permission::free);
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(nameOf(QApplication::focusWidget()), capability.title + QStringLiteral(": Free"));
    }

    // A one-line field tabbed through shows its text from the start again, not its end.
    void fieldsShowTheirStartWhenLeft_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("field");
        QTest::newRow("campaign name") << Module::massmail << "Spring news"
                                       << "Campaign name";
        QTest::newRow("campaign subject") << Module::massmail << "Spring news"
                                          << "Subject";
        QTest::newRow("expense vendor") << Module::expenses << QString() << "Vendor";
    }

    void fieldsShowTheirStartWhenLeft()
    {
        QFETCH(Module, module);
        QFETCH(QString, record);
        QFETCH(QString, field);
        const QString tail =
            QStringLiteral(" for every shop, café and market stall in the whole of the north");
        Profile profile = sample();
        profile.campaigns[0].name += tail;
        profile.campaigns[0].subject += tail;
        profile.expenses[0].vendor += tail;
        Screen screen(module, profile);
        QVERIFY(screen.ready());
        QVERIFY(screen.openRecord(record));
        QPointer<QLineEdit> left;
        screen.lap([&](QWidget* focus) {
            if (auto* line = qobject_cast<QLineEdit*>(focus); line && nameOf(line) == field) {
                QCOMPARE(line->cursorPosition(), line->text().size());
                left = line;
            }
        });
        QVERIFY(left);
        QCOMPARE(left->cursorPosition(), 0);
        QVERIFY(!left->hasSelectedText());
    }

    // The first run by keys alone, at the smallest window and a laptop's: Tab and Return through every page,
    // Space picks modules, the arrows a permission level, the mail steps keep the focus in the step, and
    // every stop is scrolled into view whole.
    void onboardingByKeysAlone_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1100x700") << QSize(1100, 700);
        QTest::newRow("1440x900") << QSize(1440, 900);
    }

    void onboardingByKeysAlone()
    {
        QFETCH(QSize, size);
        QVERIFY(SecureStore::eraseAll().complete());
        test::TestHttpServer database;
        QVERIFY(database.listen());
        database.setHandler([](const test::TestHttpServer::Request&) {
            test::TestHttpServer::Response notFound;
            notFound.status = 404;
            return notFound;
        });
        ServiceSettings settings;
        settings.mailSettingsDatabase = {database.baseUrl(), std::chrono::seconds(8)};
        AppState state(settings);
        RootWindow window(&state);
        window.resize(size);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* view = qobject_cast<OnboardingView*>(window.centralWidget());
        QVERIFY(view);

        QStringList hidden;
        // Tab until the stop with the name; each stop on the way is whole in view (or fills the view).
        const auto tabTo = [&](const QString& name) {
            for (int press = 0; press < 80; ++press) {
                QWidget* focus = QApplication::focusWidget();
                if (focus) {
                    const QRect seen = focus->visibleRegion().boundingRect();
                    if (seen.isEmpty() || (seen.size() != focus->size() && seen.height() < 200))
                        hidden.append(nameOf(focus));
                    if (nameOf(focus) == name)
                        return true;
                }
                pressKey(focus ? focus : view, Qt::Key_Tab);
            }
            return false;
        };
        const auto press = [](Qt::Key key) {
            pressKey(QApplication::focusWidget(), key);
            test::settle();
        };
        const auto focusedName = [] {
            QWidget* focus = QApplication::focusWidget();
            return focus ? nameOf(focus) : QString();
        };

        QVERIFY(tabTo(QStringLiteral("Continue")));
        press(Qt::Key_Return);
        QCOMPARE(view->step(), 1);
        QVERIFY(tabTo(QStringLiteral("Your first name")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ana"));
        QVERIFY(tabTo(QStringLiteral("Continue")));
        press(Qt::Key_Return);
        QCOMPARE(view->step(), 2);
        for (const QString& module :
             {QStringLiteral("Mail"), QStringLiteral("Clients"), QStringLiteral("Booking")}) {
            QVERIFY2(tabTo(module), qPrintable(module));
            press(Qt::Key_Space);
        }
        QVERIFY(tabTo(QStringLiteral("Continue")));
        press(Qt::Key_Return);
        QCOMPARE(view->step(), 3);

        // Past Continue, Tab goes round to the top of the long page, which scrolls back to show it.
        const Capability read = Modules::info(Module::mail).capabilities.first();
        QVERIFY(tabTo(QStringLiteral("Continue")));
        QCOMPARE(state.permission(read), Permission::free);
        QVERIFY(tabTo(read.title + QStringLiteral(": Free")));
        press(Qt::Key_Left);
        QCOMPARE(focusedName(), read.title + QStringLiteral(": Ask me"));
        QCOMPARE(state.permission(read), Permission::ask);
        QVERIFY(tabTo(QStringLiteral("Continue")));
        press(Qt::Key_Return);
        QCOMPARE(view->step(), 4);
        QVERIFY(tabTo(QStringLiteral("Continue")));
        press(Qt::Key_Return);
        QCOMPARE(view->step(), 5);

        // The mail steps: after each, the focus is on the next step's first control, never the page's Back.
        QVERIFY(tabTo(QStringLiteral("Your email address")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ana@example.org"));
        press(Qt::Key_Return);
        QVERIFY(qobject_cast<QCheckBox*>(QApplication::focusWidget()));
        press(Qt::Key_Space);
        QVERIFY(tabTo(QStringLiteral("Look it up")));
        press(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("Next"));
        press(Qt::Key_Return);
        // The password's field, not "Paste from clipboard" before it, which would replace what is typed.
        QCOMPARE(focusedName(), QStringLiteral("Password"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("app-password"));
        press(Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("Test connection"));
        QCOMPARE(view->step(), 5);
        // Every stop has a name of its own: the step's Back says where it goes.
        QStringList names;
        QVERIFY(tabTo(QStringLiteral("Continue")));
        for (int press = 0; press < 20; ++press) {
            names.append(focusedName());
            pressKey(QApplication::focusWidget(), Qt::Key_Tab);
            if (focusedName() == QStringLiteral("Continue"))
                break;
        }
        QCOMPARE(names.removeDuplicates(), 0);
        QVERIFY2(names.contains(QStringLiteral("Back to Get an app password")),
                 qPrintable(names.join(u" | ")));
        press(Qt::Key_Return);
        QCOMPARE(view->step(), 6);
        QVERIFY(tabTo(QStringLiteral("Open Nomira")));
        press(Qt::Key_Return);
        QVERIFY(state.profile().setupComplete);
        QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("out of view: ") + hidden.join(u", ")));
    }

    // In a text editor Tab moves on and types nothing: a draft never starts with tab characters.
    void tabLeavesTextEditors_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("editor");
        QTest::newRow("outreach draft") << Module::acquisition << QString() << "Outreach email";
        QTest::newRow("campaign text") << Module::massmail << "Spring news"
                                       << "Campaign text";
        QTest::newRow("writing text") << Module::copywriting << "Spring landing page"
                                      << "Text";
        QTest::newRow("writing brief") << Module::copywriting << "Spring landing page"
                                       << "Brief";
        QTest::newRow("event notes") << Module::calendar << "Packaging review"
                                     << "Notes";
    }

    void tabLeavesTextEditors()
    {
        QFETCH(Module, module);
        QFETCH(QString, record);
        QFETCH(QString, editor);
        AppState state;
        state.setProfile(sample());
        state.setSelected(module);
        MainView window(&state);
        window.resize(1440, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.findChild<QWidget*>(QStringLiteral("tab-") + Modules::rawValue(module))->setFocus();
        QPlainTextEdit* field = nullptr;
        for (int press = 0; press < 200 && !field; ++press) {
            QWidget* focus = QApplication::focusWidget();
            if (auto* list = qobject_cast<QAbstractItemView*>(focus); list && !list->currentIndex().isValid())
                pressKey(focus, Qt::Key_Down);
            else if (!record.isEmpty() && nameOf(focus).startsWith(record))
                pressKey(focus, Qt::Key_Space);
            if (auto* edit = qobject_cast<QPlainTextEdit*>(focus); edit && nameOf(edit) == editor)
                field = edit;
            else
                pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(field);
        const QString before = field->toPlainText();
        field->moveCursor(QTextCursor::Start);
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(!field->hasFocus());
        QCOMPARE(field->toPlainText(), before);
    }
};

int main(int argc, char* argv[])
{
    return nomira::test::runViewTest<TestKeyboard>(argc, argv);
}
#include "tst_keyboard.moc"
