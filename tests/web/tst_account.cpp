/*
 * Runs Account::verify against a local TestHttpServer and checks each part of the exchange: the
 * POST it sends, how strictly it decodes the reply, how it words refusals, size and count bounds,
 * compressed bodies, transport and certificate failures, the serviceURL override and the
 * booking-page and call-room links built from the base. Before each test, init removes any
 * override, clears the server's recorded requests, sets a default handler and points m_service
 * back at the local server. A test that needs another answer swaps the handler before calling. run
 * waits for the call to finish, and the test then reads its error or value member.
 */
#include "AsyncTest.h"
#include "TestHttpServer.h"
#include "TlsPeer.h"
#include "TransportFailures.h"
#include "UserDefaults.h"

#include "model/JsonCoding.h"
#include "services/Account.h"

#include <QJsonDocument>
#include <QTest>

using namespace nomira;
using nomira::test::addCertificateRefusalRows;
using nomira::test::addTransportFailureRows;
using nomira::test::pointAtFailingPeer;
using nomira::test::run;
using nomira::test::TestHttpServer;
using nomira::test::userDefaults;

namespace {

// Holds '/', '+' and '=', which carry meaning in URLs, so the check that the request path never
// contains it is a real check.
const QString credential = QStringLiteral("svc-Credential/+=");

// Only the slug varies. The other values are the ones the "publish" row of
// sendsCredentialAndPublishedSettings expects: durations [15,45], weekdays [2,4,6], hours 8 to 18,
// buffer 10.
BookingSettings bookingSettings(const QString& slug)
{
    BookingSettings settings;
    settings.slug = slug;
    settings.title = QStringLiteral("Intro call");
    settings.durations = {15, 45};
    settings.weekdays = {2, 4, 6};
    settings.startHour = 8;
    settings.endHour = 18;
    settings.bufferMinutes = 10;
    return settings;
}

// Parses into a QJsonDocument, so comparisons ignore spacing and member order: QJsonObject
// equality goes by keys and values, so {"bookings":[],"bookingSlug":"a"} equals the same members
// in the other order.
QJsonDocument json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text);
}

} // namespace

class TestAccount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void sendsCredentialAndPublishedSettings_data();
    void sendsCredentialAndPublishedSettings();
    void decodesReplyStrictly_data();
    void decodesReplyStrictly();
    void refusalsCarryTheStatus_data();
    void refusalsCarryTheStatus();
    void refusesAReplyPastItsBounds_data();
    void refusesAReplyPastItsBounds();
    void readsCompressedReply();
    void passesTransportFailuresOn_data();
    void passesTransportFailuresOn();
    void wordsRefusedCertificatesForTheUser_data();
    void wordsRefusedCertificatesForTheUser();
    void serviceUrlOverrideMustKeepTheCredentialPrivate_data();
    void serviceUrlOverrideMustKeepTheCredentialPrivate();
    void requestAndPublicLinksFollowTheOverride();
    void bookingLinkNameStaysOneSegment_data();
    void bookingLinkNameStaysOneSegment();
    void buildWithoutServiceAddressSaysSo();

private:
    // One server for the whole run. init resets its requests and handler, so tests do not see each
    // other's traffic.
    TestHttpServer m_server;
    // Captured once in initTestCase. requestAndPublicLinksFollowTheOverride starts from it, so a
    // request reaches the local server only through the override.
    http::Endpoint m_builtIn;
    // The service each test's requests go to.
    http::Endpoint m_service;
};

