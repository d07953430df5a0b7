/*
 * Tests Autoconfig::lookup, which turns an email address into IMAP and SMTP settings, against a
 * local TestHttpServer standing in for the settings database. Well-known providers must be
 * answered from built-in data with no request at all. Other domains cause one GET to
 * /v1.1/<domain>, and the XML reply is parsed into a Result. Malformed addresses send nothing.
 * Each test drives the lookup through run(...), expects outcome.ok(), and checks whether the
 * optional result holds a value. init resets the handler and the recorded requests before every
 * test, so tests install their own handler after that.
 */
#include "AsyncTest.h"
#include "TestHttpServer.h"

#include "services/mail/Autoconfig.h"

#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// Builds a clientConfig reply; displayName goes before the server entries, and passing "" for any
// piece leaves it out of the body.
QByteArray document(const QByteArray& incoming, const QByteArray& outgoing, const QByteArray& displayName)
{
    return "<?xml version=\"1.0\"?>\n<clientConfig version=\"1.1\">\n  <emailProvider id=\"example.org\">\n"
           "    <domain>example.org</domain>\n" +
           displayName + incoming + outgoing + "  </emailProvider>\n</clientConfig>\n";
}

// Host and port are spliced in verbatim, so rows can inject white space, letters or padding that
// the parser must handle.
QByteArray imapEntry(const QByteArray& host = "imap.example.org", const QByteArray& port = "993")
{
    return "    <incomingServer type=\"imap\">\n      <hostname>" + host + "</hostname>\n      <port>" +
           port + "</port>\n      <socketType>SSL</socketType>\n    </incomingServer>\n";
}

QByteArray smtpEntry(const QByteArray& port = "465")
{
    return "    <outgoingServer type=\"smtp\">\n      <hostname>smtp.example.org</hostname>\n      <port>" +
           port + "</port>\n    </outgoingServer>\n";
}

// Gives the name expected in result.provider; rows without it expect the domain instead.
const QByteArray namedProvider = "    <displayName>Example Mail</displayName>\n";

} // namespace

class TestAutoconfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void findsWellKnownProvidersWithoutAsking_data();
    void findsWellKnownProvidersWithoutAsking();
    void readsTheSettingsDatabase_data();
    void readsTheSettingsDatabase();
    void sendsNothingForAnAddressWithoutADomain_data();
    void sendsNothingForAnAddressWithoutADomain();
    void givesUpOnASlowDatabase();

private:
    // Shared by all tests; it starts listening once in initTestCase and keeps its recorded
    // requests until init clears them.
    TestHttpServer m_server;
    http::Endpoint m_database;
};

void TestAutoconfig::initTestCase()
{
    QVERIFY(m_server.listen());
    // The 8-second timeout is generous, so only givesUpOnASlowDatabase, which shortens it,
    // exercises the timeout path.
    m_database = http::Endpoint{m_server.baseUrl(), std::chrono::seconds(8)};
}

void TestAutoconfig::init()
{
    m_server.clearRequests();
    // The default 404 means an unplanned request yields no result. Tests that must stay offline
    // also check that requests() is empty.
    m_server.setHandler([](const TestHttpServer::Request&) { return TestHttpServer::json(404, "{}"); });
}

void TestAutoconfig::findsWellKnownProvidersWithoutAsking_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("imapHost");
    QTest::addColumn<qint64>("imapPort");
    QTest::addColumn<qint64>("smtpPort");
    QTest::addColumn<QString>("hint");
    // Mixed case in both the local part and the domain must still match the built-in Gmail entry.
    QTest::newRow("Gmail, written with capitals") << "Ana.Lima@GMail.COM"
                                                  << "Gmail"
                                                  << "imap.gmail.com" << qint64(993) << qint64(465)
                                                  << "Sign in (2-Step Verification must be on), type "
                                                     "\"Nomira\" as the app name, click Create, and copy the "
                                                     "16-character password.";
    QTest::newRow("iCloud: its submission port becomes 465")
        << "ana@me.com"
        << "iCloud Mail"
        << "imap.mail.me.com" << qint64(993) << qint64(465)
        << QStringLiteral("Sign in, open Sign-In and Security → App-Specific Passwords, click +, name it "
                          "\"Nomira\", and copy the 16-character password.");
    QTest::newRow("Yahoo, a domain the offline guess skips")
        << "ana@yahoo.fr"
        << "Yahoo Mail"
        << "imap.mail.yahoo.com" << qint64(993) << qint64(465)
        << "Generate an app password named \"Nomira\" and copy it.";
    QTest::newRow("Fastmail") << "ana@fastmail.fm"
                              << "Fastmail"
                              << "imap.fastmail.com" << qint64(993) << qint64(465)
                              << "Create a new app password with Mail (IMAP/SMTP) access and copy it.";
    QTest::newRow("Proton points at the local bridge")
        << "ana@pm.me"
        << "Proton Mail"
        << "127.0.0.1" << qint64(1143) << qint64(1025)
        << "Proton needs the Proton Mail Bridge app running on this computer; use the password Bridge shows "
           "you.";
    QTest::newRow("Outlook")
        << "ana@msn.com"
        << "Outlook / Microsoft 365"
        << "outlook.office365.com" << qint64(993) << qint64(465)
        << "Microsoft accounts need an app password (two-step verification on). Some work "
           "accounts block app passwords; ask your admin.";
}

