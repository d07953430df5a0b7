/*
 * Checks the SMTP client against a live server that stores what it receives. Each test sends
 * through `SMTPClient` to a fresh recipient, then reads that recipient's stored mail back through
 * `SmtpPeer::receivedFor`. Most tests compare the stored bytes exactly, so `initTestCase` must pin
 * the clock and time zone first to make the Date header fixed. The round-trip test also drops the
 * stored mail into a Dovecot mailbox. It then reads the mail back twice, once through the
 * independent JSON reader and once over IMAP with `IMAPClient`.
 */
#include "AsyncTest.h"
#include "MailPeers.h"

#include "TestClock.h"
#include "services/mail/IMAPClient.h"
#include "services/mail/MailError.h"
#include "services/mail/SMTPClient.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

using namespace nomira;
using namespace nomira::test;

namespace {

// A recipient no other test or run uses, so the stored messages found for it are this test's alone.
QString freshRecipient(const QString& name)
{
    // The counter, process id and millisecond time together keep two calls in the same
    // millisecond, or two concurrent runs, from producing the same address.
    static int sent = 0;
    return QStringLiteral("%1-%2-%3-%4@example.test")
        .arg(name)
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++sent);
}

// This matches the pinned instant 13:03:09 UTC seen from the +0100 zone set in initTestCase, so
// each exact-bytes comparison appends it after the Subject line.
const QByteArray dateLine = "Date: Tue, 05 Mar 2024 14:03:09 +0100\r\n";

// Builds a deterministic byte string of exactly `size` bytes. After the 9-byte header, each
// appended byte is (current size × 7919 + seed × 31) mod 256. For example, with seed 0 the tenth
// byte is 9 × 7919 = 71271, and 71271 mod 256 = 103. The same size and seed always give the same
// bytes, so the expected attachment can be regenerated later.
QByteArray pdfBytes(int size, int seed)
{
    QByteArray pdf = "%PDF-1.4\n";
    while (pdf.size() < size)
        pdf += char((pdf.size() * 7919 + seed * 31) % 256);
    return pdf;
}

// Connects with the mailbox's own user and password, takes the 40 most recent UIDs and fetches
// those messages. The connection is closed before the messages are returned.
QCoro::Task<QList<MailMessage>> fetchAllFrom(DovecotMailbox box)
{
    IMAPClient client(box.account(), testConnectionSettings());
    co_await client.connect(box.user, box.password);
    const IMAPClient::Fetched fetched = co_await client.fetchAll(co_await client.latestUIDs(40));
    client.close();
    co_return fetched.messages;
}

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
    void roundTripsThroughDovecot_data();
    void roundTripsThroughDovecot();
};

void TestSmtp::initTestCase()
{
    // A fixed zone one hour east of UTC and a fixed instant make the Date header predictable.
    qputenv("TZ", "XST-1");
    tzset();
    // 13:03:09 UTC on 5 March 2024, shown in the +0100 zone, is the 14:03:09 +0100 that dateLine
    // expects.
    TestClock::pin(QDateTime(QDate(2024, 3, 5), QTime(13, 3, 9), Qt::UTC));
}

void TestSmtp::cleanupTestCase()
{
    TestClock::unpin();
}

