/*
 * Drives IMAPClient against a ScriptedMailServer that plays a fixed sequence of replies and waits.
 * This lets tests produce behaviour a real server will not: split reads, stray tags, malformed or
 * oversized responses and out-of-order answers. Each test scripts the server first with send,
 * expectLine, pause and hangUp, then runs the client and checks the outcome and the exact lines
 * the server received. The client numbers its tags A1, A2 and so on in command order. connect
 * sends only LOGIN, while latestUIDs sends SELECT then UID SEARCH, so scripts answer A1 for login,
 * A2 for SELECT, A3 for the search and A4 onward for fetches.
 */
#include "AsyncTest.h"
#include "MailPeers.h"
#include "ScriptedMailServer.h"

#include "services/mail/IMAPClient.h"
#include "services/mail/MailError.h"

#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// Only host and port are set, pointing at the scripted server on the loopback address; every other
// account field keeps its default.
MailAccount accountFor(const ScriptedMailServer& server)
{
    MailAccount account;
    account.imapHost = QStringLiteral("127.0.0.1");
    account.imapPort = server.port();
    return account;
}

// Greeting, then LOGIN accepted.
void scriptLogin(ScriptedMailServer& server)
{
    // The one expected line is the client's A1 LOGIN command; its content is not checked here.
    server.send("* OK IMAP4rev1 ready\r\n").expectLine().send("A1 OK LOGIN completed\r\n");
}

// LOGIN, SELECT and the search answered with the given untagged line.
void scriptOpenInbox(ScriptedMailServer& server, const QByteArray& searchLine)
{
    scriptLogin(server);
    server.expectLine().send("* 3 EXISTS\r\nA2 OK [READ-WRITE] SELECT completed\r\n");
    // searchLine must end with CRLF, or be empty for a search with no untagged answer; only the
    // UIDs it lists exist for the client.
    server.expectLine().send(searchLine + "A3 OK SEARCH completed\r\n");
}

QCoro::Task<QList<qint64>> newest(IMAPClient& client, int count)
{
    // Leaves the connection open, since the test only needs the UIDs.
    co_await client.connect(QStringLiteral("user"), QStringLiteral("secret"));
    co_return co_await client.latestUIDs(count);
}

QCoro::Task<MailMessage> fetchOne(IMAPClient& client, qint64 uid)
{
    co_await client.connect(QStringLiteral("user"), QStringLiteral("secret"));
    // Called for its side effect. latestUIDs sends the SELECT that must precede a fetch, and it
    // uses tags A2 and A3, so the fetch goes out as A4.
    co_await client.latestUIDs(1);
    co_return co_await client.fetch(uid);
}

// Its byte size goes into the literal counts below, so changing it changes those counts too.
const QByteArray header = "From: Ana <ana@example.test>\r\nSubject: Hello\r\n\r\n";

// One data item of a FETCH response with its value as a literal.
QByteArray literalItem(const QByteArray& name, const QByteArray& value)
{
    // For example, literalItem("X", "abc") gives X {3}, CRLF, then abc; the count is in bytes, not
    // characters.
    return name + " {" + QByteArray::number(value.size()) + "}\r\n" + value;
}

QByteArray headerItem(const QByteArray& subject)
{
    // Names only FROM SUBJECT rather than the field list the client asks for, and holds only a
    // Subject line.
    return literalItem("BODY[HEADER.FIELDS (FROM SUBJECT)]", "Subject: " + subject + "\r\n\r\n");
}

QByteArray textItem(const QByteArray& text)
{
    // The <0> is the origin a server echoes for a partial fetch that starts at byte 0.
    return literalItem("BODY[TEXT]<0>", text);
}

} // namespace

