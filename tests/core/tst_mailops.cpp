/*
 * Exercises MailOperations end to end: each test builds a fresh AppState against a mail peer and a
 * model endpoint served by m_standIn, runs sync, draft, password or send operations through run(),
 * then checks the stored profile, the keyring secret, busy signals and the user-facing error text.
 * startState must come before anything that touches m_state, because it recreates the state and
 * waits until the engine reports ready; connectMailbox then fills the profile and writes the
 * password. init erases the keyring before every test, and cleanup destroys the state before
 * m_standIn. The last tests call the free helpers replyRecipient and replySubject directly, with
 * no state.
 */
#include "AsyncTest.h"
#include "MailPeers.h"
#include "ScriptedMailServer.h"
#include "StandIn.h"
#include "Waits.h"
#include "model/AppState.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "services/localai/Engine.h"
#include "services/mail/MailAddress.h"
#include "util/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// Model answer used as triage output, so every rated message gets importance 4, category client
// and this summary, which the first sync test reads back from messages[0].
const QByteArray triageReply =
    R"({"importance":4,"category":"client","summary":"Asks for a quote.","needsReply":true})";

} // namespace

class TestMailOps : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> m_standIn;
    // Rebuilt by startState and destroyed by cleanup before m_standIn, so it never outlives the
    // endpoint its settings point at.
    std::unique_ptr<AppState> m_state;

    // Resets any earlier state first, so two AppState instances never run at once. It then sets
    // the model behaviour, writes a model file at the engine's default path and points the local
    // AI settings at m_standIn before building the new state.
    void startState(const QJsonObject& model, ServiceSettings settings = mailSettings())
    {
        m_state.reset();
        m_standIn->setBehaviour(model);
        StandIn::writeModel(Engine::defaultModelPath());
        // Only the localAI part is replaced, so mail timings passed in by the caller, such as the
        // 400 ms read timeout below, survive.
        settings.localAI = m_standIn->engineConfig(settings.localAI);
        m_state = std::make_unique<AppState>(settings);
        m_state->startBackgroundWork();
        // Tests may rate or draft right after this returns; if the engine never becomes ready, the
        // test fails at the timeout instead of hanging.
        QTRY_VERIFY_WITH_TIMEOUT(m_state->engine().state().is(EngineState::Kind::ready), waitTimeout);
    }

    // Must run after startState, since it writes through m_state; the password goes to the
    // keyring, not the profile.
    void connectMailbox(const DovecotMailbox& box, const SmtpPeer& smtp)
    {
        m_state->updateProfile([&](Profile& p) {
            p.userName = QStringLiteral("Mira");
            p.business = QStringLiteral("Brand strategy");
            // The account replaces p.mail whole, so the address and SMTP fields must be set after
            // it or they would be overwritten.
            p.mail = box.account();
            p.mail.email = QStringLiteral("mira@example.org");
            p.mail.smtpHost = smtp.host;
            p.mail.smtpPort = smtp.port;
        });
        SecureStore::writeSecret(box.password.toUtf8(), SecureStore::mailPasswordAccount);
    }

    // Default settings with mail connection timings from testConnectionSettings; tests that need a
    // tighter limit copy this and adjust one field.
    static ServiceSettings mailSettings()
    {
        ServiceSettings settings;
        settings.timings.mail = testConnectionSettings();
        return settings;
    }

