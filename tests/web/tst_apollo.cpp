/*
 * Checks Apollo::search against a local test HTTP server. Each test sets the server's reply
 * handler, runs the search to completion with run(), then checks the one request the server
 * recorded, or the prospects or error in the outcome. initTestCase starts the server once and
 * trusts the test CA. init then clears recorded requests, restores a default reply and rebuilds
 * m_service, so no test inherits another's handler or endpoint. The helpers in the anonymous
 * namespace turn prospects and generated replies into pipe-joined strings, so one table row can
 * state a whole reply and its expected result.
 */
#include "AsyncTest.h"
#include "TestHttpServer.h"
#include "TlsPeer.h"
#include "TransportFailures.h"

#include "services/Apollo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace nomira;
using nomira::test::addCertificateRefusalRows;
using nomira::test::addTransportFailureRows;
using nomira::test::pointAtFailingPeer;
using nomira::test::run;
using nomira::test::TestHttpServer;

namespace {

// One prospect as "name|title|company|email|linkedin|location", so a table row states a whole reply.
QStringList summaries(const std::vector<Prospect>& prospects)
{
    QStringList lines;
    for (const Prospect& p : prospects)
        lines.append(QStringList{p.name, p.title, p.company, p.email, p.linkedin, p.location}.join(u'|'));
    return lines;
}

// `count` entries named "<prefix>1" on; "<prefix>*" in `expected` lists are built the same way.
QByteArray entries(const char* prefix, int count)
{
    QByteArrayList named;
    // For prefix "P" and count 2 this gives [{"name":"P1"},{"name":"P2"}]; a count of 0 gives
    // "[]".
    for (int i = 1; i <= count; ++i)
        named.append(R"({"name":")" + QByteArray(prefix) + QByteArray::number(i) + R"("})");
    return '[' + named.join(',') + ']';
}

// Gives the summaries that entries(prefix, count) should produce, each a name followed by five
// empty fields; names("P", 2) is {"P1|||||", "P2|||||"}.
QStringList names(const char* prefix, int count)
{
    QStringList found;
    for (int i = 1; i <= count; ++i)
        found.append(QString::fromLatin1(prefix) + QString::number(i) + QStringLiteral("|||||"));
    return found;
}

// Converts table columns into the std::vector<QString> form that search takes for titles and
// locations.
std::vector<QString> list(const QStringList& texts)
{
    return {texts.begin(), texts.end()};
}

} // namespace

// QtTest calls each X_data slot to build its rows, then calls the matching X slot once per row,
// fetching columns by name and type.
class TestApollo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void sendsOneSearchRequest_data();
    void sendsOneSearchRequest();
    void turnsReplyEntriesIntoProspects_data();
    void turnsReplyEntriesIntoProspects();
    void takesAtMostOnePage_data();
    void takesAtMostOnePage();
    void refusesAReplyLargerThanItsBound_data();
    void refusesAReplyLargerThanItsBound();
    void failsOnRefusalOrUnreadableReply_data();
    void failsOnRefusalOrUnreadableReply();
    void passesTransportFailuresOn_data();
    void passesTransportFailuresOn();
    void wordsRefusedCertificatesForTheUser_data();
    void wordsRefusedCertificatesForTheUser();
    void refusesKeyThatWouldBreakTheHeader_data();
    void refusesKeyThatWouldBreakTheHeader();

private:
    // Listens for the whole run, while its handler and recorded requests are reset before each
    // test.
    TestHttpServer m_server;
    // The service each test's searches go to.
    http::Endpoint m_service;
};

void TestApollo::initTestCase()
{
    // If listening fails here, QtTest stops the whole test case, since every test needs the
    // server.
    QVERIFY(m_server.listen());
    test::trustTestCa();
}

