// Mail reading: MIME decoding throughput over a realistic mix of fetched bodies and over the bodies that cost
// the search for text the most; the time to fetch the newest 40 messages from a local Dovecot (started here
// from the test peers' scripts, so run as root), directly and through a proxy that adds 10 ms of round-trip
// time, one command at a time, pipelined and as one command over the set; and reading a response of chained
// 1-byte literals, which must grow linearly.
//   build/bench/bench_mail --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "AsyncTest.h"
#include "LocalDovecot.h"
#include "MailPeers.h"
#include "ScriptedMailServer.h"

#include "services/mail/IMAPClient.h"
#include "services/mail/MIME.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

using namespace nomira;

namespace {

// One fetched body, with the Content-Type and Content-Transfer-Encoding values that are passed to
// MIME::readableText alongside it.
struct Body {
    QByteArray raw;
    QString contentType;
    QString encoding;
};

// Repeats the sentence and cuts the result to exactly `bytes`. Repeats are joined by a blank line
// (CRLF CRLF) while the text so far sits within the first 80 bytes of a 400-byte stretch, and by a
// space otherwise.
QByteArray paragraphs(const QByteArray& sentence, int bytes)
{
    QByteArray text;
    while (text.size() < bytes)
        text += sentence + (text.size() % 400 < 80 ? "\r\n\r\n" : " ");
    return text.left(bytes);
}

// Quoted-printable encoding: any byte of 128 or above, and '=', becomes '=' plus two upper-case
// hex digits (byte 0xE9 becomes "=E9"). A soft break "=\r\n" is inserted before any piece that
// would pass column 75.
QByteArray qpEncoded(const QByteArray& text)
{
    QByteArray out;
    int column = 0;
    for (const char c : text) {
        const uchar u = uchar(c);
        QByteArray piece =
            (u >= 128 || c == '=') ? "=" + QByteArray::number(u, 16).toUpper() : QByteArray(1, c);
        // A real newline resets the column, so only long lines get soft breaks.
        if (c == '\n')
            column = 0;
        else if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += int(piece.size());
    }
    return out;
}

// Base64 cut into 76-character lines, each ended by CRLF, as MIME bodies carry it.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += encoded.mid(at, 76) + "\r\n";
    return out;
}