void TestAccount::initTestCase()
{
    // Set before any request is made. The "publish" row expects "timezone":"Europe/Paris" in the
    // body.
    qputenv("TZ", "Europe/Paris");
    m_builtIn = Account::builtInEndpoint();
    // The built-in address must be https with a 20 s time-out. Every other test uses m_service, so
    // this is the only place the built-in values are checked.
    QCOMPARE(m_builtIn.baseUrl.scheme(), QStringLiteral("https"));
    QCOMPARE(m_builtIn.timeout, std::chrono::milliseconds(20'000));
    QVERIFY(m_server.listen());
    test::trustTestCa();
}

void TestAccount::init()
{
    // A serviceURL left by an earlier test would redirect this test's requests and links.
    userDefaults().remove(QStringLiteral("serviceURL"));
    m_server.clearRequests();
    // Replies with 200 and an empty bookings list, the smallest body decodesReplyStrictly accepts
    // ("no slug" row), so a test that does not care about the reply still gets a success.
    m_server.setHandler(
        [](const TestHttpServer::Request&) { return TestHttpServer::json(200, R"({"bookings":[]})"); });
    // Rebuilt each time because tests change baseUrl, timeout and limit on it, and
    // pointAtFailingPeer does too.
    m_service = {m_server.baseUrl(), std::chrono::seconds(10)};
}

void TestAccount::sendsCredentialAndPublishedSettings_data()
{
    QTest::addColumn<std::optional<BookingSettings>>("publish");
    QTest::addColumn<QByteArray>("expectedBooking"); // empty: the body carries the credential alone

    // With no settings, or with an empty slug, the body holds the credential alone and no
    // "booking" member.
    QTest::newRow("sync without settings") << std::optional<BookingSettings>() << QByteArray();
    QTest::newRow("publish with an empty link name")
        << std::optional(bookingSettings(QString())) << QByteArray();
    QTest::newRow("publish") << std::optional(bookingSettings(QStringLiteral("ada-calls")))
                             << QByteArray(
                                    R"({"slug":"ada-calls","title":"Intro call","ownerName":"Ada Lovelace",)"
                                    R"("durations":[15,45],"weekdays":[2,4,6],"startHour":8,"endHour":18,)"
                                    R"("bufferMinutes":10,"timezone":"Europe/Paris"})");
    // Only an empty slug counts as not publishing. A single space is sent exactly as given.
    QTest::newRow("a link name of one space is sent")
        << std::optional(bookingSettings(QStringLiteral(" ")))
        << QByteArray(
               R"({"slug":" ","title":"Intro call","ownerName":"Ada Lovelace","durations":[15,45],)"
               R"("weekdays":[2,4,6],"startHour":8,"endHour":18,"bufferMinutes":10,"timezone":"Europe/Paris"})");
}

void TestAccount::sendsCredentialAndPublishedSettings()
{
    QFETCH(std::optional<BookingSettings>, publish);
    QFETCH(QByteArray, expectedBooking);

    // The fourth argument becomes "ownerName" in the published booking object.
    const auto outcome = run(Account::verify(m_service, credential, publish, QStringLiteral("Ada Lovelace")));
    QVERIFY(!outcome.error);

    QCOMPARE(m_server.requests().size(), 1);
    const TestHttpServer::Request& request = m_server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, "/" + Account::accountPath().toUtf8());
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    // The credential may travel only in the JSON body: not in an authorization or x-api-key
    // header, and not in the path.
    QVERIFY(!request.headers.contains("authorization") && !request.headers.contains("x-api-key"));
    QVERIFY(!request.path.contains(credential.toUtf8()));
    // The body must be one line of JSON with no newline anywhere.
    QVERIFY(!request.body.contains('\n'));

    // Built with Account::credentialMember() rather than a literal, so renaming the member keeps
    // this test in step.
    QJsonObject expected{{Account::credentialMember(), credential}};
    if (!expectedBooking.isEmpty())
        expected.insert(QStringLiteral("booking"), json(expectedBooking).object());
    QCOMPARE(json(request.body), QJsonDocument(expected));
}

void TestAccount::decodesReplyStrictly_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("expected"); // the decoded response written back; empty: must not decode

    // booking1 carries a note and a time with milliseconds; booking2 has no note and a mixed-case
    // address. The success rows expect the reply back unchanged after decoding and re-encoding, so
    // times and addresses are kept as sent.
    const QByteArray booking1 = R"({"id":"b1","slug":"ada-calls","starts_at":"2025-03-04T09:30:00.000Z",)"
                                R"("duration":45,"guest_name":"Grace","guest_email":"grace@navy.example",)"
                                R"("note":"About the audit"})";
    const QByteArray booking2 = R"({"id":"b2","slug":"ada-calls","starts_at":"2025-03-05T10:00:00Z",)"
                                R"("duration":30,"guest_name":"Alan","guest_email":"Alan@Example.org"})";

    QTest::newRow("slug and bookings in order")
        << 200 << QByteArray(R"({"bookingSlug":"ada-calls","bookings":[)" + booking1 + "," + booking2 + "]}")
        << QByteArray(R"({"bookingSlug":"ada-calls","bookings":[)" + booking1 + "," + booking2 + "]}");
    QTest::newRow("no slug") << 200 << QByteArray(R"({"bookings":[]})") << QByteArray(R"({"bookings":[]})");
    QTest::newRow("null slug") << 200 << QByteArray(R"({"bookingSlug":null,"bookings":[]})")
                               << QByteArray(R"({"bookings":[]})");
    // Here starts_at is "x" and both guest fields are empty, and the reply still decodes: the
    // decoder checks types, not the content of these strings.
    QTest::newRow("null note reads as no note")
        << 200
        << QByteArray(R"({"bookings":[{"id":"b3","slug":"s","starts_at":"x","duration":15,"guest_name":"",)"
                      R"("guest_email":"","note":null}]})")
        << QByteArray(R"({"bookings":[{"id":"b3","slug":"s","starts_at":"x","duration":15,"guest_name":"",)"
                      R"("guest_email":""}]})");
    // A 201 counts as success, and members the decoder does not know ("plan") are dropped when the
    // value is encoded again.
    QTest::newRow("other members are ignored")
        << 201 << QByteArray(R"({"bookings":[],"plan":"pro","bookingSlug":"a"})")
        << QByteArray(R"({"bookingSlug":"a","bookings":[]})");

    // An empty expected value means the reply must be refused as unreadable.
    const QByteArray none;
    QTest::newRow("204 with no body") << 204 << QByteArray() << none;
    QTest::newRow("no bookings member") << 200 << QByteArray(R"({"bookingSlug":"a"})") << none;
    QTest::newRow("null bookings") << 200 << QByteArray(R"({"bookings":null})") << none;
    QTest::newRow("slug that is not text") << 200 << QByteArray(R"({"bookingSlug":7,"bookings":[]})") << none;
    // One bad entry refuses the whole reply; booking1, valid on its own, is not kept either.
    QTest::newRow("one booking without duration spoils the reply")
        << 200
        << QByteArray(R"({"bookings":[)" + booking1 +
                      R"(,{"id":"b4","slug":"s","starts_at":"x","guest_name":"",)"
                      R"("guest_email":""}]})")
        << none;
    // "30" appears in booking2 only as its duration, so replace changes that member alone: to text
    // here, to 30.5 in the next row.
    QTest::newRow("duration as text")
        << 200 << QByteArray(QByteArray(R"({"bookings":[)" + booking2 + "]}").replace("30", "\"30\""))
        << none;
    QTest::newRow("fractional duration")
        << 200 << QByteArray(QByteArray(R"({"bookings":[)" + booking2 + "]}").replace("30", "30.5")) << none;
    QTest::newRow("null guest address")
        << 200
        << QByteArray(
               QByteArray(R"({"bookings":[)" + booking2 + "]}").replace("\"Alan@Example.org\"", "null"))
        << none;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>ok</html>") << none;
    // left(40) cuts booking1 partway through a string value, so the text ends mid-token.
    QTest::newRow("JSON cut short") << 200 << QByteArray(R"({"bookings":[)" + booking1.left(40)) << none;
    QTest::newRow("array at the top") << 200 << QByteArray("[]") << none;
}