void TestApollo::init()
{
    m_server.clearRequests();
    // A 200 reply of "{}" yields zero prospects and no error (see the "empty object" row), so
    // tests that only inspect the request need no handler of their own.
    m_server.setHandler([](const TestHttpServer::Request&) { return TestHttpServer::json(200, "{}"); });
    // Rebuilt before every test because wordsRefusedCertificatesForTheUser points baseUrl at a TLS
    // peer and passesTransportFailuresOn hands m_service to pointAtFailingPeer.
    m_service = {m_server.baseUrl(), std::chrono::seconds(10)};
}

void TestApollo::sendsOneSearchRequest_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<QByteArray>("expectedBody");

    // Bodies are compared as parsed JSON, so key order does not matter; with no filters only page
    // and per_page are sent, and per_page is 25 in every row.
    QTest::newRow("no filters: page and page size only")
        << QStringList() << QStringList() << QString() << qint64(1)
        << QByteArray(R"({"page":1,"per_page":25})");
    // The quotes in the keywords must arrive escaped inside q_keywords, and titles and locations
    // go out as JSON arrays in the given order.
    QTest::newRow("every filter")
        << QStringList{"Founder", "CEO"} << QStringList{"Paris, France"} << QStringLiteral("saas \"b2b\"")
        << qint64(3)
        << QByteArray(R"({"page":3,"per_page":25,"person_titles":["Founder","CEO"],)"
                      R"("person_locations":["Paris, France"],"q_keywords":"saas \"b2b\""})");
    // A single space is still sent as q_keywords, so search does not trim keywords; an empty
    // QString leaves the key out entirely.
    QTest::newRow("one space is a keyword")
        << QStringList() << QStringList() << QStringLiteral(" ") << qint64(1)
        << QByteArray(R"({"page":1,"per_page":25,"q_keywords":" "})");
}

void TestApollo::sendsOneSearchRequest()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, locations);
    QFETCH(QString, keywords);
    QFETCH(qint64, page);
    QFETCH(QByteArray, expectedBody);
    // The key holds '+', '/' and '=' so the header check below shows it is sent byte for byte,
    // with no encoding.
    const QString key = QStringLiteral("k3y-Secret+/=");

    const auto outcome = run(Apollo::search(m_service, key, list(titles), list(locations), keywords, page));
    QVERIFY(!outcome.error);

    // Exactly one request: a search asks for one page and makes no second call.
    QCOMPARE(m_server.requests().size(), 1);
    const TestHttpServer::Request& request = m_server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/api/v1/mixed_people/search"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(request.headers.value("x-api-key"), key.toUtf8());
    // The key travels only in the x-api-key header and never in the body.
    QVERIFY(!request.body.contains(key.toUtf8()));
    QCOMPARE(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(expectedBody));
    // The parsed comparison alone would accept indented JSON; this also requires the compact form,
    // with no newlines and no ": " separators.
    QVERIFY(!request.body.contains('\n') && !request.body.contains(": "));
}

