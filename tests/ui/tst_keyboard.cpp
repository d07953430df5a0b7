// Every module in the main window, walked by keyboard alone: from the tab bar, Tab moves through the screen
// (the arrows pick a row in a list, Space opens a record), and each of the module's actions takes the focus
// on the way.
#include "main/MainView.h"
#include "model/AppState.h"
#include "services/SecureStore.h"
#include "util/Clock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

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

// The name a screen reader gives the control; a pop-up menu's is the name set on it (the stock one is its
// current choice, with the label related to it).
QString nameOf(QWidget* widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    const QString name = face ? face->text(QAccessible::Name) : QString();
    if (!name.isEmpty())
        return name;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    return button ? button->text() : widget->objectName();
}

// One key press, then what the event loop does before the next one (a screen redraws once per turn).
void pressKey(QWidget* widget, Qt::Key key)
{
    QTest::keyClick(widget, key);
    QCoreApplication::processEvents();
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        Clock::pin(pinned);
        QVERIFY(SecureStore::eraseAll().complete());
        SecureStore::setSecret(QStringLiteral("secret"), SecureStore::mailPasswordAccount);
        SecureStore::setSecret(QStringLiteral("key"), SecureStore::apolloKeyAccount);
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
        state.rebuildLedger();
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

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
