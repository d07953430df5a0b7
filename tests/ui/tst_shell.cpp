/*
 * Tests the main window shell: the tab bar, the settings sheet, notices, the status bar and AI
 * pill, Home's figures, and the module screens that MainView keeps between visits. Each test
 * builds its own AppState, mostly from m_settings, whose AI base points at a local HTTP server;
 * that server lists a model only while m_ollamaHasModel is set. init wipes the secret store and
 * unpins the test clock before every test. Tests change the profile through updateProfile and then
 * read the widgets back, often with QTRY, because the views catch up on a later turn of the event
 * loop. Data-driven tests pair a _data function with a body that reads the row through QFETCH.
 */
#include "MailPeers.h"
#include "Parts.h"
#include "TestClock.h"
#include "TestHttpServer.h"
#include "ViewWaits.h"
#include "Waits.h"
#include "main/HomeFigures.h"
#include "main/HomeView.h"
#include "main/MainView.h"
#include "main/ModuleTab.h"
#include "main/NoticeOverlay.h"
#include "main/RootWindow.h"
#include "main/SettingsView.h"
#include "main/StatusPill.h"
#include "model/AppState.h"
#include "modules/clients/ClientsView.h"
#include "modules/clients/ContactInspector.h"
#include "modules/invoices/InvoiceInspector.h"
#include "modules/invoices/InvoicesView.h"
#include "modules/mail/MailView.h"
#include "onboarding/OnboardingView.h"
#include "operations/BookingOperations.h"
#include "operations/LedgerOperations.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "theme/ElidedLabel.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PermissionPicker.h"
#include "theme/PrimaryButton.h"
#include "theme/SideItem.h"
#include "theme/Theme.h"
#include "theme/WindowSizer.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace nomira;
using test::TestHttpServer;
using test::waitTimeout;

namespace {

// Collects the module of each tab in the order findChildren returns them. The tests compare this
// list with the expected bar order.
QList<Module> shownTabs(const MainView& view)
{
    QList<Module> modules;
    for (const ModuleTab* tab : view.findChildren<ModuleTab*>())
        modules.append(tab->module());
    return modules;
}

// The module screen on show; the screens of tabs visited before are kept, hidden, by the same name.
QWidget* shownScreen(const MainView& view)
{
    // Several screens share the name moduleView, so the one on show is the visible one. Returns
    // null when none is visible, as happens before the window is shown.
    for (QWidget* screen : view.findChildren<QWidget*>(QStringLiteral("moduleView"))) {
        if (screen->isVisible())
            return screen;
    }
    return nullptr;
}

void type(QLineEdit* field, const QString& text)
{
    // Focus first, so the text arrives as separate key clicks through the field's normal editing.
    // Each key can then write to the profile.
    field->setFocus();
    QTest::keyClicks(field, text);
}

SettingsView* openSettings(MainView& view)
{
    // Returns the sheet MainView made, or null. processEvents lets work queued on opening run
    // before the test touches the sheet.
    view.openSettings();
    auto* sheet = view.findChild<SettingsView*>();
    if (sheet)
        QApplication::processEvents();
    return sheet;
}

MailMessage rated(qint64 uid, qint64 importance, bool needsReply,
                  const QString& subject = QStringLiteral("Hello"))
{
    // Only uid, subject, importance and the reply flag vary between tests. The category and
    // summary are fixed.
    return MailMessage{
        .uid = uid,
        .subject = subject,
        .triage = LocalAI::Triage{importance, QStringLiteral("client"), QStringLiteral("Sum."), needsReply}};
}

// Clients and Invoices on, `contact` the one client, and Clients shown.
void clientsShownWith(AppState& state, const Contact& contact)
{
    // A single update sets all three fields, and only then is Clients selected.
    state.updateProfile([&](Profile& p) {
        p.setupComplete = true;
        p.enabledModules = {Module::crm, Module::invoicing};
        p.contacts = {contact};
    });
    state.setSelected(Module::crm);
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT
    TestHttpServer m_ollama;
    // The server handler reads this on every request, so a test can make the model appear between
    // two checks. init resets it to false.
    bool m_ollamaHasModel = false;
    ServiceSettings m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_ollama.listen());
        m_ollama.setHandler([this](const TestHttpServer::Request&) {
            // Every request gets status 200 with a models list: one entry while the flag is set,
            // otherwise an empty list.
            return TestHttpServer::json(200, m_ollamaHasModel ? R"({"models":[{"name":"nomira:latest"}]})"
                                                              : R"({"models":[]})");
        });
        m_settings.localAI.ollamaBase = m_ollama.baseUrl();
        // A short notice time, so that noticesAppearAndClear sees the notice leave within QTRY's
        // default wait.
        m_settings.timings.noticeMilliseconds = 200;
        // A fixed English US locale gives the twelve-hour time format that the status bar test
        // checks.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init()
    {
        // Every test starts with no saved profile and no secrets.
        QVERIFY(SecureStore::eraseAll().complete());
        m_ollamaHasModel = false;
        TestClock::unpin();
    }

    void tabsFollowEnabledModulesInCatalogueOrder()
    {
        AppState state(m_settings);
        MainView view(&state);
        // With no module enabled, Home is the only tab.
        QCOMPARE(shownTabs(view), QList<Module>{Module::home});
        state.updateProfile([](Profile& p) {
            p.enabledModules = {Module::acquisition, Module::mail, Module::crm};
        });
        // The modules are enabled as acquisition, mail, crm, but the tabs show in catalogue order
        // after Home.
        QTRY_COMPARE(shownTabs(view),
                     (QList<Module>{Module::home, Module::mail, Module::crm, Module::acquisition}));

        auto* crm = view.findChild<ModuleTab*>(QStringLiteral("tab-crm"));
        // A click selects the module through the state, and the tab's selected flag follows from
        // that.
        QTest::mouseClick(crm, Qt::LeftButton);
        QCOMPARE(state.selected(), Module::crm);
        QVERIFY(crm->isSelected());
        QVERIFY(!view.findChild<ModuleTab*>(QStringLiteral("tab-home"))->isSelected());
        QVERIFY(test::shownPart<QWidget>(view, "moduleView"));
    }

