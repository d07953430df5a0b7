/*
 * Tests the first-run onboarding flow offscreen against the real secret store. Each test starts
 * from an erased store and a fresh AppState made in init(). The view is built only on the first
 * call to view(), so a test can store a profile or replace the state before the view exists.
 * walkTo() seeds a name and a module and presses Continue until it reaches a step. The small
 * helpers read back what the view shows: the page title, the reached capsules and the stored
 * module ids. cleanup() destroys the view before the state it was given.
 */
#include "GuidedSetupTestUtils.h"
#include "Parts.h"

#include "model/AppState.h"
#include "onboarding/OnboardingFormSteps.h"
#include "onboarding/OnboardingSetupSteps.h"
#include "onboarding/OnboardingView.h"
#include "services/SecureStore.h"
#include "setup/EngineStatusView.h"
#include "setup/MailSetupFlow.h"
#include "theme/PermissionPicker.h"
#include "theme/Tag.h"
#include "theme/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace nomira;
using nomira::test::canPress;
using nomira::test::press;
using nomira::test::visibleChild;
using nomira::test::visibleTexts;

namespace {

using Modules_ = std::vector<Module>;

// Finds the current page's title label by object name and returns an empty string when the page
// has none, so a missing title fails as a wrong text rather than a null dereference.
QString pageTitle(OnboardingView& view)
{
    auto* title = view.page()->findChild<QLabel*>(QStringLiteral("pageTitle"));
    return title ? title->text() : QString();
}

// Counts every widget under the view whose "reached" property is true. The footer test expects
// step + 1: on the welcome page (step 0) exactly one capsule counts.
int reachedCapsules(OnboardingView& view)
{
    int reached = 0;
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        if (widget->property("reached").toBool())
            ++reached;
    }
    return reached;
}

// Keeps the modules' order and any duplicates, so comparing the resulting string lists checks
// order and repeats as well as membership.
QStringList moduleIds(const std::vector<Module>& modules)
{
    QStringList ids;
    for (Module module : modules)
        ids.append(Modules::rawValue(module));
    return ids;
}

} // namespace

// The first-run flow: its footer rules, header and the three form pages writing straight into the
// profile, and the mail page's choice of block; all offscreen, with the real secret store.
class tst_Onboarding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // initTestCase applies the theme once to the application before any test, so every view the
    // tests build afterwards is drawn under it.
    void initTestCase();
    void init();
    void cleanup();

    void footerFollowsStepAndProfile_data();
    void footerFollowsStepAndProfile();
    void backFromPermissionsAndClearingHoldsTheUserOnModules();
    void youWritesEveryKeystrokeAsTyped();
    void modulesToggleSelectAllAndClear();
    void moduleGridColumnsFollowTheWidth_data();
    void moduleGridColumnsFollowTheWidth();
    void permissionsFollowCatalogueOrderAndWriteOnlyWhenPicked();
    void permissionNotes_data();
    void permissionNotes();
    void mailPageBlock_data();
    void mailPageBlock();
    void mailPageChangeForgetsThePasswordAndKeepsTheSettings();
    void openNomiraCompletesSetupOnly();
    void unfinishedProfileStartsAtWelcomeWithItsValues();
    void eachStepStartsOnItsFirstField_data();
    void eachStepStartsOnItsFirstField();
    void changeByKeyLeavesTheKeyboardOnTheMailStep();

private:
    std::unique_ptr<AppState> m_state;
    // Left empty until view() is first called. unfinishedProfileStartsAtWelcomeWithItsValues
    // replaces m_state before that call, so the view is built on the new state.
    std::unique_ptr<OnboardingView> m_view;

    OnboardingView& view();
    void walkTo(int step);
};

void tst_Onboarding::initTestCase()
{
    Theme::apply(*qApp);
}

void tst_Onboarding::init()
{
    // The store is erased before the AppState is made, so the new state loads nothing left by an
    // earlier test. Making the state first would let it read the old profile.
    QVERIFY(SecureStore::eraseAll().complete());
    m_state = std::make_unique<AppState>();
}