void TestAccount::decodesReplyStrictly()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, expected);
    m_server.setHandler([=](const TestHttpServer::Request&) { return TestHttpServer::json(status, reply); });

    const auto outcome = run(Account::verify(m_service, credential, std::nullopt, QString()));
    if (expected.isEmpty()) {
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->domain(), Account::errorDomain);
        // Every decoding failure gets the same code and a message beginning with the same words.
        // Only the bracketed detail varies, so the test checks the prefix alone.
        QCOMPARE(outcome.error->code(), int(Account::unreadableReply));
        QVERIFY2(
            outcome.error->message().startsWith(QStringLiteral("The service's reply could not be read (")),
            qPrintable(outcome.error->message()));
        return;
    }
    QVERIFY2(!outcome.error, qPrintable(outcome.error ? outcome.error->message() : QString()));
    // The decoded value is encoded again and compared as parsed JSON; a field dropped or changed
    // during decoding shows up as a difference.
    QCOMPARE(json(*encodeJson(*outcome.value)), json(expected));
}

void TestAccount::refusalsCarryTheStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    // A 409 always gives this message, whatever body the service sent; other statuses are named by
    // number.
    const QString taken = QStringLiteral("That booking link name is taken. Pick another in Booking.");
    QTest::newRow("409") << 409 << QByteArray() << taken;
    QTest::newRow("409 with a body of its own") << 409 << QByteArray(R"({"error":"slug in use"})") << taken;
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"bad key"})")
                         << QStringLiteral("The service answered 401.");
    QTest::newRow("404") << 404 << QByteArray() << QStringLiteral("The service answered 404.");
    QTest::newRow("500") << 500 << QByteArray("oops") << QStringLiteral("The service answered 500.");
}

