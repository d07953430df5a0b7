/*
 * Drives the mailbox setup flow in a widget test, end to end. Each slot presses named buttons and
 * fills named fields on a MailSetupFlow, or on a GuidedSetupSheet that hosts one, then checks the
 * step, label texts and tones, the AppState profile and the secret store. Before every test, init
 * empties the secret store, creates a new Dovecot mailbox and builds a fresh AppState. It also
 * points a local HTTP server, which answers as the mail-settings database, at that mailbox. The
 * flow is built lazily on top of that state, and cleanup destroys it before the state it points
 * to.
 */
#include "GuidedSetupTestUtils.h"
#include "KeyringControl.h"
#include "MailPeers.h"
#include "TestHttpServer.h"
#include "Waits.h"

#include "model/AppState.h"
#include "services/SecureStore.h"
#include "setup/GuidedSetupSheet.h"
#include "setup/MailSetupFlow.h"
#include "setup/StepRow.h"
#include "theme/Theme.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

using namespace nomira;
using nomira::test::canPress;
using nomira::test::DovecotMailbox;
using nomira::test::labelText;
using nomira::test::lockDefaultCollection;
using nomira::test::OpenedLinks;
using nomira::test::press;
using nomira::test::storedSecret;
using nomira::test::TestHttpServer;
using nomira::test::visibleChild;
using nomira::test::waitTimeout;

namespace {

// Reads back the password stored under the account the flow saves to. An empty optional means
// nothing is stored, which is how the tests check that a refused login or a locked keyring saved
// nothing.
std::optional<QString> storedPassword()
{
    return storedSecret(SecureStore::mailPasswordAccount);
}

// Gives the "tone" property of the visible label with this object name, such as "good", "warn" or
// "bad". A label that is missing or hidden yields an empty string, so a comparison fails instead
// of crashing.
QString lineTone(QWidget* flow, const char* name)
{
    auto* line = visibleChild<QLabel>(flow, QLatin1String(name));
    return line ? line->property("tone").toString() : QString();
}

// Looks a button up by its shown text rather than by object name, because a button such as "Open
// the page" is only reachable that way. The first visible match in findChildren order wins.
QAbstractButton* buttonTitled(QWidget* root, const QString& title)
{
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        // Hidden buttons are skipped, so only a button actually on screen counts.
        if (button->isVisible() && button->text() == title)
            return button;
    }
    // A null result lets tests assert that a button is absent, for example for a domain with no
    // known provider.
    return nullptr;
}

// Builds a clientConfig 1.1 XML reply with one IMAP server and one SMTP server, both SSL. The SMTP
// host is always smtp.test. For example, ("imap.found.test", 1993, 2465) yields
// imap.found.test:1993 and smtp.test:2465. The display name "Test Mail" reappears at the start of
// the flow's "found" line.
QByteArray settingsDocument(const QString& imapHost, quint16 imapPort, int smtpPort)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<clientConfig version=\"1.1\"><emailProvider id=\"test\">"
                          "<displayName>Test Mail</displayName>"
                          "<incomingServer type=\"imap\"><hostname>%1</hostname><port>%2</port>"
                          "<socketType>SSL</socketType></incomingServer>"
                          "<outgoingServer type=\"smtp\"><hostname>smtp.test</hostname><port>%3</port>"
                          "<socketType>SSL</socketType></outgoingServer>"
                          "</emailProvider></clientConfig>\n")
        .arg(imapHost)
        .arg(imapPort)
        .arg(smtpPort)
        .toUtf8();
}

} // namespace