void TestAutoconfig::findsWellKnownProvidersWithoutAsking()
{
    QFETCH(QString, email);
    QFETCH(QString, provider);
    QFETCH(QString, imapHost);
    QFETCH(qint64, imapPort);
    QFETCH(qint64, smtpPort);
    QFETCH(QString, hint);
    // run waits for the lookup to finish; value is an optional Result that is empty when nothing
    // was found.
    const auto outcome = run(Autoconfig::lookup(m_database, email));
    QVERIFY(outcome.ok() && outcome.value->has_value());
    const Autoconfig::Result& result = **outcome.value;
    QCOMPARE(result.provider, provider);
    QCOMPARE(result.imapHost, imapHost);
    QCOMPARE(result.imapPort, imapPort);
    QCOMPARE(result.smtpPort, smtpPort);
    QCOMPARE(result.appPasswordHint, hint);
    QVERIFY(result.usernameIsFullAddress);
    // Built-in providers must supply an app-password page, and its scheme must be https.
    QVERIFY(result.appPasswordURL && result.appPasswordURL->scheme() == u"https");
    // No recorded request proves the answer came from built-in data.
    QVERIFY(m_server.requests().isEmpty());
}

void TestAutoconfig::readsTheSettingsDatabase_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint64>("imapPort");
    QTest::addColumn<qint64>("smtpPort");
    QTest::addColumn<QString>("provider");

    // With namedProvider, submission port 587 must be reported as 465, and the display name
    // becomes the provider.
    QTest::newRow("submission port becomes 465")
        << 200 << document(imapEntry(), smtpEntry("587"), namedProvider) << true << qint64(993) << qint64(465)
        << "Example Mail";
    // Ports 143 and 25 pass through unchanged. With no displayName, the provider falls back to the
    // domain example.org.
    QTest::newRow("port 25 stays, no display name gives the domain")
        << 200 << document(imapEntry("imap.example.org", "143"), smtpEntry("25"), "") << true << qint64(143)
        << qint64(25) << "example.org";
    // Spaces and newlines around a port are trimmed, so "\n   993  \n" reads as 993.
    QTest::newRow("port surrounded by white space")
        << 200 << document(imapEntry("imap.example.org", "\n   993  \n"), smtpEntry(" 465 "), namedProvider)
        << true << qint64(993) << qint64(465) << "Example Mail";
    // A port that is not purely digits, such as 993x, discards the whole result instead of
    // guessing.
    QTest::newRow("port with a letter")
        << 200 << document(imapEntry("imap.example.org", "993x"), smtpEntry(), "") << false << qint64(0)
        << qint64(0) << "";
    // An entry of type pop3 is not accepted as the incoming server, so no result is produced.
    QTest::newRow("only POP3 incoming")
        << 200
        << document("<incomingServer type=\"pop3\"><hostname>pop.example.org</hostname><port>995</port>"
                    "</incomingServer>",
                    smtpEntry(), "")
        << false << qint64(0) << qint64(0) << "";
    QTest::newRow("no outgoing server")
        << 200 << document(imapEntry(), "", namedProvider) << false << qint64(0) << qint64(0) << "";
    // Six hundred spaces push the hostname past the parser's search window, so the entry counts as
    // having no host.
    QTest::newRow("host beyond the entry's window")
        << 200 << document(imapEntry(QByteArray(600, ' ') + "imap.example.org"), smtpEntry(), "") << false
        << qint64(0) << qint64(0) << "";
    // A valid body under status 404 still yields nothing, so the status is checked before the
    // body.
    QTest::newRow("not found") << 404 << document(imapEntry(), smtpEntry(), "") << false << qint64(0)
                               << qint64(0) << "";
    // The byte 0xff is not valid UTF-8, and it rejects the reply even though the server entries
    // are well formed.
    QTest::newRow("body not UTF-8") << 200
                                    << document(imapEntry(), smtpEntry(), "<displayName>\xff</displayName>")
                                    << false << qint64(0) << qint64(0) << "";
}

