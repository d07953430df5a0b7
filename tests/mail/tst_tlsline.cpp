/*
 * Runs a TlsLine against a ScriptedMailServer on the loopback interface and checks what each call
 * returns or throws. Each test follows the same order: script the server's bytes, build a line for
 * its port, then run one coroutine through run(). run() turns a thrown Error into outcome.error,
 * so a failure ends the test instead of stalling the nested loop. Every coroutine awaits connect()
 * before any read or send. Data-driven cases cover line splitting, end of stream and certificate
 * checks, and single cases cover refused connections, bad ports, read time limits and the size
 * cap.
 */
#include "AsyncTest.h"
#include "MailPeers.h"
#include "ScriptedMailServer.h"

#include "services/mail/MailError.h"
#include "services/mail/TlsLine.h"

#include <QTcpServer>
#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// Connects, then reads exactly count lines in order. Any error from connect or a read leaves the
// task, so the caller sees it as the outcome's error rather than as a short list.
QCoro::Task<QStringList> readLines(TlsLine& line, int count)
{
    co_await line.connect();
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(co_await line.readLine());
    co_return lines;
}

} // namespace

class TestTlsLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsLines_data();
    void readsLines();
    void readsByteRunsAndLeavesTheRest();
    void reportsTheEndOfTheStream_data();
    void reportsTheEndOfTheStream();
    void sendsTextAsItIsOverPlainTcp();
    void refusesCertificates_data();
    void refusesCertificates();
    void failsAtOnceWhenNothingListens();
    void refusesAPortOutOfRange();
    void givesUpOnASilentServer();
    void refusesLinesAndRunsOverTheCap();
};

void TestTlsLine::readsLines_data()
{
    // Pieces the server writes, with a pause between them so each lands in a read of its own.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("expected");
    // The three pieces arrive as three reads. The line therefore has to be held across reads until
    // its CRLF, and it comes back as one string without the CRLF.
    QTest::newRow("line split before its CRLF")
        << QList<QByteArray>{"* OK hel", "lo", "\r\n"} << QStringList{"* OK hello"};
    // A CR at the end of one read and its LF at the start of the next still end the line together.
    QTest::newRow("CR and LF in separate reads")
        << QList<QByteArray>{"one\r", "\ntwo\r\n"} << QStringList{"one", "two"};
    QTest::newRow("two lines in one read")
        << QList<QByteArray>{"first\r\nsecond\r\n"} << QStringList{"first", "second"};
    // The 0xff byte is not valid UTF-8. The expected text has U+FFFD in its place, so the read
    // neither fails nor drops the byte.
    QTest::newRow("invalid UTF-8 becomes U+FFFD")
        << QList<QByteArray>{"caf\xff\r\n"} << QStringList{QStringLiteral("caf\uFFFD")};
    // Only the CR LF pair ends a line, so a lone \n or \r stays inside the returned text.
    QTest::newRow("lone LF and CR stay in the line")
        << QList<QByteArray>{"a\nb\rc\r\n"} << QStringList{"a\nb\rc"};
    // A CRLF with nothing before it yields an empty string rather than being skipped.
    QTest::newRow("empty line") << QList<QByteArray>{"\r\nx\r\n"} << QStringList{"", "x"};
}

void TestTlsLine::readsLines()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, expected);
    ScriptedMailServer server;
    QVERIFY(server.listen());
    for (const QByteArray& piece : pieces)
        server.send(piece).pause();
    TlsLine line(QStringLiteral("127.0.0.1"), server.port(), MailTransport::ImplicitTls,
                 testConnectionSettings());
    // Reads as many lines as the row expects (two for the CR/LF row), so no read waits on a server
    // that has nothing more to send.
    const auto outcome = run(readLines(line, int(expected.size())));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(*outcome.value, expected);
}

void TestTlsLine::readsByteRunsAndLeavesTheRest()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    // One write of 15 bytes, which the reads below take apart piece by piece.
    server.send("1234567\r\nnext\r\n");
    TlsLine line(QStringLiteral("localhost"), server.port(), MailTransport::ImplicitTls,
                 testConnectionSettings());
    // Trace: readBytes(0) gives an empty array and consumes nothing, readBytes(5) takes "12345",
    // and readLine returns "67" with its CRLF dropped. readBytes(6) then takes "next\r\n" whole,
    // CRLF included, because byte runs are not split at line ends.
    const auto outcome = run([](TlsLine& line) -> QCoro::Task<QList<QByteArray>> {
        co_await line.connect();
        QList<QByteArray> parts;
        parts.append(co_await line.readBytes(0));
        parts.append(co_await line.readBytes(5));
        parts.append((co_await line.readLine()).toUtf8());
        parts.append(co_await line.readBytes(6));
        co_return parts;
    }(line));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(*outcome.value, (QList<QByteArray>{"", "12345", "67", "next\r\n"}));
}

