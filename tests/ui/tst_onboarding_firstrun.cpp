#include "GuidedSetupTestUtils.h"
#include "MailPeers.h"
#include "ModelHost.h"
#include "Parts.h"
#include "StandIn.h"
#include "TestHttpServer.h"
#include "Waits.h"

#include "main/MainView.h"
#include "main/RootWindow.h"
#include "model/AppState.h"
#include "onboarding/OnboardingFormSteps.h"
#include "onboarding/OnboardingSetupSteps.h"
#include "onboarding/OnboardingView.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"
#include "services/localai/Engine.h"
#include "setup/MailSetupFlow.h"
#include "theme/PermissionPicker.h"
#include "theme/Theme.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace nomira;
using nomira::test::canPress;
using nomira::test::DovecotMailbox;
using nomira::test::press;
using nomira::test::StandIn;
using nomira::test::TestHttpServer;
using nomira::test::visibleChild;
using nomira::test::visibleTexts;
using nomira::test::waitTimeout;

// A whole first run, as a new user goes through it: every page of the flow, the model downloaded from a
// local host and started as the stand-in server, the mailbox found through a local settings database and
// proved against the real Dovecot, the password in the real secret store, and "Open Nomira" at the end.
class tst_OnboardingFirstRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void newUserGetsAWorkingMailboxAndModel();

private:
    // Answers the mail-settings lookup. Its handler is set inside the test, once the mailbox's
    // host and port are known.
    TestHttpServer m_database;
    // Serves the same model file for any request, whatever the path.
    TestHttpServer m_modelHost;
    // Created in initTestCase and reset in cleanupTestCase, so it lives for the whole run.
    std::unique_ptr<StandIn> m_standIn;
    // Filled in by initTestCase and passed to the AppState that the test builds.
    ServiceSettings m_settings;
};

void tst_OnboardingFirstRun::initTestCase()
{
    Theme::apply(*qApp);
    // The run starts from an empty store, so SecureStore::load at the end reads only what this run
    // wrote. The test fails at once if erasing does not complete.
    QVERIFY(SecureStore::eraseAll().complete());
    m_settings.timings.mail = nomira::test::testConnectionSettings();
    m_standIn = std::make_unique<StandIn>();
    m_settings.localAI = m_standIn->engineConfig();

    QVERIFY(m_modelHost.listen());
    m_modelHost.setHandler([](const TestHttpServer::Request&) {
        // Every request gets the same body: the four bytes GGUF followed by 256 KiB of filler.
        return nomira::test::modelFile(QByteArray("GGUF") + QByteArray(256 * 1024, 'm'), 8, 20);
    });
    // resolved appends model.gguf to the server's base URL, so the download page fetches from
    // m_modelHost.
    m_settings.localAI.modelUrl = m_modelHost.baseUrl().resolved(QUrl(QStringLiteral("model.gguf")));
    m_settings.localAI.ollamaBase =
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(nomira::test::freeLoopbackPort()));
    QVERIFY(m_database.listen());
    m_settings.mailSettingsDatabase = {m_database.baseUrl(), std::chrono::seconds(8)};
}

void tst_OnboardingFirstRun::cleanupTestCase()
{
    m_standIn.reset();
}