void tst_Onboarding::cleanup()
{
    // The view was handed a raw pointer to the state, so it is destroyed first and never outlives
    // that state.
    m_view.reset();
    m_state.reset();
}

OnboardingView& tst_Onboarding::view()
{
    if (!m_view) {
        // 1400 by 900 is wide enough for the module grid's full 760 content column.
        // moduleGridColumnsFollowTheWidth resizes from here.
        m_view = std::make_unique<OnboardingView>(m_state.get());
        m_view->resize(1400, 900);
        m_view->show();
    }
    return *m_view;
}

// Walks from the welcome page to `step` with a name and a module, so every gate opens on the way.
void tst_Onboarding::walkTo(int step)
{
    // A non-blank name opens the gate on the "you" step (1), and one enabled module opens the gate
    // on the modules step (2). Without them the walk would stall on either page.
    m_state->updateProfile([](Profile& p) {
        p.userName = QStringLiteral("Ana");
        p.enabledModules = {Module::mail};
    });
    // Lets the view take in the profile change before Continue is pressed, so the gates are judged
    // on the new values.
    test::settleViews();
    while (view().step() < step)
        QVERIFY(press(&view(), QStringLiteral("continue")));
    QCOMPARE(view().step(), step);
}

// Each row gives the step, the profile values set on arrival, and the footer and title expected.
// For example, "you, blanks only" uses a tab, spaces and a no-break space, and expects Continue
// disabled. "name with blanks around" expects it enabled. Steps 3 and 4 allow Continue with no
// name and no module.
void tst_Onboarding::footerFollowsStepAndProfile_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<Modules_>("modules");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("continueEnabled");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("title");

    const Modules_ none;
    const Modules_ mail{Module::mail};
    QTest::newRow("welcome, new profile") << 0 << "" << none << false << true << false << "Hi, I'm Nomira.";
    QTest::newRow("you, no name") << 1 << "" << mail << true << false << false << "Tell me about you.";
    QTest::newRow("you, blanks only")
        << 1 << " \t\u00a0 " << mail << true << false << false << "Tell me about you.";
    QTest::newRow("you, name with blanks around")
        << 1 << "\tAna " << none << true << true << false << "Tell me about you.";
    QTest::newRow("modules, none") << 2 << "Ana" << none << true << false << false
                                   << "What should I take care of?";
    QTest::newRow("modules, one") << 2 << "Ana" << Modules_{Module::calls} << true << true << false
                                  << "What should I take care of?";
    QTest::newRow("permissions, no module")
        << 3 << "" << none << true << true << false << "How far can I go?";
    QTest::newRow("local AI, no engine")
        << 4 << "" << none << true << true << false << "Let's put the AI on your computer.";
    QTest::newRow("mail, no mailbox") << 5 << "" << mail << true << true << false << "Connect your inbox.";
    QTest::newRow("ready") << 6 << "Ana" << none << true << false << true << "All set, Ana.";
}

void tst_Onboarding::footerFollowsStepAndProfile()
{
    QFETCH(int, step);
    QFETCH(QString, userName);
    QFETCH(Modules_, modules);
    QFETCH(bool, back);
    QFETCH(bool, continueEnabled);
    QFETCH(bool, open);
    QFETCH(QString, title);

    // The walk opens every gate. The row's name and modules are then written over the walk's, so
    // the footer is judged on the row alone.
    walkTo(step);
    m_state->updateProfile([&](Profile& p) {
        p.userName = userName;
        p.enabledModules = modules;
    });
    test::settleViews();

    // On the ready step (6) canContinue is expected true, even though the Continue button can't be
    // pressed there and Open Nomira is the way on.
    QCOMPARE(view().canContinue(), continueEnabled || step == 6);
    QCOMPARE(bool(visibleChild<QAbstractButton>(&view(), QStringLiteral("back"))), back);
    QCOMPARE(canPress(&view(), QStringLiteral("continue")), continueEnabled);
    QCOMPARE(canPress(&view(), QStringLiteral("openNomira")), open);
    // The label counts from one: step 0 shows "Step 1 of 7".
    QCOMPARE(view().findChild<QLabel*>(QStringLiteral("stepLabel"))->text(),
             QStringLiteral("Step %1 of 7").arg(step + 1));
    QCOMPARE(reachedCapsules(view()), step + 1);
    // The ready page is skipped because its title carries the user's name ("All set, Ana.") rather
    // than the row's fixed text.
    if (step < 6)
        QCOMPARE(pageTitle(view()), title);
}