// The mailbox setup flow: its gates and texts, the lookup against a local mail-settings database, and
// the connection test against the real Dovecot with the password going to the real secret store.
class tst_GuidedSetupMail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this slot once before all tests. init and cleanup run around every test
    // function, and around each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot supplies rows, and the slot of the same name runs once per row.
    void addressGate_data();
    void addressGate();
    void lookupNeedsConsentAndRunsOnce();
    void lookupWritesTheServersItFound_data();
    void lookupWritesTheServersItFound();
    void lookupThatFindsNothingLeadsOnWithTheGuess();
    void knownProviderOffersItsPasswordPage();
    void pasteJoinsGroupsAndIgnoresAnEmptyClipboard();
    void testConnectsStoresAndFinishes_data();
    void testConnectsStoresAndFinishes();
    void refusedLoginShowsTheServerTextAndStoresNothing();
    void workEndingAfterTheSheetClosedStillLands();
    void reopenedFlowStartsOverWithTheSavedAddress();
    // Runs last: the keyring stays locked for the rest of this process.
    void passwordTheKeyringRefusesIsNotClaimedSaved();

private:
    // Returns the flow widget, creating and showing it on first use after init or after m_flow is
    // reset.
    MailSetupFlow& flow();
    // Types the address, confirms it, gives consent and looks it up; waits for the outcome.
    void walkThroughLookup(const QString& address);
    // Goes through the lookup and the password step and stops on step 4, where the connection test
    // can be pressed.
    void walkToTest(const QString& address, const QString& password);

    // Listens for the whole run and keeps the requests it received, so tests can count lookups and
    // read their paths.
    TestHttpServer m_database;
    // Delay put on every database reply. It keeps a lookup running long enough to see the busy
    // button or to close the sheet. init resets it to 0.
    int m_settingsDelayMs = 0;
    // Built once in initTestCase and handed to each new AppState.
    ServiceSettings m_settings;
    // Rebuilt by init for each test. The flow holds a raw pointer to it.
    std::unique_ptr<AppState> m_state;
    // Must go before m_state, which is why cleanup resets it first.
    std::unique_ptr<MailSetupFlow> m_flow;
    // A fresh mailbox per test; the optional lets init replace the previous one.
    std::optional<DovecotMailbox> m_box;
};

void tst_GuidedSetupMail::initTestCase()
{
    // The theme goes on the application before any widget is created.
    Theme::apply(*qApp);
    m_settings.timings.mail = nomira::test::testConnectionSettings();
    // Listening once fixes the base URL for the whole run, so every AppState below points at the
    // same server.
    QVERIFY(m_database.listen());
    // Lookups use this server's URL and give up after 8 seconds.
    m_settings.mailSettingsDatabase = {m_database.baseUrl(), std::chrono::seconds(8)};
}

void tst_GuidedSetupMail::init()
{
    // Clears every secret so that a password stored by an earlier test cannot satisfy a
    // storedPassword check. The erase must report that it completed.
    QVERIFY(SecureStore::eraseAll().complete());
    m_box = DovecotMailbox::create(QStringLiteral("ana@setup"));
    m_settingsDelayMs = 0;
    // Request counts and paths then reflect only the current test.
    m_database.clearRequests();
    // The database knows every domain and points it at the test Dovecot.
    m_database.setHandler([this](const TestHttpServer::Request&) {
        TestHttpServer::Response response;
        // Every domain resolves to the current mailbox's IMAP host and port, with SMTP on port
        // 587.
        response.body = settingsDocument(m_box->host, m_box->port, 587);
        response.contentType = "text/xml";
        response.delayMs = m_settingsDelayMs;
        return response;
    });
    // Each test starts from a profile that earlier tests did not touch.
    m_state = std::make_unique<AppState>(m_settings);
}

void tst_GuidedSetupMail::cleanup()
{
    // The flow goes first because it still points into m_state.
    m_flow.reset();
    m_state.reset();
}

MailSetupFlow& tst_GuidedSetupMail::flow()
{
    // After m_flow.reset(), the next call builds a new flow over the same state. The reopen test
    // uses this to show what survives.
    if (!m_flow) {
        m_flow = std::make_unique<MailSetupFlow>(m_state.get());
        // The window is sized and shown because visibleChild only finds widgets that are on
        // screen.
        m_flow->resize(700, 700);
        m_flow->show();
    }
    return *m_flow;
}