void TestSmtp::deliversAPlainMessage_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("subject");
    // An empty string here becomes std::nullopt at the send call, so no In-Reply-To header is
    // expected.
    QTest::addColumn<QString>("inReplyTo"); // empty: none
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("fromLine");
    QTest::addColumn<QByteArray>("subjectLine");
    // This starts right after "MIME-Version: 1.0\r\n" and includes any In-Reply-To line, the
    // Content-Type and transfer-encoding headers, the blank line and the CRLF-normalised body.
    QTest::addColumn<QByteArray>("sentBody"); // what follows the MIME-Version line

    const QByteArray plainHeaders = "Content-Type: text/plain; charset=utf-8\r\n"
                                    "Content-Transfer-Encoding: 8bit\r\n\r\n";
    // Bare LF, CRLF and bare CR in the typed body all come back as CRLF, and a trailing CRLF is
    // added after "end". Lines that start with a dot, including the lone ".", are stored
    // unchanged, because the server undoes the dot-stuffing applied on the wire.
    QTest::newRow("ASCII, mixed line ends, lines with dots")
        << "Ana Lima"
        << "Invoice question" << QString() << "Hello,\n.hidden dot line\r\nsecond\rthird\n.\nend"
        << QByteArray("From: Ana Lima <ana@example.test>\r\n") << QByteArray("Subject: Invoice question\r\n")
        << plainHeaders + "Hello,\r\n.hidden dot line\r\nsecond\r\nthird\r\n.\r\nend\r\n";
    // The non-ASCII name and subject are expected as Base64 encoded words, while the body keeps
    // its raw UTF-8 bytes under 8bit. The In-Reply-To line comes right after MIME-Version.
    QTest::newRow("UTF-8 name and subject, In-Reply-To")
        << QStringLiteral("José Muñoz") << QStringLiteral("Réunion d'équipe") << "<abc@example.test>"
        << QStringLiteral("Ça marche.")
        << QByteArray("From: =?utf-8?B?Sm9zw6kgTXXDsW96?= <ana@example.test>\r\n")
        << QByteArray("Subject: =?utf-8?B?UsOpdW5pb24gZCfDqXF1aXBl?=\r\n")
        << "In-Reply-To: <abc@example.test>\r\n" + plainHeaders +
               "\xc3\x87"
               "a marche.\r\n";
    // With an empty display name, the expected From line has nothing between "From:" and the
    // single space before the address.
    QTest::newRow("no display name, body starting with a dot")
        << QString() << "Re: dots" << QString() << ".first\n..second"
        << QByteArray("From:  <ana@example.test>\r\n") << QByteArray("Subject: Re: dots\r\n")
        << plainHeaders + ".first\r\n..second\r\n";
    // A comma in the display name makes the client wrap the whole name in double quotes.
    QTest::newRow("display name with a comma is quoted")
        << "Lima, Ana"
        << "x" << QString() << "y" << QByteArray("From: \"Lima, Ana\" <ana@example.test>\r\n")
        << QByteArray("Subject: x\r\n") << plainHeaders + "y\r\n";
}

// Sends one plain message, then checks that exactly one message reached the fresh recipient. It
// compares the envelope sender and recipient list, and then the full stored bytes in the fixed
// order From, To, Subject, Date and MIME-Version, followed by the row's part.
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
    // 57 bytes encode to exactly 76 Base64 characters, one full line. 58 bytes encode to 80
    // characters, a 76-character line plus a 4-character line. The checks at the end of the test
    // confirm both counts.
    QTest::newRow("one full Base64 line")
        << 57 << "INV-2024-001.pdf"
        << QByteArray("Content-Type: application/pdf; name=\"INV-2024-001.pdf\"\r\n"
                      "Content-Disposition: attachment; filename=\"INV-2024-001.pdf\"\r\n");
    // A non-ASCII file name is expected in RFC 2231 form, as name*= and filename*= with a utf-8''
    // prefix and percent-encoded bytes. Each parameter moves onto its own continuation line
    // starting with a space.
    QTest::newRow("one byte more makes two lines")
        << 58 << QStringLiteral("Facture März – Ü.pdf")
        << QByteArray("Content-Type: application/pdf;\r\n "
                      "name*=utf-8''Facture%20M%C3%A4rz%20%E2%80%93%20%C3%9C.pdf\r\n"
                      "Content-Disposition: attachment;\r\n"
                      " filename*=utf-8''Facture%20M%C3%A4rz%20%E2%80%93%20%C3%9C.pdf\r\n");
    // A double quote inside the file name is expected backslash-escaped within the quoted
    // parameter value.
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
    // Numbers separated by spaces are appended until the size is reached or passed. The truncate
    // then trims the overshoot from the last number, so the attachment is exactly `size` bytes.
    QByteArray pdf = "%PDF-1.4\n";
    while (pdf.size() < size)
        pdf += QByteArray::number(pdf.size() * 7919 % 1000) + ' ';
    pdf.truncate(size);

    const SmtpPeer peer = SmtpPeer::fromFixture();
    const QString to = freshRecipient(QStringLiteral("pdf"));
    SMTPClient client(peer.account(QStringLiteral("ana@example.test"), QStringLiteral("Ana")),
                      testConnectionSettings());
    const std::optional<MailAttachment> attachment = MailAttachment{pdf, fileName};
    // The same message goes to the same recipient twice, so the only difference between the two
    // stored copies can be the boundary.
    for (int i = 0; i < 2; ++i) {
        const auto outcome = run(client.send(to, QStringLiteral("Invoice"), QStringLiteral("Attached.\n.end"),
                                             std::nullopt, attachment, peer.password));
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    }
    const QList<ReceivedMail> received = peer.receivedFor(to);
    QCOMPARE(received.size(), 2);

    // The boundary must be "nomira-" followed by 8 and then 3 uppercase hex digits, quoted in the
    // multipart Content-Type header.
    static const QRegularExpression boundaryPattern(
        QStringLiteral("boundary=\"(nomira-[0-9A-F]{8}-[0-9A-F]{3})\""));
    const auto first = boundaryPattern.match(QString::fromUtf8(received[0].data));
    const auto second = boundaryPattern.match(QString::fromUtf8(received[1].data));
    QVERIFY(first.hasMatch() && second.hasMatch());
    QVERIFY(first.captured(1) != second.captured(1));

    const QByteArray boundary = first.captured(1).toUtf8();
    QByteArray base64;
    // The expected body is the whole attachment in Base64, cut into 76-character lines that each
    // end in CRLF.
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
    // The boundary appears four times: in the Content-Type parameter, before the text part, before
    // the attachment part, and in the closing delimiter.
    QCOMPARE(received[0].data.count(boundary), 4);
    if (size == 57)
        QCOMPARE(base64.count("\r\n"), 1);
    if (size == 58)
        QCOMPARE(base64.count("\r\n"), 2);
}

