/*
 * Drives the SMTP client against `ScriptedMailServer`, which plays back a fixed sequence of
 * replies and waits for client lines at set points. Each test scripts the dialogue first, then
 * runs a send, then inspects the outcome and the lines or bytes the server received. This covers
 * the command order and dot-stuffing, bare and multi-line error replies, refusing a non-465 port
 * and rejecting unsafe header values before connecting. It also covers a reply that arrives too
 * slowly overall. Two tests skip the network entirely and check `OutgoingMessage::render` output
 * for RFC 2231 file-name splitting and header folding.
 */
#include "AsyncTest.h"
#include "MailPeers.h"
#include "ScriptedMailServer.h"

#include "services/mail/MailError.h"
#include "services/mail/SMTPClient.h"

#include <QRegularExpression>
#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// The account points its SMTP host and port at the scripted server. Its username "ana" together
// with the password "secret" used by sendReply produces authLine.
MailAccount accountFor(const ScriptedMailServer& server)
{
    MailAccount account;
    account.email = QStringLiteral("ana@example.test");
    account.displayName = QStringLiteral("Ana");
    account.smtpHost = server.host();
    account.smtpPort = server.port();
    account.username = QStringLiteral("ana");
    return account;
}

// The explicit length 11 keeps the embedded NULs; built from the literal alone, the byte array
// would stop at the first NUL. The layout is an empty authorization identity, NUL, user, NUL,
// password, which is 1 + 3 + 1 + 6 = 11 bytes.
const QByteArray authLine = "AUTH PLAIN " + QByteArray("\0ana\0secret", 11).toBase64();

// The whole exchange up to DATA, with a multi-line EHLO reply.
void scriptUpToData(ScriptedMailServer& server)
{
    // The EHLO reply arrives in two writes separated by a pause, with an empty continuation line
    // and a short "25" line before the final "250 8BITMIME". After that, each expectLine and send
    // pair answers AUTH, MAIL FROM, RCPT TO and DATA in turn.
    server.send("220 mail.example.test ESMTP\r\n")
        .expectLine()
        .send("250-mail.example.test\r\n250-SIZE 10240000\r\n250-\r\n25\r\n250-AUTH PLAIN LOGIN\r\n")
        .pause()
        .send("250 8BITMIME\r\n")
        .expectLine()
        .send("235 2.7.0 Authentication successful\r\n")
        .expectLine()
        .send("250 2.1.0 Ok\r\n")
        .expectLine()
        .send("250 2.1.5 Ok\r\n")
        .expectLine()
        .send("354 End data with <CR><LF>.<CR><LF>\r\n");
}

// The body starts with a dot so the DATA payload shows dot-stuffing. Any failure of the send
// reaches the caller through run's outcome.
QCoro::Task<> sendReply(const MailAccount& account, std::optional<MailAttachment> attachment = std::nullopt)
{
    SMTPClient client(account, testConnectionSettings());
    co_await client.send(QStringLiteral("bob@example.test"), QStringLiteral("Hi"),
                         QStringLiteral(".dot\nend"), std::nullopt, attachment, QStringLiteral("secret"));
}

// The lines of the DATA payload the client wrote, up to and including the lone dot.
QList<QByteArray> dataLines(const ScriptedMailServer& server)
{
    const QList<QByteArray> lines = server.receivedLines();
    // If "DATA" is missing, indexOf gives -1 and start becomes 0. If the dot is missing, end is
    // -1. Either case yields an empty list instead of a wrong slice.
    const qsizetype start = lines.indexOf("DATA") + 1;
    const qsizetype end = lines.indexOf(".", start);
    return start > 0 && end > 0 ? lines.mid(start, end - start + 1) : QList<QByteArray>{};
}

} // namespace