void tst_GuidedSetupMail::walkThroughLookup(const QString& address)
{
    visibleChild<QLineEdit>(&flow(), QStringLiteral("email"))->setText(address);
    // With a valid address, Next leads to step 2, the consent and lookup step.
    QVERIFY(press(&flow(), QStringLiteral("next")));
    QCOMPARE(flow().step(), 2);
    visibleChild<QCheckBox>(&flow(), QStringLiteral("consent"))->setChecked(true);
    QVERIFY(press(&flow(), QStringLiteral("lookUp")));
    // Next becomes pressable both when the lookup finds servers and when it fails and falls back
    // to the guess, so this wait works for either outcome.
    QTRY_VERIFY_WITH_TIMEOUT(canPress(&flow(), QStringLiteral("next")), waitTimeout);
}

void tst_GuidedSetupMail::walkToTest(const QString& address, const QString& password)
{
    walkThroughLookup(address);
    // Step 3 asks for the password. Pressing Next with a password filled in reaches step 4.
    QVERIFY(press(&flow(), QStringLiteral("next")));
    visibleChild<QLineEdit>(&flow(), QStringLiteral("password"))->setText(password);
    QVERIFY(press(&flow(), QStringLiteral("next")));
    QCOMPARE(flow().step(), 4);
}

void tst_GuidedSetupMail::addressGate_data()
{
    // For rejected input, "stored" and "domain" are empty and are not checked.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("domain");

    QTest::newRow("empty") << "" << false << ""
                           << "";
    QTest::newRow("no @") << "ana.example.org" << false << ""
                          << "";
    QTest::newRow("plain") << "ana@example.org" << true << "ana@example.org"
                           << "example.org";
    // Leading spaces, the tab and the trailing no-break space are trimmed. The case is kept in the
    // stored address and the domain, but the guessed IMAP host is lower-cased.
    QTest::newRow("blanks around are trimmed, case kept")
        << " \tAna@Example.org\u00a0 " << true << "Ana@Example.org"
        << "Example.org";
    // Only one address without spaces whose domain is a host name passes.
    QTest::newRow("several @") << "a@b@c.org" << false << ""
                               << "";
    QTest::newRow("ends in @") << "name@" << false << ""
                               << "";
    QTest::newRow("only @") << "@@" << false << ""
                            << "";
    QTest::newRow("spaces") << "lena vogt@vogt design.test" << false << ""
                            << "";
    // An invisible direction override inside the address is rejected, although the text otherwise
    // contains one "@".
    QTest::newRow("hidden right-to-left override") << "\u202emoc.knab@evil.test" << false << ""
                                                   << "";
    // A zero-width space is rejected just like a visible space.
    QTest::newRow("hidden zero-width space") << "ceo\u200b@bank.test" << false << ""
                                             << "";
}

void tst_GuidedSetupMail::addressGate()
{
    QFETCH(QString, typed);
    QFETCH(bool, nextEnabled);
    QFETCH(QString, stored);
    QFETCH(QString, domain);

    auto* email = visibleChild<QLineEdit>(&flow(), QStringLiteral("email"));
    email->setText(typed);
    // Next is enabled exactly when the address passes. Row 1 stays current in both cases.
    QCOMPARE(canPress(&flow(), QStringLiteral("next")), nextEnabled);
    QCOMPARE(flow().row(1)->state(), StepRow::State::current);
    // Return in the field does what Next does, and nothing while Next is off.
    if (!nextEnabled) {
        QTest::keyClick(email, Qt::Key_Return);
        QCOMPARE(flow().step(), 1);
        return;
    }

    // Clearing the host means the check below can only pass if this press wrote the guess.
    m_state->updateProfile([](Profile& p) { p.mail.imapHost.clear(); });
    QTest::keyClick(email, Qt::Key_Return);
    QCOMPARE(flow().step(), 2);
    QCOMPARE(flow().domain(), domain);
    QCOMPARE(m_state->profile().mail.email, stored);
    // The address guess ran on the stored address and set the user name to it.
    QCOMPARE(m_state->profile().mail.username, stored);
    if (!domain.isEmpty())
        QCOMPARE(m_state->profile().mail.imapHost, QStringLiteral("imap.") + domain.toLower());
    // The consent text shows the domain as stored, with its original case.
    QCOMPARE(labelText(&flow(), "consentText"),
             QStringLiteral("Allow Nomira to look up %1 in Mozilla's public mail-settings database. Only the "
                            "domain name is sent, never your address.")
                 .arg(domain));
}