// Going back from permissions lands on modules. Clearing there empties the stored modules and
// disables Continue, and picking one module enables it again.
void tst_Onboarding::backFromPermissionsAndClearingHoldsTheUserOnModules()
{
    walkTo(3);
    QVERIFY(press(&view(), QStringLiteral("back")));
    QCOMPARE(view().step(), 2);
    QVERIFY(press(view().page(), QStringLiteral("clear")));
    QVERIFY(m_state->profile().enabledModules.empty());
    QVERIFY(!canPress(&view(), QStringLiteral("continue")));
    QVERIFY(press(view().page(), QStringLiteral("crm")));
    QVERIFY(press(&view(), QStringLiteral("continue")));
    QCOMPARE(view().step(), 3);
}

void tst_Onboarding::youWritesEveryKeystrokeAsTyped()
{
    walkTo(1);
    // walkTo stored "Ana", so the name is cleared to start the field empty.
    m_state->updateProfile([](Profile& p) { p.userName.clear(); });
    test::settleViews();
    auto* you = qobject_cast<YouStep*>(view().page());
    QVERIFY(you);
    QCOMPARE(test::part<QLineEdit>(you, "userName")->text(), QString());
    QCOMPARE(test::part<QLineEdit>(you, "userName")->placeholderText(), QStringLiteral("Your first name"));
    QCOMPARE(test::part<QLineEdit>(you, "currency")->text(), QStringLiteral("USD"));
    QVERIFY(test::part<QPlainTextEdit>(you, "business")->toPlainText().isEmpty());

    QStringList seen;
    // Records the stored name at each profile change. Three keystrokes must give three changes,
    // the leading space kept, which shows each key is stored untrimmed.
    connect(m_state.get(), &AppState::profileChanged, this,
            [&] { seen.append(m_state->profile().userName); });
    test::part<QLineEdit>(you, "userName")->setFocus();
    QTest::keyClicks(test::part<QLineEdit>(you, "userName"), QStringLiteral(" Jo"));
    QCOMPARE(seen, (QStringList{QStringLiteral(" "), QStringLiteral(" J"), QStringLiteral(" Jo")}));
    QVERIFY(canPress(&view(), QStringLiteral("continue")));

    // Selecting all before typing replaces "USD". The currency is stored exactly as typed,
    // lowercase and "!" included.
    test::part<QLineEdit>(you, "currency")->selectAll();
    QTest::keyClicks(test::part<QLineEdit>(you, "currency"), QStringLiteral("eur!"));
    QCOMPARE(m_state->profile().currency, QStringLiteral("eur!"));
    test::part<QPlainTextEdit>(you, "business")->setFocus();
    QTest::keyClicks(test::part<QPlainTextEdit>(you, "business"), QStringLiteral("I paint."));
    QCOMPARE(m_state->profile().business, QStringLiteral("I paint."));

    // Every keystroke was taken: once the saves under way end, the stored document holds the last values.
    QVERIFY(m_state->saver().flush());
    const std::optional<Profile> saved = SecureStore::load();
    QVERIFY(saved);
    QCOMPARE(saved->userName, QStringLiteral(" Jo"));
    QCOMPARE(saved->currency, QStringLiteral("eur!"));

    // The closing page joins the name as stored.
    while (view().step() < 6)
        QVERIFY(press(&view(), QStringLiteral("continue")));
    // Two spaces after the comma: the stored name " Jo" keeps its leading space.
    QCOMPARE(pageTitle(view()), QStringLiteral("All set,  Jo."));
}