void TestApollo::turnsReplyEntriesIntoProspects_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("expected");

    // organization.name becomes the company, linkedin_url the link, and city and country are
    // joined with ", " into the location; unknown keys such as "id" are dropped.
    QTest::newRow("every field")
        << QByteArray(
               R"({"people":[{"name":"Ada Lovelace","title":"Founder","organization":{"name":"Engines Ltd"},)"
               R"("email":"ada@engines.example","linkedin_url":"https://linkedin.example/ada","city":"London",)"
               R"("country":"United Kingdom","id":"ignored"}]})")
        << QStringList{"Ada Lovelace|Founder|Engines Ltd|ada@engines.example|"
                       "https://linkedin.example/ada|London, United Kingdom"};
    // Every person comes before every contact, whatever order the two lists have in the reply.
    QTest::newRow("people first, then contacts, in reply order")
        << QByteArray(R"({"contacts":[{"name":"C1"},{"name":"C2"}],"people":[{"name":"P1"},{"name":"P2"}]})")
        << QStringList{"P1|||||", "P2|||||", "C1|||||", "C2|||||"};
    // No deduplication: the same name in both lists yields two prospects.
    QTest::newRow("same person twice is kept twice")
        << QByteArray(R"({"people":[{"name":"A"}],"contacts":[{"name":"A"}]})")
        << QStringList{"A|||||", "A|||||"};
    QTest::newRow("first and last name")
        << QByteArray(R"({"people":[{"first_name":"Ada","last_name":"Byron"}]})")
        << QStringList{"Ada Byron|||||"};
    QTest::newRow("first name alone")
        << QByteArray(R"({"people":[{"first_name":"Ada"}]})") << QStringList{"Ada|||||"};
    QTest::newRow("last name alone") << QByteArray(R"({"people":[{"last_name":"Byron"}]})")
                                     << QStringList{"Byron|||||"};
    QTest::newRow("no name at all") << QByteArray(R"({"people":[{"title":"CTO"}]})")
                                    << QStringList{"|CTO||||"};
    // An empty "name" is used as it stands; first_name and last_name are read only when "name" is
    // missing or null.
    QTest::newRow("empty name wins over its parts")
        << QByteArray(R"({"people":[{"name":"","first_name":"Ada"}]})") << QStringList{"|||||"};
    QTest::newRow("null name falls back to its parts")
        << QByteArray(R"({"people":[{"name":null,"first_name":"Ada","last_name":"Byron"}]})")
        << QStringList{"Ada Byron|||||"};
    // A null country leaves just the city, with no trailing ", ".
    QTest::newRow("city with null country")
        << QByteArray(R"({"people":[{"city":"London","country":null}]})") << QStringList{"|||||London"};
    QTest::newRow("country alone") << QByteArray(R"({"people":[{"country":"France"}]})")
                                   << QStringList{"|||||France"};
    QTest::newRow("null values count as missing")
        << QByteArray(R"({"people":[{"name":null,"last_name":"Byron","title":null,"organization":null,)"
                      R"("email":null,"linkedin_url":null}],"contacts":null})")
        << QStringList{"Byron|||||"};
    QTest::newRow("organization without a name")
        << QByteArray(R"({"people":[{"organization":{"id":"o1"}}]})") << QStringList{"|||||"};
    // A reply with neither list is a valid empty page, not an error.
    QTest::newRow("empty object: no prospects, a good key") << QByteArray("{}") << QStringList();
    // The link is 3,025 characters long; the expected summary keeps link.left(2000), so the
    // LinkedIn field is cut to 2,000 characters.
    const QString link = QStringLiteral("https://linkedin.example/") + QString(3'000, u'x');
    // After its controls are removed the name is "Ada Lovelace" plus 300 'e', or 312 characters,
    // and it is cut to 200, hence 188 'e' in the expected row. The title loses its CR and
    // backspace, and the 500-character company is cut to 200. In the city only the ESC is dropped,
    // leaving the printable "[2J".
    const QJsonObject hostile{{"name", QStringLiteral("\u0000Ada\u0007 Love\u001blace") + QString(300, u'e')},
                              {"title", QStringLiteral("CTO\r\u0008")},
                              {"organization", QJsonObject{{"name", QString(500, u'C')}}},
                              {"email", QStringLiteral("ada@\u0000engines.example")},
                              {"linkedin_url", link},
                              {"city", QStringLiteral("Lon\u001b[2Jdon")}};
    QTest::newRow("controls removed, texts cut to their bounds")
        << QJsonDocument(QJsonObject{{"people", QJsonArray{hostile}}}).toJson()
        << QStringList{QStringLiteral("Ada Lovelace") + QString(188, u'e') + QStringLiteral("|CTO|") +
                       QString(200, u'C') + QStringLiteral("|ada@engines.example|") + link.left(2'000) +
                       QStringLiteral("|Lon[2Jdon")};
}

void TestApollo::turnsReplyEntriesIntoProspects()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, expected);
    // The lambda captures reply by copy, so it can still answer after this test function returns.
    m_server.setHandler([reply](const TestHttpServer::Request&) { return TestHttpServer::json(200, reply); });

    const auto outcome = run(Apollo::search(m_service, QStringLiteral("key"), {"Founder"}, {}, {}, 1));
    // On failure, QVERIFY2 prints the search's error message rather than just a false condition.
    QVERIFY2(!outcome.error, qPrintable(outcome.error ? outcome.error->message() : QString()));
    QCOMPARE(summaries(*outcome.value), expected);

    // Each prospect must come back with a non-null id, status found and an empty draft; the set
    // must end up as large as the list, which proves no two ids are equal.
    QSet<QUuid> ids;
    for (const Prospect& prospect : *outcome.value) {
        QVERIFY(!prospect.id.isNull());
        ids.insert(prospect.id);
        QCOMPARE(prospect.status, ProspectStatus::found);
        QVERIFY(prospect.draft.isEmpty());
    }
    QCOMPARE(ids.size(), qsizetype(outcome.value->size()));
}