private Q_SLOTS:
    // Every test starts from an empty keyring; if eraseAll does not report completion, the test
    // stops before any setup.
    void init()
    {
        QVERIFY(SecureStore::eraseAll().complete());
        // A fresh instance per test, so the request counts read through requestsTo start from
        // zero.
        m_standIn = std::make_unique<StandIn>();
    }

    // The state goes first, before the endpoint it was configured against.
    void cleanup()
    {
        m_state.reset();
        m_standIn.reset();
    }

    // Checks that a first sync stores and rates all three messages newest first and stamps
    // lastMailSync, then that a second sync adds and rates only the new message.
    void syncStoresRatesAndKeepsWhatIsKnown()
    {
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("sync"));
        for (int n = 1; n <= 3; ++n)
            box.drop(questionMail(n));
        startState({{QStringLiteral("content"), QString::fromUtf8(triageReply)}});
        connectMailbox(box, SmtpPeer::fromFixture());

        QSignalSpy busy(&m_state->operations().mail(), &MailOperations::mailBusyChanged);
        QVERIFY(run(m_state->operations().mail().syncMail()).ok());
        QVERIFY2(!m_state->operations().mail().mailError(),
                 qPrintable(m_state->operations().mail().mailError().value_or(QString())));
        // Exactly two changes: busy set when the sync starts and cleared when it ends.
        QCOMPARE(busy.size(), 2);
        const auto& messages = m_state->profile().messages;
        QCOMPARE(messages.size(), size_t(3));
        // Newest first: the message dropped last leads the list and the first one ends it.
        QCOMPARE(messages[0].subject, QStringLiteral("Question 3"));
        QCOMPARE(messages[2].subject, QStringLiteral("Question 1"));
        QCOMPARE(messages[0].triage->summary, QStringLiteral("Asks for a quote."));
        QVERIFY(m_state->profile().lastMailSync);

        // A stored draft survives the next sync; only the new message is fetched and rated.
        m_state->updateProfile([](Profile& p) { p.messages[1].draft = QStringLiteral("Kept"); });
        box.drop(questionMail(4));
        // Recorded before the second sync, so the comparison below isolates its requests.
        const int ratingsBefore = m_standIn->requestsTo(QStringLiteral("/v1/chat/completions")).size();
        QVERIFY(run(m_state->operations().mail().syncMail()).ok());
        QCOMPARE(m_state->profile().messages.size(), size_t(4));
        QCOMPARE(m_state->profile().messages[0].subject, QStringLiteral("Question 4"));
        // The new message now sits at index 0, so the draft written at index 1 has moved to index
        // 2.
        QCOMPARE(*m_state->profile().messages[2].draft, QStringLiteral("Kept"));
        // Exactly one more completion request, so the three known messages were not rated again.
        QCOMPARE(m_standIn->requestsTo(QStringLiteral("/v1/chat/completions")).size(), ratingsBefore + 1);
    }

    // A failed login is reported through mailError while run() still reports ok; the stored list
    // and the missing sync time must stay as they were.
    void syncFailureKeepsTheListAndShowsTheError()
    {
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("fail"));
        box.drop(questionMail(1));
        startState({});
        connectMailbox(box, SmtpPeer::fromFixture());
        const MailMessage kept{.uid = 99, .subject = QStringLiteral("Old")};
        m_state->updateProfile([&](Profile& p) { p.messages = {kept}; });
        // Overwrites the working password that connectMailbox stored.
        SecureStore::writeSecret(QByteArrayLiteral("wrong password"), SecureStore::mailPasswordAccount);

        QVERIFY(run(m_state->operations().mail().syncMail()).ok());
        const QString error = m_state->operations().mail().mailError().value_or(QString());
        // The server's own words with one full stop, and no hint for a provider it isn't.
        QCOMPARE(error, QStringLiteral("Login refused: NO [AUTHENTICATIONFAILED] Authentication failed."));
        QVERIFY(!m_state->operations().mail().mailBusy());
        QCOMPARE(m_state->profile().messages, std::vector<MailMessage>{kept});
        // Stays unset because the sync never completed.
        QVERIFY(!m_state->profile().lastMailSync);
    }

    // The scripted server answers login, select and search, then cuts the connection halfway
    // through a fetch; the sync must name the closed connection and leave the stored list alone.
    void serverGoneMidSyncKeepsTheList()
    {
        ScriptedMailServer server;
        QVERIFY(server.listen());
        server.send("* OK ready\r\n").expectLine().send("A1 OK LOGIN completed\r\n");
        server.expectLine().send("* 3 EXISTS\r\nA2 OK SELECT completed\r\n");
        server.expectLine().send("* SEARCH 1 2 3\r\nA3 OK SEARCH completed\r\n");
        // The literal announces 40 bytes but only "From: cut" follows before hangUp, so the client
        // is mid-read when the socket closes.
        server.expectLine().send("* 1 FETCH (UID 3 BODY[HEADER.FIELDS (FROM)] {40}\r\nFrom: cut").hangUp();
        startState({});
        const MailMessage kept{.uid = 1, .subject = QStringLiteral("Stored")};
        // No connectMailbox here: host, port and user point at the scripted server directly.
        m_state->updateProfile([&](Profile& p) {
            p.mail.imapHost = server.host();
            p.mail.imapPort = server.port();
            p.mail.username = QStringLiteral("mira");
            p.messages = {kept};
        });
        SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);

        QVERIFY(run(m_state->operations().mail().syncMail()).ok());
        QCOMPARE(m_state->operations().mail().mailError(),
                 std::optional<QString>(QStringLiteral("Connection closed by the server.")));
        QVERIFY(!m_state->operations().mail().mailBusy());
        QCOMPARE(m_state->profile().messages, std::vector<MailMessage>{kept});
    }

    void syncEndsOnASlowServerAndTheNextOneRuns()
    {
        ScriptedMailServer server;
        QVERIFY(server.listen());
        // The 22-byte greeting goes out one byte every 60 ms, so it takes about 22 × 60 = 1,320 ms
        // to arrive in full.
        for (const char c : QByteArray("* OK IMAP4rev1 ready\r\n"))
            server.send(QByteArray(1, c)).pause(60);
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("after"));
        box.drop(questionMail(1));
        // Shorter than the greeting's 1.3 s.
        ServiceSettings impatient = mailSettings();
        // Bytes keep arriving every 60 ms, yet the test expects a timeout, so it requires the 400
        // ms limit to cover the whole greeting rather than each gap between bytes.
        impatient.timings.mail.readTimeout = std::chrono::milliseconds(400);
        startState({}, impatient);
        connectMailbox(box, SmtpPeer::fromFixture());
        m_state->updateProfile([&](Profile& p) {
            p.mail.imapHost = server.host();
            p.mail.imapPort = server.port();
        });
        // A fresh sync after the timed-out one; the assertions that follow show the timeout clears
        // the busy flag.
        const auto first = run(m_state->operations().mail().syncMail());
        QVERIFY(first.ok());
        QCOMPARE(m_state->operations().mail().mailError().value_or(QString()),
                 QStringLiteral("The mail server did not answer in time."));
        QVERIFY(!m_state->operations().mail().mailBusy());

        // The same profile under the usual limits: the real server, which may take seconds to answer on a
        // loaded machine, gives the next sync its messages.
        m_state->updateProfile([&](Profile& p) { p.mail = box.account(); });
        // Saves the profile edit before startState destroys this state and builds a new one from
        // storage.
        QVERIFY(m_state->saver().flush());
        // Default timings this time, so the real server gets the usual limits.
        startState({});
        QVERIFY(run(m_state->operations().mail().syncMail()).ok());
        QVERIFY2(!m_state->operations().mail().mailError(),
                 qPrintable(m_state->operations().mail().mailError().value_or(QString())));
        QCOMPARE(m_state->profile().messages.size(), size_t(1));
    }

    void syncSkipsAMessageTooLargeToShow()
    {
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("large"));
        box.drop(questionMail(1));
        // A subject of 1.1 MB on folded lines: its header fields alone pass the size one response may have.
        QByteArray huge = questionMail(2);
        // Each repeat is CRLF, a space and 998 'q', 1,001 bytes; 1,100 repeats make 1,101,100
        // bytes of folded subject.
        huge.replace("Subject: Question 2",
                     "Subject: Question 2" + QByteArray("\r\n " + QByteArray(998, 'q')).repeated(1100));
        box.drop(huge);
        box.drop(questionMail(3));
        startState({});
        connectMailbox(box, SmtpPeer::fromFixture());
        // Triage off, so the test checks fetching alone and needs no model answer.
        m_state->setPermission(*Modules::capability(u"mail.triage"), Permission::off);

        QVERIFY(run(m_state->operations().mail().syncMail()).ok());
        QVERIFY2(!m_state->operations().mail().mailError(),
                 qPrintable(m_state->operations().mail().mailError().value_or(QString())));
        // The oversized message is counted, not stored or reported as an error.
        QCOMPARE(m_state->operations().mail().mailTooLarge(), 1);
        const auto& messages = m_state->profile().messages;
        // Two stored: the oversized middle message is missing between the other two.
        QCOMPARE(messages.size(), size_t(2));
        QCOMPARE(messages[0].subject, QStringLiteral("Question 3"));
        QCOMPARE(messages[1].subject, QStringLiteral("Question 1"));
        // Skipping a message still counts as a completed sync.
        QVERIFY(m_state->profile().lastMailSync);
    }

    // The login waits for the server's greeting while the test changes the state; the server must still
    // see the user name the sync started with, read from memory the sync owns.
    void loginUsesTheNameTheSyncStartedWith_data()
    {
        QTest::addColumn<bool>("destroyState");
        QTest::newRow("name edited meanwhile") << false;
        QTest::newRow("state destroyed meanwhile") << true;
    }
    void loginUsesTheNameTheSyncStartedWith()
    {
        QFETCH(bool, destroyState);
        ScriptedMailServer server;
        QVERIFY(server.listen());
        // hold() keeps the greeting back until release(), so the sync waits at login while the
        // test edits or destroys the state.
        server.hold().send("* OK ready\r\n").expectLine().send("A1 NO [AUTHENTICATIONFAILED] denied\r\n");
        startState({});
        m_state->updateProfile([&](Profile& p) {
            p.mail.imapHost = server.host();
            p.mail.imapPort = server.port();
            p.mail.username = QStringLiteral("mira.original");
        });
        SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);

        // Not wrapped in run(): the test must act while this sync is still in flight.
        m_state->operations().mail().syncMail();
        QTRY_VERIFY_WITH_TIMEOUT(server.clientConnected(), waitTimeout);
        QVERIFY(m_state->operations().mail().mailBusy());
        if (destroyState) {
            // The sync keeps running without its state; the server must still see the name it
            // started with.
            m_state.reset();
        } else {
            m_state->updateProfile(
                [](Profile& p) { p.mail.username = QStringLiteral("someone.else.entirely"); });
        }
        server.release();

        QTRY_VERIFY_WITH_TIMEOUT(server.clientGone(), waitTimeout);
        // QList::value(0) yields an empty array when nothing arrived, so a missing login fails the
        // comparison instead of reading out of range.
        QCOMPARE(server.receivedLines().value(0), QByteArray(R"(A1 LOGIN "mira.original" "pw")"));
        // Busy and error can be read only while the state still exists.
        if (!destroyState) {
            QVERIFY(!m_state->operations().mail().mailBusy());
            QVERIFY(m_state->operations().mail().mailError().value_or(QString()).startsWith(
                QStringLiteral("Login refused: ")));
        }
    }

    void syncStopsSilentlyWithoutWhatItNeeds_data()
    {
        QTest::addColumn<bool>("readAllowed");
        QTest::addColumn<bool>("hasPassword");
        QTest::newRow("reading off") << false << true;
        QTest::newRow("no password") << true << false;
    }
    // Either a turned-off read permission or a missing password must keep the sync from starting:
    // no busy changes, no error and no sync time.
    void syncStopsSilentlyWithoutWhatItNeeds()
    {
        QFETCH(bool, readAllowed);
        QFETCH(bool, hasPassword);
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("stop"));
        startState({});
        connectMailbox(box, SmtpPeer::fromFixture());
        if (!readAllowed)
            m_state->setPermission(*Modules::capability(u"mail.read"), Permission::off);
        // Removes the password connectMailbox just wrote, leaving the account set up but without a
        // secret.
        if (!hasPassword)
            SecureStore::removeSecret(SecureStore::mailPasswordAccount);
        QSignalSpy busy(&m_state->operations().mail(), &MailOperations::mailBusyChanged);
        QVERIFY(run(m_state->operations().mail().syncMail()).ok());
        QCOMPARE(busy.size(), 0);
        QVERIFY(!m_state->operations().mail().mailError());
        QVERIFY(!m_state->profile().lastMailSync);
    }

    // The setup's test logs in with the typed password; only a password that worked is kept.
    void passwordTestKeepsOnlyAWorkingPassword()
    {
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("setup"));
        startState({});
        m_state->updateProfile([&](Profile& p) { p.mail = box.account(); });

        // The outcome's optional value holds the CredentialCheck; value() throws if the operation
        // produced none.
        CredentialCheck check =
            run(m_state->operations().mail().testMailPassword(QStringLiteral("wrong"))).value.value();
        QVERIFY(!check.accepted);
        QCOMPARE(check.text,
                 QStringLiteral("Login refused: NO [AUTHENTICATIONFAILED] Authentication failed."));
        // The keyring was erased in init, so an empty read proves the refused password was never
        // saved.
        QVERIFY(!SecureStore::secretText(SecureStore::mailPasswordAccount));

        check = run(m_state->operations().mail().testMailPassword(box.password)).value.value();
        QVERIFY(check.accepted);
        // Inbox is empty because nothing was dropped into this mailbox.
        QCOMPARE(check.text, QStringLiteral("✓ Connected to ") + box.host +
                                 QStringLiteral(". Inbox is empty. Password saved to the keyring."));
        QCOMPARE(SecureStore::secretText(SecureStore::mailPasswordAccount), box.password);
    }

    // A password typed in Settings is kept untested and synced with at once; forgetting it removes it.
    void settingsPasswordIsKeptAndSynced()
    {
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("settings"));
        startState({});
        m_state->updateProfile([&](Profile& p) { p.mail = box.account(); });
        // The Settings path stores without testing the password and starts a sync on its own.
        QVERIFY(m_state->operations().mail().replaceMailPassword(box.password));
        QCOMPARE(SecureStore::secretText(SecureStore::mailPasswordAccount), box.password);
        // The test starts no sync itself; it waits for the timestamp the one started by
        // replaceMailPassword leaves.
        QTRY_VERIFY_WITH_TIMEOUT(m_state->profile().lastMailSync, waitTimeout);
        m_state->operations().mail().forgetMailPassword();
        QVERIFY(!SecureStore::secretText(SecureStore::mailPasswordAccount));
    }

    void draftStoresTheModelsTextAndKeepsItOnFailure()
    {
        startState({{QStringLiteral("content"), QStringLiteral("Happy to send it tomorrow.")}});
        // A 5,000-character body, longer than the amount sent to the model.
        m_state->updateProfile([](Profile& p) {
            p.messages = {MailMessage{.uid = 7,
                                      .from = QStringLiteral("jo@example.com"),
                                      .subject = QStringLiteral("Quote"),
                                      .body = QString(5000, u'x')}};
        });
        QCOMPARE(run(m_state->operations().mail().draftReply(7)).value, std::optional<bool>(true));
        QCOMPARE(*m_state->profile().messages[0].draft, QStringLiteral("Happy to send it tomorrow."));
        const QJsonObject request = m_standIn->requestsTo(QStringLiteral("/v1/chat/completions")).last();
        // No run of 3,001 'x' reaches the request, so the body was cut to at most 3,000
        // characters.
        QVERIFY(!request.value(QStringLiteral("body")).toString().contains(QString(3001, u'x')));

        // The model endpoint now answers with HTTP status 500 and an error body.
        m_standIn->setBehaviour({{QStringLiteral("chatStatus"), 500},
                                 {QStringLiteral("chatBody"), QStringLiteral("{\"error\":{\"code\":500}}")}});
        // A failed request keeps the stored draft, and so does an answer with nothing in it.
        QCOMPARE(run(m_state->operations().mail().draftReply(7)).value, std::optional<bool>(false));
        QCOMPARE(*m_state->profile().messages[0].draft, QStringLiteral("Happy to send it tomorrow."));
        // Whitespace only, control characters only, and zero-width spaces only: each counts as an
        // empty answer.
        for (const QString& nothing :
             {QStringLiteral(" \n"), QStringLiteral("\u0001\u0002\u0003"), QStringLiteral("\u200B\u200B")}) {
            m_standIn->setBehaviour({{QStringLiteral("content"), nothing}});
            QCOMPARE(run(m_state->operations().mail().draftReply(7)).value, std::optional<bool>(false));
            QCOMPARE(*m_state->profile().messages[0].draft, QStringLiteral("Happy to send it tomorrow."));
        }

        // Control characters never reach the stored draft; layout characters are the text's own.
        m_standIn->setBehaviour(
            {{QStringLiteral("content"), QStringLiteral("Hi\u0000\u001b[2J\u0007\b,\r\n\u202Eok")}});
        QCOMPARE(run(m_state->operations().mail().draftReply(7)).value, std::optional<bool>(true));
        QCOMPARE(*m_state->profile().messages[0].draft, QStringLiteral("Hi[2J,\n\u202Eok"));
    }

    void draftCutsTheBodyAtWholeCharacters_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sentEnd"); // how the text sent to the model ends
        const QString emoji = QStringLiteral("😀");
        // 2,999 'x' then a two-unit emoji crosses the 3,000th UTF-16 unit; counting characters,
        // exactly 3,000 fit, so the emoji is kept whole.
        QTest::newRow("emoji across the 3,000th unit")
            << QString(2999, u'x') + emoji + QStringLiteral("after") << QStringLiteral("x") + emoji;
        // 3,001 emoji are 6,002 units; the cut keeps 3,000 whole emoji, so the text ends in emoji
        // and never in half of one.
        QTest::newRow("3,001 emoji") << emoji.repeated(3001) << emoji.repeated(3);
        QTest::newRow("short body kept whole") << QStringLiteral("Merci 🎉") << QStringLiteral("Merci 🎉");
    }
    void draftCutsTheBodyAtWholeCharacters()
    {
        QFETCH(QString, body);
        QFETCH(QString, sentEnd);
        startState({{QStringLiteral("content"), QStringLiteral("Thanks.")}});
        m_state->updateProfile([&](Profile& p) {
            p.messages = {MailMessage{.uid = 7, .from = QStringLiteral("jo@example.com"), .body = body}};
        });
        QCOMPARE(run(m_state->operations().mail().draftReply(7)).value, std::optional<bool>(true));
        const QJsonObject request = m_standIn->requestsTo(QStringLiteral("/v1/chat/completions")).last();
        const QJsonArray messages =
            QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8())
                .object()
                .value(QStringLiteral("messages"))
                .toArray();
        // The body travels in the content of the last chat message.
        const QString sent = messages.last().toObject().value(QStringLiteral("content")).toString();
        QVERIFY2(sent.endsWith(sentEnd), qPrintable(sent.right(10)));
        // Counts code points after the first blank line and compares them with min(3000, body
        // length); for the short body that is its full 7.
        QCOMPARE(sent.toUcs4().size() - sent.indexOf(QStringLiteral("\n\n")) - 2,
                 qMin<qsizetype>(3000, body.toUcs4().size()));
    }

    void replyArrivesAtTheSmtpServer()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        // Both fixtures come up before startState, since connectMailbox needs the mailbox account
        // and the SMTP endpoint.
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("reply"));
        // A recipient of its own, so messages stored by an earlier run never count here.
        const QString recipient =
            QStringLiteral("jo.%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
        startState({});
        connectMailbox(box, smtp);
        m_state->updateProfile([&](Profile& p) {
            // The username becomes the SMTP user and the keyring gets the SMTP password below, so
            // sending authenticates against the SMTP peer.
            p.mail.username = smtp.user;
            p.messages = {
                MailMessage{.uid = 5,
                            .from = QStringLiteral("Jo Baker <%1>").arg(recipient),
                            .subject = QStringLiteral("Quote"),
                            .triage = LocalAI::Triage{4, QStringLiteral("client"), QStringLiteral("s"), true},
                            .draft = QStringLiteral("draft")}};
        });
        SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);

        const auto outcome =
            run(m_state->operations().mail().sendReply(5, QStringLiteral("Here it is.\nMira")));
        // On failure, describe() puts the outcome's reason in the test log.
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
        const QList<ReceivedMail> received = smtp.receivedFor(recipient);
        QCOMPARE(received.size(), 1);
        // "Re: " is prefixed to the subject, as replySubject shows below.
        QVERIFY(received[0].data.contains("Subject: Re: Quote"));
        // The account's display name was never filled: the profile's name stands in.
        QVERIFY(received[0].data.contains("From: Mira <mira@example.org>"));
        // The line feed in the typed reply goes out as CRLF.
        QVERIFY(received[0].data.contains("Here it is.\r\nMira"));
        // A sent reply clears the draft and marks the message as no longer needing a reply.
        QVERIFY(!m_state->profile().messages[0].draft);
        QVERIFY(!m_state->profile().messages[0].triage->needsReply);
    }

    void sendFailsClearlyWhenNothingIsSent_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<qint64>("uid");
        QTest::addColumn<bool>("sendingOn");
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<QString>("error");
        // The refusals checked here: no password, sending off, an unknown uid, an unreadable
        // sender and a sender with hidden characters.
        QTest::newRow("no password") << "a@example.com" << qint64(5) << true << false
                                     << "No mail account connected. Add one in Settings.";
        QTest::newRow("sending off") << "a@example.com" << qint64(5) << false << true
                                     << "Sending is off in your permissions.";
        QTest::newRow("message gone")
            << "a@example.com" << qint64(6) << true << true
            << "This message is no longer in your inbox, so the reply was not sent.";
        QTest::newRow("two addresses without a comma")
            << "a@example.com b@example.com" << qint64(5) << true << true
            << "The sender's address could not be read, so the reply was not sent.";
        // The message spells CR and LF out as code points, so hidden characters in the sender
        // cannot pass unseen.
        QTest::newRow("line break")
            << "<a@example.com\r\nBcc: x@example.com>" << qint64(5) << true << true
            << "\u201Ca@example.com<U+000D><U+000A>Bcc:x@example.com\u201D contains "
               "hidden or non-ASCII characters (shown as <U+\u2026>), so nothing was "
               "sent. An address may hold only plain letters, digits and punctuation.";
    }
    // Each row must fail before anything is sent, with the exact message in the row, and the draft
    // "d" must survive every one.
    void sendFailsClearlyWhenNothingIsSent()
    {
        QFETCH(QString, from);
        QFETCH(qint64, uid);
        QFETCH(bool, sendingOn);
        QFETCH(bool, hasPassword);
        startState({});
        m_state->updateProfile([&](Profile& p) {
            p.messages = {MailMessage{.uid = 5, .from = from, .draft = QStringLiteral("d")}};
            // A host is set, so a missing SMTP host is never why a row fails.
            p.mail.smtpHost = QStringLiteral("127.0.0.1");
        });
        if (hasPassword)
            SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);
        if (!sendingOn)
            m_state->setPermission(*Modules::capability(u"mail.send"), Permission::off);
        const auto outcome = run(m_state->operations().mail().sendReply(uid, QStringLiteral("text")));
        QVERIFY(!outcome.ok());
        // QTEST compares the message with the row's "error" column.
        QTEST(outcome.error->message(), "error");
        QCOMPARE(*m_state->profile().messages[0].draft, QStringLiteral("d"));
    }

    void replyAddressing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("recipient");
        QTest::newRow("name and address") << "Jo Baker <jo@example.com>"
                                          << "jo@example.com";
        QTest::newRow("plain address") << "jo@example.com"
                                       << "jo@example.com";
        // A '>' before the angle pair does not confuse the parse; the address in the pair is
        // taken.
        QTest::newRow("> before <") << "a>b <jo@example.com>"
                                    << "jo@example.com";
        // An unclosed '<' gives no recipient, which the test reads as an empty string.
        QTest::newRow("< without >") << "Jo <jo@example.com"
                                     << "";
        QTest::newRow("no at sign") << "Jo Baker"
                                    << "";
        // Brackets inside the quoted name are ignored; only the address after it counts.
        QTest::newRow("address inside the quoted name") << "\"Boss <boss@corp.example>\" <eve@evil.example>"
                                                        << "eve@evil.example";
        // With two angle pairs and no quotes, the expected recipient is the second, the one after
        // the name.
        QTest::newRow("address inside a name stored unquoted")
            << "Boss <boss@corp.example> <eve@evil.example>"
            << "eve@evil.example";
        // The parenthesised comment is ignored, even though it holds brackets.
        QTest::newRow("address inside a comment") << "Eve <eve@evil.example> (<boss@corp.example>)"
                                                  << "eve@evil.example";
        // A quoted string alone is a name, not an address, so there is no recipient.
        QTest::newRow("only a quoted address") << "\"<boss@corp.example>\""
                                               << "";
        // In a list, only the first address is answered.
        QTest::newRow("the first of a list") << "Jo <jo@example.com>, Eve <eve@evil.example>"
                                             << "jo@example.com";
        QTest::newRow("name in a comment") << "jo@example.com (Jo Baker)"
                                           << "jo@example.com";
        // The group name before the colon is dropped and the address after it used.
        QTest::newRow("a group stored as read before groups were") << "SalesTeam:sales@example.com"
                                                                   << "sales@example.com";
    }
    void replyAddressing()
    {
        QFETCH(QString, from);
        // value_or turns a refused address into the empty string the rows expect.
        QTEST(replyRecipient(from).value_or(QString()), "recipient");
    }

    void replySubjects_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("reply");
        // An existing "Re:" prefix in any case, with or without a space, is kept unchanged;
        // anything else, the empty subject included, gets "Re: " in front.
        QTest::newRow("plain") << "Quote"
                               << "Re: Quote";
        QTest::newRow("already re") << "RE:Quote"
                                    << "RE:Quote";
        QTest::newRow("re with space") << "re: Quote"
                                       << "re: Quote";
        QTest::newRow("empty") << ""
                               << "Re: ";
    }
    void replySubjects()
    {
        QFETCH(QString, subject);
        QTEST(replySubject(subject), "reply");
    }
};

// No GUI: the operations need only an event loop, which QTRY waits and run() drive.
QTEST_GUILESS_MAIN(TestMailOps)
#include "tst_mailops.moc"