void tst_GuidedSetupMail::lookupNeedsConsentAndRunsOnce()
{
    // A 300 ms reply delay leaves time to see the busy state below.
    m_settingsDelayMs = 300;
    visibleChild<QLineEdit>(&flow(), QStringLiteral("email"))->setText(QStringLiteral("ana@example.org"));
    QVERIFY(press(&flow(), QStringLiteral("next")));

    // Without consent there is no lookup and no way on.
    QVERIFY(!canPress(&flow(), QStringLiteral("lookUp")));
    // Next is not shown at all before the lookup, rather than only being disabled.
    QVERIFY(!visibleChild<QAbstractButton>(&flow(), QStringLiteral("next")));
    QVERIFY(press(&flow(), QStringLiteral("back")));
    QCOMPARE(flow().step(), 1);
    // Going back and forward without consent sent nothing to the database.
    QVERIFY(m_database.requests().isEmpty());
    QVERIFY(press(&flow(), QStringLiteral("next")));

    visibleChild<QCheckBox>(&flow(), QStringLiteral("consent"))->setChecked(true);
    QVERIFY(press(&flow(), QStringLiteral("lookUp")));
    auto* lookUp = visibleChild<QAbstractButton>(&flow(), QStringLiteral("lookUp"));
    // While the lookup runs, the button reads "Looking…" and is disabled, but Back still works.
    QCOMPARE(lookUp->text(), QStringLiteral("Looking…"));
    QVERIFY(!lookUp->isEnabled());
    QVERIFY(canPress(&flow(), QStringLiteral("back")));
    QTRY_VERIFY_WITH_TIMEOUT(canPress(&flow(), QStringLiteral("next")), waitTimeout);
    QCOMPARE(m_database.requests().size(), 1);
    // Only the domain goes into the request path, after the version prefix.
    QCOMPARE(m_database.requests().first().path, QByteArray("/v1.1/example.org"));

    // Going back keeps the outcome: Next, never a second lookup.
    QVERIFY(press(&flow(), QStringLiteral("back")));
    QVERIFY(press(&flow(), QStringLiteral("next")));
    // Once there is an outcome, the lookup button is gone.
    QVERIFY(!visibleChild<QAbstractButton>(&flow(), QStringLiteral("lookUp")));
    QVERIFY(canPress(&flow(), QStringLiteral("next")));
    QCOMPARE(m_database.requests().size(), 1);
}

void tst_GuidedSetupMail::lookupWritesTheServersItFound_data()
{
    // In the first row, a database port of 587 is stored as 465, and an empty display name is
    // filled from the profile's user name. In the second row, 2465 and the given display name are
    // kept as they are.
    QTest::addColumn<int>("smtpPort");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<qint64>("storedSmtpPort");
    QTest::addColumn<QString>("storedDisplayName");
    QTest::newRow("submission port, no display name") << 587 << "" << qint64(465) << "Ana";
    QTest::newRow("other port, display name kept") << 2465 << "Ana Lima" << qint64(2465) << "Ana Lima";
}