// Quirks real servers won't produce, played by a scripted server over TLS.
class TestImapScripted : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quotesOrSendsCredentialsAsLiterals_data();
    void quotesOrSendsCredentialsAsLiterals();
    void refusesCredentialsThatWouldBreakTheCommand_data();
    void refusesCredentialsThatWouldBreakTheCommand();
    void matchesOnlyItsOwnTag();
    void treatsALowerCaseOkAsARefusal();
    void sortsSearchResultsBeforeTakingTheNewest_data();
    void sortsSearchResultsBeforeTakingTheNewest();
    void gathersLiteralsSplitAcrossReads();
    void readsAFetchWhoseTextIsAQuotedString();
    void failsOnALiteralOverTheCap();
    void failsWhenTheServerClosesMidLine();
    void givesUpOnAServerSendingOneByteAtATime();
    void refusesAResponsePastTheCaps_data();
    void refusesAResponsePastTheCaps();
    void pipelinesFetchesAndSkipsAMessageTooLarge();
    void failsOnAFetchRefusedForAnotherReason();
    void filesEachAnswerUnderTheUidItNames_data();
    void filesEachAnswerUnderTheUidItNames();
};

void TestImapScripted::quotesOrSendsCredentialsAsLiterals_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<QByteArray>>("sentLines");
    // Plain ASCII goes as a quoted string.
    QTest::newRow("plain") << QStringLiteral("secret") << QList<QByteArray>{"A1 LOGIN \"user\" \"secret\""};
    // The backslash and the quote each get a backslash in front, so a\b"c is sent as "a\\b\"c".
    QTest::newRow("backslash and quote escaped")
        << QStringLiteral("a\\b\"c") << QList<QByteArray>{"A1 LOGIN \"user\" \"a\\\\b\\\"c\""};
    // pässwort is 8 characters but 9 bytes in UTF-8, because ä takes 2, hence {9}. Its bytes go on
    // their own line, only after the server's + continuation.
    QTest::newRow("8-bit text as a literal")
        << QStringLiteral("pässwort") << QList<QByteArray>{"A1 LOGIN \"user\" {9}", "p\xc3\xa4sswort"};
}

void TestImapScripted::quotesOrSendsCredentialsAsLiterals()
{
    QFETCH(QString, password);
    QFETCH(QList<QByteArray>, sentLines);
    ScriptedMailServer server;
    QVERIFY(server.listen());
    server.send("* OK ready\r\n").expectLine();
    // A literal needs the continuation before its bytes are sent, so two-line rows script the +
    // reply and a second expected line.
    if (sentLines.size() > 1)
        server.send("+ go ahead\r\n").expectLine();
    server.send("A1 OK done\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(client.connect(QStringLiteral("user"), password));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(server.receivedLines(), sentLines);
}

void TestImapScripted::refusesCredentialsThatWouldBreakTheCommand_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    const QString userText = QStringLiteral(
        "The user name contains a line break or a NUL character, which cannot be sent to the mail server.");
    const QString passwordText = QStringLiteral(
        "The password contains a line break or a NUL character, which cannot be sent to the mail server.");
    // Passed through unchecked, the line break would end LOGIN and send the rest as a command of
    // its own.
    QTest::newRow("LF in the user name") << QStringLiteral("user\nA2 DELETE INBOX") << "pw" << userText;
    QTest::newRow("CR in the password") << "user" << QStringLiteral("pw\r") << passwordText;
    QTest::newRow("NUL in the password")
        << "user" << QString(QStringLiteral("p")) + QChar(0) + u'w' << passwordText;
}

void TestImapScripted::refusesCredentialsThatWouldBreakTheCommand()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    ScriptedMailServer server;
    QVERIFY(server.listen());
    server.send("* OK ready\r\n").expectLine().send("A1 OK done\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(client.connect(user, password));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::UnsafeValue));
    QCOMPARE(outcome.error->message(), message);
    // The credentials are refused before any connection is made, so the server never sees a
    // client.
    QVERIFY(!server.clientConnected());
}

void TestImapScripted::matchesOnlyItsOwnTag()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    // A10's completion must not end A1's response, even though A10 begins with A1.
    server.send("* OK ready\r\n")
        .expectLine()
        .send("A10 NO not yours\r\nA1OK glued\r\nA1 OK LOGIN completed\r\n");
    server.expectLine().send("A2 OK SELECT completed\r\n");
    server.expectLine().send("* SEARCH 4\r\nA3 OK done\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    // Only SEARCH 4 is returned, so this result shows that the login completed at the tagged A1
    // OK, not at A10 or at the glued A1OK.
    const auto outcome = run(newest(client, 10));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(*outcome.value, QList<qint64>{4});
}