void TestTlsLine::reportsTheEndOfTheStream_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("linesBeforeTheEnd");
    // A partial line before the close is never returned; the read ends with the error instead.
    QTest::newRow("closed mid-line") << QByteArray("* OK par") << QStringList{};
    // A complete line sent just before the hang-up is still delivered before the end is reported.
    QTest::newRow("last line comes with the end") << QByteArray("last\r\n") << QStringList{"last"};
    // The server hangs up without sending a byte.
    QTest::newRow("closed at once") << QByteArray() << QStringList{};
}

void TestTlsLine::reportsTheEndOfTheStream()
{
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, linesBeforeTheEnd);
    ScriptedMailServer server;
    QVERIFY(server.listen());
    // The hang-up follows the scripted bytes, so the endless read loop below can only end by a
    // thrown error.
    server.send(sent).hangUp();
    TlsLine line(QStringLiteral("127.0.0.1"), server.port(), MailTransport::ImplicitTls,
                 testConnectionSettings());
    QStringList lines;
    // The loop has no exit of its own. lines is captured by reference, so the lines read before
    // the error stay visible after the task ends.
    const auto outcome = run([](TlsLine& line, QStringList& lines) -> QCoro::Task<> {
        co_await line.connect();
        for (;;)
            lines.append(co_await line.readLine());
    }(line, lines));
    QCOMPARE(lines, linesBeforeTheEnd);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), QStringLiteral("Mail"));
    QCOMPARE(outcome.error->code(), int(MailError::ConnectionClosed));
    QCOMPARE(outcome.error->message(), QStringLiteral("Connection closed by the server."));
}

void TestTlsLine::sendsTextAsItIsOverPlainTcp()
{
    // A plain server sees unencrypted bytes, so server.received() shows exactly what the line
    // wrote.
    ScriptedMailServer server(ScriptedMailServer::Transport::Plain);
    QVERIFY(server.listen());
    // The second reply is scripted after expectLine(), so it comes only after the client's command
    // arrives.
    server.send("220 ready\r\n").expectLine().send("250 ok\r\n");
    TlsLine line(QStringLiteral("127.0.0.1"), server.port(), MailTransport::PlainTcp,
                 testConnectionSettings());
    const auto outcome = run([](TlsLine& line) -> QCoro::Task<QStringList> {
        co_await line.connect();
        QStringList replies;
        replies.append(co_await line.readLine());
        co_await line.send(QByteArrayLiteral("EHLO nomira.local\r\n"));
        replies.append(co_await line.readLine());
        co_return replies;
    }(line));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(*outcome.value, (QStringList{"220 ready", "250 ok"}));
    // No TLS handshake: the first byte the server saw is the command itself.
    QCOMPARE(server.received(), QByteArray("EHLO nomira.local\r\n"));
}

void TestTlsLine::refusesCertificates_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("host");
    // True gives the line testConnectionSettings(); false gives default settings.
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<QString>("refusal"); // empty when the certificate is accepted
    // The two accepted rows differ only in host, so the certificate has to match both the address
    // and the name.
    QTest::newRow("signed by the test CA, by address")
        << QStringLiteral("server") << QStringLiteral("127.0.0.1") << true << QString();
    QTest::newRow("signed by the test CA, by name")
        << QStringLiteral("server") << QStringLiteral("localhost") << true << QString();
    // The self-signed row and the unknown-CA row share this text, so the message does not tell
    // those two causes apart.
    const QString untrusted =
        QStringLiteral("Could not connect securely to 127.0.0.1. The server's certificate "
                       "isn't from an authority this computer trusts.");
    QTest::newRow("self-signed") << QStringLiteral("rogue") << QStringLiteral("127.0.0.1") << true
                                 << untrusted;
    QTest::newRow("issued for another host name")
        << QStringLiteral("wronghost") << QStringLiteral("127.0.0.1") << true
        << QStringLiteral(
               "Could not connect securely to 127.0.0.1. The server's certificate was issued for a "
               "different name.");
    // With default settings, the certificate signed by the test CA is refused as untrusted.
    QTest::newRow("test CA unknown to the system roots")
        << QStringLiteral("server") << QStringLiteral("127.0.0.1") << false << untrusted;
}

