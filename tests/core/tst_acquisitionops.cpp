/*
 * Tests the acquisition operations' handling of the key for the people search, run through
 * AppState against a local TestHttpServer. A key is first tried with one search and is kept in the
 * keyring only when the server accepts it. A search then reads the key from the keyring and sends
 * it as the x-api-key header, and removing the key stops later searches from sending anything.
 * initTestCase starts the server once and points the settings at it. init erases the store, clears
 * the recorded requests and resets the answer to 200, so each test starts with no key and an
 * accepting server.
 */
#include "TestHttpServer.h"
#include "model/AppState.h"
#include "operations/AcquisitionOperations.h"
#include "operations/Operations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

using namespace nomira;
using test::TestHttpServer;

// The Apollo key as the acquisition screens handle it, through the state: tried with one search before it
// is kept, searched with from the keyring, removed.
class TestAcquisitionOps : public QObject {
    Q_OBJECT
    TestHttpServer m_apollo;
    // The status the handler answers every request with. A test sets 401 to have a key refused and
    // 200 to have it accepted.
    int m_status = 200;
    ServiceSettings m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_apollo.listen());
        // The handler reads m_status on each request, so a test can change the answer between two
        // calls. The body always holds one person, so an accepted search finds exactly one.
        m_apollo.setHandler([this](const TestHttpServer::Request&) {
            return TestHttpServer::json(m_status,
                                        R"({"people":[{"name":"Ada Lovelace","title":"Founder"}]})");
        });
        // Searches go to the local server and give up after ten seconds.
        m_settings.peopleSearch = {m_apollo.baseUrl(), std::chrono::seconds(10)};
    }

    void init()
    {
        QVERIFY(SecureStore::eraseAll().complete());
        m_apollo.clearRequests();
        m_status = 200;
    }

    void keyIsKeptOnlyWhenApolloTakesIt()
    {
        AppState state(m_settings);
        QSignalSpy redraws(&state, &AppState::profileChanged);
        m_status = 401;
        CredentialCheck check =
            QCoro::waitFor(state.operations().acquisition().connectApolloKey(QStringLiteral("wrong")));
        QVERIFY(!check.accepted);
        QVERIFY(check.text.contains(QStringLiteral("401")));
        // A refused key is not written to the keyring.
        QVERIFY(!SecureStore::secretText(SecureStore::apolloKeyAccount));
        // A refusal changes nothing in the profile, so no profileChanged is emitted.
        QCOMPARE(redraws.size(), 0);

        m_status = 200;
        check = QCoro::waitFor(state.operations().acquisition().connectApolloKey(QStringLiteral("right")));
        QVERIFY(check.accepted);
        QCOMPARE(check.text, QStringLiteral("✓ Apollo accepted the key. Saved to the keyring."));
        QCOMPARE(SecureStore::secretText(SecureStore::apolloKeyAccount), QStringLiteral("right"));
        // Keeping the accepted key raises exactly one profileChanged.
        QCOMPARE(redraws.size(), 1);
        // The last recorded request is the check search. Its JSON body asks for the title Founder
        // alone.
        const QJsonObject asked = QJsonDocument::fromJson(m_apollo.requests().constLast().body).object();
        QCOMPARE(asked.value(QLatin1StringView("person_titles")).toVariant().toStringList(),
                 QStringList{QStringLiteral("Founder")});
        // The test search's people are not kept.
        QVERIFY(state.profile().prospects.empty());
    }

    void searchUsesTheStoredKey()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) { p.acquisition.titles = {QStringLiteral("Owner")}; });
        // With no key stored, the search sends no request and reports 0 people found.
        QCOMPARE(QCoro::waitFor(state.operations().acquisition().searchProspects()), 0);
        QVERIFY(m_apollo.requests().isEmpty());

        SecureStore::writeSecret(QByteArrayLiteral("stored-key"), SecureStore::apolloKeyAccount);
        QCOMPARE(QCoro::waitFor(state.operations().acquisition().searchProspects()), 1);
        // The key is read from the keyring at search time and sent as the x-api-key header.
        QCOMPARE(m_apollo.requests().constLast().headers.value("x-api-key"), QByteArray("stored-key"));
        QCOMPARE(state.profile().prospects.front().name, QStringLiteral("Ada Lovelace"));

        // After the key is removed, the search again reports 0, and the request count stays at 1,
        // so no request was sent.
        state.operations().acquisition().removeApolloKey();
        QVERIFY(!SecureStore::secretStored(SecureStore::apolloKeyAccount));
        QCOMPARE(QCoro::waitFor(state.operations().acquisition().searchProspects()), 0);
        QCOMPARE(m_apollo.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAcquisitionOps)
#include "tst_acquisitionops.moc"