// A wrong password must surface as a mail-server error that carries the server's 535 reply text,
// and no message may be stored for the recipient.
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

void TestSmtp::roundTripsThroughDovecot_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("fileNames"); // one message per name; none: one message without

    // The sentence is repeated until it reaches at least 1100 characters, cut to 1099, and
    // finished with a period. This gives a single 1100-character line with no line break, longer
    // than the 1000-byte line limit checked later, and its umlauts take two UTF-8 bytes each.
    const QString sentence = QStringLiteral(
        "Wir bestätigen den Eingang Ihrer Anfrage vom 3. März und möchten Ihnen mitteilen, dass die Arbeiten "
        "an der Küche wie besprochen am Montag beginnen können. ");
    QString paragraph;
    while (paragraph.size() < 1100)
        paragraph += sentence;
    paragraph.truncate(1099);
    paragraph += u'.';
    QTest::newRow("a 1,100-character paragraph on one line")
        << QStringLiteral("Jörg Müller") << QStringLiteral("Angebot") << paragraph << QStringList();
    QTest::newRow("a 1,200-character unspaced subject")
        << QStringLiteral("Ana") << QString(1200, u'x').replace(7, 1, u'-') << QStringLiteral("Hello")
        << QStringList();
    // The text only looks like encoded words, so both readers must return it exactly as typed
    // rather than decoding it.
    QTest::newRow("subject and name that look like encoded words")
        << QStringLiteral("Ana =?utf-8?Q?Boss?= Lima") << QStringLiteral("=?utf-8?Q?hidden?=")
        << QStringLiteral("As typed.") << QStringList();
    QTest::newRow("a long display name")
        << QString(1100, u'N') << QStringLiteral("Hi") << QStringLiteral("x") << QStringList();
    // These ten names each take between 10 and 120 UTF-8 bytes; the loop at the start of the test
    // enforces that range.
    QTest::newRow("ten non-ASCII attachment names")
        << QStringLiteral("Ana") << QStringLiteral("Rechnung") << QStringLiteral("Anbei die Rechnung.")
        << QStringList{QStringLiteral("Mär 2026.pdf"),
                       QStringLiteral("Rechnung März 2026 – Müller GmbH.pdf"),
                       QStringLiteral("Facture n°42 – Société Générale.pdf"),
                       QStringLiteral("Счёт 2026-03.pdf"),
                       QStringLiteral("請求書_2026年3月.pdf"),
                       QStringLiteral("Τιμολόγιο Μαρτίου.pdf"),
                       QStringLiteral("Ærø Øst; faktura \"nr. 7\".pdf"),
                       QStringLiteral("🎉 Rechnung.pdf"),
                       QStringLiteral("Offerte für Küche & Bad (überarbeitet) – Version 2, März 2026.pdf"),
                       QStringLiteral("Rechnung Nr. 2026-0042 für Renovierungsarbeiten in Küche und Bad – "
                                      "Müller & Söhne GmbH.pdf")};
}