void TestAccount::refusalsCarryTheStatus()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    m_server.setHandler([=](const TestHttpServer::Request&) { return TestHttpServer::json(status, body); });

    const auto outcome =
        run(Account::verify(m_service, credential, bookingSettings(QStringLiteral("ada")), QString()));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), Account::errorDomain);
    // The error code is the HTTP status itself, not a named code of Account.
    QCOMPARE(outcome.error->code(), status);
    QCOMPARE(outcome.error->message(), message);
}

// A reply longer than its bound, or listing more bookings than one sync brings, is refused whole.
void TestAccount::refusesAReplyPastItsBounds_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QByteArray booking = R"({"id":"b","slug":"s","starts_at":"2025-03-05T10:00:00Z","duration":30,)"
                               R"("guest_name":"Alan","guest_email":"alan@example.org")";
    // The note alone is maxReplyBytes long, so with the JSON around it the body is over the bound
    // by just those few bytes.
    const QByteArray huge =
        R"({"bookings":[)" + booking + R"(,"note":")" + QByteArray(Account::maxReplyBytes, 'n') + "\"}]}";
    const QString tooLarge = QStringLiteral(
        "The service's reply was larger than 4 MB, far more than one sync brings, so nothing was added.");
    // "announced" turns on announceLength, so the bound must catch the reply both before reading
    // and while counting bytes as they arrive.
    QTest::newRow("larger, length announced") << huge << true << int(Account::replyTooLarge) << tooLarge;
    QTest::newRow("larger, length found while reading")
        << huge << false << int(Account::replyTooLarge) << tooLarge;
    // booking leaves its object open so huge can add a note; the '}' closes each copy here. That
    // makes maxBookings + 1 complete entries.
    QByteArrayList many(Account::maxBookings + 1, booking + '}');
    // Refused with tooManyBookings and not replyTooLarge, so the count check is what this row
    // exercises.
    QTest::newRow("one booking more than a sync takes")
        << R"({"bookings":[)" + many.join(',') + "]}" << true << int(Account::tooManyBookings)
        << QStringLiteral("The service's reply listed more than 2,000 bookings, far more than one sync "
                          "brings, so nothing "
                          "was added.");
}

void TestAccount::refusesAReplyPastItsBounds()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, announced);
    m_server.setHandler([=](const TestHttpServer::Request&) {
        TestHttpServer::Response response = TestHttpServer::json(200, reply);
        response.announceLength = announced;
        // Sending the body in 16 pieces makes the bound hold across several reads, not only within
        // one.
        response.chunkCount = 16;
        return response;
    });
    const auto outcome = run(Account::verify(m_service, credential, std::nullopt, QString()));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), Account::errorDomain);
    QTEST(outcome.error->code(), "code");
    QTEST(outcome.error->message(), "message");
}

// A compressed body is longer or shorter than the text it holds: neither may pass for a reply cut short.
void TestAccount::readsCompressedReply()
{
    m_server.setHandler([](const TestHttpServer::Request&) {
        // qCompress gives the zlib stream that "deflate" names, behind a four-byte length.
        TestHttpServer::Response response = TestHttpServer::json(200, qCompress(R"({"bookings":[]})").mid(4));
        // The body is raw zlib data with no length prefix. Its byte count differs from the decoded
        // text's, which must not be taken as a truncated reply.
        response.headers.append({QByteArray("Content-Encoding"), QByteArray("deflate")});
        return response;
    });

    const auto outcome = run(Account::verify(m_service, credential, std::nullopt, QString()));
    QVERIFY2(!outcome.error, qPrintable(outcome.error ? outcome.error->message() : QString()));
    QVERIFY(outcome.value->bookings.empty());
}