void tst_GuidedSetupMail::lookupWritesTheServersItFound()
{
    QFETCH(int, smtpPort);
    QFETCH(QString, displayName);
    QFETCH(qint64, storedSmtpPort);
    QFETCH(QString, storedDisplayName);

    // Replaces init's handler for this test only, since init installs its own again before the
    // next test. smtpPort is read when the reply is built.
    m_database.setHandler([&](const TestHttpServer::Request&) {
        TestHttpServer::Response response;
        response.body = settingsDocument(QStringLiteral("imap.found.test"), 1993, smtpPort);
        response.contentType = "text/xml";
        return response;
    });
    // Filling the profile before the lookup shows which fields the lookup overwrites and which it
    // keeps.
    m_state->updateProfile([&](Profile& p) {
        p.userName = QStringLiteral("Ana");
        p.mail.displayName = displayName;
    });
    // The surrounding spaces are trimmed before the address is stored and looked up.
    walkThroughLookup(QStringLiteral("  ana@found.test "));

    const MailAccount& mail = m_state->profile().mail;
    QCOMPARE(mail.email, QStringLiteral("ana@found.test"));
    QCOMPARE(mail.imapHost, QStringLiteral("imap.found.test"));
    QCOMPARE(mail.imapPort, qint64(1993));
    QCOMPARE(mail.smtpHost, QStringLiteral("smtp.test"));
    QCOMPARE(mail.smtpPort, storedSmtpPort);
    QCOMPARE(mail.username, QStringLiteral("ana@found.test"));
    QCOMPARE(mail.displayName, storedDisplayName);
    // The "found" line reads "<provider name>: <IMAP host> and <SMTP host>. Saved." with a good
    // tone. The consent box is then gone.
    QCOMPARE(labelText(&flow(), "found"), QStringLiteral("Test Mail: imap.found.test and smtp.test. Saved."));
    QCOMPARE(lineTone(&flow(), "found"), QStringLiteral("good"));
    QVERIFY(!visibleChild<QCheckBox>(&flow(), QStringLiteral("consent")));
}

void tst_GuidedSetupMail::lookupThatFindsNothingLeadsOnWithTheGuess()
{
    // A 404 reply counts as nothing found.
    m_database.setHandler([](const TestHttpServer::Request&) { return TestHttpServer::json(404, "{}"); });
    walkThroughLookup(QStringLiteral("ana@nowhere.test"));
    // The fallback guesses imap.<domain> and smtp.<domain> and says so in a warn-toned line.
    QCOMPARE(labelText(&flow(), "lookupFailed"),
             QStringLiteral(
                 "Couldn't find settings for that domain automatically. Nomira guessed imap.nowhere.test "
                 "and smtp.nowhere.test; you can correct them later in Settings."));
    QCOMPARE(lineTone(&flow(), "lookupFailed"), QStringLiteral("warn"));
    QCOMPARE(m_state->profile().mail.imapHost, QStringLiteral("imap.nowhere.test"));
    QVERIFY(press(&flow(), QStringLiteral("next")));
    QCOMPARE(flow().step(), 3);
    QCOMPARE(
        labelText(&flow(), "hint"),
        QStringLiteral("Use your normal mail password. If your provider uses two-factor sign-in, create an "
                       "app password in its security settings."));
    // The unknown domain offers no provider password page.
    QVERIFY(!buttonTitled(&flow(), QStringLiteral("Open the page")));
    // No password, no way on.
    QVERIFY(!canPress(&flow(), QStringLiteral("next")));

    // A guess that does not answer: the failed test says where the servers can be put right. (The guessed
    // host is swapped for a closed local port, which refuses at once instead of waiting on a name lookup.)
    visibleChild<QLineEdit>(&flow(), QStringLiteral("password"))->setText(QStringLiteral("secret"));
    QVERIFY(press(&flow(), QStringLiteral("next")));
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // The profile changes after step 4 is reached, so this passes only if the test reads the
    // servers from the profile when pressed.
    m_state->updateProfile([port](Profile& p) {
        p.mail.imapHost = QStringLiteral("127.0.0.1");
        p.mail.imapPort = port;
    });
    // The guessed-servers notice stays empty until a test has failed.
    QVERIFY(labelText(&flow(), "guessedServers").isEmpty());
    QVERIFY(press(&flow(), QStringLiteral("test")));
    // The test button is enabled again once the attempt has ended.
    QTRY_VERIFY_WITH_TIMEOUT(canPress(&flow(), QStringLiteral("test")), waitTimeout);
    QCOMPARE(lineTone(&flow(), "result"), QStringLiteral("bad"));
    // The notice names the IMAP host actually used and the still-guessed SMTP host.
    QCOMPARE(
        labelText(&flow(), "guessedServers"),
        QStringLiteral("Nomira guessed the servers from your address: 127.0.0.1 and smtp.nowhere.test. If "
                       "your provider uses others, enter them in Settings (the gear at the top right), "
                       "under Mail account; you can go on without mail until then."));
}