void TestImapScripted::treatsALowerCaseOkAsARefusal()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptLogin(server);
    // Status words are matched with case: ok is taken as a refusal, and the error message is the
    // text after the tag.
    server.expectLine().send("A2 ok select done\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(newest(client, 10));
    QVERIFY(outcome.error && outcome.error->isMailServer());
    QCOMPARE(outcome.error->message(), QStringLiteral("ok select done"));
}

void TestImapScripted::sortsSearchResultsBeforeTakingTheNewest_data()
{
    QTest::addColumn<QByteArray>("searchLine");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<qint64>>("expected");
    // The MODSEQ group is skipped, the UIDs are sorted descending and the top 3 are kept, so 5 3
    // 10 1 gives 10, 5, 3.
    QTest::newRow("unsorted with a modifier")
        << QByteArray("* SEARCH 5 3 10 1 (MODSEQ 7)\r\n") << 3 << QList<qint64>{10, 5, 3};
    QTest::newRow("fewer than asked") << QByteArray("* SEARCH 2 1\r\n") << 40 << QList<qint64>{2, 1};
    QTest::newRow("empty inbox") << QByteArray("* SEARCH\r\n") << 40 << QList<qint64>{};
    // No untagged SEARCH line at all is read as an empty inbox, not as an error.
    QTest::newRow("no search line") << QByteArray() << 40 << QList<qint64>{};
    // A count of 0 returns nothing even when UIDs exist.
    QTest::newRow("none asked") << QByteArray("* SEARCH 1 2\r\n") << 0 << QList<qint64>{};
}

void TestImapScripted::sortsSearchResultsBeforeTakingTheNewest()
{
    QFETCH(QByteArray, searchLine);
    QFETCH(int, count);
    QFETCH(QList<qint64>, expected);
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptOpenInbox(server, searchLine);
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(newest(client, count));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(*outcome.value, expected);
    // mid(1) skips the LOGIN line. The search always covers ALL, and the client does the sorting
    // and trimming itself.
    QCOMPARE(server.receivedLines().mid(1), (QList<QByteArray>{"A2 SELECT INBOX", "A3 UID SEARCH ALL"}));
}

void TestImapScripted::gathersLiteralsSplitAcrossReads()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptOpenInbox(server, "* SEARCH 7\r\n");
    // The {3} and CRLF inside the text are data within a literal and must not be taken as another
    // literal's length.
    const QByteArray text = "First line.\r\nSecond {3}\r\nline.";
    // The header literal is cut after 10 bytes and the text literal after 20, with pauses in
    // between. The client must keep reading until each announced byte count has arrived.
    server.expectLine()
        .send("* 1 FETCH (UID 7 BODY[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE "
              "CONTENT-TRANSFER-ENCODING)] {" +
              QByteArray::number(header.size()) + "}\r\n" + header.left(10))
        .pause()
        .send(header.mid(10) + " BODY[TEXT]<0> {" + QByteArray::number(text.size()) + "}\r\n" + text.left(20))
        .pause()
        .send(text.mid(20))
        .pause()
        .send(")\r\nA4 OK FETCH completed\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(fetchOne(client, 7));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(outcome.value->uid, 7);
    QCOMPARE(outcome.value->from, QStringLiteral("Ana <ana@example.test>"));
    QCOMPARE(outcome.value->subject, QStringLiteral("Hello"));
    QCOMPARE(outcome.value->body, QStringLiteral("First line.\r\nSecond {3}\r\nline."));
    // The request uses BODY.PEEK, which leaves the message unseen, and asks for at most 6,000
    // bytes of text from offset 0.
    QCOMPARE(server.receivedLines().last(),
             QByteArray("A4 UID FETCH 7 (BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE "
                        "CONTENT-TRANSFER-ENCODING)] BODY.PEEK[TEXT]<0.6000>)"));
}

