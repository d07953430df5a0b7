#include "AsyncTest.h"
#include "MailPeers.h"

#include "services/mail/MailError.h"
#include "services/mail/SMTPClient.h"
#include "util/Clock.h"

#include <QRegularExpression>
#include <QTest>

#include <ctime>

using namespace nomira;
using namespace nomira::test;

namespace {

// A recipient no other test or run uses, so the stored messages found for it are this test's alone.
QString freshRecipient(const QString& name)
{
    static int sent = 0;
    return QStringLiteral("%1-%2-%3-%4@example.test")
        .arg(name)
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++sent);
}

const QByteArray dateLine = "Date: Tue, 05 Mar 2024 14:03:09 +0100\r\n";

} // namespace

// Against the real SMTP server of the `smtp` fixture, which stores the bytes it receives.
class TestSmtp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void deliversAPlainMessage_data();
    void deliversAPlainMessage();
    void deliversAPdfAttachment_data();
    void deliversAPdfAttachment();
    void reportsARefusedLogin();
};

void TestSmtp::initTestCase()
{
    // A fixed zone one hour east of UTC and a fixed instant make the Date header predictable.
    qputenv("TZ", "XST-1");
    tzset();
    Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(13, 3, 9), Qt::UTC));
}

void TestSmtp::cleanupTestCase()
{
    Clock::unpin();
}

void TestSmtp::deliversAPlainMessage_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("inReplyTo"); // empty: none
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("fromLine");
    QTest::addColumn<QByteArray>("subjectLine");
    QTest::addColumn<QByteArray>("sentBody"); // what follows the MIME-Version line

    const QByteArray plainHeaders = "Content-Type: text/plain; charset=utf-8\r\n"
                                    "Content-Transfer-Encoding: 8bit\r\n\r\n";
    QTest::newRow("ASCII, mixed line ends, lines with dots")
        << "Ana Lima"
        << "Invoice question" << QString() << "Hello,\n.hidden dot line\r\nsecond\rthird\n.\nend"
        << QByteArray("From: Ana Lima <ana@example.test>\r\n") << QByteArray("Subject: Invoice question\r\n")
        << plainHeaders + "Hello,\r\n.hidden dot line\r\nsecond\r\nthird\r\n.\r\nend\r\n";
    QTest::newRow("UTF-8 name and subject, In-Reply-To")
        << QStringLiteral("José Muñoz") << QStringLiteral("Réunion d'équipe") << "<abc@example.test>"
        << QStringLiteral("Ça marche.")
        << QByteArray("From: =?utf-8?B?Sm9zw6kgTXXDsW96?= <ana@example.test>\r\n")
        << QByteArray("Subject: =?utf-8?B?UsOpdW5pb24gZCfDqXF1aXBl?=\r\n")
        << "In-Reply-To: <abc@example.test>\r\n" + plainHeaders +
               "\xc3\x87"
               "a marche.\r\n";
    QTest::newRow("no display name, body starting with a dot")
        << QString() << "Re: dots" << QString() << ".first\n..second"
        << QByteArray("From:  <ana@example.test>\r\n") << QByteArray("Subject: Re: dots\r\n")
        << plainHeaders + ".first\r\n..second\r\n";
    QTest::newRow("display name with a comma is quoted")
        << "Lima, Ana"
        << "x" << QString() << "y" << QByteArray("From: \"Lima, Ana\" <ana@example.test>\r\n")
        << QByteArray("Subject: x\r\n") << plainHeaders + "y\r\n";
}

void TestSmtp::deliversAPlainMessage()
{
    QFETCH(QString, displayName);
    QFETCH(QString, subject);
    QFETCH(QString, inReplyTo);
    QFETCH(QString, body);
    QFETCH(QByteArray, fromLine);
    QFETCH(QByteArray, subjectLine);
    QFETCH(QByteArray, sentBody);
    const SmtpPeer peer = SmtpPeer::fromFixture();
    const QString to = freshRecipient(QStringLiteral("plain"));
    SMTPClient client(peer.account(QStringLiteral("ana@example.test"), displayName),
                      testConnectionSettings());
    const auto outcome = run(
        client.send(to, subject, body, inReplyTo.isEmpty() ? std::nullopt : std::optional<QString>(inReplyTo),
                    std::nullopt, peer.password));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));

    const QList<ReceivedMail> received = peer.receivedFor(to);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().from, QStringLiteral("ana@example.test"));
    QCOMPARE(received.first().to, QStringList{to});
    const QByteArray expected = fromLine + "To: " + to.toUtf8() + "\r\n" + subjectLine + dateLine +
                                "MIME-Version: 1.0\r\n" + sentBody;
    QCOMPARE(received.first().data, expected);
}