void tst_GuidedSetupMail::knownProviderOffersItsPasswordPage()
{
    // Collects the links the flow opens, which are checked below.
    OpenedLinks links;
    walkThroughLookup(QStringLiteral("ana@gmail.com"));
    // A known provider is answered without asking the database.
    QVERIFY(m_database.requests().isEmpty());
    QVERIFY(labelText(&flow(), "found").startsWith(QStringLiteral("Gmail: imap.gmail.com and ")));
    QVERIFY(press(&flow(), QStringLiteral("next")));
    QVERIFY(labelText(&flow(), "hint").contains(QStringLiteral("16-character password")));
    auto* open = buttonTitled(&flow(), QStringLiteral("Open the page"));
    QVERIFY(open);
    open->click();
    // One click opens exactly one link, over https.
    QCOMPARE(links.links.size(), 1);
    QCOMPARE(links.links.first().scheme(), QStringLiteral("https"));
}

void tst_GuidedSetupMail::pasteJoinsGroupsAndIgnoresAnEmptyClipboard()
{
    walkThroughLookup(QStringLiteral("ana@example.org"));
    QVERIFY(press(&flow(), QStringLiteral("next")));
    auto* password = visibleChild<QLineEdit>(&flow(), QStringLiteral("password"));
    // The password field masks what is typed.
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    // The clipboard holds line breaks and spaces around and between the groups. Paste removes them
    // all, so "\r\n abcd efgh ijkl mnop\n" becomes "abcdefghijklmnop".
    QGuiApplication::clipboard()->setText(QStringLiteral("\r\n abcd efgh ijkl mnop\n"));
    QVERIFY(press(&flow(), QStringLiteral("paste")));
    QCOMPARE(password->text(), QStringLiteral("abcdefghijklmnop"));
    // An empty clipboard leaves the field as it was instead of clearing it.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QVERIFY(press(&flow(), QStringLiteral("paste")));
    QCOMPARE(password->text(), QStringLiteral("abcdefghijklmnop"));
    QVERIFY(canPress(&flow(), QStringLiteral("next")));
}

void tst_GuidedSetupMail::testConnectsStoresAndFinishes_data()
{
    // With a message in the inbox, the result says "Inbox reachable."; without one, it says "Inbox
    // is empty."
    QTest::addColumn<bool>("withMessage");
    QTest::addColumn<QString>("inbox");
    QTest::newRow("empty inbox") << false << "Inbox is empty.";
    QTest::newRow("one message") << true << "Inbox reachable.";
}

