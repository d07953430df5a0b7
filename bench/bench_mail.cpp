// Mail reading: MIME decoding throughput over a realistic mix of fetched bodies, and the time to fetch the
// newest 40 messages from a local Dovecot (started here from the test peers' scripts, so run as root)
// with the round trips it took.
//   build/bench/bench_mail --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "AsyncTest.h"
#include "LocalDovecot.h"
#include "MailPeers.h"

#include "services/mail/IMAPClient.h"
#include "services/mail/MIME.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

using namespace nomira;

namespace {

struct Body {
    QByteArray raw;
    QString contentType;
    QString encoding;
};

QByteArray paragraphs(const QByteArray& sentence, int bytes)
{
    QByteArray text;
    while (text.size() < bytes)
        text += sentence + (text.size() % 400 < 80 ? "\r\n\r\n" : " ");
    return text.left(bytes);
}

QByteArray qpEncoded(const QByteArray& text)
{
    QByteArray out;
    int column = 0;
    for (const char c : text) {
        const uchar u = uchar(c);
        QByteArray piece =
            (u >= 128 || c == '=') ? "=" + QByteArray::number(u, 16).toUpper() : QByteArray(1, c);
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
        bodies.push_back({qpEncoded(paragraphs(french, 5800)).left(6000),
                          QStringLiteral("text/plain; charset=utf-8"), QStringLiteral("quoted-printable")});
        bodies.push_back({base64Lines(paragraphs(french, 4400)).left(6000),
                          QStringLiteral("text/plain; charset=utf-8"), QStringLiteral("base64")});
        bodies.push_back({("<html><head><style>td{color:#333}</style></head><body><table>" +
                           paragraphs(html, 5800) + "</table></body></html>")
                              .left(6000),
                          QStringLiteral("text/html; charset=utf-8"), QStringLiteral("quoted-printable")});
        bodies.push_back(
            {("--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + paragraphs(english, 2000) +
              "\r\n--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + paragraphs(html, 3800))
                 .left(6000),
             QStringLiteral("multipart/alternative; boundary=\"alt\""), QString()});
        bodies.push_back(
            {("--mixed\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n--inner\r\n"
              "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
              base64Lines(paragraphs(english, 900)) +
              "--inner--\r\n--mixed\r\nContent-Type: application/pdf\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n" +
              base64Lines(QByteArray(4000, '\x25')))
                 .left(6000),
             QStringLiteral("multipart/mixed; boundary=\"mixed\""), QString()});
        bodies.push_back({paragraphs(QByteArray("Caf\xe9 cr\xe8me et g\xe2teaux, \xe0 bient\xf4t."), 1200),
                          QStringLiteral("text/plain; charset=iso-8859-1"), QStringLiteral("8bit")});
        return bodies;
    }();
    return mix;
}

void BM_ReadableText(benchmark::State& state)
{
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

// One mailbox of 40 messages of the mix above, in a Dovecot started here.
test::DovecotMailbox fortyMessages()
{
    test::DovecotMailbox box = test::DovecotMailbox::create(QStringLiteral("bench"));
    for (int i = 0; i < 40; ++i) {
        const Body& body = bodyMix()[size_t(i) % bodyMix().size()];
        box.drop("From: Client " + QByteArray::number(i) +
                 " <client@example.test>\r\nSubject: =?utf-8?q?R=C3=A9" + "union_" + QByteArray::number(i) +
                 "?=\r\nDate: Tue, 5 Mar 2024 09:30:00 +0100\r\n"
                 "Content-Type: " +
                 body.contentType.toUtf8() + "\r\nContent-Transfer-Encoding: " + body.encoding.toUtf8() +
                 "\r\n\r\n" + body.raw);
    }
    return box;
}

std::optional<test::DovecotMailbox> mailbox;

QCoro::Task<int> fetchForty(const test::DovecotMailbox& box)
{
    IMAPClient client(box.account(), test::testConnectionSettings());
    co_await client.connect(box.user, box.password);
    for (const qint64 uid : co_await client.latestUIDs(40))
        benchmark::DoNotOptimize(co_await client.fetch(uid));
    client.close();
    co_return client.commandsSent();
}

void BM_FetchFortyFromDovecot(benchmark::State& state)
{
    if (!mailbox) {
        state.SkipWithError("Dovecot did not start");
        return;
    }
    int commands = 0;
    for (auto _ : state) {
        const auto outcome = test::run(fetchForty(*mailbox));
        if (!outcome.ok()) {
            state.SkipWithError(outcome.describe().toStdString().c_str());
            return;
        }
        commands = *outcome.value;
    }
    // The greeting is one more trip before the first command.
    state.counters["round_trips"] = commands + 1;
}
BENCHMARK(BM_FetchFortyFromDovecot)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::LocalDovecot dovecot;
    if (dovecot.start())
        mailbox = fortyMessages();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