// SMTP behaviour real servers won't show on demand, played by a scripted server.
class TestSmtpScripted : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsTheDialogueAndStuffsDots();
    void acceptsAFinalReplyOfTheBareCode();
    void stopsAtARefusedLogin();
    void refusesAPortOtherThan465BeforeAnyCommand();
    void refusesValuesThatWouldBreakTheMessage_data();
    void refusesValuesThatWouldBreakTheMessage();
    void splitsALongNonAsciiFileName();
    void foldsHeadersOnlyWhereTextFollows_data();
    void foldsHeadersOnlyWhereTextFollows();
    void givesUpOnAReplyThatTrickles();
};

void TestSmtpScripted::followsTheDialogueAndStuffsDots()
{
    ScriptedMailServer server;
    QVERIFY(server.listenOnSmtpsPort());
    scriptUpToData(server);
    // The eleven expected lines are the DATA payload: seven header lines (From, To, Subject, Date,
    // MIME-Version, Content-Type, Content-Transfer-Encoding), the blank line, "..dot", "end" and
    // the lone dot. The final expectLine takes QUIT.
    server.expectLine()
        .expectLine()
        .expectLine()
        .expectLine()
        .expectLine()
        .expectLine()
        .expectLine()
        .expectLine()
        .expectLine()
        .expectLine()
        .expectLine()
        .send("250 2.0.0 queued\r\n")
        .expectLine();
    const auto outcome = run(sendReply(accountFor(server)));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    const QList<QByteArray> lines = server.receivedLines();
    QCOMPARE(lines.mid(0, 5),
             (QList<QByteArray>{"EHLO nomira.local", authLine, "MAIL FROM:<ana@example.test>",
                                "RCPT TO:<bob@example.test>", "DATA"}));
    const QList<QByteArray> data = dataLines(server);
    // The last four payload lines are the header-body separator, the stuffed "..dot", "end" and
    // the terminating dot.
    QCOMPARE(data.mid(data.size() - 4), (QList<QByteArray>{"", "..dot", "end", "."}));
    QCOMPARE(lines.last(), QByteArray("QUIT"));
}

void TestSmtpScripted::acceptsAFinalReplyOfTheBareCode()
{
    ScriptedMailServer server;
    QVERIFY(server.listenOnSmtpsPort());
    // Each reply is a bare three-digit code with no text, so the reported error message is just
    // "535".
    server.send("220\r\n").expectLine().send("250\r\n").expectLine().send("535\r\n");
    const auto outcome = run(sendReply(accountFor(server)));
    QVERIFY(outcome.error && outcome.error->isMailServer());
    QCOMPARE(outcome.error->message(), QStringLiteral("535"));
}

void TestSmtpScripted::stopsAtARefusedLogin()
{
    ScriptedMailServer server;
    QVERIFY(server.listenOnSmtpsPort());
    // The 535 reply spans two lines and the error keeps the final one. The trailing pause holds
    // the connection open long enough to show that the client sends nothing more.
    server.send("220 ready\r\n")
        .expectLine()
        .send("250-hello\r\n250 AUTH PLAIN\r\n")
        .expectLine()
        .send("535-5.7.8 Username and Password not accepted.\r\n535 5.7.8 Learn more at the help page\r\n")
        .pause(200);
    const auto outcome = run(sendReply(accountFor(server)));
    QVERIFY(outcome.error && outcome.error->isMailServer());
    QCOMPARE(outcome.error->message(), QStringLiteral("535 5.7.8 Learn more at the help page"));
    // Nothing after the refused AUTH: no MAIL FROM, no QUIT.
    QCOMPARE(server.receivedLines(), (QList<QByteArray>{"EHLO nomira.local", authLine}));
}

void TestSmtpScripted::refusesAPortOtherThan465BeforeAnyCommand()
{
    // A plain, non-TLS listener on an arbitrary port. The client connects and reads the greeting,
    // but it reports a refusal naming that port without writing a single byte.
    ScriptedMailServer server(ScriptedMailServer::Transport::Plain);
    QVERIFY(server.listen());
    server.send("220 submission ready\r\n").pause(200);
    const auto outcome = run(sendReply(accountFor(server)));
    QVERIFY(outcome.error && outcome.error->isRefusal());
    QCOMPARE(outcome.error->message(),
             QStringLiteral("Port %1 requires STARTTLS. Use port 465 in the account settings.")
                 .arg(server.port()));
    QVERIFY(server.clientConnected());
    QCOMPARE(server.received(), QByteArray());
}