void tst_Onboarding::modulesToggleSelectAllAndClear()
{
    walkTo(2);
    m_state->updateProfile([](Profile& p) { p.enabledModules.clear(); });
    test::settleViews();
    auto* step = qobject_cast<ModulesStep*>(view().page());
    QVERIFY(step);
    // The grid shows twelve cards. Only "scheduler" and "calls" carry the needsService tag, in
    // that order.
    QCOMPARE(step->cards().size(), 12);
    QStringList tagged;
    for (ModuleCard* card : step->cards()) {
        QVERIFY(!card->isOn());
        if (card->findChild<Tag*>(QStringLiteral("needsService")))
            tagged.append(Modules::rawValue(card->module()));
    }
    QCOMPARE(tagged, (QStringList{QStringLiteral("scheduler"), QStringLiteral("calls")}));

    QVERIFY(press(step, QStringLiteral("calls")));
    QVERIFY(press(step, QStringLiteral("mail")));
    // Modules are stored in the order they were clicked, calls before mail.
    QCOMPARE(moduleIds(m_state->profile().enabledModules), (QStringList{"calls", "mail"}));
    QVERIFY(step->findChild<ModuleCard*>(QStringLiteral("calls"))->isOn());

    // Select all stores Modules::selectable() in its own order and turns every card on.
    QVERIFY(press(step, QStringLiteral("selectAll")));
    QCOMPARE(moduleIds(m_state->profile().enabledModules),
             moduleIds({Modules::selectable().begin(), Modules::selectable().end()}));
    for (ModuleCard* card : step->cards())
        QVERIFY(card->isOn());

    QVERIFY(press(step, QStringLiteral("clear")));
    QVERIFY(m_state->profile().enabledModules.empty());
    for (ModuleCard* card : step->cards())
        QVERIFY(!card->isOn());

    // A module stored twice: a click removes its first occurrence only, so the card stays on.
    m_state->updateProfile([](Profile& p) { p.enabledModules = {Module::crm, Module::mail, Module::crm}; });
    test::settleViews();
    QVERIFY(press(step, QStringLiteral("crm")));
    QCOMPARE(moduleIds(m_state->profile().enabledModules), (QStringList{"mail", "crm"}));
    QVERIFY(step->findChild<ModuleCard*>(QStringLiteral("crm"))->isOn());
}

void tst_Onboarding::moduleGridColumnsFollowTheWidth_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("columns");
    // The content column is at most 760 wide, with 48 on either side of it.
    QTest::newRow("full content column") << 1400 << 3;
    // Worked from the rule above: 1400 leaves 760 for three columns. 700 leaves 700 - 2 × 48 = 604
    // for two columns. 400 leaves 304 for one column.
    QTest::newRow("two fit") << 700 << 2;
    QTest::newRow("one fits") << 400 << 1;
}