// A page is 25 people: a reply that lists more gives its first 25, people before contacts, and what
// comes after them is not read at all.
void TestApollo::takesAtMostOnePage_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("expected");
    // 30 people give P1 to P25.
    QTest::newRow("30 people") << "{\"people\":" + entries("P", 30) + '}' << names("P", 25);
    QTest::newRow("20 people and 10 contacts")
        << "{\"people\":" + entries("P", 20) + ",\"contacts\":" + entries("C", 10) + '}'
        << names("P", 20) + names("C", 5);
    QTest::newRow("an unreadable entry past the page")
        << "{\"people\":" + entries("P", 25).chopped(1) + R"(,"not a person"],"contacts":7})"
        << names("P", 25);
}

void TestApollo::takesAtMostOnePage()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, expected);
    m_server.setHandler([reply](const TestHttpServer::Request&) { return TestHttpServer::json(200, reply); });
    const auto outcome = run(Apollo::search(m_service, QStringLiteral("key"), {"Founder"}, {}, {}, 1));
    QVERIFY2(!outcome.error, qPrintable(outcome.error ? outcome.error->message() : QString()));
    QCOMPARE(summaries(*outcome.value), expected);
}

// A reply longer than the bound is refused whole, also when its length is only known once it arrives, and
// the transfer stops there.
void TestApollo::refusesAReplyLargerThanItsBound_data()
{
    QTest::addColumn<bool>("announced");
    QTest::addColumn<int>("status");
    QTest::newRow("length announced") << true << 200;
    QTest::newRow("length found while reading") << false << 200;
    // A 500 reply this long still fails as replyTooLarge rather than refused, so the size bound is
    // applied before the status is looked at.
    QTest::newRow("a refusal as long") << true << 500;
}

void TestApollo::refusesAReplyLargerThanItsBound()
{
    QFETCH(bool, announced);
    QFETCH(int, status);
    // With 200,000 entries of about 13 to 19 bytes each, the reply is about 3.7 MB; the next check
    // ties the row to maxReplyBytes instead of relying on that estimate.
    const QByteArray reply = "{\"people\":" + entries("P", 200'000) + '}';
    QVERIFY(reply.size() > Apollo::maxReplyBytes);
    m_server.setHandler([=](const TestHttpServer::Request&) {
        TestHttpServer::Response response = TestHttpServer::json(status, reply);
        // With no announced length the size is only discovered while the 16 chunks arrive, which
        // tests the bound during reading and not only from the header.
        response.announceLength = announced;
        response.chunkCount = 16;
        return response;
    });
    const auto outcome = run(Apollo::search(m_service, QStringLiteral("key"), {"Founder"}, {}, {}, 1));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), Apollo::errorDomain);
    QCOMPARE(outcome.error->code(), int(Apollo::replyTooLarge));
    QCOMPARE(outcome.error->message(),
             QStringLiteral("Apollo's reply was larger than 2 MB, far more than one page of 25 people, so "
                            "nothing was added."));
}