void TestImapScripted::readsAFetchWhoseTextIsAQuotedString()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptOpenInbox(server, "* SEARCH 7\r\n");
    // The text is an empty quoted string rather than a literal, and an unrequested BODY[X] item
    // with an empty literal follows. The client still reads the header and returns an empty body.
    server.expectLine().send("* 1 FETCH (UID 7 BODY[HEADER.FIELDS (FROM)] {" +
                             QByteArray::number(header.size()) + "}\r\n" + header +
                             " BODY[TEXT]<0> \"\" BODY[X] {0}\r\n)\r\nA4 OK done\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(fetchOne(client, 7));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(outcome.value->subject, QStringLiteral("Hello"));
    QCOMPARE(outcome.value->body, QString());
}

void TestImapScripted::failsOnALiteralOverTheCap()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptOpenInbox(server, "* SEARCH 7\r\n");
    // The announced length is far over the cap and only xyz follows, yet the outcome is TooLong,
    // not a timeout; the count alone decides.
    server.expectLine().send("* 1 FETCH (UID 7 BODY[TEXT]<0> {99999999999}\r\nxyz");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(fetchOne(client, 7));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::TooLong));
}

void TestImapScripted::failsWhenTheServerClosesMidLine()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptOpenInbox(server, "* SEARCH 7\r\n");
    // The literal promises 40 bytes, but only the 9 of From: cut arrive before the server hangs
    // up.
    server.expectLine().send("* 1 FETCH (UID 7 BODY[HEADER.FIELDS (FROM)] {40}\r\nFrom: cut").hangUp();
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(fetchOne(client, 7));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->message(), QStringLiteral("Connection closed by the server."));
}

void TestImapScripted::givesUpOnAServerSendingOneByteAtATime()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    // Every byte comes well within the time limit, but the whole greeting does not.
    for (const char c : QByteArray("* OK IMAP4rev1 ready\r\n"))
        server.send(QByteArray(1, c)).pause(60);
    MailConnectionSettings settings = testConnectionSettings();
    // The 22-byte greeting has a pause of 60 after each byte, about 1,320 ms in all against this
    // 400 ms limit. No single gap reaches 400, so the limit has to bound the whole response.
    settings.readTimeout = std::chrono::milliseconds(400);
    IMAPClient client(accountFor(server), settings);
    const auto outcome = run(client.connect(QStringLiteral("user"), QStringLiteral("secret")));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::TimedOut));
    QCOMPARE(outcome.error->message(), QStringLiteral("The mail server did not answer in time."));
}