void tst_OnboardingFirstRun::newUserGetsAWorkingMailboxAndModel()
{
    // A real mailbox. Its host and port feed the lookup answer below, and its user name feeds the
    // final checks.
    DovecotMailbox box =
        DovecotMailbox::create(QStringLiteral("ana@firstrun"), QStringLiteral("abcdefghijklmnop"));
    // One message is dropped in the inbox, so the first sync's count of exactly one can be checked
    // later.
    box.drop(
        "From: Bea <bea@client.test>\r\nSubject: Quote for June\r\nDate: Mon, 1 Jun 2026 09:00:00 +0000\r\n"
        "\r\nCould you send a quote?\r\n");
    // Captures box by reference. The handler is only called while this test, and so box, is alive.
    m_database.setHandler([&](const TestHttpServer::Request&) {
        TestHttpServer::Response response;
        response.contentType = "text/xml";
        // Both hostnames are the mailbox host. The IMAP port is the mailbox port over SSL, filled
        // in through %2.
        response.body = QStringLiteral("<clientConfig version=\"1.1\"><emailProvider id=\"firstrun\">"
                                       "<displayName>First Run Mail</displayName>"
                                       "<incomingServer type=\"imap\"><hostname>%1</hostname><port>%2</port>"
                                       "<socketType>SSL</socketType></incomingServer>"
                                       "<outgoingServer type=\"smtp\"><hostname>%1</hostname><port>587</port>"
                                       "<socketType>STARTTLS</socketType></outgoingServer>"
                                       "</emailProvider></clientConfig>")
                            .arg(box.host)
                            .arg(box.port)
                            .toUtf8();
        return response;
    });

    // The state takes m_settings, so every address set in initTestCase reaches the engine, the
    // downloader and the lookup.
    AppState state(m_settings);
    state.startBackgroundWork();
    // No model exists yet, because the download page further on is what fetches it.
    QCOMPARE(state.engine().state(), EngineState::noModel());
    RootWindow window(&state);
    window.resize(1280, 900);
    window.show();
    // With the freshly wiped store the window opens on onboarding. The cast on the next line
    // relies on that.
    QVERIFY(test::shows<OnboardingView>(window));
    OnboardingView& view = *qobject_cast<OnboardingView*>(window.centralWidget());
    // A missing or disabled Continue records a failure at the page where it happens.
    auto next = [&] { QVERIFY(press(&view, QStringLiteral("continue"))); };

    // Welcome.
    QCOMPARE(view.step(), 0);
    // Welcome has no fields to fill, so Continue is pressed straight away.
    next();

    // You.
    auto* you = qobject_cast<YouStep*>(view.page());
    // Continue is disabled until this page's fields are filled in.
    QVERIFY(!canPress(&view, QStringLiteral("continue")));
    // Focus comes first so that the key clicks arrive as typed input in that field.
    test::part<QLineEdit>(you, "userName")->setFocus();
    QTest::keyClicks(test::part<QLineEdit>(you, "userName"), QStringLiteral("Ana"));
    test::part<QPlainTextEdit>(you, "business")->setFocus();
    QTest::keyClicks(test::part<QPlainTextEdit>(you, "business"), QStringLiteral("I photograph weddings."));
    test::part<QLineEdit>(you, "currency")->setFocus();
    // selectAll makes the typed currency replace any text already in the field instead of adding
    // to it.
    test::part<QLineEdit>(you, "currency")->selectAll();
    QTest::keyClicks(test::part<QLineEdit>(you, "currency"), QStringLiteral("EUR"));
    next();

    // Modules.
    QVERIFY(!canPress(&view, QStringLiteral("continue")));
    QVERIFY(press(view.page(), QStringLiteral("mail")));
    QVERIFY(press(view.page(), QStringLiteral("crm")));
    next();

    // Permissions: one choice, sending replies without asking.
    auto* sendPicker = view.page()->findChild<PermissionPicker*>(QStringLiteral("mail.send"));
    QVERIFY(sendPicker);
    // Only the Free segment is clicked and every other picker is left alone, which is why the
    // saved map holds a single entry.
    for (QAbstractButton* segment : sendPicker->findChildren<QAbstractButton*>()) {
        if (segment->text() == QStringLiteral("Free"))
            segment->click();
    }
    next();

    // Local AI: the model downloads and the engine comes up.
    auto* ai = qobject_cast<AISetupStep*>(view.page());
    QVERIFY(ai);
    QVERIFY(press(ai, QStringLiteral("download")));
    // The engine reports ready first, then the page text follows. Both come only after the
    // download finishes.
    QTRY_COMPARE_WITH_TIMEOUT(state.engine().state(), EngineState::ready(), waitTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(visibleTexts(ai).contains(QStringLiteral("Nomira's model is ready")),
                             waitTimeout);
    // The downloaded file is stored at the engine's default model path.
    QVERIFY(QFile::exists(Engine::defaultModelPath()));
    next();

    // Mail: the guided setup inside the page.
    auto* mailPage = qobject_cast<MailSetupStep*>(view.page());
    // The page shows its setup block until an account is connected.
    QCOMPARE(mailPage->block(), MailSetupStep::Block::setup);
    auto* flow = mailPage->findChild<MailSetupFlow*>();
    // The flow's sub-pages are the address, then consent and the lookup against m_database, then
    // the password, then a live test against the mailbox.
    visibleChild<QLineEdit>(flow, QStringLiteral("email"))->setText(box.user);
    QVERIFY(press(flow, QStringLiteral("next")));
    visibleChild<QCheckBox>(flow, QStringLiteral("consent"))->setChecked(true);
    QVERIFY(press(flow, QStringLiteral("lookUp")));
    // Next is enabled only once the lookup answer has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(canPress(flow, QStringLiteral("next")), waitTimeout);
    QVERIFY(press(flow, QStringLiteral("next")));
    // The password is pasted in groups of four with a trailing newline. The final check expects it
    // stored with the spaces and newline removed.
    QGuiApplication::clipboard()->setText(QStringLiteral("abcd efgh ijkl mnop\n"));
    QVERIFY(press(flow, QStringLiteral("paste")));
    QVERIFY(press(flow, QStringLiteral("next")));
    QVERIFY(press(flow, QStringLiteral("test")));
    // Done appears only after the connection test against the real mailbox passes.
    QTRY_VERIFY_WITH_TIMEOUT(canPress(flow, QStringLiteral("done")), waitTimeout);
    QVERIFY(press(flow, QStringLiteral("done")));
    QCOMPARE(mailPage->block(), MailSetupStep::Block::connected);
    QVERIFY(visibleTexts(mailPage).contains(box.user + QStringLiteral(" is connected.")));
    QCOMPARE(state.toast(), std::optional<QString>(QStringLiteral("Mail connected.")));
    // The first sync fetches the inbox.
    QTRY_COMPARE_WITH_TIMEOUT(state.profile().messages.size(), std::size_t(1), waitTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!state.operations().mail().mailBusy(), waitTimeout);
    next();

    // Ready.
    QVERIFY(visibleTexts(view.page()).contains(QStringLiteral("All set, Ana.")));
    QVERIFY(!visibleChild<QAbstractButton>(&view, QStringLiteral("continue")));
    QVERIFY(press(&view, QStringLiteral("openNomira")));
    // QTRY, because the swap to the main view may happen on a later turn of the event loop.
    QTRY_VERIFY(qobject_cast<MainView*>(window.centralWidget()));
    QVERIFY(!test::shows<OnboardingView>(window));

    // What the flow leaves behind, as the next start reads it.
    QVERIFY(state.saver().flush());
    const std::optional<Profile> saved = SecureStore::load();
    QVERIFY(saved);
    QVERIFY(saved->setupComplete);
    QCOMPARE(saved->userName, QStringLiteral("Ana"));
    QCOMPARE(saved->business, QStringLiteral("I photograph weddings."));
    QCOMPARE(saved->currency, QStringLiteral("EUR"));
    QCOMPARE(saved->enabledModules, (std::vector<Module>{Module::mail, Module::crm}));
    QCOMPARE(saved->permissions, (PermissionMap{{QStringLiteral("mail.send"), Permission::free}}));
    const MailAccount& mail = saved->mail;
    QCOMPARE(mail.email, box.user);
    QCOMPARE(mail.username, box.user);
    // The display name is the name typed on the You page.
    QCOMPARE(mail.displayName, QStringLiteral("Ana"));
    QCOMPARE(mail.imapHost, box.host);
    QCOMPARE(mail.imapPort, qint64(box.port));
    QCOMPARE(mail.smtpPort, qint64(465));
    // The message fetched by the first sync was saved with the profile, along with the time of
    // that sync.
    QCOMPARE(saved->messages.size(), std::size_t(1));
    QCOMPARE(saved->messages.front().subject, QStringLiteral("Quote for June"));
    QVERIFY(saved->lastMailSync);
    // The secret sits under the mail password account in its compact form, as the pasted text was
    // cleaned.
    QCOMPARE(SecureStore::readSecret(SecureStore::mailPasswordAccount),
             std::optional<QByteArray>("abcdefghijklmnop"));
    // Nothing was written under the other account, since no page asked for it.
    QVERIFY(!SecureStore::readSecret(SecureStore::apolloKeyAccount));
}

QTEST_MAIN(tst_OnboardingFirstRun)
#include "tst_onboarding_firstrun.moc"