void TestSmtpScripted::refusesValuesThatWouldBreakTheMessage_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("what");
    // Each row puts a CR, LF or NUL into one input. The "what" column is the label the error
    // message must use for that input.
    QTest::newRow("recipient with CRLF") << "to"
                                         << "bob@example.test>\r\nRCPT TO:<eve@example.test"
                                         << "recipient address";
    QTest::newRow("account address with LF") << "email"
                                             << "ana@example.test\nX"
                                             << "sender address";
    QTest::newRow("display name with CR") << "displayName"
                                          << "Ana\rBcc: eve@example.test"
                                          << "sender name";
    QTest::newRow("subject with LF") << "subject"
                                     << "Hi\nBcc: eve@example.test"
                                     << "subject";
    QTest::newRow("subject with NUL") << "subject" << QString(QStringLiteral("Hi")) + QChar(0) << "subject";
    QTest::newRow("In-Reply-To with CRLF") << "inReplyTo"
                                           << "<a@b>\r\nBcc: eve@example.test"
                                           << "In-Reply-To reference";
    QTest::newRow("attachment name with LF") << "fileName"
                                             << "a.pdf\"\nContent-Type: text/html"
                                             << "attachment name";
}

void TestSmtpScripted::refusesValuesThatWouldBreakTheMessage()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, what);
    ScriptedMailServer server;
    QVERIFY(server.listenOnSmtpsPort());
    // The server only greets. The final check requires that the client never connected, so the
    // value must be rejected before any network use.
    server.send("220 ready\r\n");
    MailAccount account = accountFor(server);
    QString to = QStringLiteral("bob@example.test");
    QString subject = QStringLiteral("Hi");
    std::optional<QString> inReplyTo;
    MailAttachment attachment{QByteArray("%PDF"), QStringLiteral("a.pdf")};
    // The field column chooses which input receives the bad value. Any name not listed falls
    // through to the attachment file name.
    if (field == u"to")
        to = value;
    else if (field == u"email")
        account.email = value;
    else if (field == u"displayName")
        account.displayName = value;
    else if (field == u"subject")
        subject = value;
    else if (field == u"inReplyTo")
        inReplyTo = value;
    else
        attachment.fileName = value;
    SMTPClient client(account, testConnectionSettings());
    const auto outcome = run(
        client.send(to, subject, QStringLiteral("body"), inReplyTo, attachment, QStringLiteral("secret")));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::UnsafeValue));
    QCOMPARE(
        outcome.error->message(),
        QStringLiteral("The %1 contains a line break or a NUL character, which cannot be sent in an e-mail.")
            .arg(what));
    QVERIFY(!server.clientConnected());
}

void TestSmtpScripted::splitsALongNonAsciiFileName()
{
    // The name is long and non-ASCII, so its percent-encoded form cannot fit on one header line.
    // It must be split into numbered filename* sections, and the last check requires at least a
    // filename*1* section.
    const QString name = QStringLiteral("Rechnung für Müller & Söhne – Renovierung Küche und Bäder 2024.pdf");
    OutgoingMessage message{QStringLiteral("Ana"),
                            QStringLiteral("ana@example.test"),
                            QStringLiteral("b@example.test"),
                            QStringLiteral("Rechnung"),
                            std::nullopt,
                            QStringLiteral("Anbei."),
                            MailAttachment{QByteArray("%PDF"), name}};
    // Rendered directly with a fixed boundary, so no server is involved.
    const QByteArray rendered = message.render(QDateTime::currentDateTime(), QStringLiteral("nomira-B"));
    QByteArray joined;
    for (const QByteArray& line : rendered.split('\n')) {
        QVERIFY2(line.size() <= 79, line.constData()); // 78 and the CR
        // Reassemble the numbered sections of the file name.
        const qsizetype at = line.indexOf("filename*");
        if (at >= 0)
            joined += line.mid(line.indexOf('=', at) + 1).replace("utf-8''", "").replace(";", "").trimmed();
    }
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(joined)), name);
    QVERIFY(rendered.contains("filename*1*="));
}