void TestImapScripted::refusesAResponsePastTheCaps_data()
{
    QTest::addColumn<QByteArray>("untagged");
    QTest::addColumn<QString>("message");
    // Each row crosses one cap. In the line row, 10,001 lines of 8 bytes total 80,008 bytes, well
    // under 1 MiB, so only the line count trips.
    const QString tooLarge = QStringLiteral("The mail server sent a response larger than 1 MiB.");
    // Each line is 1,007 bytes, so 1,100 of them make 1,107,700 bytes, over the 1,048,576 of 1 MiB
    // while staying under 10,000 lines.
    QTest::newRow("lines past 1 MiB")
        << ("* OK " + QByteArray(1000, 'x') + "\r\n").repeated(1100) << tooLarge;
    QTest::newRow("more than 10,000 untagged lines")
        << QByteArray("* OK x\r\n").repeated(10'001)
        << QStringLiteral("The mail server sent more than 10,000 lines in one response.");
    // One logical line of 200,000 six-byte pieces ({1}, CRLF, 7) makes 1,200,000 bytes, so literal
    // bytes count toward the size cap just as line bytes do.
    QTest::newRow("chained 1-byte literals past 1 MiB")
        << "* SEARCH " + QByteArray("{1}\r\n7").repeated(200'000) + "\r\n"
        << tooLarge;
}

void TestImapScripted::refusesAResponsePastTheCaps()
{
    QFETCH(QByteArray, untagged);
    QFETCH(QString, message);
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptLogin(server);
    server.expectLine().send("A2 OK SELECT completed\r\n");
    // The oversized data arrives as untagged lines before A3's completion, and this SELECT answer
    // has no EXISTS line.
    server.expectLine().send(untagged + "A3 OK SEARCH completed\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run(newest(client, 40));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::TooLong));
    QCOMPARE(outcome.error->message(), message);
}

// A fetch refused for any reason but an expunge fails the fetch: the server's words say why.
void TestImapScripted::failsOnAFetchRefusedForAnotherReason()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptOpenInbox(server, "* SEARCH 5 7\r\n");
    // Both fetches, A4 and A5, are read before any answer. A4's NO carries no expunge code and
    // fails the whole call before A5 is ever answered.
    server.expectLine().expectLine().send("A4 NO [SERVERBUG] Internal error occurred.\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run([](IMAPClient& client) -> QCoro::Task<IMAPClient::Fetched> {
        co_await client.connect(QStringLiteral("user"), QStringLiteral("secret"));
        co_return co_await client.fetchAll(co_await client.latestUIDs(2));
    }(client));
    QVERIFY(outcome.error && outcome.error->isMailServer());
    // The error message is the server's tagged text from NO onward with no prefix, unlike a
    // refused login.
    QCOMPARE(outcome.error->message(), QStringLiteral("NO [SERVERBUG] Internal error occurred."));
}

void TestImapScripted::pipelinesFetchesAndSkipsAMessageTooLarge()
{
    // Uses the UID also as the sequence number. Literal lengths are computed from the data, so a
    // subject of any size stays well-formed.
    const auto fetchResponse = [](int uid, const QByteArray& subject) {
        const QByteArray fields = "From: Ana <ana@example.test>\r\nSubject: " + subject + "\r\n\r\n";
        const QByteArray text = "Text of " + QByteArray::number(uid);
        return "* " + QByteArray::number(uid) + " FETCH (UID " + QByteArray::number(uid) +
               " BODY[HEADER.FIELDS (FROM SUBJECT)] {" + QByteArray::number(fields.size()) + "}\r\n" +
               fields + " BODY[TEXT]<0> {" + QByteArray::number(text.size()) + "}\r\n" + text + ")\r\n";
    };
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptOpenInbox(server, "* SEARCH 5 6 7\r\n");
    // All three commands arrive before any answer; the answers come out of order.
    server.expectLine().expectLine().expectLine();
    // UID 6's subject alone is maxResponseBytes long, which puts its response over the cap. The
    // client records 6 as too large and goes on instead of failing.
    server.send(fetchResponse(6, QByteArray(IMAPClient::maxResponseBytes, 's')))
        .send(fetchResponse(5, "Five") + "A5 OK done\r\n")
        .send("A6 OK done\r\n" + fetchResponse(7, "Seven") + "A4 OK done\r\n");
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run([](IMAPClient& client) -> QCoro::Task<IMAPClient::Fetched> {
        co_await client.connect(QStringLiteral("user"), QStringLiteral("secret"));
        co_return co_await client.fetchAll(co_await client.latestUIDs(3));
    }(client));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    // Messages come out newest first, 7 then 5, even though 5's answer arrived before 7's.
    QCOMPARE(outcome.value->tooLarge, QList<qint64>{6});
    QCOMPARE(outcome.value->messages.size(), 2);
    QCOMPARE(outcome.value->messages[0].uid, 7);
    QCOMPARE(outcome.value->messages[0].subject, QStringLiteral("Seven"));
    QCOMPARE(outcome.value->messages[0].body, QStringLiteral("Text of 7"));
    QCOMPARE(outcome.value->messages[1].subject, QStringLiteral("Five"));
    const QByteArray items = " (BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE "
                             "CONTENT-TRANSFER-ENCODING)] BODY.PEEK[TEXT]<0.6000>)";
    // mid(3) skips LOGIN, SELECT and SEARCH. The fetches go out newest first: A4 for 7, A5 for 6,
    // A6 for 5.
    QCOMPARE(
        server.receivedLines().mid(3),
        (QList<QByteArray>{"A4 UID FETCH 7" + items, "A5 UID FETCH 6" + items, "A6 UID FETCH 5" + items}));
}

void TestImapScripted::filesEachAnswerUnderTheUidItNames_data()
{
    // The answers to "UID FETCH 7" (tag A4) and "UID FETCH 5" (tag A5), sent in this order.
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<QStringList>("subjects"); // of UIDs 7 and 5
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<QList<qint64>>("tooLarge");
    // latestUIDs(2) over SEARCH 5 7 asks for 7 with A4 and for 5 with A5. seven and five are
    // well-formed answers, each naming its UID first.
    const QByteArray seven = "* 2 FETCH (UID 7 " + headerItem("Seven") + " " + textItem("seven") + ")\r\n";
    const QByteArray five = "* 1 FETCH (UID 5 " + headerItem("Five") + " " + textItem("five") + ")\r\n";
    const QByteArray done = "A5 OK done\r\nA4 OK done\r\n";
    // Here the UID comes last in each answer, after the literals, and a FLAGS item precedes 7's
    // data.
    QTest::newRow("UID after the data")
        << "* 1 FETCH (" + headerItem("Five") + " " + textItem("five") +
               " UID 5)\r\n* 2 FETCH (FLAGS (\\Seen) " + headerItem("Seven") + " " + textItem("seven") +
               " UID 7)\r\n" + done
        << QStringList{"Seven", "Five"} << QStringList{"seven", "five"} << QList<qint64>{};
    // The quoted text contains UID 5, which must not be read as the UID; the real UID 7 follows
    // it.
    QTest::newRow("UID after a quoted text that holds another")
        << "* 2 FETCH (" + headerItem("Seven") + " BODY[TEXT]<0> \"see UID 5\" UID 7)\r\n" + five + done
        << QStringList{"Seven", "Five"} << QStringList{"see UID 5", "five"} << QList<qint64>{};
    // Item names are matched regardless of case, and the text item may come before the header.
    QTest::newRow("text before the header, names in lower case")
        << "* 2 FETCH (uid 7 FLAGS (\\Seen) " + textItem("seven").toLower() + " " +
               headerItem("Seven").replace("BODY[HEADER", "body[header") + ")\r\n" + five + done
        << QStringList{"Seven", "Five"} << QStringList{"seven", "five"} << QList<qint64>{};
    // A quoted string is accepted for the header just as it is for the text.
    QTest::newRow("header as a quoted string")
        << "* 2 FETCH (UID 7 " + textItem("seven") +
               " BODY[HEADER.FIELDS (SUBJECT)] \"Subject: Seven\")\r\n" + five + done
        << QStringList{"Seven", "Five"} << QStringList{"seven", "five"} << QList<qint64>{};
    // As Dovecot answers for a message expunged meanwhile: its content NIL, the header perhaps from its
    // cache, and the command completed with EXPUNGEISSUED.
    QTest::newRow("expunged: header and text NIL")
        << "* 2 FETCH (UID 7 BODY[HEADER.FIELDS (FROM SUBJECT)] NIL BODY[TEXT]<0> NIL)\r\n* 2 EXPUNGE\r\n" +
               QByteArray("* 1 FETCH (UID 5 ") + headerItem("Five") + " " + textItem("five") +
               ")\r\nA5 OK done\r\nA4 OK [EXPUNGEISSUED] Some messages were already expunged.\r\n"
        << QStringList{"Five"} << QStringList{"five"} << QList<qint64>{};
    // A cached header with NIL text and an EXPUNGEISSUED completion leave 7 out, neither returned
    // as a message nor listed as too large.
    QTest::newRow("expunged: header from the cache, text NIL")
        << "* 2 FETCH (UID 7 " + headerItem("Seven") + " BODY[TEXT]<0> NIL)\r\n" + five +
               "A5 OK done\r\nA4 OK [EXPUNGEISSUED] Some messages were already expunged.\r\n"
        << QStringList{"Five"} << QStringList{"five"} << QList<qint64>{};
    // A response holding only FLAGS for UID 7 carries no header, so 7 is left out.
    QTest::newRow("flags alone are no message")
        << "* 2 FETCH (UID 7 FLAGS (\\Deleted))\r\n" + five + done << QStringList{"Five"}
        << QStringList{"five"} << QList<qint64>{};
    // An earlier FLAGS-only response for 7 does not keep the full answer that follows from being
    // used.
    QTest::newRow("flags before the answer")
        << "* 2 FETCH (UID 7 FLAGS (\\Seen))\r\n" + seven + five + done << QStringList{"Seven", "Five"}
        << QStringList{"seven", "five"} << QList<qint64>{};
    // A NO carrying EXPUNGEISSUED leaves 7 out instead of failing the call, unlike the SERVERBUG
    // refusal.
    QTest::newRow("a fetch refused as expunged")
        << five + "A5 OK done\r\nA4 NO [EXPUNGEISSUED] Some of the requested messages no longer exist.\r\n"
        << QStringList{"Five"} << QStringList{"five"} << QList<qint64>{};
    // With no response code, the refusal's wording alone is enough to treat it as an expunge. A4's
    // NO also arrives before 5's answer here.
    QTest::newRow("a fetch refused in RFC 2180's words")
        << "A4 NO Some of the requested messages no longer exist\r\n" + five + "A5 OK done\r\n"
        << QStringList{"Five"} << QStringList{"five"} << QList<qint64>{};
    // Responses naming no UID are ignored, even when one of them carries a full header and text.
    QTest::newRow("a FETCH without a UID is dropped")
        << "* 3 FETCH (" + headerItem("Stray") + " " + textItem("stray") +
               ")\r\n* 4 FETCH (FLAGS (\\Seen))\r\n" + seven + five + done
        << QStringList{"Seven", "Five"} << QStringList{"seven", "five"} << QList<qint64>{};
    // 5's data comes without a UID, so it is not filed under 5, even though 5 is the only UID left
    // unanswered.
    QTest::newRow("a message no answer names is left out")
        << "* 1 FETCH (" + headerItem("Five") + " " + textItem("five") + ")\r\n" + seven + done
        << QStringList{"Seven"} << QStringList{"seven"} << QList<qint64>{};
    // Header and text for 7 arrive in two FETCH responses and are merged into one message.
    QTest::newRow("answer split over two responses")
        << "* 2 FETCH (UID 7 " + headerItem("Seven") + ")\r\n* 2 FETCH (UID 7 " + textItem("seven") +
               ")\r\n" + five + done
        << QStringList{"Seven", "Five"} << QStringList{"seven", "five"} << QList<qint64>{};
    // An answer for UID 9, which was never requested, is ignored.
    QTest::newRow("UID never asked for")
        << "* 3 FETCH (UID 9 " + headerItem("Nine") + " " + textItem("nine") + ")\r\n" + seven + five + done
        << QStringList{"Seven", "Five"} << QStringList{"seven", "five"} << QList<qint64>{};
    // The UID follows an oversized header, yet 5 is still recorded as too large, and 7 is fetched
    // normally.
    QTest::newRow("too large, UID after the data")
        << "* 1 FETCH (" + headerItem(QByteArray(IMAPClient::maxResponseBytes, 's')) + " UID 5)\r\n" + seven +
               done
        << QStringList{"Seven"} << QStringList{"seven"} << QList<qint64>{5};
}

// Pipelined answers name their UID anywhere among their data items, which come in any order and with
// values of any form (RFC 3501 §7.4.2); one that names no UID is never filed under a guess, and one without
// the header asked for is no message.
void TestImapScripted::filesEachAnswerUnderTheUidItNames()
{
    QFETCH(QByteArray, answers);
    QFETCH(QStringList, subjects);
    QFETCH(QStringList, bodies);
    ScriptedMailServer server;
    QVERIFY(server.listen());
    scriptOpenInbox(server, "* SEARCH 5 7\r\n");
    // Both fetch commands are read before all the answers are sent in one go.
    server.expectLine().expectLine().send(answers);
    IMAPClient client(accountFor(server), testConnectionSettings());
    const auto outcome = run([](IMAPClient& client) -> QCoro::Task<IMAPClient::Fetched> {
        co_await client.connect(QStringLiteral("user"), QStringLiteral("secret"));
        co_return co_await client.fetchAll(co_await client.latestUIDs(2));
    }(client));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    // QTEST compares against the tooLarge column of the current row.
    QTEST(outcome.value->tooLarge, "tooLarge");
    QStringList fetchedSubjects;
    QStringList fetchedBodies;
    for (const MailMessage& message : outcome.value->messages) {
        fetchedSubjects.append(message.subject);
        fetchedBodies.append(message.body);
    }
    QCOMPARE(fetchedSubjects, subjects);
    QCOMPARE(fetchedBodies, bodies);
}

QTEST_GUILESS_MAIN(TestImapScripted)
#include "tst_imap_scripted.moc"