    void statusPillRechecksTheModel()
    {
        AppState state(m_settings);
        state.startBackgroundWork();
        MainView view(&state);
        auto* pill = view.findChild<StatusPill*>();
        // Waits for the first check against the local server, which lists no model yet.
        QTRY_COMPARE(m_ollama.requests().isEmpty(), false);
        QVERIFY(!pill->isOnline());
        QCOMPARE(pill->accessibleName(), QStringLiteral("AI offline"));

        m_ollamaHasModel = true;
        // Clicking the pill checks again. This time the server lists a model.
        QTest::mouseClick(pill, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(state.aiOnline(), waitTimeout);
        QVERIFY(pill->isOnline());
        QCOMPARE(pill->accessibleName(), QStringLiteral("On-device AI ready"));
    }

    void noticesAppearAndClear()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) { p.setupComplete = true; });
        RootWindow view(&state);
        view.resize(1200, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* notice = view.findChild<NoticeOverlay*>(QStringLiteral("notice"));
        state.notify(QStringLiteral("✓ Saved."));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("✓ Saved."));
        // The notice sits 16 pixels in from the left and from the bottom. bottom() is the last
        // pixel row, so an 800-pixel-high window gives 800 - 16 - 1 = 783.
        QCOMPARE(notice->geometry().left(), 16);
        QCOMPARE(notice->geometry().bottom(), view.height() - 16 - 1);
        // The notice hides itself after noticeMilliseconds, which is 200 here.
        QTRY_VERIFY(!notice->isVisible());
    }

    void statusBarShowsTheLastSyncTimeOnly()
    {
        AppState state(m_settings);
        MainView view(&state);
        auto* lastSync = view.findChild<QLabel*>(QStringLiteral("lastSync"));
        // The label stays hidden while no sync time is recorded.
        QVERIFY(lastSync->isHidden());
        // Three days back, in another year: the label still gives the time of day alone.
        TestClock::pin(QDateTime(QDate(2025, 1, 2), QTime(9, 30)));
        const QDateTime synced(QDate(2024, 12, 30), QTime(16, 45));
        state.updateProfile([&](Profile& p) { p.lastMailSync = Date::fromDateTime(synced); });
        QTRY_VERIFY(!lastSync->isHidden());
        // 16:45 is shown as 4:45 PM, with the narrow no-break space that the US locale puts before
        // PM.
        QCOMPARE(lastSync->text(), QStringLiteral("Mail synced 4:45\u202FPM"));
        QVERIFY(!lastSync->text().contains(QStringLiteral("2024")));
    }

    void settingsOpenOnYouAndWriteAsTyped()
    {
        AppState state(m_settings);
        MainView view(&state);
        SettingsView* sheet = openSettings(view);
        QVERIFY(sheet);
        QCOMPARE(sheet->section(), QStringLiteral("you"));
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("sectionTitle"))->text(), QStringLiteral("You"));

        QSignalSpy saved(&state, &AppState::profileChanged);
        auto* name = sheet->findChild<TextRow*>(QStringLiteral("userName"));
        type(qobject_cast<QLineEdit*>(name->editor()), QStringLiteral("Maria"));
        // Five letters typed give five profile changes, because every key click writes at once.
        QCOMPARE(saved.size(), 5);
        QVERIFY(state.saver().flush());
        QCOMPARE(SecureStore::load()->userName, QStringLiteral("Maria"));

        // Escape closes the sheet. QTRY, because removing it happens on a later turn.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!view.findChild<SettingsView*>());
    }

    void switchingOffTheShownModuleGoesHome()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) { p.enabledModules = {Module::mail, Module::crm}; });
        state.setSelected(Module::mail);
        MainView view(&state);
        SettingsView* sheet = openSettings(view);
        sheet->showSection(QStringLiteral("modules"));
        auto* crm = sheet->findChild<QCheckBox*>(QStringLiteral("module-crm"));
        auto* mail = sheet->findChild<QCheckBox*>(QStringLiteral("module-mail"));
        QVERIFY(crm->isChecked());
        // Turning off crm, which is not on show, leaves the selection on mail. Turning off mail,
        // which is on show, sends it to Home.
        crm->click();
        QCOMPARE(state.selected(), Module::mail);
        mail->click();
        QCOMPARE(state.selected(), Module::home);
        QTRY_COMPARE(shownTabs(view), QList<Module>{Module::home});
        mail->click();
        // Mail turned back on is the only enabled module, because crm stays off.
        QCOMPARE(state.profile().enabledModules, std::vector<Module>{Module::mail});
        QVERIFY(mail->isChecked());
    }

    void permissionPickersWriteOnlyWhenPicked()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) { p.enabledModules = {Module::copywriting, Module::scheduler}; });
        MainView view(&state);
        SettingsView* sheet = openSettings(view);
        QSignalSpy saved(&state, &AppState::profileChanged);
        sheet->showSection(QStringLiteral("permissions"));
        // Merely showing the pickers must not write their shown levels into the permission map.
        QCOMPARE(saved.size(), 0);
        QVERIFY(state.profile().permissions.isEmpty());
        // There are sections only for enabled modules: scheduler is on, mail is not.
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("permissions-scheduler")));
        QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("permissions-mail")));

        auto* picker = sheet->findChild<PermissionPicker*>(QStringLiteral("picker-copy.write"));
        QCOMPARE(picker->level(), Permission::free);
        QAbstractButton* off = nullptr;
        for (QAbstractButton* button : picker->findChildren<QAbstractButton*>()) {
            // The Off segment is found by the label that PermissionPicker gives that level.
            if (button->text() == PermissionPicker::label(Permission::off))
                off = button;
        }
        QVERIFY(off);
        // Heard alone, a choice says which action it is for.
        QCOMPARE(off->accessibleName(), picker->accessibleName() + QStringLiteral(": Off"));
        off->click();
        // The click writes the new level to the state, and the picker shows the same level.
        QCOMPARE(state.permission(CapabilityId::copyWrite), Permission::off);
        QCOMPARE(picker->level(), Permission::off);
    }

    // "New invoice" on a client's page opens Invoices on the new invoice, made out to that client.
    void newInvoiceFromAClientOpensIt()
    {
        AppState state(m_settings);
        const Contact ana{.name = QStringLiteral("Ana Ruiz"), .email = QStringLiteral("ana@example.org")};
        clientsShownWith(state, ana);
        MainView view(&state);
        auto* clients = qobject_cast<ClientsView*>(test::shownPart<QWidget>(view, "moduleView"));
        // Selecting the client brings up its inspector, which carries the New invoice button.
        clients->select(ana.id);
        test::part<GhostButton>(*test::shownPart<ContactInspector>(clients), "newInvoiceButton")->click();

        // One press both creates the invoice and switches to Invoices with it selected.
        QCOMPARE(state.selected(), Module::invoicing);
        auto* invoices = qobject_cast<InvoicesView*>(test::shownPart<QWidget>(view, "moduleView"));
        QVERIFY(invoices);
        QCOMPARE(state.profile().invoices.size(), std::size_t(1));
        QCOMPARE(invoices->selectedId(), state.profile().invoices.front().id);
        QVERIFY(test::shownPart<InvoiceInspector>(invoices));
        QCOMPARE(state.profile().invoices.front().contactID, ana.id);
        // The hand-over is used once: Invoices opened again shows no selection of its own.
        state.setSelected(Module::crm);
        state.setSelected(Module::invoicing);
        QVERIFY(!qobject_cast<InvoicesView*>(test::shownPart<QWidget>(view, "moduleView"))->selectedId());
    }

    // A button that hands a record to another screen goes away with its screen: the keyboard follows into
    // the screen shown instead of falling onto the next control of the window.
    void handOverByKeyboardKeepsTheKeyboardInTheScreen()
    {
        AppState state(m_settings);
        const Contact ana{.name = QStringLiteral("Ana Ruiz")};
        clientsShownWith(state, ana);
        MainView view(&state);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* clients = qobject_cast<ClientsView*>(test::shownPart<QWidget>(view, "moduleView"));
        clients->select(ana.id);
        auto* newInvoice =
            test::part<GhostButton>(*test::shownPart<ContactInspector>(clients), "newInvoiceButton");
        // TabFocusReason gives the button keyboard focus, which the hand-over must carry into the
        // next screen.
        newInvoice->setFocus(Qt::TabFocusReason);
        // Space presses the focused button, as a keyboard user would.
        QTest::keyClick(newInvoice, Qt::Key_Space);

        QCOMPARE(state.selected(), Module::invoicing);
        auto* invoices = test::shownPart<QWidget>(view, "moduleView");
        // Focus lands somewhere inside the Invoices screen rather than on another control of the
        // window.
        QVERIFY(invoices->isAncestorOf(QApplication::focusWidget()));
    }

    // A screen is kept between visits: what was typed stays stored, and shown again it reads what changed
    // while it was hidden. Turning its module off drops it.
    void keptScreenCatchesUpWhenShownAgain()
    {
        AppState state(m_settings);
        const Contact ana{.name = QStringLiteral("Ana Ruiz")};
        clientsShownWith(state, ana);
        MainView view(&state);
        view.show();
        auto* clients = qobject_cast<ClientsView*>(test::shownPart<QWidget>(view, "moduleView"));
        clients->select(ana.id);
        auto* name = qobject_cast<QLineEdit*>(test::part<TextRow>(clients, "nameField")->editor());
        QVERIFY(name);
        name->setFocus();
        // selectAll, so that the typed text replaces the whole name.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Ana Ruiz-Okafor"));

        state.setSelected(Module::invoicing);
        // The typed name is already in the profile, with Clients now hidden.
        QCOMPARE(state.profile().contacts.front().name, QStringLiteral("Ana Ruiz-Okafor"));
        // The email is changed while Clients is hidden. The kept inspector must show it when it
        // comes back.
        state.updateProfile([](Profile& p) { p.contacts.front().email = QStringLiteral("ana@example.org"); });
        test::settle();
        state.setSelected(Module::crm);
        // The same widget as before: the screen was kept, not rebuilt.
        QCOMPARE(test::shownPart<QWidget>(view, "moduleView"), clients);
        auto* inspector = test::shownPart<ContactInspector>(clients);
        QCOMPARE(test::part<TextRow>(inspector, "nameField")->text(), QStringLiteral("Ana Ruiz-Okafor"));
        const QList<QLineEdit*> fields = inspector->findChildren<QLineEdit*>();
        QVERIFY(std::any_of(fields.begin(), fields.end(),
                            [](const QLineEdit* field) { return field->text() == u"ana@example.org"; }));

        // Turning crm off and moving away must drop the kept Clients screen altogether.
        state.toggleModuleEnabled(Module::crm);
        state.setSelected(Module::home);
        test::settle();
        QVERIFY(!view.findChild<ClientsView*>());
    }

    // The pages that keep their drawing between visits show, once their tab is shown again, what another
    // module changed meanwhile, drawn exactly as a screen built afresh draws it.
    void keptPageDrawsChangesMadeElsewhere_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("part");
        QTest::newRow("calendar: an event added today") << Module::calendar << QStringLiteral("grid");
        // weekday-2 is the part for weekday 2, which starts switched on and is the day this row
        // turns off.
        QTest::newRow("booking: a weekday turned off") << Module::scheduler << QStringLiteral("weekday-2");
        QTest::newRow("books: an expense posted") << Module::books << QStringLiteral("listStack");
    }

    void keptPageDrawsChangesMadeElsewhere()
    {
        QFETCH(Module, module);
        QFETCH(QString, part);
        AppState state(m_settings);
        state.updateProfile([](Profile& p) {
            p.setupComplete = true;
            p.enabledModules = {Module::calendar, Module::scheduler, Module::expenses, Module::books};
            // Weekday 2 starts on, so the booking row has a day to turn off.
            p.booking.weekdays = {2, 3, 4, 5, 6};
        });
        state.setSelected(module);
        MainView kept(&state);
        kept.resize(1280, 800);
        kept.show();
        QVERIFY(QTest::qWaitForWindowExposed(&kept));
        // settle lets queued layout and painting finish before the grab.
        test::settle();
        QWidget* screen = test::shownPart<QWidget>(kept, QStringLiteral("moduleView"));
        // The part is grabbed before the change, to prove later that the kept page redrew.
        const QImage before = test::shownPart<QWidget>(screen, part)->grab().toImage();

        // Expenses is shown while the change is made, so the kept page is hidden when its data
        // changes.
        state.setSelected(Module::expenses);
        test::settle();
        // Noon today puts the half-hour event (1800 seconds) and the expense inside what today's
        // pages draw.
        const Date noon = Date::fromDateTime(QDateTime(Clock::today(), QTime(12, 0)));
        if (module == Module::calendar)
            state.operations().records().addEvent(
                CalEvent{.title = QStringLiteral("Dentist"), .start = noon, .end = noon.addingSeconds(1800)});
        else if (module == Module::scheduler)
            state.operations().booking().toggleBookingWeekday(2);
        else
            state.operations().ledger().addExpense(
                Expense{.date = noon, .vendor = QStringLiteral("Rail"), .amount = 42.5});
        test::settle();
        state.setSelected(module);
        test::settle();
        // The kept screen is reused, not replaced.
        QCOMPARE(test::shownPart<QWidget>(kept, QStringLiteral("moduleView")), screen);
        const QImage shown = test::shownPart<QWidget>(screen, part)->grab().toImage();
        QVERIFY(shown != before);

        // A second MainView over the same state builds its screens afresh. Its drawing is the
        // reference.
        MainView fresh(&state);
        fresh.resize(kept.size());
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        test::settle();
        QWidget* freshScreen = test::shownPart<QWidget>(fresh, QStringLiteral("moduleView"));
        QVERIFY(freshScreen != screen);
        // The kept page must match the fresh one pixel for pixel.
        QCOMPARE(shown, test::shownPart<QWidget>(freshScreen, part)->grab().toImage());
    }

    // A column as wide as its widest figure measures again, once shown, the figures added while its screen
    // was hidden: the new widest one is shown whole.
    void fittedColumnCatchesUpWhenShownAgain_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("editedInPlace");
        QTest::newRow("expenses") << Module::expenses << QStringLiteral("Amount") << false;
        QTest::newRow("invoices") << Module::invoicing << QStringLiteral("Total") << false;
        QTest::newRow("books") << Module::books << QStringLiteral("Amount") << false;
        // A figure edited in its row while the screen is on: that row alone is measured.
        QTest::newRow("expense edited") << Module::expenses << QStringLiteral("Amount") << true;
        QTest::newRow("invoice edited") << Module::invoicing << QStringLiteral("Total") << true;
        QTest::newRow("entry edited") << Module::books << QStringLiteral("Amount") << true;
    }

    void fittedColumnCatchesUpWhenShownAgain()
    {
        QFETCH(Module, module);
        QFETCH(QString, title);
        QFETCH(bool, editedInPlace);
        // Changes the figure in the first row of the module's own list.
        const auto editFigure = [module](Profile& profile, double amount) {
            if (module == Module::expenses)
                profile.expenses.front().amount = amount;
            else if (module == Module::invoicing)
                profile.invoices.front().items.front().unitPrice = amount;
            else
                profile.ledger.front().amount = amount;
        };
        // Appends a new row that carries amount as its figure.
        const auto addFigure = [module](Profile& profile, double amount) {
            if (module == Module::expenses)
                profile.expenses.push_back(Expense{.vendor = QStringLiteral("Paper"), .amount = amount});
            else if (module == Module::invoicing)
                profile.invoices.push_back(Invoice{.items = {LineItem{.qty = 1, .unitPrice = amount}}});
            else
                profile.ledger.push_back(LedgerEntry{.description = QStringLiteral("Fee"), .amount = amount});
        };
        AppState state(m_settings);
        state.updateProfile([&](Profile& p) {
            p.setupComplete = true;
            p.enabledModules = {module};
            // One row worth 5, so the column starts narrow.
            addFigure(p, 5);
        });
        state.setSelected(module);
        MainView view(&state);
        view.resize(1440, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* screen = test::shownPart<QWidget>(view, "moduleView");
        auto* table = test::part<QTableView>(screen, "table");
        int column = 0;
        // Finds the column by its header title. The index stays at columnCount if no header
        // matches.
        while (column < table->model()->columnCount() &&
               table->model()->headerData(column, Qt::Horizontal).toString() != title)
            ++column;
        // The column gets its width on the first layout pass after showing.
        QTRY_VERIFY(table->columnWidth(column) > 0);
        const int narrow = table->columnWidth(column);

        if (editedInPlace) {
            // Edited in place: the screen stays on and only the one row changes. 987654321.25
            // prints far wider than 5.
            state.updateProfile([&](Profile& p) { editFigure(p, 987654321.25); });
        } else {
            // Otherwise Home is shown while a second row is added, so the change lands on a hidden
            // screen.
            state.setSelected(Module::home);
            state.updateProfile([&](Profile& p) { addFigure(p, 987654321.25); });
            test::settle();
            state.setSelected(module);
        }
        QCOMPARE(test::shownPart<QWidget>(view, "moduleView"), screen);
        QModelIndex widest;
        // Keeps the row with the longest display text. widest starts invalid and so reads as empty
        // text, which means the first non-empty row replaces it.
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QModelIndex index = table->model()->index(row, column);
            if (index.data().toString().size() > widest.data().toString().size())
                widest = index;
        }
        // Measures with the font that the model gives that very cell.
        const QFontMetrics metrics(widest.data(Qt::FontRole).value<QFont>());
        QTRY_VERIFY(table->columnWidth(column) > narrow);
        // The column is at least as wide as the widest figure's text in that font.
        QVERIFY(table->columnWidth(column) >= metrics.horizontalAdvance(widest.data().toString()));
    }

    // The switch's accessible toggle action turns the module off and on, as a click does.
    void moduleSwitchToggleActionTurnsTheModuleOff()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) { p.enabledModules = {Module::mail, Module::crm}; });
        MainView view(&state);
        SettingsView* sheet = openSettings(view);
        sheet->showSection(QStringLiteral("modules"));
        auto* crm = sheet->findChild<QCheckBox*>(QStringLiteral("module-crm"));
        // The switch's accessible interface. Its toggle action has to change the profile the same
        // way a click does.
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(crm)->actionInterface();
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(state.profile().enabledModules, std::vector<Module>{Module::mail});
        QVERIFY(!crm->isChecked());
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(state.profile().enabledModules, (std::vector<Module>{Module::mail, Module::crm}));
        QVERIFY(crm->isChecked());
    }

    void mailPaneGuessesServersAndShowsTheConnection()
    {
        AppState state(m_settings);
        MainView view(&state);
        SettingsView* sheet = openSettings(view);
        sheet->showSection(QStringLiteral("mail"));
        auto* status = sheet->findChild<QLabel*>(QStringLiteral("mailStatus"));
        auto* save = sheet->findChild<GhostButton*>(QStringLiteral("savePassword"));
        QCOMPARE(status->text(), QStringLiteral("No mailbox connected."));
        QCOMPARE(sheet->findChild<PrimaryButton*>(QStringLiteral("guidedSetup"))->text(),
                 QStringLiteral("Set up step by step"));
        QCOMPARE(save->text(), QStringLiteral("Save"));
        QVERIFY(!save->isEnabled());

        auto* address = sheet->findChild<TextRow*>(QStringLiteral("address"));
        // Every key writes to the profile. Once the whole address is typed, both host names follow
        // its domain.
        type(qobject_cast<QLineEdit*>(address->editor()), QStringLiteral("ann@gmail.com"));
        const MailAccount& mail = state.profile().mail;
        QCOMPARE(mail.imapHost, QStringLiteral("imap.gmail.com"));
        QCOMPARE(mail.smtpHost, QStringLiteral("smtp.gmail.com"));
        // The username followed the guess at every keystroke, as it was never typed by hand.
        QCOMPARE(mail.username, QStringLiteral("ann@gmail.com"));
        QCOMPARE(address->text(), QStringLiteral("ann@gmail.com"));

        // A port is stored when the user is done with it; text that is not a port puts the stored one back.
        auto* port = sheet->findChild<QLineEdit*>(QStringLiteral("imapPort"));
        // The port guessed from the address. Every refused text below must leave it in place.
        const qint64 guessed = state.profile().mail.imapPort;
        // The refused texts are trailing letters, a value too large for a double, not-a-number, a
        // number above 65535, and more digits than a signed 64-bit integer holds.
        for (const QString& refused :
             {QStringLiteral("1993x"), QStringLiteral("1e400"), QStringLiteral("nan"),
              QStringLiteral("70000"), QStringLiteral("12345678901234567890")}) {
            port->selectAll();
            type(port, refused);
            // Nothing is stored while typing. Return commits the text, and a refused text is
            // replaced by the stored port.
            QCOMPARE(state.profile().mail.imapPort, guessed);
            QTest::keyClick(port, Qt::Key_Return);
            QCOMPARE(state.profile().mail.imapPort, guessed);
            QCOMPARE(port->text(), QString::number(guessed));
        }
        port->selectAll();
        type(port, QStringLiteral("1993"));
        // Even a valid port waits for Return before it is stored.
        QCOMPARE(state.profile().mail.imapPort, guessed);
        QTest::keyClick(port, Qt::Key_Return);
        QCOMPARE(state.profile().mail.imapPort, 1993);

        auto* password = sheet->findChild<QLineEdit*>(QStringLiteral("password"));
        // The leading and trailing spaces are kept: the stored secret must match the typed text
        // byte for byte.
        type(password, QStringLiteral(" secret "));
        QVERIFY(save->isEnabled());
        // Saving writes the secret, clears the field, and turns the button's label into Replace.
        save->click();
        QCOMPARE(*SecureStore::readSecret(SecureStore::mailPasswordAccount), QByteArray(" secret "));
        QVERIFY(password->text().isEmpty());
        QCOMPARE(status->text(), QStringLiteral("Connected: ann@gmail.com"));
        QCOMPARE(save->text(), QStringLiteral("Replace"));
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("passwordStatus"))->text(),
                 QStringLiteral("Password present in the system keyring."));
    }

    void eraseReturnsToOnboarding()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) { p.setupComplete = true; });
        // A stored secret that the confirmed erase has to remove.
        SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);
        RootWindow window(&state);
        QVERIFY(!test::shows<OnboardingView>(window));
        auto* view = qobject_cast<MainView*>(window.centralWidget());
        SettingsView* sheet = openSettings(*view);
        sheet->showSection(QStringLiteral("data"));
        auto* erase = sheet->findChild<GhostButton*>(QStringLiteral("erase"));
        // The first press only opens the confirmation box.
        erase->click();
        // Return in the confirmation cancels: it never erases.
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("eraseConfirmation"));
        QVERIFY(box);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
        // Return activates the default button, which is Cancel.
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("eraseConfirmation")));
        QVERIFY(SecureStore::readSecret(SecureStore::mailPasswordAccount));
        // Second round, confirmed this time.
        erase->click();
        auto* confirm = window.findChild<QPushButton*>(QStringLiteral("confirmErase"));
        QVERIFY(confirm);
        confirm->click();
        // Erasing sends the window back to onboarding, removes the secret, and resets the
        // selection to Home.
        QTRY_VERIFY(test::shows<OnboardingView>(window));
        QVERIFY(!SecureStore::readSecret(SecureStore::mailPasswordAccount));
        QCOMPARE(state.selected(), Module::home);
    }

    void greetingFollowsTheHour_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        // The rows sit on the boundaries: noon starts the afternoon and six in the evening starts
        // the evening. The empty profile leaves the name blank before the full stop.
        QTest::newRow("11:59") << QTime(11, 59) << "Good morning, .";
        QTest::newRow("12:00") << QTime(12, 0) << "Good afternoon, .";
        QTest::newRow("17:59") << QTime(17, 59) << "Good afternoon, .";
        QTest::newRow("18:00") << QTime(18, 0) << "Good evening, .";
    }
    void greetingFollowsTheHour()
    {
        QFETCH(QTime, time);
        // Only the time of day varies between rows. The date stays fixed.
        const QDateTime now(QDate(2026, 12, 14), time, Qt::LocalTime);
        QTEST(HomeFigures::compute(Profile(), now).greeting, "greeting");
    }

    void dashboardFigures()
    {
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 0), Qt::LocalTime);
        // Builds a local time that is days away from now's date, at the given hour.
        const auto at = [&](int days, int hour) {
            return Date::fromDateTime(QDateTime(now.date().addDays(days), QTime(hour, 0), Qt::LocalTime));
        };
        Profile profile;
        for (int i = 0; i < 7; ++i)
            profile.messages.push_back(rated(i, 4, false));
        profile.messages.push_back(rated(10, 5, false));
        profile.messages.push_back(rated(11, 3, false));
        profile.messages.push_back(rated(12, 2, true));
        profile.messages.push_back(MailMessage{.uid = 13});
        profile.events = {
            CalEvent{.title = QStringLiteral("Late"), .start = at(0, 16)},
            CalEvent{.title = QStringLiteral("Yesterday"), .start = at(-1, 23), .end = at(0, 1)},
            CalEvent{.title = QStringLiteral("Early"), .start = at(0, 8)},
            CalEvent{.title = QStringLiteral("First minute"), .start = at(0, 0)},
            CalEvent{.title = QStringLiteral("Last minute"),
                     .start = Date::fromDateTime(QDateTime(now.date(), QTime(23, 59), Qt::LocalTime))},
            CalEvent{.title = QStringLiteral("Tomorrow"), .start = at(1, 0)},
            CalEvent{.title = QStringLiteral("Days ago"), .start = at(-3, 10)}};
        profile.invoices = {
            Invoice{.items = {LineItem{.unitPrice = 100}},
                    .due = at(-1, 9),
                    .status = InvoiceStatus::sent,
                    .taxRate = 10},
            Invoice{.items = {LineItem{.unitPrice = 50}}, .due = at(1, 9), .status = InvoiceStatus::sent},
            Invoice{.items = {LineItem{.unitPrice = 999}}, .due = at(-5, 9), .status = InvoiceStatus::draft},
            Invoice{.items = {LineItem{.unitPrice = 999}}, .due = at(-5, 9), .status = InvoiceStatus::paid}};
        profile.expenses = {Expense{.date = at(-3, 9), .amount = 20},
                            Expense{.date = at(-365, 9), .amount = 500},
                            Expense{.date = at(0, 9), .amount = 5}};

        const HomeFigures figures = HomeFigures::compute(profile, now);
        // Eight important messages: the seven rated 4 plus the one rated 5. The ones rated 3 and 2
        // and the untriaged one are left out.
        QCOMPARE(figures.important.size(), size_t(8));
        // Only uid 12 needs a reply.
        QCOMPARE(figures.toAnswer.size(), size_t(1));
        // Four events start today: First minute, Early, Late and Last minute. Yesterday's event
        // runs past midnight but starts the day before, and Tomorrow and Days ago fall outside the
        // day.
        QCOMPARE(figures.today.size(), size_t(4));
        // Today's list is ordered by start time, from midnight to 23:59.
        QCOMPARE(figures.today.front()->title, QStringLiteral("First minute"));
        QCOMPARE(figures.today.back()->title, QStringLiteral("Last minute"));
        // Only the sent invoice due yesterday is overdue. The draft and the paid one are not, and
        // the other sent one is due tomorrow.
        QCOMPARE(figures.overdue.size(), size_t(1));
        // Worked: 100 plus 10% tax is 110, plus the unpaid 50 gives 160. The draft and the paid
        // invoice add nothing.
        QCOMPARE(figures.outstanding, 160.0);
        // Worked: 20 from three days back plus 5 today gives 25. The 500 from a year back is
        // outside the month.
        QCOMPARE(figures.monthSpend, 25.0);
    }

    // With every module on, the tabs fit the window at any width: every tab shows its whole title, or (when
    // they don't all fit) the selected tab its whole title and the others their symbol alone. None is
    // clipped or pushed out of the window, and the window does not grow.
    void allTabsFitTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<ModuleTab::Fit>("fit");
        // One row per Fit: at 1100 pixels only the selected tab keeps its title, at 1440 every tab
        // shows its title, and at 2400 every tab has its whole width.
        QTest::newRow("smallest window") << 1100 << ModuleTab::Fit::symbol;
        QTest::newRow("common laptop") << 1440 << ModuleTab::Fit::title;
        QTest::newRow("wide screen") << 2400 << ModuleTab::Fit::whole;
    }
    void allTabsFitTheWindow()
    {
        QFETCH(int, width);
        QFETCH(ModuleTab::Fit, fit);
        AppState state(m_settings);
        state.updateProfile([](Profile& p) {
            p.setupComplete = true;
            p.enabledModules =
                std::vector<Module>(Modules::selectable().begin(), Modules::selectable().end());
        });
        // Books is selected, so in the symbol row it alone keeps its title.
        state.setSelected(Module::books);
        MainView window(&state);
        // Not on the offscreen screen, which is narrower than the widths tried here.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(width, 700);
        window.show();
        // One pass of events lets the layout settle at the set width.
        QCoreApplication::processEvents();
        QCOMPARE(window.width(), width);
        const auto tabs = window.findChildren<ModuleTab*>();
        QCOMPARE(tabs.size(), 13);
        auto* settings = window.findChild<QWidget*>(QStringLiteral("settingsButton"));
        int left = 0;
        for (const ModuleTab* tab : tabs) {
            const QRect inWindow(tab->mapTo(&window, QPoint()), tab->size());
            // No tab starts left of the previous tab's last pixel column, so the tabs run left to
            // right in order.
            QVERIFY2(inWindow.left() >= left, qPrintable(tab->text()));
            left = inWindow.right();
            const bool named = fit != ModuleTab::Fit::symbol || tab->module() == Module::books;
            QCOMPARE(tab->shownTitle(), named ? tab->text() : QString());
            // The width a tab needs depends on the fit: its minimum size hint with the symbol
            // alone, its title width, or its whole width.
            const int needed = !named                         ? tab->minimumSizeHint().width()
                               : fit == ModuleTab::Fit::title ? tab->titleWidth()
                                                              : tab->wholeWidth();
            QVERIFY(tab->width() >= needed);
            // The tooltip and the accessible name carry the full text even when only the symbol
            // shows.
            QCOMPARE(tab->toolTip(), tab->text());
            QCOMPARE(
                QAccessible::queryAccessibleInterface(const_cast<ModuleTab*>(tab))->text(QAccessible::Name),
                tab->text());
        }
        // The last tab ends before the settings button, and the button itself ends inside the
        // window.
        QVERIFY(left < settings->mapTo(&window, QPoint()).x());
        QVERIFY(settings->mapTo(&window, QPoint(settings->width(), 0)).x() <= window.width());
    }

    // The tab bar is one stop in the Tab order, the selected tab; the arrows, Home and End choose another
    // tab and keep the focus on the bar.
    void tabBarIsOneStopWithArrows_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Module>("chosen");
        // The bar reads Home, Mail, CRM, Acquisition and the selection starts on Mail. Right goes
        // to crm, Left to home, End to acquisition and Home to home.
        QTest::newRow("right") << int(Qt::Key_Right) << Module::crm;
        QTest::newRow("left") << int(Qt::Key_Left) << Module::home;
        QTest::newRow("end") << int(Qt::Key_End) << Module::acquisition;
        QTest::newRow("home") << int(Qt::Key_Home) << Module::home;
    }
    void tabBarIsOneStopWithArrows()
    {
        QFETCH(int, key);
        QFETCH(Module, chosen);
        AppState state(m_settings);
        state.updateProfile([](Profile& p) {
            p.setupComplete = true;
            p.enabledModules = {Module::mail, Module::crm, Module::acquisition};
        });
        state.setSelected(Module::mail);
        MainView window(&state);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto tabs = window.findChildren<ModuleTab*>();
        int stops = 0;
        for (const ModuleTab* tab : tabs)
            stops += tab->focusPolicy() & Qt::TabFocus ? 1 : 0;
        QCOMPARE(stops, 1);

        auto* mail = window.findChild<ModuleTab*>(QStringLiteral("tab-mail"));
        mail->setFocus(Qt::TabFocusReason);
        QTest::keyClick(mail, Qt::Key(key));
        QCOMPARE(state.selected(), chosen);
        auto* now = window.findChild<ModuleTab*>(QStringLiteral("tab-") + Modules::rawValue(chosen));
        // Focus follows the selection to the chosen tab, which becomes the bar's one Tab stop.
        QTRY_VERIFY(now->hasFocus());
        QVERIFY(now->focusPolicy() & Qt::TabFocus);
        // Tab leaves the bar at once: no other tab is on the way.
        QTest::keyClick(now, Qt::Key_Tab);
        // After Tab, focus is on some widget that is not a tab.
        QVERIFY(!qobject_cast<ModuleTab*>(QApplication::focusWidget()));
    }

    // A click on another tab while the keyboard is on the bar keeps it there, on the tab picked, instead of
    // passing it on to the next control of the window.
    void clickedTabKeepsTheKeyboardOnTheBar()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) {
            p.setupComplete = true;
            p.enabledModules = {Module::crm, Module::invoicing};
        });
        MainView window(&state);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Keyboard focus starts on Home's tab, as if reached with Tab.
        window.findChild<ModuleTab*>(QStringLiteral("tab-home"))->setFocus(Qt::TabFocusReason);
        auto* invoices = window.findChild<ModuleTab*>(QStringLiteral("tab-invoicing"));
        QTest::mouseClick(invoices, Qt::LeftButton);
        QCOMPARE(state.selected(), Module::invoicing);
        // The clicked tab takes the focus rather than the shown screen or the next control.
        QVERIFY(invoices->hasFocus());
    }

    // No module's screen, nor the bar with every tab on, asks for more than the smallest window.
    void everyScreenFitsTheSmallestWindow()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) {
            p.enabledModules =
                std::vector<Module>(Modules::selectable().begin(), Modules::selectable().end());
        });
        MainView window(&state);
        // Selects each tab's module in turn and checks the window's minimum against WindowSizer's
        // minimum in both directions.
        for (const Module module : state.tabs()) {
            state.setSelected(module);
            QVERIFY2(window.minimumSizeHint().width() <= WindowSizer::minimumSize.width(),
                     qPrintable(Modules::rawValue(module)));
            QVERIFY2(window.minimumSizeHint().height() <= WindowSizer::minimumSize.height(),
                     qPrintable(Modules::rawValue(module)));
        }
    }

    // A kept screen shown again takes the room the window has now, and a shown screen that comes to need
    // more room widens what the window asks for.
    void keptScreenFillsTheRoomAndWidensTheWindow()
    {
        // A default-built AppState: this test needs none of the fixture's settings.
        AppState state;
        state.updateProfile([](Profile& p) {
            p.setupComplete = true;
            p.enabledModules = {Module::crm, Module::invoicing};
        });
        MainView view(&state);
        view.resize(1200, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        state.setSelected(Module::crm);
        QWidget* clients = shownScreen(view);
        QVERIFY(clients);
        state.setSelected(Module::invoicing);
        QWidget* invoices = shownScreen(view);
        QVERIFY(invoices && invoices != clients);
        // The newly shown screen takes the full window width.
        QTRY_COMPARE(invoices->width(), 1200);
        // Its height at 800 is the base for the next check: 100 more pixels of window height
        // should give 100 more of screen height.
        const int roomAt800 = invoices->height();

        view.resize(1400, 900);
        // Worked: going from 1200 by 800 to 1400 by 900 gives Invoices a width of 1400 and a
        // height of roomAt800 + 100.
        QTRY_COMPARE(invoices->size(), QSize(1400, roomAt800 + 100));
        state.setSelected(Module::crm);
        QCOMPARE(shownScreen(view), clients);
        // Clients was hidden during the resize and comes back at the same new size.
        QCOMPARE(clients->size(), QSize(1400, roomAt800 + 100));

        QVERIFY(view.minimumSizeHint().width() < 3000);
        // A 3000-pixel minimum on the shown screen must raise the window's minimum size hint at
        // least that far.
        clients->setMinimumWidth(3000);
        QTRY_VERIFY(view.minimumSizeHint().width() >= 3000);
    }

    // Tabs and side items pressed through the accessibility tree do what a click does, and say which
    // one is selected.
    void accessiblePressSelects()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) { p.enabledModules = {Module::crm}; });
        MainView view(&state);
        // Home and crm.
        QTRY_COMPARE(shownTabs(view).size(), 2);
        auto* crm = view.findChild<ModuleTab*>(QStringLiteral("tab-crm"));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(crm);
        QVERIFY(!face->state().selected);
        // The press action selects the module just as a click does, and the tab's interface then
        // reports itself as selected.
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(state.selected(), Module::crm);
        QVERIFY(face->state().selected);

        SettingsView* sheet = openSettings(view);
        SideItem* mail = nullptr;
        // Finds the Mail account side item by its text.
        for (SideItem* item : sheet->findChildren<SideItem*>())
            if (item->text() == u"Mail account")
                mail = item;
        QVERIFY(mail);
        QAccessible::queryAccessibleInterface(mail)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QCOMPARE(sheet->section(), QStringLiteral("mail"));
        // The pressed side item opens its section and reports itself as checked.
        QVERIFY(QAccessible::queryAccessibleInterface(mail)->state().checked);
    }

    // One-line texts and the greeting end in "…", so Home fits an 1100-pixel window; the Today card
    // lists a bounded number of events however many the day has.
    void homeFitsTheWindow()
    {
        TestClock::pin(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::LocalTime));
        AppState state(m_settings);
        state.updateProfile([](Profile& p) {
            // A long name, a long subject and forty long-titled events at one-minute steps from
            // ten o'clock, all today, push Home's content toward overflowing the window.
            p.userName = QString(86, u'M');
            p.messages = {rated(1, 5, true, QString(150, u'S'))};
            for (int i = 0; i < 40; ++i)
                p.events.push_back(CalEvent{.title = QString(120, u'E'),
                                            .start = Date::fromDateTime(QDateTime(
                                                QDate(2026, 12, 14), QTime(10, i), Qt::LocalTime))});
        });
        HomeView home(&state);
        home.resize(1100 - 2, 700 - 90);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        // The content is no wider than the viewport, and no horizontal scroll bar shows.
        QVERIFY(home.widget()->width() <= home.viewport()->width());
        QVERIFY(!home.horizontalScrollBar()->isVisible());
        auto* today = home.findChild<QWidget*>(QStringLiteral("todayCard"));
        // The Today card holds at most six elided rows for the forty events.
        QVERIFY(today->findChildren<ElidedLabel*>().size() <= 6);
        const auto dateLine = home.findChild<QLabel*>(QStringLiteral("dateLine"));
        // The date line's right edge stays inside Home.
        QVERIFY(dateLine->mapTo(&home, QPoint(dateLine->width(), 0)).x() <= home.width());
    }

    // A password saved in Settings reaches every view: Mail leaves its invitation and runs the first sync.
    void passwordSavedInSettingsReachesMail()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) {
            p.enabledModules = {Module::mail};
            p.mail.email = QStringLiteral("ann@example.test");
            p.mail.imapHost = QStringLiteral("127.0.0.1");
            // The host and port give the first sync somewhere to try.
            p.mail.imapPort = 1;
        });
        state.setSelected(Module::mail);
        MainView view(&state);
        view.show();
        auto* mail = qobject_cast<MailView*>(test::shownPart<QWidget>(view, "moduleView"));
        // Without a saved password, Mail shows its invitation page.
        QVERIFY(mail && test::showsPage(*mail, "mainStack", "invitation"));
        SettingsView* sheet = openSettings(view);
        sheet->showSection(QStringLiteral("mail"));
        type(sheet->findChild<QLineEdit*>(QStringLiteral("password")), QStringLiteral("secret"));
        sheet->findChild<GhostButton*>(QStringLiteral("savePassword"))->click();
        // Saving the password alone makes Mail leave the invitation, with no other step.
        QTRY_VERIFY(!test::showsPage(*mail, "mainStack", "invitation"));
        // Nothing listens on that port: the first sync ran and its failure shows under the status line.
        QTRY_VERIFY_WITH_TIMEOUT(state.operations().mail().mailError().has_value(), 30000);
        auto* failure = sheet->findChild<QLabel*>(QStringLiteral("syncError"));
        QTRY_VERIFY(failure->isVisible());
        // The error line shows the mail operation's error text exactly as it is.
        QCOMPARE(failure->text(), *state.operations().mail().mailError());
    }

    // The refused login's line goes once the right password is saved, with no manual sync and the Mail
    // screen not open.
    void rightPasswordSavedInSettingsClearsTheRefusedLogin()
    {
        // A copy of the fixture settings with the test connection timings, for use with the real
        // mailbox.
        ServiceSettings settings = m_settings;
        settings.timings.mail = test::testConnectionSettings();
        test::DovecotMailbox box = test::DovecotMailbox::create(QStringLiteral("shellrelogin"));
        AppState state(settings);
        state.updateProfile([&](Profile& p) {
            p.enabledModules = {Module::mail};
            p.mail = box.account();
        });
        // A wrong password, so the first sync is refused.
        SecureStore::writeSecret(QByteArrayLiteral("wrong password"), SecureStore::mailPasswordAccount);
        state.operations().mail().syncMail();
        // Waits until the sync has both failed and finished.
        QTRY_VERIFY_WITH_TIMEOUT(state.operations().mail().mailError().has_value() &&
                                     !state.operations().mail().mailBusy(),
                                 30000);
        MainView view(&state);
        view.show();
        SettingsView* sheet = openSettings(view);
        sheet->showSection(QStringLiteral("mail"));
        auto* failure = sheet->findChild<QLabel*>(QStringLiteral("syncError"));
        // The refusal shows as soon as the sheet opens on Mail.
        QVERIFY(failure->isVisible());
        QVERIFY(failure->text().startsWith(QStringLiteral("Login refused")));

        type(sheet->findChild<QLineEdit*>(QStringLiteral("password")), box.password);
        sheet->findChild<GhostButton*>(QStringLiteral("savePassword"))->click();
        // Saving the right password starts a sync that finishes without error, and the error line
        // hides.
        QTRY_VERIFY_WITH_TIMEOUT(
            !state.operations().mail().mailBusy() && !state.operations().mail().mailError(), 30000);
        QVERIFY(failure->isHidden());
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