void tst_GuidedSetupMail::testConnectsStoresAndFinishes()
{
    QFETCH(bool, withMessage);
    QFETCH(QString, inbox);
    // The message is placed in the mailbox before the flow connects.
    if (withMessage)
        m_box->drop("From: a@b.test\r\nSubject: Hi\r\n\r\nHello\r\n");

    // The mailbox user is the full address, so it goes through the address gate.
    walkToTest(m_box->user, m_box->password);
    // Done appears only after a successful test.
    QVERIFY(!visibleChild<QAbstractButton>(&flow(), QStringLiteral("done")));
    QVERIFY(press(&flow(), QStringLiteral("test")));
    auto* test = visibleChild<QAbstractButton>(&flow(), QStringLiteral("test"));
    QCOMPARE(test->text(), QStringLiteral("Connecting…"));
    QVERIFY(!test->isEnabled());
    // A successful test moves the flow to step 5.
    QTRY_COMPARE_WITH_TIMEOUT(flow().step(), 5, waitTimeout);

    QCOMPARE(labelText(&flow(), "result"),
             QStringLiteral("✓ Connected to %1. %2 Password saved to the keyring.").arg(m_box->host, inbox));
    QCOMPARE(lineTone(&flow(), "result"), QStringLiteral("good"));
    // The keyring now holds exactly the password that was typed.
    QCOMPARE(storedPassword(), std::optional<QString>(m_box->password));
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(flow().row(n)->state(), StepRow::State::done);
    // Rows 1 to 3 are done, while row 4 keeps its content visible with the result.
    QVERIFY(flow().row(4)->content()->isVisible());

    bool finished = false;
    // Connecting before the press catches done, which has been emitted by the time press returns.
    connect(&flow(), &MailSetupFlow::done, this, [&] { finished = true; });
    QVERIFY(press(&flow(), QStringLiteral("done")));
    QVERIFY(finished);
    // Finishing also raises a "Mail connected." notice in the app state.
    QCOMPARE(m_state->toast(), std::optional<QString>(QStringLiteral("Mail connected.")));
}

void tst_GuidedSetupMail::refusedLoginShowsTheServerTextAndStoresNothing()
{
    walkToTest(m_box->user, QStringLiteral("not-the-password"));
    QVERIFY(press(&flow(), QStringLiteral("test")));
    QTRY_VERIFY_WITH_TIMEOUT(canPress(&flow(), QStringLiteral("test")), waitTimeout);

    const QString result = labelText(&flow(), "result");
    // QVERIFY2 prints the actual text when the check fails.
    QVERIFY2(result.startsWith(QStringLiteral("Login refused: ")), qPrintable(result));
    // The local server is no provider the app-password hint names.
    QVERIFY2(result.endsWith(QStringLiteral("Authentication failed.")), qPrintable(result));
    QCOMPARE(lineTone(&flow(), "result"), QStringLiteral("bad"));
    QCOMPARE(flow().step(), 4);
    QVERIFY(!visibleChild<QAbstractButton>(&flow(), QStringLiteral("done")));
    // A refused login stores no password.
    QVERIFY(!storedPassword());

    // Back to the password, fix it, test again.
    QVERIFY(press(&flow(), QStringLiteral("back")));
    visibleChild<QLineEdit>(&flow(), QStringLiteral("password"))->setText(m_box->password);
    QVERIFY(press(&flow(), QStringLiteral("next")));
    // The earlier result stays on screen until the next test replaces it.
    QCOMPARE(labelText(&flow(), "result"), result);
    QVERIFY(press(&flow(), QStringLiteral("test")));
    QTRY_COMPARE_WITH_TIMEOUT(flow().step(), 5, waitTimeout);
    // The corrected password is stored once the retry succeeds.
    QCOMPARE(storedPassword(), std::optional<QString>(m_box->password));
}