void TestApollo::failsOnRefusalOrUnreadableReply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // Used as a prefix: some rows append a detail in parentheses, and the test checks unreadable
    // replies with startsWith, so rows without a detail accept any suffix.
    const QString readFailure = QStringLiteral("Apollo's reply could not be read");
    // A non-empty string in "error" is shown to the user verbatim. An empty one, a missing one,
    // one that is not text, or a body that is not JSON falls back to a fixed message naming the
    // HTTP status.
    QTest::newRow("401 with the service's text")
        << 401 << QByteArray(R"({"error":"Invalid access credentials."})") << int(Apollo::refused)
        << QStringLiteral("Invalid access credentials.");
    QTest::newRow("401 with an empty text")
        << 401 << QByteArray(R"({"error":""})") << int(Apollo::refused)
        << QStringLiteral("Apollo refused the request (HTTP 401). Check the API key.");
    QTest::newRow("401 without a text")
        << 401 << QByteArray(R"({"message":"nope"})") << int(Apollo::refused)
        << QStringLiteral("Apollo refused the request (HTTP 401). Check the API key.");
    QTest::newRow("403 that is not JSON")
        << 403 << QByteArray("<html>Forbidden</html>") << int(Apollo::refused)
        << QStringLiteral("Apollo refused the request (HTTP 403). Check the API key.");
    QTest::newRow("422 whose error is not text")
        << 422 << QByteArray(R"({"error":{"code":7}})") << int(Apollo::refused)
        << QStringLiteral("Apollo refused the request (HTTP 422). Check the API key.");
    QTest::newRow("500 with an empty body")
        << 500 << QByteArray() << int(Apollo::refused)
        << QStringLiteral("Apollo refused the request (HTTP 500). Check the API key.");
    // A 200 whose body cannot be parsed as JSON is unreadableReply, not refused.
    QTest::newRow("200 that is not JSON")
        << 200 << QByteArray("<html>ok</html>") << int(Apollo::unreadableReply) << readFailure;
    QTest::newRow("200 with JSON cut short")
        << 200 << QByteArray(R"({"people":[{"name":"A")") << int(Apollo::unreadableReply) << readFailure;
    QTest::newRow("200 with an empty body")
        << 200 << QByteArray() << int(Apollo::unreadableReply) << readFailure;
    QTest::newRow("200 with a bare number")
        << 200 << QByteArray("42") << int(Apollo::unreadableReply) << readFailure;
    QTest::newRow("200 with an array at the top")
        << 200 << QByteArray(R"([{"name":"A"}])") << int(Apollo::unreadableReply)
        << readFailure + QStringLiteral(" (not a JSON object).");
    // A "people" value that is not a list fails the whole reply, even though "contacts" holds a
    // valid entry.
    QTest::newRow("200 whose people is not a list")
        << 200 << QByteArray(R"({"people":{"name":"A"},"contacts":[{"name":"C"}]})")
        << int(Apollo::unreadableReply) << readFailure + QStringLiteral(" (\"people\" is not a list).");
    // Entries are counted from 1 within each list, so "B", the second item, is reported as entry
    // 2.
    QTest::newRow("200 with one person that is not an object")
        << 200 << QByteArray(R"({"people":[{"name":"A"},"B"]})") << int(Apollo::unreadableReply)
        << readFailure + QStringLiteral(" (people entry 2: not an object).");
    QTest::newRow("200 with a name that is not text")
        << 200 << QByteArray(R"({"people":[{"name":5,"email":"a@b.test"}]})") << int(Apollo::unreadableReply)
        << readFailure + QStringLiteral(" (people entry 1: \"name\" is not text).");
    QTest::newRow("200 with an e-mail that is not text")
        << 200 << QByteArray(R"({"contacts":[{"name":"A","email":["a@b.test"]}]})")
        << int(Apollo::unreadableReply)
        << readFailure + QStringLiteral(" (contacts entry 1: \"email\" is not text).");
    QTest::newRow("200 with an organization that is not an object")
        << 200 << QByteArray(R"({"people":[{"name":"A","organization":"Acme"}]})")
        << int(Apollo::unreadableReply)
        << readFailure + QStringLiteral(" (people entry 1: \"organization\" is not an object).");
    QTest::newRow("200 with a company name that is not text")
        << 200 << QByteArray(R"({"people":[{"organization":{"name":7}}]})") << int(Apollo::unreadableReply)
        << readFailure + QStringLiteral(" (people entry 1: organization \"name\" is not text).");
}

