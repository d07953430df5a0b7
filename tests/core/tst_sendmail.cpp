// A module's e-mail goes out through the user's own account, after the account and the recipient were
// checked; nothing connects when a check fails.
#include "AsyncTest.h"
#include "MailPeers.h"
#include "model/AppState.h"

#include <QTest>
#include <QUuid>

using namespace nomira;
using namespace nomira::test;

class TestSendMail : public QObject {
    Q_OBJECT

    static QString freshRecipient()
    {
        return QStringLiteral("client.%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
    }

    static void connectAccount(AppState& state, const SmtpPeer& smtp, const QString& password)
    {
        state.updateProfile([&](Profile& p) { p.mail = smtp.account(QStringLiteral("mira@example.org")); });
        SecureStore::setSecret(password, SecureStore::mailPasswordAccount);
    }

private Q_SLOTS:
    void initTestCase() { AppState::timings().mail = testConnectionSettings(); }
    void init() { QVERIFY(SecureStore::eraseAll().complete()); }

    void sendsOneMessageWithItsAttachment()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        AppState state;
        connectAccount(state, smtp, smtp.password);
        const QString recipient = freshRecipient();
        const auto outcome = run(state.sendMail(QStringLiteral("  ") + recipient + QStringLiteral(" "),
                                                QStringLiteral("Invoice"), QStringLiteral("Hi,\nhere it is."),
                                                MailAttachment{"%PDF-1.4", "INV-0001.pdf"}));
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
        const QList<ReceivedMail> received = smtp.receivedFor(recipient);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].to, QStringList{recipient});
        QVERIFY(received[0].data.contains("Subject: Invoice\r\n"));
        QVERIFY(received[0].data.contains("Hi,\r\nhere it is."));
        QVERIFY(received[0].data.contains("filename=\"INV-0001.pdf\""));
    }

    void refusedLoginIsTheServersWords()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        AppState state;
        connectAccount(state, smtp, QStringLiteral("not the password"));
        const QString recipient = freshRecipient();
        const auto outcome =
            run(state.sendMail(recipient, QStringLiteral("s"), QStringLiteral("b"), std::nullopt));
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error->message().startsWith(u'5'), qPrintable(outcome.describe()));
        QCOMPARE(smtp.receivedFor(recipient).size(), 0);
    }

    void nothingConnectsWhenACheckFails_data()
    {
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error");
        const QString noAccount = QStringLiteral("No mail account connected. Add one in Settings.");
        QTest::newRow("no password") << false << "127.0.0.1"
                                     << "a@example.com" << noAccount;
        QTest::newRow("no outgoing server") << true << ""
                                            << "a@example.com" << noAccount;
        QTest::newRow("two addresses")
            << true << "127.0.0.1"
            << "a@example.com, b@example.com"
            << "\u201Ca@example.com, b@example.com\u201D is not one e-mail address, so "
               "nothing was sent.";
        QTest::newRow("header injection")
            << true << "127.0.0.1"
            << "a@example.com\r\nBcc: x@example.com"
            << "\u201Ca@example.com\r\nBcc: x@example.com\u201D is not one e-mail "
               "address, so nothing was sent.";
        QTest::newRow("name and address") << true << "127.0.0.1"
                                          << "Ada <a@example.com>"
                                          << "\u201CAda <a@example.com>\u201D is not one e-mail address, so "
                                             "nothing was sent.";
        QTest::newRow("empty") << true << "127.0.0.1"
                               << "  "
                               << "There is no recipient address, so nothing was sent.";
    }
    void nothingConnectsWhenACheckFails()
    {
        QFETCH(bool, hasPassword);
        QFETCH(QString, host);
        QFETCH(QString, to);
        AppState state;
        // Nothing listens on 127.0.0.1:465 here: a connection attempt would fail with another text.
        state.updateProfile([&](Profile& p) {
            p.mail.smtpHost = host;
            p.mail.smtpPort = 465;
        });
        if (hasPassword)
            SecureStore::setSecret(QStringLiteral("pw"), SecureStore::mailPasswordAccount);
        const auto outcome = run(state.sendMail(to, QStringLiteral("s"), QStringLiteral("b"), std::nullopt));
        QVERIFY(!outcome.ok());
        QVERIFY(outcome.error->isMailServer());
        QTEST(outcome.error->message(), "error");
    }
};

QTEST_GUILESS_MAIN(TestSendMail)
#include "tst_sendmail.moc"