void TestSmtpScripted::foldsHeadersOnlyWhereTextFollows_data()
{
    QTest::addColumn<QString>("subject");
    // With twenty trailing spaces, a fold placed near the end could leave a continuation line
    // holding only white space, which the header pattern rejects.
    QTest::newRow("last fold would fall on trailing spaces")
        << QStringLiteral("Quarterly figures for the north and south offices, final") + QString(20, u' ');
    QTest::newRow("runs of white space between words and at the end")
        << QStringLiteral("Minutes  of\tthe  meeting ").repeated(6) + QStringLiteral(" \t ");
}

// Every header line is a field or a continuation with text on it (RFC 5322), and unfolds to the subject.
void TestSmtpScripted::foldsHeadersOnlyWhereTextFollows()
{
    QFETCH(QString, subject);
    const OutgoingMessage message{QStringLiteral("Ana"),
                                  QStringLiteral("ana@example.test"),
                                  QStringLiteral("b@example.test"),
                                  subject,
                                  std::nullopt,
                                  QStringLiteral("Text.")};
    const QByteArray rendered = message.render(QDateTime::currentDateTime(), QString());
    const QByteArray headers = rendered.left(rendered.indexOf("\r\n\r\n"));
    // A valid line is either a field name of printable characters other than ':' followed by a
    // colon and printable or blank text, or a continuation that starts with a space or tab and
    // contains at least one non-blank printable character.
    static const QRegularExpression headerLine(
        QStringLiteral("^(?:[!-9;-~]+:[ \t!-~]*|[ \t]+[ \t!-~]*[!-~][ \t!-~]*)$"));
    for (const QByteArray& line : headers.split('\n')) {
        // Splitting on LF leaves the CR on each line, so it is removed before matching.
        const QString text = QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
        QVERIFY2(headerLine.match(text).hasMatch(), qPrintable(u'"' + text + u'"'));
    }
    QString unfolded = QString::fromUtf8(headers);
    // Unfolding removes each CRLF that is followed by white space. The subject must then appear
    // whole, including its runs of spaces and tabs and its trailing white space.
    unfolded.replace(QRegularExpression(QStringLiteral("\r\n(?=[ \t])")), QString());
    QVERIFY2(unfolded.contains(QStringLiteral("\r\nSubject: ") + subject + QStringLiteral("\r\n")),
             qPrintable(unfolded));
}

void TestSmtpScripted::givesUpOnAReplyThatTrickles()
{
    ScriptedMailServer server;
    QVERIFY(server.listenOnSmtpsPort());
    server.send("220 mail.example.test ESMTP\r\n").expectLine();
    // Each line of the reply comes in time, the whole reply does not.
    for (int i = 0; i < 20; ++i)
        server.send("250-still going\r\n").pause(60);
    MailConnectionSettings settings = testConnectionSettings();
    settings.readTimeout = std::chrono::milliseconds(400);
    SMTPClient client(accountFor(server), settings);
    const auto outcome =
        run(client.send(QStringLiteral("bob@example.test"), QStringLiteral("Hi"), QStringLiteral("text"),
                        std::nullopt, std::nullopt, QStringLiteral("secret")));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::TimedOut));
    QCOMPARE(server.receivedLines(), QList<QByteArray>{"EHLO nomira.local"});
}

QTEST_GUILESS_MAIN(TestSmtpScripted)
#include "tst_smtp_scripted.moc"