void TestApollo::failsOnRefusalOrUnreadableReply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, message);
    m_server.setHandler([=](const TestHttpServer::Request&) { return TestHttpServer::json(status, body); });

    const auto outcome = run(Apollo::search(m_service, QStringLiteral("key"), {"Founder"}, {}, {}, 1));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), Apollo::errorDomain);
    QCOMPARE(outcome.error->code(), code);
    // Refusal messages must match exactly, while unreadable-reply messages need only begin with
    // the expected text.
    if (code == Apollo::unreadableReply)
        QVERIFY2(outcome.error->message().startsWith(message), qPrintable(outcome.error->message()));
    else
        QCOMPARE(outcome.error->message(), message);
}

void TestApollo::passesTransportFailuresOn_data()
{
    // The shared helper adds the "peer" and "message" columns fetched below.
    addTransportFailureRows();
}

void TestApollo::passesTransportFailuresOn()
{
    QFETCH(QString, peer);
    QFETCH(QString, message);

    // QVERIFY ends the row if pointAtFailingPeer reports that it could not set up the failing
    // peer.
    QVERIFY(pointAtFailingPeer(peer, m_service, m_server, R"({"people":[{"name":"Ada"}]})", 10));

    const auto outcome = run(Apollo::search(m_service, QStringLiteral("key"), {"Founder"}, {}, {}, 1));
    QVERIFY(outcome.error);
    // The error keeps the transport domain and its wording, so search passes connection failures
    // on without rewrapping them in Apollo's domain.
    QCOMPARE(outcome.error->domain(), http::transportDomain);
    QCOMPARE(outcome.error->message(), message);
}

void TestApollo::wordsRefusedCertificatesForTheUser_data()
{
    addCertificateRefusalRows();
}

void TestApollo::wordsRefusedCertificatesForTheUser()
{
    QFETCH(QString, certificate);
    QFETCH(QString, message);
    // The TLS peer must stay alive until the search has finished, so it is a local that lives for
    // the whole test.
    const test::TlsPeer peer(certificate);
    QVERIFY(peer.listening());
    // Reached through "localhost", so the certificate is judged against that host name.
    m_service.baseUrl = peer.url(QStringLiteral("localhost"));

    const auto outcome = run(Apollo::search(m_service, QStringLiteral("key"), {"Founder"}, {}, {}, 1));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), http::transportDomain);
    QCOMPARE(outcome.error->message(), message);
}

void TestApollo::refusesKeyThatWouldBreakTheHeader_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("pasted with a line feed") << QStringLiteral("k3y\n");
    // CR LF followed by more text would add a second header line if the key were written into the
    // request as it stands.
    QTest::newRow("a second header smuggled in") << QStringLiteral("k3y\r\nX-Injected: 1");
    QTest::newRow("a control character inside") << QStringLiteral("k3y\u0000more");
}

void TestApollo::refusesKeyThatWouldBreakTheHeader()
{
    QFETCH(QString, key);

    const auto outcome = run(Apollo::search(m_service, key, {"Founder"}, {}, {}, 1));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), Apollo::errorDomain);
    QCOMPARE(outcome.error->code(), int(Apollo::unsendableKey));
    // The key is rejected before any connection is made: the server records no request at all.
    QVERIFY(m_server.requests().isEmpty());
}

// Runs the tests without a GUI application object; the included moc file supplies the Q_OBJECT
// code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestApollo)
#include "tst_apollo.moc"