// What a mail sync fetches: the first 6000 bytes of the text of everyday messages.
const std::vector<Body>& bodyMix()
{
    // Built once on first use and shared by BM_ReadableText and fortyMessages.
    static const std::vector<Body> mix = [] {
        const QByteArray english =
            "Thanks for the quick reply, the quote looks good and we can start next week.";
        const QByteArray french =
            "Merci pour le devis détaillé, nous aimerions commencer la rénovation bientôt.";
        const QByteArray html =
            "<tr><td style=\"padding:8px;font-family:Arial\"><p>Spring offers: 20&nbsp;% off "
            "every workshop &amp; free shipping.</p><br/></td></tr>";
        std::vector<Body> bodies;
        bodies.push_back(
            {paragraphs(english, 1500), QStringLiteral("text/plain; charset=utf-8"), QStringLiteral("7bit")});
        // The encoded text is cut to 6000 bytes, the length a sync fetches, and the cut may fall
        // inside an escape or a soft break.
        bodies.push_back({qpEncoded(paragraphs(french, 5800)).left(6000),
                          QStringLiteral("text/plain; charset=utf-8"), QStringLiteral("quoted-printable")});
        bodies.push_back({base64Lines(paragraphs(french, 4400)).left(6000),
                          QStringLiteral("text/plain; charset=utf-8"), QStringLiteral("base64")});
        bodies.push_back({("<html><head><style>td{color:#333}</style></head><body><table>" +
                           paragraphs(html, 5800) + "</table></body></html>")
                              .left(6000),
                          QStringLiteral("text/html; charset=utf-8"), QStringLiteral("quoted-printable")});
        // Plain and HTML alternatives with no transfer encoding at the top, since each part
        // carries its own headers.
        bodies.push_back(
            {("--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + paragraphs(english, 2000) +
              "\r\n--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + paragraphs(html, 3800))
                 .left(6000),
             QStringLiteral("multipart/alternative; boundary=\"alt\""), QString()});
        // Text sits base64-encoded inside an inner alternative and is followed by a 4,000-byte
        // attachment. Its base64 pushes the whole past 6000 bytes, so the cut ends inside the
        // attachment.
        bodies.push_back(
            {("--mixed\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n--inner\r\n"
              "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
              base64Lines(paragraphs(english, 900)) +
              "--inner--\r\n--mixed\r\nContent-Type: application/pdf\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n" +
              base64Lines(QByteArray(4000, '\x25')))
                 .left(6000),
             QStringLiteral("multipart/mixed; boundary=\"mixed\""), QString()});
        // Latin-1 bytes declared as iso-8859-1 with 8bit transfer encoding, so a charset other
        // than UTF-8 gets decoded too.
        bodies.push_back({paragraphs(QByteArray("Caf\xe9 cr\xe8me et g\xe2teaux, \xe0 bient\xf4t."), 1200),
                          QStringLiteral("text/plain; charset=iso-8859-1"), QStringLiteral("8bit")});
        return bodies;
    }();
    return mix;
}

void BM_ReadableText(benchmark::State& state)
{
    // The raw size is summed once outside the loop and used for the throughput figure.
    qint64 bytes = 0;
    for (const Body& body : bodyMix())
        bytes += body.raw.size();
    for (auto _ : state) {
        for (const Body& body : bodyMix())
            benchmark::DoNotOptimize(MIME::readableText(body.raw, body.contentType, body.encoding));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetLabel(QStringLiteral("%1 bodies, %2 KB").arg(bodyMix().size()).arg(bytes / 1024).toStdString());
}
BENCHMARK(BM_ReadableText);

// The fetched 6000 bytes built to cost the search for text the most: multiparts nested as deep as the bytes
// allow (each level scans what lies inside it), or as many parts as they hold. Neither has any text.
const Body& worstBody(int which)
{
    // Each level opens the boundary of the level before it and declares the next one: level 1
    // writes "--b0" and boundary=b1, level 2 writes "--b1" and boundary=b2, until 6000 bytes are
    // reached.
    static const std::vector<Body> bodies = [] {
        QByteArray nested;
        for (int level = 1; nested.size() < 6000; ++level)
            nested += "--b" + QByteArray::number(level - 1) +
                      "\r\nContent-Type: multipart/mixed; boundary=b" + QByteArray::number(level) +
                      "\r\n\r\n";
        // Seven bytes per part with LF line ends, 900 times, then cut to 6000: 857 whole parts and
        // one partial part.
        const QByteArray manyParts = QByteArray("--m\n\nx\n").repeated(900);
        return std::vector<Body>{
            {nested.left(6000), QStringLiteral("multipart/mixed; boundary=b0"), QString()},
            {manyParts.left(6000), QStringLiteral("multipart/digest; boundary=m"), QString()}};
    }();
    // `which` is 0 for the nesting and 1 for the many parts.
    return bodies[size_t(which)];
}

void BM_ReadableTextWorst(benchmark::State& state)
{
    const Body& body = worstBody(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MIME::readableText(body.raw, body.contentType, body.encoding));
    state.SetBytesProcessed(int64_t(state.iterations()) * body.raw.size());
    state.SetLabel(state.range(0) == 0 ? "deepest nesting" : "most parts");
}
BENCHMARK(BM_ReadableTextWorst)->Arg(0)->Arg(1);

// One mailbox of 40 messages of the mix above, in a Dovecot started here.
test::DovecotMailbox fortyMessages()
{
    test::DovecotMailbox box = test::DovecotMailbox::create(QStringLiteral("bench"));
    for (int i = 0; i < 40; ++i) {
        // Messages cycle through the seven bodies: 40 = 5 × 7 + 5, so the first five bodies appear
        // six times and the last two appear five times.
        const Body& body = bodyMix()[size_t(i) % bodyMix().size()];
        // Each message declares its body's own Content-Type and transfer encoding, and its subject
        // is an encoded word numbered per message.
        box.drop("From: Client " + QByteArray::number(i) +
                 " <client@example.test>\r\nSubject: =?utf-8?q?R=C3=A9" + "union_" + QByteArray::number(i) +
                 "?=\r\nDate: Tue, 5 Mar 2024 09:30:00 +0100\r\n"
                 "Content-Type: " +
                 body.contentType.toUtf8() + "\r\nContent-Transfer-Encoding: " + body.encoding.toUtf8() +
                 "\r\n\r\n" + body.raw);
    }
    return box;
}

// Filled only when Dovecot has started; the benchmarks skip with an error while it is empty.
std::optional<test::DovecotMailbox> mailbox;

// Forwards every connection to Dovecot, holding each piece of data for half the added round-trip time in
// each direction; pieces keep their order.
class DelayProxy : public QObject {
public:
    DelayProxy(QString host, quint16 port, int halfTripMs)
        : m_host(std::move(host)), m_port(port), m_delay(halfTripMs)
    {
        // Listens on a free loopback port, which port() reads back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection and pairs each client with a new connection to
            // Dovecot. Both sockets are children of the proxy and are destroyed with it.
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                client->setParent(this);
                auto* upstream = new QTcpSocket(this);
                upstream->connectToHost(m_host, m_port);
                forward(client, upstream);
                forward(upstream, client);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void forward(QTcpSocket* from, QTcpSocket* to)
    {
        // The target is held as a QPointer, so a delayed write after that socket is gone does
        // nothing.
        QObject::connect(from, &QTcpSocket::readyRead, this, [this, from, target = QPointer<QTcpSocket>(to)] {
            const QByteArray bytes = from->readAll();
            // Data is read at once but written m_delay ms later; at 5 ms each way, every round
            // trip gains 10 ms.
            QTimer::singleShot(m_delay, Qt::PreciseTimer, this, [target, bytes] {
                if (target)
                    target->write(bytes);
            });
        });
        QObject::connect(from, &QTcpSocket::disconnected, this, [this, target = QPointer<QTcpSocket>(to)] {
            // A disconnect is passed on after the same delay as data.
            QTimer::singleShot(m_delay, Qt::PreciseTimer, this, [target] {
                if (target)
                    target->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    QString m_host;
    quint16 m_port;
    int m_delay;
};

std::unique_ptr<DelayProxy> proxy;

enum class FetchWay { OneByOne, Pipelined, OneCommand };

// The literal count at the end of an IMAP line, or -1.
qint64 literalAtEnd(const QByteArray& line)
{
    // For "* 1 FETCH (BODY[TEXT]<0> {6000}" the result is 6000; a line that does not end in '}',
    // or whose braces hold no number, gives -1.
    if (!line.endsWith('}'))
        return -1;
    const qsizetype open = line.lastIndexOf('{');
    bool ok = false;
    // The count is the text between the last '{' and the final '}'.
    const qint64 count = open < 0 ? -1 : line.mid(open + 1, line.size() - open - 2).toLongLong(&ok);
    return ok ? count : -1;
}

// The floor: one UID FETCH over the whole set on a bare line, its answer read to the tagged end.
QCoro::Task<qint64> fetchAsOneCommand(MailAccount account, QString user, QString password)
{
    // Runs raw commands on a TlsLine without IMAPClient, so only transport and server are timed.
    TlsLine line(account.imapHost, account.imapPort, MailTransport::ImplicitTls,
                 test::testConnectionSettings());
    co_await line.connect();
    // Reads the greeting.
    co_await line.readRawLine();
    // LOGIN and SELECT go out in one write; the loop then reads up to SELECT's tagged OK, all
    // before the timer starts.
    co_await line.send("a LOGIN \"" + user.toUtf8() + "\" \"" + password.toUtf8() +
                       "\"\r\nb SELECT INBOX\r\n");
    while (!(co_await line.readRawLine()).startsWith("b OK")) {
    }
    QElapsedTimer timer;
    timer.start();
    // BODY.PEEK leaves messages unseen, and <0.6000> limits each text to its first 6000 bytes.
    co_await line.send("c UID FETCH 1:* (BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE "
                       "CONTENT-TRANSFER-ENCODING)] BODY.PEEK[TEXT]<0.6000>)\r\n");
    for (;;) {
        const QByteArray text = co_await line.readRawLine();
        // The tagged "c" line ends the answer.
        if (text.startsWith("c "))
            break;
        // A line may end by announcing a literal. After its bytes are read, the next line may
        // announce another (header fields, then text), so literals are read until a line ends
        // without one.
        for (qint64 count = literalAtEnd(text); count >= 0;) {
            benchmark::DoNotOptimize(co_await line.readBytes(count));
            count = literalAtEnd(co_await line.readRawLine());
        }
    }
    const qint64 elapsed = timer.nsecsElapsed();
    line.close();
    co_return elapsed;
}

// Logs in and lists the 40 UIDs untimed, then times the fetch alone; the nanoseconds it took.
QCoro::Task<qint64> fetchForty(MailAccount account, QString user, QString password, FetchWay way)
{
    if (way == FetchWay::OneCommand)
        co_return co_await fetchAsOneCommand(account, user, password);
    IMAPClient client(account, test::testConnectionSettings());
    co_await client.connect(user, password);
    // Login and the UID listing run before the timer starts.
    const QList<qint64> uids = co_await client.latestUIDs(40);
    QElapsedTimer timer;
    timer.start();
    if (way == FetchWay::Pipelined) {
        benchmark::DoNotOptimize(co_await client.fetchAll(uids));
    } else {
        for (const qint64 uid : uids)
            benchmark::DoNotOptimize(co_await client.fetch(uid));
    }
    const qint64 elapsed = timer.nsecsElapsed();
    client.close();
    co_return elapsed;
}

// Arguments: the way (0 one by one, 1 pipelined, 2 one command over the set); 0 or 10 ms added round trip.
void BM_FetchForty(benchmark::State& state)
{
    if (!mailbox || !proxy) {
        state.SkipWithError("Dovecot did not start");
        return;
    }
    // Arguments 0, 1 and 2 map onto the enum in order.
    const auto way = FetchWay(state.range(0));
    MailAccount account = mailbox->account();
    // Any nonzero second argument goes through the proxy, whose delay is set in main; the argument
    // 10 matches that round trip.
    if (state.range(1) > 0)
        account.imapPort = proxy->port();
    for (auto _ : state) {
        const auto outcome = test::run(fetchForty(account, mailbox->user, mailbox->password, way));
        if (!outcome.ok()) {
            state.SkipWithError(outcome.describe().toStdString().c_str());
            return;
        }
        // Manual time: only the fetch's own nanoseconds count, not connecting and logging in.
        state.SetIterationTime(double(*outcome.value) / 1e9);
    }
    static const char* const names[] = {"one by one", "pipelined", "one command over the set"};
    state.SetLabel(std::string(names[state.range(0)]) + (state.range(1) > 0 ? ", +10 ms round trip" : ""));
}
// Six cases, three ways by two round trips, at 10 iterations each.
BENCHMARK(BM_FetchForty)
    ->ArgsProduct({{0, 1, 2}, {0, 10}})
    ->ArgNames({"way", "rtt_ms"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// A response of N chained 1-byte literals, as a hostile server may send: reading it must cost linear time.
QCoro::Task<qint64> readChainedLiterals(MailAccount account)
{
    IMAPClient client(account, test::testConnectionSettings());
    co_await client.connect(QStringLiteral("user"), QStringLiteral("secret"));
    QElapsedTimer timer;
    timer.start();
    // The third command, which the scripted server answers with the chained literals; only reading
    // that answer is timed.
    co_await client.latestUIDs(40);
    const qint64 elapsed = timer.nsecsElapsed();
    client.close();
    co_return elapsed;
}

void BM_ChainedLiterals(benchmark::State& state)
{
    // mailbox is empty when LocalDovecot::start failed, and that start includes making the
    // certificates.
    if (!mailbox) {
        state.SkipWithError("the test certificates are missing");
        return;
    }
    // N repeats of "{1}\r\n7", six bytes each, so N = 150,000 gives 900,000 bytes of literals.
    const QByteArray search = "* SEARCH " + QByteArray("{1}\r\n7").repeated(state.range(0)) + "\r\n";
    for (auto _ : state) {
        // A new scripted server per iteration: it sends the greeting, then answers LOGIN, SELECT
        // and the search in order, each after one received line.
        test::ScriptedMailServer server;
        server.listen();
        server.send("* OK ready\r\n").expectLine().send("A1 OK LOGIN completed\r\n");
        server.expectLine().send("A2 OK SELECT completed\r\n");
        server.expectLine().send(search + "A3 OK SEARCH completed\r\n");
        MailAccount account;
        account.imapHost = QStringLiteral("127.0.0.1");
        account.imapPort = server.port();
        const auto outcome = test::run(readChainedLiterals(account));
        if (!outcome.ok()) {
            state.SkipWithError(outcome.describe().toStdString().c_str());
            return;
        }
        state.SetIterationTime(double(*outcome.value) / 1e9);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * search.size());
}
// Sizes 18,750, 37,500, 75,000 and 150,000; Complexity fits the times against N and reports how
// well they match linear growth.
BENCHMARK(BM_ChainedLiterals)
    ->RangeMultiplier(2)
    ->Range(18'750, 150'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Dovecot is stopped when this goes out of scope at the end of main.
    bench::LocalDovecot dovecot;
    if (dovecot.start()) {
        mailbox = fortyMessages();
        // 5 ms each way, the 10 ms round trip named in BM_FetchForty's label.
        proxy = std::make_unique<DelayProxy>(mailbox->host, mailbox->port, 5);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the proxy and its sockets here, while the application still exists, rather than
    // after main returns.
    proxy.reset();
    return 0;
}