void TestTlsLine::refusesCertificates()
{
    QFETCH(QString, certificate);
    QFETCH(QString, host);
    QFETCH(bool, trustTestCa);
    QFETCH(QString, refusal);
    ScriptedMailServer server(ScriptedMailServer::Transport::Tls, certificate);
    QVERIFY(server.listen());
    server.send("* OK ready\r\n");
    TlsLine line(host, server.port(), MailTransport::ImplicitTls,
                 trustTestCa ? testConnectionSettings() : MailConnectionSettings{});
    const auto outcome = run([](TlsLine& line) -> QCoro::Task<QString> {
        co_await line.connect();
        // The login with its password is sent only after connect succeeds; a refused certificate
        // makes connect throw first.
        co_await line.send(QByteArrayLiteral("A1 LOGIN user secret\r\n"));
        co_return co_await line.readLine();
    }(line));
    if (refusal.isEmpty()) {
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
        QCOMPARE(*outcome.value, QStringLiteral("* OK ready"));
        return;
    }
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::Network));
    QCOMPARE(outcome.error->message(), refusal);
    // When the certificate is refused, not one byte, and so not the password, reached the server.
    QVERIFY(server.received().isEmpty());
}

void TestTlsLine::failsAtOnceWhenNothingListens()
{
    // Binds a free loopback port and closes it again, so the port is known to have no listener.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    MailConnectionSettings settings = testConnectionSettings();
    settings.connectTimeout = std::chrono::minutes(5); // a refusal must not wait for the time limit
    TlsLine line(QStringLiteral("127.0.0.1"), port, MailTransport::ImplicitTls, settings);
    const auto outcome = run(line.connect());
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::Network));
    QCOMPARE(outcome.error->message(), QStringLiteral("Connection refused"));
}

void TestTlsLine::refusesAPortOutOfRange()
{
    // 70000 is above 65535, so connect must throw InvalidPort, with the number in the message.
    TlsLine line(QStringLiteral("127.0.0.1"), 70000, MailTransport::ImplicitTls, testConnectionSettings());
    const auto outcome = run(line.connect());
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::InvalidPort));
    QCOMPARE(outcome.error->message(),
             QStringLiteral("The port 70000 cannot be used; a port is a number from 0 to 65535."));
}

void TestTlsLine::givesUpOnASilentServer()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    // A partial line with neither a CRLF nor a hang-up, so the read can only end at the time
    // limit.
    server.send("* OK half a gree");
    MailConnectionSettings settings = testConnectionSettings();
    // 300 ms keeps the test short while the server stays silent.
    settings.readTimeout = std::chrono::milliseconds(300);
    TlsLine line(QStringLiteral("127.0.0.1"), server.port(), MailTransport::ImplicitTls, settings);
    const auto outcome = run(readLines(line, 1));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::TimedOut));
    QCOMPARE(outcome.error->message(), QStringLiteral("The mail server did not answer in time."));
    // The connection is closed once time ran out.
    const auto after = run(line.send(QByteArrayLiteral("A2 NOOP\r\n")));
    // When the send unexpectedly succeeds, the comparison sees 0, so the test fails instead of
    // dereferencing an empty error.
    QCOMPARE(after.error ? after.error->code() : 0, int(MailError::ConnectionClosed));
}

void TestTlsLine::refusesLinesAndRunsOverTheCap()
{
    ScriptedMailServer server;
    QVERIFY(server.listen());
    // The line is maxChunk + 2 bytes of 'x' before its CRLF, which is longer than the cap, so
    // readLine must throw TooLong.
    server.send(QByteArray(TlsLine::maxChunk + 2, 'x') + "\r\n");
    TlsLine line(QStringLiteral("127.0.0.1"), server.port(), MailTransport::ImplicitTls,
                 testConnectionSettings());
    const auto outcome = run(readLines(line, 1));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), int(MailError::TooLong));

    // A fresh server and line make the byte-run case independent of the first one.
    ScriptedMailServer second;
    QVERIFY(second.listen());
    second.send("short\r\n");
    TlsLine other(QStringLiteral("127.0.0.1"), second.port(), MailTransport::ImplicitTls,
                  testConnectionSettings());
    const auto run2 = run([](TlsLine& line) -> QCoro::Task<QByteArray> {
        co_await line.connect();
        // Asks for one byte more than maxChunk while only 7 bytes were sent. The size of the
        // request alone must bring TooLong, rather than a wait for more data.
        co_return co_await line.readBytes(TlsLine::maxChunk + 1);
    }(other));
    QVERIFY(run2.error);
    QCOMPARE(run2.error->code(), int(MailError::TooLong));
}

// Creates a QCoreApplication, which gives run() the event loop it needs without a GUI.
QTEST_GUILESS_MAIN(TestTlsLine)
#include "tst_tlsline.moc"