void TestAccount::passesTransportFailuresOn_data()
{
    addTransportFailureRows();
}

void TestAccount::passesTransportFailuresOn()
{
    QFETCH(QString, peer);
    QFETCH(QString, message);

    // 12 is used only by the truncating peer: it keeps {"bookingSlu and drops the rest, so the
    // reply cannot be complete.
    QVERIFY(pointAtFailingPeer(peer, m_service, m_server, R"({"bookingSlug":"a","bookings":[]})", 12));

    const auto outcome = run(Account::verify(m_service, credential, std::nullopt, QString()));
    QVERIFY(outcome.error);
    // The failure keeps the transport domain, so Account hands these errors on without rewording
    // them.
    QCOMPARE(outcome.error->domain(), http::transportDomain);
    QCOMPARE(outcome.error->message(), message);
}

void TestAccount::wordsRefusedCertificatesForTheUser_data()
{
    addCertificateRefusalRows();
}

void TestAccount::wordsRefusedCertificatesForTheUser()
{
    QFETCH(QString, certificate);
    QFETCH(QString, message);
    // The peer lives until the end of the test, so it is still serving when verify connects.
    const test::TlsPeer peer(certificate);
    QVERIFY(peer.listening());
    // The host is given as "localhost", matching the name in the expected message prefix and the
    // name the "wronghost" certificate is checked against.
    m_service.baseUrl = peer.url(QStringLiteral("localhost"));

    const auto outcome = run(Account::verify(m_service, credential, std::nullopt, QString()));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), http::transportDomain);
    QCOMPARE(outcome.error->message(), message);
}

void TestAccount::serviceUrlOverrideMustKeepTheCredentialPrivate_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected"); // empty: the built-in address

    QTest::newRow("nothing stored") << QVariant() << QString();
    QTest::newRow("https elsewhere") << QVariant("https://book.example.com/tenant/")
                                     << QStringLiteral("https://book.example.com/tenant/");
    QTest::newRow("http on 127.0.0.1")
        << QVariant("http://127.0.0.1:8080/") << QStringLiteral("http://127.0.0.1:8080/");
    QTest::newRow("http on another loopback address")
        << QVariant("http://127.2.3.4/") << QStringLiteral("http://127.2.3.4/");
    QTest::newRow("http on ::1") << QVariant("http://[::1]:8080/") << QStringLiteral("http://[::1]:8080/");
    QTest::newRow("http on localhost")
        << QVariant("http://localhost:8080/") << QStringLiteral("http://localhost:8080/");
    // Plain http is accepted only for loopback hosts. Any other host, scheme or malformed text
    // falls back to the built-in address.
    QTest::newRow("http to another machine") << QVariant("http://book.example.com/") << QString();
    QTest::newRow("http to a name that only starts like loopback")
        << QVariant("http://127.0.0.1.example.com/") << QString();
    QTest::newRow("another scheme") << QVariant("ftp://book.example.com/") << QString();
    QTest::newRow("not an address") << QVariant("book me please") << QString();
    QTest::newRow("no host") << QVariant("https://") << QString();
    QTest::newRow("empty text") << QVariant("") << QString();
}

void TestAccount::serviceUrlOverrideMustKeepTheCredentialPrivate()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    if (stored.isValid())
        userDefaults().setValue(QStringLiteral("serviceURL"), stored);

    // A made-up built-in address, so a fallback is easy to tell apart from an accepted override.
    const QUrl builtIn(QStringLiteral("https://built-in.example/"));
    QCOMPARE(Account::serviceURL(builtIn), expected.isEmpty() ? builtIn : QUrl(expected));
}