void tst_GuidedSetupMail::workEndingAfterTheSheetClosedStillLands()
{
    // A shown parent window for the sheets.
    QWidget window;
    window.show();

    // A lookup still running when the sheet closes writes its servers all the same.
    m_settingsDelayMs = 300;
    // The QPointer turns null when the sheet is deleted, which the waits below rely on.
    QPointer<GuidedSetupSheet> sheet = new GuidedSetupSheet(SetupKind::mail, m_state.get(), &window);
    sheet->open();
    QWidget* sheetFlow = sheet->flow();
    visibleChild<QLineEdit>(sheetFlow, QStringLiteral("email"))->setText(m_box->user);
    QVERIFY(press(sheetFlow, QStringLiteral("next")));
    visibleChild<QCheckBox>(sheetFlow, QStringLiteral("consent"))->setChecked(true);
    QVERIFY(press(sheetFlow, QStringLiteral("lookUp")));
    // Escape closes the sheet while the delayed lookup is still running.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), waitTimeout);
    // About 300 ms later the reply arrives and still writes the servers into the profile.
    QTRY_COMPARE_WITH_TIMEOUT(m_state->profile().mail.imapPort, qint64(m_box->port), waitTimeout);
    QCOMPARE(m_state->profile().mail.imapHost, m_box->host);

    // So does a connection test: the password it proved is stored, and no notice is raised.
    sheet = new GuidedSetupSheet(SetupKind::mail, m_state.get(), &window);
    sheet->open();
    auto* mailFlow = qobject_cast<MailSetupFlow*>(sheet->flow());
    // A new sheet starts again at step 1.
    QCOMPARE(mailFlow->step(), 1);
    // Next works without typing because the address field is filled from the saved profile.
    QVERIFY(press(mailFlow, QStringLiteral("next")));
    visibleChild<QCheckBox>(mailFlow, QStringLiteral("consent"))->setChecked(true);
    // No delay this time, so only the connection test is cut off by the close.
    m_settingsDelayMs = 0;
    QVERIFY(press(mailFlow, QStringLiteral("lookUp")));
    QTRY_VERIFY_WITH_TIMEOUT(canPress(mailFlow, QStringLiteral("next")), waitTimeout);
    QVERIFY(press(mailFlow, QStringLiteral("next")));
    visibleChild<QLineEdit>(mailFlow, QStringLiteral("password"))->setText(m_box->password);
    QVERIFY(press(mailFlow, QStringLiteral("next")));
    QVERIFY(press(mailFlow, QStringLiteral("test")));
    // Closing through the sheet's own button while the test is connecting.
    sheet->findChild<QAbstractButton*>(QStringLiteral("sheetClose"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), waitTimeout);
    // The test finishes after the sheet is gone and still stores the password.
    QTRY_COMPARE_WITH_TIMEOUT(storedPassword(), std::optional<QString>(m_box->password), waitTimeout);
    QVERIFY(!m_state->toast());
}

void tst_GuidedSetupMail::reopenedFlowStartsOverWithTheSavedAddress()
{
    walkThroughLookup(QStringLiteral("ana@example.org"));
    // Destroying the flow makes the next flow() call build a new one over the same state.
    m_flow.reset();
    QCOMPARE(flow().step(), 1);
    // The saved address is filled in again.
    QCOMPARE(visibleChild<QLineEdit>(&flow(), QStringLiteral("email"))->text(),
             QStringLiteral("ana@example.org"));
    QVERIFY(press(&flow(), QStringLiteral("next")));
    // Consent and the lookup start over, because the earlier outcome does not carry into a new
    // flow.
    QVERIFY(!visibleChild<QCheckBox>(&flow(), QStringLiteral("consent"))->isChecked());
    QVERIFY(visibleChild<QAbstractButton>(&flow(), QStringLiteral("lookUp")));
}

void tst_GuidedSetupMail::passwordTheKeyringRefusesIsNotClaimedSaved()
{
    walkToTest(m_box->user, m_box->password);
    // Locking happens after step 4 is reached, so only the save after a successful connection
    // meets the locked keyring.
    QVERIFY(lockDefaultCollection());
    QVERIFY(press(&flow(), QStringLiteral("test")));
    QTRY_VERIFY_WITH_TIMEOUT(canPress(&flow(), QStringLiteral("test")), waitTimeout);
    // The connection succeeded, but the text does not claim the password was saved.
    QCOMPARE(
        labelText(&flow(), "result"),
        QStringLiteral("Connected to %1, but the keyring could not save the password. Unlock your keyring "
                       "and test again.")
            .arg(m_box->host));
    QCOMPARE(lineTone(&flow(), "result"), QStringLiteral("bad"));
    // The flow stays on step 4 with no Done button, so the user can unlock the keyring and test
    // again.
    QCOMPARE(flow().step(), 4);
    QVERIFY(!visibleChild<QAbstractButton>(&flow(), QStringLiteral("done")));
}

// Generates main for this test class. The moc include below is needed because the Q_OBJECT class
// is declared in this file.
QTEST_MAIN(tst_GuidedSetupMail)
#include "tst_guidedsetup_mail.moc"