void TestAutoconfig::readsTheSettingsDatabase()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, found);
    QFETCH(qint64, imapPort);
    QFETCH(qint64, smtpPort);
    QFETCH(QString, provider);
    // The lambda captures status and body by reference; this holds because run completes the
    // lookup before the function returns. contentType is overridden to text/xml.
    m_server.setHandler([&](const TestHttpServer::Request&) {
        TestHttpServer::Response response = TestHttpServer::json(status, body);
        response.contentType = "text/xml";
        return response;
    });
    // The domain is written as Example.org, and the path check below expects it lower-cased to
    // example.org.
    const auto outcome = run(Autoconfig::lookup(m_database, QStringLiteral("ana@Example.org")));
    QVERIFY(outcome.ok());
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().first().method, QByteArray("GET"));
    QCOMPARE(m_server.requests().first().path, QByteArray("/v1.1/example.org"));
    QCOMPARE(outcome.value->has_value(), found);
    // Rows that expect nothing stop here, after confirming exactly one GET was still sent.
    if (!found)
        return;
    const Autoconfig::Result& result = **outcome.value;
    QCOMPARE(result.imapHost, QStringLiteral("imap.example.org"));
    QCOMPARE(result.imapPort, imapPort);
    QCOMPARE(result.smtpHost, QStringLiteral("smtp.example.org"));
    QCOMPARE(result.smtpPort, smtpPort);
    QCOMPARE(result.provider, provider);
    QVERIFY(result.usernameIsFullAddress);
    // Database results carry no app-password URL and only a generic hint; for the port-25 row, the
    // hint names example.org.
    QVERIFY(!result.appPasswordURL);
    QCOMPARE(result.appPasswordHint,
             QStringLiteral(
                 "Use the password you normally use for %1. If your provider offers two-factor sign-in, "
                 "create an app password in its account settings.")
                 .arg(provider));
}

void TestAutoconfig::sendsNothingForAnAddressWithoutADomain_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("requestPath"); // empty: nothing may be sent
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("only at signs") << "@@" << QByteArray();
    // A trailing @ makes example.net the domain, so one request goes out; the default 404 still
    // leaves the result empty.
    QTest::newRow("ends in @: the text before is the domain")
        << "example.net@" << QByteArray("/v1.1/example.net");
    // A slash or a question mark in the domain must stop the lookup before any request, so the
    // text cannot alter the request path.
    QTest::newRow("a path in the domain") << "ana@example.org/../../admin" << QByteArray();
    QTest::newRow("a query in the domain") << "ana@example.org?x=1" << QByteArray();
    // The non-ASCII label must be sent in its ACE form, xn--bcher-kva.
    QTest::newRow("international domain in its ASCII form")
        << QStringLiteral("ana@bücher.example") << QByteArray("/v1.1/xn--bcher-kva.example");
}

void TestAutoconfig::sendsNothingForAnAddressWithoutADomain()
{
    QFETCH(QString, email);
    QFETCH(QByteArray, requestPath);
    const auto outcome = run(Autoconfig::lookup(m_database, email));
    QVERIFY(outcome.ok());
    // Every row expects no result, including the rows that do reach the server, because init's
    // handler answers 404.
    QVERIFY(!outcome.value->has_value());
    if (requestPath.isEmpty()) {
        QVERIFY(m_server.requests().isEmpty());
    } else {
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(m_server.requests().first().path, requestPath);
    }
}

void TestAutoconfig::givesUpOnASlowDatabase()
{
    // A copy is shortened, so the shared m_database keeps its 8-second timeout for other tests.
    http::Endpoint impatient = m_database;
    impatient.timeout = std::chrono::milliseconds(200);
    m_server.setHandler([](const TestHttpServer::Request&) {
        TestHttpServer::Response response = TestHttpServer::json(200, document(imapEntry(), smtpEntry(), ""));
        // A reply delayed 3000 ms against a 200 ms timeout must end as ok with no result, not as
        // an error.
        response.delayMs = 3000;
        return response;
    });
    const auto outcome = run(Autoconfig::lookup(impatient, QStringLiteral("ana@slow.example")));
    QVERIFY(outcome.ok());
    QVERIFY(!outcome.value->has_value());
}

// Runs the tests without a GUI application. The moc include is needed because Q_OBJECT is declared
// in this .cpp.
QTEST_GUILESS_MAIN(TestAutoconfig)
#include "tst_autoconfig.moc"