void TestAccount::requestAndPublicLinksFollowTheOverride()
{
    m_service = m_builtIn;
    // The override has no trailing slash, yet the request path is "/tenant/" followed by the
    // account path, so "tenant" is treated as a directory.
    const QUrl override = m_server.baseUrl().resolved(QUrl(QStringLiteral("tenant")));
    userDefaults().setValue(QStringLiteral("serviceURL"), override.toString());

    const auto outcome = run(Account::verify(m_service, credential, std::nullopt, QString()));
    QVERIFY2(!outcome.error, qPrintable(outcome.error ? outcome.error->message() : QString()));
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().first().path, "/tenant/" + Account::accountPath().toUtf8());

    // The base passed in is the built-in one, yet the link lands under the override, so
    // bookingPageURL reads the stored serviceURL itself.
    QCOMPARE(Account::bookingPageURL(m_service.baseUrl, QStringLiteral("ada-calls")),
             m_server.baseUrl().resolved(QUrl(QStringLiteral("tenant/b/ada-calls"))));
    // Space, '?' and '#' in the name are percent-encoded, so they cannot start a query or
    // fragment.
    QCOMPARE(Account::bookingPageURL(m_service.baseUrl, QStringLiteral("ada calls?#"))
                 .toString(QUrl::FullyEncoded),
             m_server.baseUrl().toString() + QStringLiteral("tenant/b/ada%20calls%3F%23"));
    QCOMPARE(Account::callRoomURL(m_service.baseUrl, QStringLiteral("0a1b2c3d")),
             m_server.baseUrl().resolved(QUrl(QStringLiteral("tenant/call/0a1b2c3d"))));

    userDefaults().remove(QStringLiteral("serviceURL"));
    // Once the override is removed, links are built from the base passed in again.
    QCOMPARE(Account::callRoomURL(m_service.baseUrl, QStringLiteral("0a1b2c3d")),
             m_builtIn.baseUrl.resolved(QUrl(QStringLiteral("call/0a1b2c3d"))));
}

// The address a build gets when none is given never resolves; the user hears why, and nothing is sent.
void TestAccount::buildWithoutServiceAddressSaysSo()
{
    // Names under .invalid never resolve, so the call must fail before any connection succeeds.
    m_service.baseUrl = QUrl(QStringLiteral("https://service.nomira.invalid/"));

    const auto outcome = run(Account::verify(m_service, credential, std::nullopt, QString()));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->domain(), Account::errorDomain);
    QCOMPARE(outcome.error->code(), int(Account::noServiceAddress));
    QVERIFY2(outcome.error->message().contains(QStringLiteral("no booking service address")),
             qPrintable(outcome.error->message()));
    QVERIFY(m_server.requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestAccount)
// Whatever the link name holds, the page's address is one path segment under "b/" of the base; a name
// that is a dot segment by itself has no page.
void TestAccount::bookingLinkNameStaysOneSegment_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("segment");
    QTest::newRow("plain") << "ada-calls"
                           << "ada-calls";
    // '/' and '\' are encoded, so a name cannot climb out of "b/".
    QTest::newRow("parent step") << "../admin"
                                 << "..%2Fadmin";
    QTest::newRow("backslash step") << "..\\admin"
                                    << "..%5Cadmin";
    // '%' itself becomes %25: text that is already encoded stays literal and is not decoded into
    // "../".
    QTest::newRow("encoded step stays as typed") << "%2e%2e%2fadmin"
                                                 << "%252e%252e%252fadmin";
    QTest::newRow("query and fragment") << "a?b#c"
                                        << "a%3Fb%23c";
    QTest::newRow("letters outside ASCII") << "Mira Ö"
                                           << "Mira%20%C3%96";
    // A name that is a bare dot segment gives an empty URL, and callers get no link at all.
    QTest::newRow("two dots alone") << ".."
                                    << "";
    QTest::newRow("one dot alone") << "."
                                   << "";
}

void TestAccount::bookingLinkNameStaysOneSegment()
{
    QFETCH(QString, name);
    QFETCH(QString, segment);
    // The base has no trailing slash, yet the link is built under "tenant/", as with the override.
    const QUrl link = Account::bookingPageURL(QUrl(QStringLiteral("https://built-in.example/tenant")), name);
    if (segment.isEmpty()) {
        QVERIFY(link.isEmpty());
        return;
    }
    QCOMPARE(link.toString(QUrl::FullyEncoded), "https://built-in.example/tenant/b/" + segment);
    // A browser resolves dot segments: the address it opens is the same one.
    QCOMPARE(link.resolved(QUrl(QStringLiteral("."))).toString(QUrl::FullyEncoded),
             QStringLiteral("https://built-in.example/tenant/b/"));
}

#include "tst_account.moc"