void tst_Onboarding::moduleGridColumnsFollowTheWidth()
{
    QFETCH(int, windowWidth);
    QFETCH(int, columns);
    walkTo(2);
    view().resize(windowWidth, 900);
    auto* step = qobject_cast<ModulesStep*>(view().page());
    // The grid lays itself out again after the resize event, so the column count is polled rather
    // than read at once.
    QTRY_COMPARE(step->columnCount(), columns);
    if (windowWidth == 1400)
        QCOMPARE(step->width(), 760);
    // A card is never shorter than 120 and never cuts its blurb.
    for (ModuleCard* card : step->cards()) {
        QVERIFY(card->height() >= 120);
        for (QLabel* label : card->findChildren<QLabel*>()) {
            // Only wrapped labels are checked. A height at least heightForWidth at the label's
            // width means no line of the blurb is cut off.
            if (label->wordWrap())
                QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
    }
}

void tst_Onboarding::permissionsFollowCatalogueOrderAndWriteOnlyWhenPicked()
{
    walkTo(3);
    m_state->updateProfile([](Profile& p) {
        // calls is stored twice and after mail. The page still lists each module once and in
        // catalogue order, mail before calls.
        p.enabledModules = {Module::calls, Module::mail, Module::calls};
    });
    test::settleViews();
    auto* step = qobject_cast<PermissionsStep*>(view().page());
    QVERIFY(step);
    QCOMPARE(moduleIds(step->modules()), (QStringList{"mail", "calls"}));
    // Showing the page writes no permission.
    QVERIFY(m_state->profile().permissions.isEmpty());

    m_state->updateProfile([](Profile& p) { p.enabledModules = {Module::mail}; });
    test::settleViews();
    QCOMPARE(moduleIds(step->modules()), QStringList{"mail"});
    const QList<PermissionPicker*> pickers = step->pickers();
    QCOMPARE(pickers.size(), Modules::info(Module::mail).capabilities.size());
    for (PermissionPicker* picker : pickers)
        QCOMPARE(picker->level(), picker->capability().acts ? Permission::ask : Permission::free);
    QVERIFY(m_state->profile().permissions.isEmpty());

    // Only a level the user picks is stored; leaving the page stores nothing more.
    auto* send = step->findChild<PermissionPicker*>(QStringLiteral("mail.send"));
    QVERIFY(send);
    // Clicks the picker segment labelled "Free". That user choice is the only permission that may
    // be written.
    for (QAbstractButton* segment : send->findChildren<QAbstractButton*>()) {
        if (segment->text() == QStringLiteral("Free"))
            segment->click();
    }
    QCOMPARE(m_state->profile().permissions,
             (PermissionMap{{QStringLiteral("mail.send"), Permission::free}}));
    QVERIFY(press(&view(), QStringLiteral("continue")));
    // Continuing past the page leaves the single picked entry and adds none for the defaults.
    QCOMPARE(m_state->profile().permissions.size(), 1);
}

void tst_Onboarding::permissionNotes_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("note");
    QTest::newRow("booking") << Module::scheduler
                             << "The booking page is hosted online so it works while your computer sleeps.";
    QTest::newRow("calls") << Module::calls << "The video relay only ever sees encrypted data.";
    QTest::newRow("campaigns") << Module::massmail << "Sends go through your own sending account.";
    QTest::newRow("prospects") << Module::acquisition << "Searches go through your own Apollo account.";
    // Mail has no note label. The test compares an empty string when the label is missing.
    QTest::newRow("mail has none") << Module::mail << QString();
}

void tst_Onboarding::permissionNotes()
{
    QFETCH(Module, module);
    QFETCH(QString, note);
    walkTo(3);
    m_state->updateProfile([&](Profile& p) { p.enabledModules = {module}; });
    test::settleViews();
    auto* card = view().page()->findChild<QWidget*>(Modules::rawValue(module));
    QVERIFY(card);
    auto* line = card->findChild<QLabel*>(QStringLiteral("note"));
    QCOMPARE(line ? line->text() : QString(), note);
    if (line)
        QCOMPARE(line->property("tone").toString(), QStringLiteral("warn"));
}

void tst_Onboarding::mailPageBlock_data()
{
    QTest::addColumn<bool>("mailChosen");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("hasPassword");
    QTest::addColumn<int>("block");

    using B = MailSetupStep::Block;
    // Not choosing mail shows notChosen even with a password stored. An empty stored password
    // counts as connected. Bytes that aren't UTF-8 show setup.
    QTest::newRow("not chosen, password stored") << false << QByteArray("pw") << true << int(B::notChosen);
    QTest::newRow("chosen, nothing stored") << true << QByteArray() << false << int(B::setup);
    QTest::newRow("chosen, password stored") << true << QByteArray("pw") << true << int(B::connected);
    QTest::newRow("chosen, empty password counts") << true << QByteArray("") << true << int(B::connected);
    QTest::newRow("chosen, password not UTF-8") << true << QByteArray("\xff\xfe") << true << int(B::setup);
}