// Sent through the real SMTP server, stored by Dovecot and read back by Python's email package (and by
// our own reader): what arrives is what was typed.
void TestSmtp::roundTripsThroughDovecot()
{
    QFETCH(QString, displayName);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QStringList, fileNames);
    for (const QString& name : fileNames) {
        const qsizetype bytes = name.toUtf8().size();
        QVERIFY2(bytes >= 10 && bytes <= 120, qPrintable(name));
    }
    const SmtpPeer peer = SmtpPeer::fromFixture();
    const QString to = freshRecipient(QStringLiteral("trip"));
    SMTPClient client(peer.account(QStringLiteral("ana@example.test"), displayName),
                      testConnectionSettings());
    // With no file names, a single empty entry stands for one send without an attachment.
    // Otherwise there is one send per name.
    const QStringList sends = fileNames.isEmpty() ? QStringList{QString()} : fileNames;
    for (qsizetype i = 0; i < sends.size(); ++i) {
        // Attachment i is 900 + 700 × i bytes with seed i, so sizes run from 900 bytes up to 7200
        // bytes for i = 9. The same call regenerates each expected attachment later.
        const std::optional<MailAttachment> attachment =
            sends[i].isEmpty()
                ? std::nullopt
                : std::optional(MailAttachment{pdfBytes(int(900 + 700 * i), int(i)), sends[i]});
        const auto outcome = run(client.send(to, subject, body, std::nullopt, attachment, peer.password));
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    }
    const QList<ReceivedMail> received = peer.receivedFor(to);
    QCOMPARE(received.size(), sends.size());
    DovecotMailbox box = DovecotMailbox::create(QStringLiteral("trip"));
    for (const ReceivedMail& mail : received) {
        // Splitting on LF leaves the CR on each line. Every stored line, including its CR, must be
        // at most 1000 bytes.
        for (const QByteArray& line : mail.data.split('\n'))
            QVERIFY2(line.size() <= 1000, line.left(80).constData());
        box.drop(mail.data);
    }

    // Each entry is compared with sends[i] by index, so the readback is expected in the order the
    // messages were sent.
    const QJsonArray read = box.readIndependently();
    QCOMPARE(read.size(), sends.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QJsonObject message = read[i].toObject();
        QCOMPARE(message[QStringLiteral("subject")].toString(), subject);
        QCOMPARE(message[QStringLiteral("displayName")].toString(), displayName);
        // The text part's own last line end may come back as CRLF, LF or not at all (it can belong to the
        // boundary that follows).
        QString text = message[QStringLiteral("body")].toString();
        // Inner CRLFs become LF so the text compares with the LF-typed body, and then at most one
        // trailing line end is dropped.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.endsWith(u'\n'))
            text.chop(1);
        QCOMPARE(text, body);
        const QJsonArray attachments = message[QStringLiteral("attachments")].toArray();
        QCOMPARE(attachments.size(), sends[i].isEmpty() ? 0 : 1);
        if (attachments.isEmpty())
            continue;
        QCOMPARE(attachments[0][QStringLiteral("name")].toString(), sends[i]);
        // The reader returns attachment bytes as Base64 text, which is decoded and compared with
        // the regenerated PDF bytes.
        QCOMPARE(QByteArray::fromBase64(attachments[0][QStringLiteral("data")].toString().toLatin1()),
                 pdfBytes(int(900 + 700 * i), int(i)));
    }

    // Fetches the same mailbox over IMAP and checks that the subject and body decode to what was
    // typed.
    const auto fetched = run(fetchAllFrom(box));
    QVERIFY2(fetched.ok(), qPrintable(fetched.describe()));
    QCOMPARE(fetched.value->size(), sends.size());
    for (const MailMessage& message : *fetched.value) {
        QCOMPARE(message.subject, subject);
        QCOMPARE(message.body, body);
    }
}

// Runs the tests under a QCoreApplication, which is enough for the network and coroutine code.
QTEST_GUILESS_MAIN(TestSmtp)
#include "tst_smtp.moc"