void TestSmtp::deliversAPdfAttachment_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("parameters"); // the Content-Type and Content-Disposition lines
    QTest::newRow("one full Base64 line")
        << 57 << "INV-2024-001.pdf"
        << QByteArray("Content-Type: application/pdf; name=\"INV-2024-001.pdf\"\r\n"
                      "Content-Disposition: attachment; filename=\"INV-2024-001.pdf\"\r\n");
    QTest::newRow("one byte more makes two lines")
        << 58 << QStringLiteral("Facture März – Ü.pdf")
        << QByteArray("Content-Type: application/pdf;\r\n "
                      "name*=utf-8''Facture%20M%C3%A4rz%20%E2%80%93%20%C3%9C.pdf\r\n"
                      "Content-Disposition: attachment;\r\n"
                      " filename*=utf-8''Facture%20M%C3%A4rz%20%E2%80%93%20%C3%9C.pdf\r\n");
    QTest::newRow("a realistic PDF, name with a quote")
        << 40'000 << "Offer \"B\".pdf"
        << QByteArray("Content-Type: application/pdf; name=\"Offer \\\"B\\\".pdf\"\r\n"
                      "Content-Disposition: attachment; filename=\"Offer \\\"B\\\".pdf\"\r\n");
}

void TestSmtp::deliversAPdfAttachment()
{
    QFETCH(int, size);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, parameters);
    QByteArray pdf = "%PDF-1.4\n";
    while (pdf.size() < size)
        pdf += QByteArray::number(pdf.size() * 7919 % 1000) + ' ';
    pdf.truncate(size);

    const SmtpPeer peer = SmtpPeer::fromFixture();
    const QString to = freshRecipient(QStringLiteral("pdf"));
    SMTPClient client(peer.account(QStringLiteral("ana@example.test"), QStringLiteral("Ana")),
                      testConnectionSettings());
    const std::optional<MailAttachment> attachment = MailAttachment{pdf, fileName};
    for (int i = 0; i < 2; ++i) {
        const auto outcome = run(client.send(to, QStringLiteral("Invoice"), QStringLiteral("Attached.\n.end"),
                                             std::nullopt, attachment, peer.password));
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    }
    const QList<ReceivedMail> received = peer.receivedFor(to);
    QCOMPARE(received.size(), 2);

    static const QRegularExpression boundaryPattern(
        QStringLiteral("boundary=\"(nomira-[0-9A-F]{8}-[0-9A-F]{3})\""));
    const auto first = boundaryPattern.match(QString::fromUtf8(received[0].data));
    const auto second = boundaryPattern.match(QString::fromUtf8(received[1].data));
    QVERIFY(first.hasMatch() && second.hasMatch());
    QVERIFY(first.captured(1) != second.captured(1));

    const QByteArray boundary = first.captured(1).toUtf8();
    QByteArray base64;
    const QByteArray encoded = pdf.toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        base64 += encoded.mid(at, 76) + "\r\n";
    const QByteArray expected = "From: Ana <ana@example.test>\r\nTo: " + to.toUtf8() +
                                "\r\nSubject: Invoice\r\n" + dateLine +
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: multipart/mixed; boundary=\"" +
                                boundary +
                                "\"\r\n\r\n"
                                "--" +
                                boundary +
                                "\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n\r\n"
                                "Attached.\r\n.end\r\n"
                                "--" +
                                boundary + "\r\n" + parameters + "Content-Transfer-Encoding: base64\r\n\r\n" +
                                base64 + "--" + boundary + "--\r\n";
    QCOMPARE(received[0].data, expected);
    QCOMPARE(received[0].data.count(boundary), 4);
    if (size == 57)
        QCOMPARE(base64.count("\r\n"), 1);
    if (size == 58)
        QCOMPARE(base64.count("\r\n"), 2);
}

void TestSmtp::reportsARefusedLogin()
{
    const SmtpPeer peer = SmtpPeer::fromFixture();
    const QString to = freshRecipient(QStringLiteral("refused"));
    SMTPClient client(peer.account(QStringLiteral("ana@example.test")), testConnectionSettings());
    const auto outcome = run(client.send(to, QStringLiteral("s"), QStringLiteral("b"), std::nullopt,
                                         std::nullopt, QStringLiteral("wrong")));
    QVERIFY(outcome.error && outcome.error->isMailServer());
    QCOMPARE(outcome.error->message(), QStringLiteral("535 5.7.8 Authentication credentials invalid"));
    QVERIFY(peer.receivedFor(to).isEmpty());
}

QTEST_GUILESS_MAIN(TestSmtp)
#include "tst_smtp.moc"