void tst_Onboarding::mailPageBlock()
{
    QFETCH(bool, mailChosen);
    QFETCH(QByteArray, stored);
    QFETCH(bool, hasPassword);
    QFETCH(int, block);

    // A secret is written only for the rows that store one. The empty-password row does write,
    // with zero bytes.
    if (hasPassword)
        QVERIFY(SecureStore::writeSecret(stored, SecureStore::mailPasswordAccount));
    m_state->updateProfile([&](Profile& p) {
        p.enabledModules = mailChosen ? std::vector<Module>{Module::mail} : std::vector<Module>{Module::crm};
    });
    test::settleViews();
    // The page is built on its own, outside the onboarding view, so its block depends only on the
    // state and the store.
    MailSetupStep page(m_state.get());
    page.show();
    QCOMPARE(int(page.block()), block);
    const QStringList texts = visibleTexts(&page);
    switch (MailSetupStep::Block(block)) {
    case MailSetupStep::Block::notChosen:
        QVERIFY(texts.contains(QStringLiteral("The Mail module isn't enabled. Skip this step.")));
        break;
    case MailSetupStep::Block::connected:
        // No address stored: the line starts with nothing.
        QVERIFY(texts.contains(QStringLiteral(" is connected.")));
        break;
    case MailSetupStep::Block::setup:
        QVERIFY(page.findChild<MailSetupFlow*>());
        // The setup block stands at least 420 high.
        QVERIFY(test::shownPart<QWidget>(page, "mailBlock")->height() >= 420);
        break;
    }
}

void tst_Onboarding::mailPageChangeForgetsThePasswordAndKeepsTheSettings()
{
    SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);
    m_state->updateProfile([](Profile& p) {
        p.enabledModules = {Module::mail};
        p.mail.email = QStringLiteral("ana@example.org");
        p.mail.imapHost = QStringLiteral("imap.example.org");
    });
    test::settleViews();
    MailSetupStep page(m_state.get());
    page.show();
    QVERIFY(visibleTexts(&page).contains(QStringLiteral("ana@example.org is connected.")));
    // Change erases the stored password but keeps the mail settings. The setup flow opens on its
    // step 1 with the stored address filled in.
    QVERIFY(press(&page, QStringLiteral("change")));
    QCOMPARE(page.block(), MailSetupStep::Block::setup);
    QVERIFY(!SecureStore::readSecret(SecureStore::mailPasswordAccount));
    QCOMPARE(m_state->profile().mail.imapHost, QStringLiteral("imap.example.org"));
    auto* flow = page.findChild<MailSetupFlow*>();
    QVERIFY(flow);
    QCOMPARE(flow->step(), 1);
    QCOMPARE(flow->findChild<QLineEdit*>(QStringLiteral("email"))->text(), QStringLiteral("ana@example.org"));
}

void tst_Onboarding::openNomiraCompletesSetupOnly()
{
    walkTo(6);
    // A copy taken before the press, so the check below proves Open Nomira only sets setupComplete
    // and leaves the name, modules and mail untouched.
    const Profile before = m_state->profile();
    QVERIFY(press(&view(), QStringLiteral("openNomira")));
    QVERIFY(m_state->profile().setupComplete);
    QCOMPARE(m_state->profile().userName, before.userName);
    QCOMPARE(m_state->profile().enabledModules, before.enabledModules);
    QCOMPARE(m_state->profile().mail, before.mail);
    QVERIFY(m_state->profile().messages.empty());
    QCOMPARE(m_state->selected(), Module::home);
    // Waits for saves under way to end before reading the store, so the load sees setupComplete.
    QVERIFY(m_state->saver().flush());
    const std::optional<Profile> saved = SecureStore::load();
    QVERIFY(saved && saved->setupComplete);
}

