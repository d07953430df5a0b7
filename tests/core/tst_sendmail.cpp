// A module's e-mail goes out through the user's own account, after the account and the recipient were
// checked; nothing connects when a check fails.
#include "AsyncTest.h"
#include "MailPeers.h"
#include "TestClock.h"
#include "model/AppState.h"
#include "model/CampaignRun.h"
#include "operations/AcquisitionOperations.h"
#include "operations/LedgerOperations.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "operations/Outbox.h"

#include <QScopeGuard>
#include <QTest>
#include <QUuid>

using namespace nomira;
using namespace nomira::test;

// Each test builds its own AppState from m_settings and, where it sends, its own SmtpPeer fixture,
// so the tests share no profile state; only the secure store is shared, and init clears it.
class TestSendMail : public QObject {
    Q_OBJECT

    static QString failure(const TaskOutcome<void>& outcome)
    {
        // An outcome with no error yields an empty string, so a send that unexpectedly succeeded
        // shows up as a mismatch in QCOMPARE or contains() rather than as an access through an
        // empty error.
        return outcome.error ? outcome.error->message() : QString();
    }

    static QString freshRecipient()
    {
        // Id128 formats the new UUID as 32 hex digits without braces or dashes, so each call gives
        // a mailbox no earlier run used, and receivedFor counts only this test's messages.
        return QStringLiteral("client.%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
    }

    // Fills in both things a send checks: the profile's mail settings, taken from the peer, and
    // the password in the secure store; a wrong password lets a test get as far as the server's
    // login.
    static void connectAccount(AppState& state, const SmtpPeer& smtp, const QString& password)
    {
        state.updateProfile([&](Profile& p) { p.mail = smtp.account(QStringLiteral("mira@example.org")); });
        // The password is stored as UTF-8 bytes under mailPasswordAccount, the same slot the "no
        // password" row below leaves empty.
        SecureStore::writeSecret(password.toUtf8(), SecureStore::mailPasswordAccount);
    }

    ServiceSettings m_settings;

private Q_SLOTS:
    // Runs once before any test, so every AppState built from m_settings uses
    // testConnectionSettings for its mail timings.
    void initTestCase() { m_settings.timings.mail = testConnectionSettings(); }
    // Erasing every secret before each test keeps a password written by connectAccount from
    // passing the account check in a later test; QVERIFY fails the test if the erase does not
    // complete.
    void init() { QVERIFY(SecureStore::eraseAll().complete()); }

    void sendsOneMessageWithItsAttachment()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        AppState state(m_settings);
        connectAccount(state, smtp, smtp.password);
        const QString recipient = freshRecipient();
        // The recipient is padded with two spaces before and one after; the server's recipient
        // list below must still equal the bare address, so the send trims it.
        const auto outcome = run(state.operations().outbox().sendMail(
            QStringLiteral("  ") + recipient + QStringLiteral(" "), QStringLiteral("Invoice"),
            QStringLiteral("Hi,\nhere it is."), MailAttachment{"%PDF-1.4", "INV-0001.pdf"}));
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
        const QList<ReceivedMail> received = smtp.receivedFor(recipient);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].to, QStringList{recipient});
        // The body's \n arrives as \r\n, the SMTP line ending, and the subject and the
        // attachment's file name appear as header text in the raw message.
        QVERIFY(received[0].data.contains("Subject: Invoice\r\n"));
        QVERIFY(received[0].data.contains("Hi,\r\nhere it is."));
        QVERIFY(received[0].data.contains("filename=\"INV-0001.pdf\""));
    }

    void refusedLoginIsTheServersWords()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        AppState state(m_settings);
        connectAccount(state, smtp, QStringLiteral("not the password"));
        const QString recipient = freshRecipient();
        const auto outcome = run(state.operations().outbox().sendMail(recipient, QStringLiteral("s"),
                                                                      QStringLiteral("b"), std::nullopt));
        QVERIFY(!outcome.ok());
        // SMTP replies starting with 5 are permanent failures, so this shows the message is the
        // server's own reply to the wrong password rather than a local text.
        QVERIFY2(outcome.error->message().startsWith(u'5'), qPrintable(outcome.describe()));
        QCOMPARE(smtp.receivedFor(recipient).size(), 0);
    }

    void nothingConnectsWhenACheckFails_data()
    {
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error");
        // A missing password and a missing outgoing server both give this one text.
        const QString noAccount = QStringLiteral("No mail account connected. Add one in Settings.");
        QTest::newRow("no password") << false << "127.0.0.1"
                                     << "a@example.com" << noAccount;
        QTest::newRow("no outgoing server") << true << ""
                                            << "a@example.com" << noAccount;
        // A comma-separated list is refused as a whole, not split into two sends.
        QTest::newRow("two addresses")
            << true << "127.0.0.1"
            << "a@example.com, b@example.com"
            << "\u201Ca@example.com, b@example.com\u201D is not one e-mail address, so "
               "nothing was sent.";
        // %1 is the address with each hidden or non-ASCII character written as <U+XXXX>: the CR
        // and LF of the injection row become <U+000D><U+000A>.
        const QString hidden = QStringLiteral("\u201C%1\u201D contains hidden or non-ASCII characters (shown "
                                              "as <U+…>), so nothing was sent. An "
                                              "address may hold only plain letters, digits and punctuation.");
        QTest::newRow("header injection") << true << "127.0.0.1"
                                          << "a@example.com\r\nBcc: x@example.com"
                                          << hidden.arg("a@example.com<U+000D><U+000A>Bcc: x@example.com");
        QTest::newRow("right-to-left override")
            << true << "127.0.0.1"
            << "\u202emoc.knab@evil.test" << hidden.arg("<U+202E>moc.knab@evil.test");
        // The display-name form is refused as well; only a bare address counts as one address.
        QTest::newRow("name and address") << true << "127.0.0.1"
                                          << "Ada <a@example.com>"
                                          << "\u201CAda <a@example.com>\u201D is not one e-mail address, so "
                                             "nothing was sent.";
        // Whitespace only counts as no address, matching the trimming seen in
        // sendsOneMessageWithItsAttachment.
        QTest::newRow("empty") << true << "127.0.0.1"
                               << "  "
                               << "There is no recipient address, so nothing was sent.";
    }
    // No SmtpPeer exists here, so any text other than the row's expected refusal means a check was
    // passed and a connection was tried.
    void nothingConnectsWhenACheckFails()
    {
        QFETCH(bool, hasPassword);
        QFETCH(QString, host);
        QFETCH(QString, to);
        AppState state(m_settings);
        // Nothing listens on 127.0.0.1:465 here: a connection attempt would fail with another text.
        state.updateProfile([&](Profile& p) {
            p.mail.smtpHost = host;
            p.mail.smtpPort = 465;
        });
        // Without this the secure store stays empty after init, which is what the "no password"
        // row relies on.
        if (hasPassword)
            SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);
        const auto outcome = run(
            state.operations().outbox().sendMail(to, QStringLiteral("s"), QStringLiteral("b"), std::nullopt));
        QVERIFY(!outcome.ok());
        // isRefusal marks a check that failed before sending, as opposed to a connection or server
        // failure.
        QVERIFY(outcome.error->isRefusal());
        QTEST(outcome.error->message(), "error");
    }

    // Each way a module sends refuses an address holding hidden characters before any connection: the
    // test server gets nothing.
    void hiddenRecipientReachesNoServer_data()
    {
        // path picks which module operation is driven with the hidden address.
        QTest::addColumn<QString>("path");
        QTest::newRow("outreach") << "outreach";
        QTest::newRow("invoice") << "invoice";
        QTest::newRow("reply") << "reply";
        QTest::newRow("campaign") << "campaign";
    }
    void hiddenRecipientReachesNoServer()
    {
        QFETCH(QString, path);
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        AppState state(m_settings);
        connectAccount(state, smtp, smtp.password);
        // Unique to this run: the test server is shared with tests running beside this one.
        const QString mailbox = QStringLiteral("moc.%1.%2").arg(QCoreApplication::applicationPid()).arg(path);
        // The address starts with U+202E, the right-to-left override.
        const QString address = QStringLiteral("\u202e") + mailbox + QStringLiteral("@evil.test");
        // The refusal is expected to quote the address with the override shown as <U+202E>; only
        // this prefix of the message is checked.
        const QString shown =
            QStringLiteral("\u201C<U+202E>") + mailbox + QStringLiteral("@evil.test\u201D contains hidden");
        QString refused;
        if (path == u"outreach") {
            const Prospect prospect{.email = address, .draft = QStringLiteral("Subject: Hi\n\nHello")};
            state.updateProfile([&](Profile& p) { p.prospects = {prospect}; });
            // If the send succeeded, failure() is empty and the contains() check below fails.
            refused = failure(run(state.operations().acquisition().sendOutreach(prospect.id)));
        } else if (path == u"invoice") {
            // The edit below changes front(), relying on the new invoice being first in this fresh
            // state's list.
            const Invoice invoice = state.operations().ledger().newInvoice();
            state.updateProfile([&](Profile& p) { p.invoices.front().clientEmail = address; });
            refused = failure(run(state.operations().ledger().sendInvoice(invoice.id, "%PDF-1.4")));
        } else if (path == u"reply") {
            // For a reply the address comes from the From text, here in name-and-angle-bracket
            // form, so the hidden character must survive that parsing to be refused.
            const MailMessage message{.uid = 7, .from = QStringLiteral("Bank <") + address + u'>'};
            state.updateProfile([&](Profile& p) { p.messages = {message}; });
            // uid 7 ties the reply to the message stored above.
            refused = failure(run(state.operations().mail().sendReply(7, QStringLiteral("Thanks"))));
        } else {
            const Contact contact{.name = QStringLiteral("Eve"), .email = address};
            const Campaign campaign{.subject = QStringLiteral("News"),
                                    .audience = CampaignAudience::everyone};
            state.updateProfile([&](Profile& p) {
                p.contacts = {contact};
                p.campaigns = {campaign};
            });
            // A campaign run reports its refusal through the runner's progress text rather than a
            // TaskOutcome, so progress() is read after the run ends.
            CampaignRunner* runner = state.operations().acquisition().campaignRunner(campaign.id);
            QCoro::waitFor(runner->run());
            refused = runner->progress();
        }
        QVERIFY2(refused.contains(shown), qPrintable(refused));
        // Every message the shared server holds is scanned, not just this run's, so a copy sent to
        // any recipient list holding the mailbox is caught.
        for (const ReceivedMail& mail : smtp.received())
            QVERIFY(!mail.to.join(u' ').contains(mailbox));
    }

    // Two confirmations of one outreach, both pressed: one e-mail goes out. The second is refused while
    // the first is on its way, and again once it was sent.
    void aConfirmationSendsOnlyWhatItSaw()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        AppState state(m_settings);
        connectAccount(state, smtp, smtp.password);
        const QString recipient = freshRecipient();
        const Prospect prospect{.email = recipient, .draft = QStringLiteral("Subject: Hi\n\nHello")};
        state.updateProfile([&](Profile& p) { p.prospects = {prospect}; });
        // The mark taken here records the target as it was when the user was asked to confirm; all
        // three sends below pass this same mark.
        const QString target = SendGuard::outreach(prospect.id);
        const SendGuard::Mark seen = state.operations().outbox().sendGuard().mark(target);

        // capture starts the send without waiting for it, so the second send is asked for while
        // the first is still in flight.
        auto first =
            nomira::test::detail::capture(state.operations().acquisition().sendOutreach(prospect.id, seen));
        QVERIFY(state.operations().acquisition().outreachInFlight(prospect.id));
        const auto second = run(state.operations().acquisition().sendOutreach(prospect.id, seen));
        // The same mark, but the first send has not finished, so the guard refuses it as in
        // flight.
        QCOMPARE(failure(second), QStringLiteral("This is being sent already, so it was not sent again."));
        const auto firstOutcome = QCoro::waitFor(std::move(first));
        QVERIFY2(firstOutcome.ok(), qPrintable(firstOutcome.describe()));
        // Once the first send has ended, the old mark is refused with a different text: the target
        // was sent after the mark was taken.
        const auto late = run(state.operations().acquisition().sendOutreach(prospect.id, seen));
        QCOMPARE(failure(late),
                 QStringLiteral("This was sent after you were asked to confirm, so it was not sent again."));
        QCOMPARE(smtp.receivedFor(recipient).size(), 1);
    }

    // One gesture is one send: a send of the same target asked for within the double-click interval after
    // the last one ended (the second click of a double-click, a bounce) is refused; one asked for later
    // goes out.
    void aSendRightAfterTheLastIsRefused()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        AppState state(m_settings);
        connectAccount(state, smtp, smtp.password);
        // 500 ms here, so the clock steps below land on either side of the interval.
        state.operations().outbox().sendGuard().setRepeatInterval(std::chrono::milliseconds(500));
        const QString recipient = freshRecipient();
        const Prospect prospect{.email = recipient, .draft = QStringLiteral("Subject: Hi\n\nHello")};
        state.updateProfile([&](Profile& p) { p.prospects = {prospect}; });
        // Pinning the clock makes the elapsed time exact; the scope guard unpins it even when a
        // QCOMPARE returns early.
        TestClock::pin(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
        const auto unpin = qScopeGuard([] { TestClock::unpin(); });

        const auto first = run(state.operations().acquisition().sendOutreach(prospect.id));
        QVERIFY2(first.ok(), qPrintable(first.describe()));
        const QString refused = QStringLiteral("This was sent a moment ago, so it was not sent again.");
        // 0 ms after the first send ended: refused.
        QCOMPARE(failure(run(state.operations().acquisition().sendOutreach(prospect.id))), refused);
        TestClock::advance(499);
        // 499 ms after the end: still inside the 500 ms interval, so refused again.
        QCOMPARE(failure(run(state.operations().acquisition().sendOutreach(prospect.id))), refused);
        // Counted from the end of the send, not from the refused requests.
        TestClock::advance(1);
        // 500 ms after the end the send goes out, so only requests less than the interval after
        // the last send are refused.
        const auto later = run(state.operations().acquisition().sendOutreach(prospect.id));
        QVERIFY2(later.ok(), qPrintable(later.describe()));
        QCOMPARE(smtp.receivedFor(recipient).size(), 2);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSendMail)
#include "tst_sendmail.moc"