void tst_Onboarding::unfinishedProfileStartsAtWelcomeWithItsValues()
{
    Profile profile;
    profile.userName = QStringLiteral("Ana");
    profile.enabledModules = {Module::crm};
    // Saved before the new AppState is made, so that state loads this unfinished profile. The view
    // doesn't exist yet and is built on it.
    QVERIFY(SecureStore::save(profile));
    m_state = std::make_unique<AppState>();
    // An unfinished profile starts at welcome even with values stored. Those values appear on
    // their own pages.
    QCOMPARE(view().step(), 0);
    QVERIFY(press(&view(), QStringLiteral("continue")));
    QCOMPARE(test::part<QLineEdit>(qobject_cast<YouStep*>(view().page()), "userName")->text(),
             QStringLiteral("Ana"));
    QVERIFY(press(&view(), QStringLiteral("continue")));
    QVERIFY(qobject_cast<ModulesStep*>(view().page())->findChild<ModuleCard*>(QStringLiteral("crm"))->isOn());
}

void tst_Onboarding::eachStepStartsOnItsFirstField_data()
{
    QTest::addColumn<int>("from");
    // A mail password is stored: the mail step shows the address as connected, beside "Change".
    QTest::addColumn<bool>("mailConnected");
    // The name of the control the next step puts the keyboard on.
    QTest::addColumn<QString>("first");
    // The expected names are the accessible names of the focused control, read by focusName below.
    QTest::newRow("welcome to you") << 0 << false << "Your first name";
    QTest::newRow("you to modules") << 1 << false << "Mail";
    QTest::newRow("modules to permissions") << 2 << false << "Read emails: Free";
    QTest::newRow("permissions to local AI") << 3 << false << "Continue";
    QTest::newRow("local AI to mail") << 4 << false << "Your email address";
    QTest::newRow("local AI to mail, connected") << 4 << true << "Continue";
    QTest::newRow("mail to ready") << 5 << false << "Open Nomira";
}

// Continue by Return puts the keyboard on the next step's first field, or on Continue for a page without
// one, never on a button that acts ("Download the model", "Change"): a second Return stays on a step that
// asks for input, and goes on from one that shows there is none to give.
void tst_Onboarding::eachStepStartsOnItsFirstField()
{
    QFETCH(int, from);
    QFETCH(bool, mailConnected);
    QFETCH(QString, first);
    if (mailConnected)
        QVERIFY(SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount));
    walkTo(from);
    view().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view()));
    // Returns the accessible name of the focused widget, or an empty string when nothing has focus
    // or it has no accessible interface.
    const auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* face = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    };
    auto* forward = test::part<QWidget>(view(), QStringLiteral("continue"));
    // Focus is given with the tab reason, as a keyboard user reaching Continue would give it,
    // before Return is sent.
    forward->setFocus(Qt::TabFocusReason);
    QTest::keyClick(forward, Qt::Key_Return);
    test::settleViews();
    QCOMPARE(view().step(), from + 1);
    QCOMPARE(focusName(), first);
    // The ready page is the last step, so there is no second Return to test from it.
    if (first == u"Open Nomira")
        return;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::settleViews();
    // A second Return from Continue moves one more step. From an input field the view stays on the
    // step just reached.
    QCOMPARE(view().step(), first == u"Continue" ? from + 2 : from + 1);
    // The stored password is unchanged in both cases: neither Return pressed Change, which would
    // erase it.
    QCOMPARE(SecureStore::secretStored(SecureStore::mailPasswordAccount), mailConnected);
}

// "Change" pressed by key replaces the connected address with the setup: the keyboard goes to its address
// field, not on to the footer, where the next Return would go back a step.
void tst_Onboarding::changeByKeyLeavesTheKeyboardOnTheMailStep()
{
    QVERIFY(SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount));
    walkTo(5);
    view().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view()));
    auto* change = test::part<QWidget>(view(), QStringLiteral("change"));
    change->setFocus(Qt::TabFocusReason);
    // Return on Change replaces the connected block with the setup. The focus check below needs
    // the address field, not a footer button.
    QTest::keyClick(change, Qt::Key_Return);
    test::settleViews();
    QCOMPARE(QApplication::focusWidget(), test::part<QLineEdit>(view(), QStringLiteral("email")));
}

QTEST_MAIN(tst_Onboarding)
#include "tst_onboarding.moc"
