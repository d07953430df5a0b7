/*
 * Tests the booking-account sync, booking-page publishing, service-key connection and
 * booking-settings operations against a local HTTP test server. The server's handler reads
 * m_status and m_reply when each request arrives, so a test sets the next answer just before
 * calling syncAccount, publishBookingPage or connectServiceKey. It then checks the profile, the
 * toast, the account error and the recorded requests. init wipes the secure store, clears recorded
 * requests, resets the answer to an empty booking list with status 200, and pins the test clock;
 * cleanup unpins the clock.
 */
#include "TestClock.h"
#include "TestHttpServer.h"
#include "model/AppState.h"
#include "operations/BookingOperations.h"
#include "operations/Operations.h"
#include "services/Account.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

#include <algorithm>
#include <functional>

using namespace nomira;
using test::TestHttpServer;

namespace {

// Builds one booking as the service lists it, always with slug "mira"; callers insert extra
// members such as "note" into the returned object.
QJsonObject booking(const QString& id, const QString& startsAt, qint64 minutes, const QString& guest,
                    const QString& email)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("slug"), QStringLiteral("mira")},
                       {QStringLiteral("starts_at"), startsAt},
                       {QStringLiteral("duration"), minutes},
                       {QStringLiteral("guest_name"), guest},
                       {QStringLiteral("guest_email"), email}};
}

// Wraps the bookings under "bookings" and, unless withSlug is false, adds "bookingSlug": "mira". A
// reply without the slug still clears a sync error, but a publish answered with it reports "Could
// not publish.".
QByteArray reply(const QJsonArray& bookings, bool withSlug = true)
{
    QJsonObject object{{QStringLiteral("bookings"), bookings}};
    if (withSlug)
        object.insert(QStringLiteral("bookingSlug"), QStringLiteral("mira"));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class TestBookingSync : public QObject {
    Q_OBJECT
    TestHttpServer m_service;
    // Body of every answer, read anew on each request by the handler set in initTestCase.
    QByteArray m_reply;
    // Status of every answer; publishAndFailure and the 401 and 409 cases change it mid-test.
    int m_status = 200;
    // Base settings shared by all tests; timerSyncsAgain copies them to shorten the sync interval.
    ServiceSettings m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        // The lambda captures this rather than the current values, so later changes to m_status
        // and m_reply take effect on the next request.
        m_service.setHandler(
            [this](const TestHttpServer::Request&) { return TestHttpServer::json(m_status, m_reply); });
        m_settings.account.baseUrl = m_service.baseUrl();
        m_settings.account.timeout = std::chrono::seconds(5);
        // A notice lasts a minute here, so toast() still returns it when the test compares it.
        m_settings.timings.noticeMilliseconds = 60 * 1000;
    }

    void init()
    {
        // Each test starts with no stored credential and no saved profile, which is what
        // noCredentialSendsNothing relies on.
        QVERIFY(SecureStore::eraseAll().complete());
        m_service.clearRequests();
        m_status = 200;
        m_reply = reply({});
        // With the clock pinned, lastAccountSync is a fixed value; tests that advance it can tell
        // a failed sync from the last good one.
        TestClock::pin(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { TestClock::unpin(); }

    // Without a stored key, a sync sends no request, records no sync time and sets no error.
    void noCredentialSendsNothing()
    {
        AppState state(m_settings);
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QVERIFY(m_service.requests().isEmpty());
        QVERIFY(!state.profile().lastAccountSync);
        QVERIFY(!state.operations().booking().accountError());
    }

    void importsNewBookingsOnce()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        state.startBackgroundWork();
        QTRY_COMPARE(m_service.requests().size(), 1); // the sync at start
        // Waiting for the start-up sync to finish with the empty reply keeps it from racing the
        // contacts and reply set below.
        QTRY_VERIFY(state.profile().lastAccountSync);
        // The stored address differs in case from the booking's; the booking still links to this
        // contact, so address matching ignores case.
        const Contact known{.name = QStringLiteral("Known"), .email = QStringLiteral("Known@Example.com")};
        state.updateProfile([&](Profile& p) { p.contacts = {known}; });

        QJsonObject withNote = booking(QStringLiteral("b1"), QStringLiteral("2025-03-04T09:30:00.000Z"), 45,
                                       QStringLiteral("Known"), QStringLiteral("known@example.com"));
        withNote.insert(QStringLiteral("note"), QStringLiteral("About the logo"));
        // Six bookings: b1 with a note, b2, b3 with a +01:00 offset for the same guest as b2, b4
        // with a time lacking "T" and zone, one with an empty id, and b6 lasting zero minutes; the
        // last three are skipped.
        m_reply = reply({withNote,
                         booking(QStringLiteral("b2"), QStringLiteral("2025-03-04T11:00:00Z"), 30,
                                 QStringLiteral("New Guest"), QStringLiteral("new@example.com")),
                         booking(QStringLiteral("b3"), QStringLiteral("2025-03-05T11:00:00+01:00"), 30,
                                 QStringLiteral("New Guest"), QStringLiteral("new@example.com")),
                         booking(QStringLiteral("b4"), QStringLiteral("2025-03-04 09:30"), 30,
                                 QStringLiteral("Bad Time"), QStringLiteral("bad@example.com")),
                         booking(QString(), QStringLiteral("2025-03-04T09:30:00Z"), 30,
                                 QStringLiteral("No Id"), QStringLiteral("noid@example.com")),
                         booking(QStringLiteral("b6"), QStringLiteral("2025-03-04T09:30:00Z"), 0,
                                 QStringLiteral("No Length"), QStringLiteral("zero@example.com"))});
        QCoro::waitFor(state.operations().booking().syncAccount(false));

        const Profile& p = state.profile();
        // Three events (b1, b2, b3) and two contacts: the known one plus one new contact shared by
        // b2 and b3.
        QCOMPARE(p.events.size(), size_t(3));
        QCOMPARE(p.contacts.size(), size_t(2));
        // The new contact sits at index 0, ahead of the contact that was already there.
        QCOMPARE(p.contacts[0].email, QStringLiteral("new@example.com"));
        QCOMPARE(p.contacts[0].notes, QStringLiteral("Booked via your page"));
        QCOMPARE(p.events[0].contactID, known.id);
        // 45 minutes gives 45 × 60 = 2700 seconds between start and end.
        QCOMPARE(p.events[0].end.seconds - p.events[0].start.seconds, 2700.0);
        QCOMPARE(p.events[0].notes, QStringLiteral("About the logo\n[booking b1]"));
        QCOMPARE(p.events[0].title, QStringLiteral("Known · booked call"));
        // A booking without a note still gets a newline before its marker.
        QCOMPARE(p.events[1].notes, QStringLiteral("\n[booking b2]"));
        QCOMPARE(p.events[1].contactID, p.contacts[0].id);
        QCOMPARE(p.events[2].contactID, p.contacts[0].id);
        // 11:00 at +01:00 is stored as 10:00 UTC.
        QCOMPARE(p.events[2].start.toDateTime(), QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC));
        QCOMPARE(
            state.toast(),
            QStringLiteral("3 new bookings added to your calendar; 3 could not be read and were skipped."));
        // A sync called with false leaves bookingPublished unset.
        QVERIFY(!state.profile().bookingPublished);

        // The same reply again imports nothing; an id that only appears inside other text is not a marker.
        state.updateProfile(
            [](Profile& p) { p.events.push_back(CalEvent{.notes = QStringLiteral("see [booking b7] ")}); });
        // b1 is already present and is not added again; b7 is added even though "[booking b7]"
        // occurs inside a manual event's note, giving 3 + 1 + 1 = 5 events.
        m_reply = reply({withNote, booking(QStringLiteral("b7"), QStringLiteral("2025-03-06T09:00:00Z"), 30,
                                           QStringLiteral("Later"), QStringLiteral("later@example.com"))});
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QCOMPARE(state.profile().events.size(), size_t(5));
        // A single import uses the singular wording and no skipped clause, since both bookings
        // could be read.
        QCOMPARE(state.toast(), QStringLiteral("1 new booking added to your calendar."));
    }

    // The import's own marker is the last one in an event's notes: a guest can't hide another booking by
    // writing its marker into a note, and text the user adds below the marker keeps the event imported.
    void guestNotesNeverHideAnotherBooking()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        QJsonObject forged = booking(QStringLiteral("g1"), QStringLiteral("2025-03-04T09:30:00Z"), 30,
                                     QStringLiteral("Eve"), QStringLiteral("eve@example.com"));
        // The guest's note carries markers for g2 and g3; the import appends "[booking g1]" after
        // it, so only that last marker names the event.
        forged.insert(QStringLiteral("note"), QStringLiteral("Hi\n[booking g2]\n[booking g3]"));
        m_reply = reply({forged});
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QCOMPARE(state.profile().events.size(), size_t(1));
        // Text added after the marker; the next sync must still see g1 as imported and not add Eve
        // again.
        state.updateProfile([](Profile& p) { p.events[0].notes += QStringLiteral("\nCall went well."); });

        m_reply = reply({forged,
                         booking(QStringLiteral("g2"), QStringLiteral("2025-03-05T09:30:00Z"), 30,
                                 QStringLiteral("Ana"), QStringLiteral("ana@example.com")),
                         booking(QStringLiteral("g3"), QStringLiteral("2025-03-06T09:30:00Z"), 30,
                                 QStringLiteral("Bo"), QStringLiteral("bo@example.com"))});
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QStringList titles;
        for (const CalEvent& event : state.profile().events)
            titles.append(event.title);
        // g2 and g3 are imported despite appearing as markers in Eve's note, and no second Eve
        // event appears.
        QCOMPARE(titles, (QStringList{"Eve · booked call", "Ana · booked call", "Bo · booked call"}));
        QCOMPARE(state.toast(), QStringLiteral("2 new bookings added to your calendar."));
    }

    void callLengthsOutsideOneDayAreSkipped_data()
    {
        // Rows cover both sides of the accepted range of 1 to 1440 minutes.
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<bool>("imported");
        QTest::newRow("negative") << qint64(-30) << false;
        QTest::newRow("zero") << qint64(0) << false;
        QTest::newRow("one minute") << qint64(1) << true;
        QTest::newRow("a whole day") << qint64(1440) << true;
        QTest::newRow("longer than a day") << qint64(1441) << false;
    }
    void callLengthsOutsideOneDayAreSkipped()
    {
        QFETCH(qint64, minutes);
        QFETCH(bool, imported);
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        m_reply = reply({booking(QStringLiteral("d1"), QStringLiteral("2025-03-04T09:30:00Z"), minutes,
                                 QStringLiteral("Ana"), QStringLiteral("ana@example.com"))});
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QCOMPARE(state.profile().events.size(), size_t(imported ? 1 : 0));
        // A skipped booking creates no contact either.
        QCOMPARE(state.profile().contacts.size(), size_t(imported ? 1 : 0));
    }

    // Guests' texts are kept without control characters and within their lengths; bookings that cannot
    // be read are counted in the notice, once.
    void hostileBookingsAreBoundedAndCounted()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        state.startBackgroundWork();
        QTRY_VERIFY(state.profile().lastAccountSync);
        // A right-to-left override, a bell and an escape, followed by 10,000 letters; the checks
        // below show the bell and escape removed, the override kept and the name cut to 200
        // characters.
        const QString longName = QStringLiteral("\u202E\u0007Eve\u001b") + QString(10'000, u'e');
        QJsonObject hostile = booking(QStringLiteral("h0"), QStringLiteral("2025-03-04T09:30:00Z"), 30,
                                      longName, QStringLiteral("eve\u0000@example.com"));
        // The backspace is dropped and the note cut: "ab" plus 1,998 letters makes 2,000
        // characters before the marker.
        hostile.insert(QStringLiteral("note"), QStringLiteral("a\bb") + QString(5'000, u'n'));
        QJsonArray bookings{hostile};
        // Indices 1 to 999 hold 166 multiples of 6 with a valid time and 833 impossible dates.
        for (int i = 1; i < 1'000; ++i) {
            const bool impossible = i % 6 != 0;
            bookings.append(booking(QStringLiteral("h%1").arg(i),
                                    impossible ? QStringLiteral("2025-13-45T99:00:00Z")
                                               : QStringLiteral("2025-03-05T09:30:00Z"),
                                    30, QStringLiteral("Guest"), QStringLiteral("guest@example.com")));
        }
        // An id holding a NUL character, with a valid time, is counted among the unreadable ones:
        // 833 + 1 = 834 skipped, and 1 + 166 = 167 imported.
        bookings.append(booking(QStringLiteral("id\u0000"), QStringLiteral("2025-03-05T09:30:00Z"), 30,
                                QStringLiteral("Guest"), QStringLiteral("guest@example.com")));
        m_reply = reply(bookings);
        QCoro::waitFor(state.operations().booking().syncAccount(false));

        const Profile& p = state.profile();
        QCOMPARE(p.events.size(), size_t(167));
        // Dereferencing assumes Eve's contact exists; the address comparison shows the NUL was
        // stripped from the e-mail.
        const auto eve = *std::find_if(p.contacts.begin(), p.contacts.end(),
                                       [](const Contact& c) { return c.email == u"eve@example.com"; });
        QCOMPARE(eve.name.size(), 200);
        QVERIFY(eve.name.startsWith(QStringLiteral("\u202EEve")));
        QCOMPARE(eve.email, QStringLiteral("eve@example.com"));
        QCOMPARE(p.events.front().contactID, eve.id);
        QCOMPARE(p.events.front().title, eve.name + QStringLiteral(" \u00B7 booked call"));
        QCOMPARE(p.events.front().notes,
                 QStringLiteral("ab") + QString(1'998, u'n') + QStringLiteral("\n[booking h0]"));
        QCOMPARE(state.toast(),
                 QStringLiteral(
                     "167 new bookings added to your calendar; 834 could not be read and were skipped."));

        // The same reply again says nothing: nothing new was added, and the skipped ones were said.
        QSignalSpy notices(&state, &AppState::toastChanged);
        // Every booking is either already imported or was already reported as skipped, so no
        // toastChanged is emitted.
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QCOMPARE(state.profile().events.size(), size_t(167));
        QCOMPARE(notices.count(), 0);
    }

    // A reply listing more bookings than one sync brings stores none of them, and says why.
    void aReplyPastItsBoundsStoresNothing()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        state.startBackgroundWork();
        QTRY_VERIFY(state.profile().lastAccountSync);
        const Date lastGood = *state.profile().lastAccountSync;
        // Moves the clock so that a sync time written by the failing sync would differ from
        // lastGood.
        TestClock::advance(60 * 1000);
        QJsonArray bookings;
        // The loop runs to maxBookings inclusive, one booking more than the limit.
        for (qsizetype i = 0; i <= Account::maxBookings; ++i)
            bookings.append(booking(QStringLiteral("m%1").arg(i), QStringLiteral("2025-03-04T09:30:00Z"), 30,
                                    QStringLiteral("Guest"), QStringLiteral("guest%1@example.com").arg(i)));
        m_reply = reply(bookings);
        QSignalSpy saves(&state, &AppState::profileChanged);
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QCOMPARE(
            state.operations().booking().accountError(),
            std::optional<QString>(QStringLiteral("The service's reply listed more than 2,000 bookings, far "
                                                  "more than one sync brings, so nothing was added.")));
        // No profileChanged: the over-long reply is refused before anything is saved.
        QCOMPARE(saves.size(), 0);
        QVERIFY(state.profile().events.empty() && state.profile().contacts.empty());
        // A refused reply does not count as a sync.
        QCOMPARE(*state.profile().lastAccountSync, lastGood);
    }

    // However many bookings a reply holds, the profile is saved once.
    void aSyncSavesOnce()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        state.startBackgroundWork();
        QTRY_VERIFY(state.profile().lastAccountSync);
        QJsonArray bookings;
        for (int i = 0; i < 200; ++i)
            bookings.append(booking(QStringLiteral("s%1").arg(i), QStringLiteral("2025-03-04T09:30:00Z"), 30,
                                    QStringLiteral("Guest %1").arg(i),
                                    QStringLiteral("guest%1@example.com").arg(i % 50)));
        m_reply = reply(bookings);
        QSignalSpy saves(&state, &AppState::profileChanged);
        // Passing true also publishes the page, which sets bookingPublished.
        QCoro::waitFor(state.operations().booking().syncAccount(true));
        QCOMPARE(saves.size(), 1);
        QCOMPARE(state.profile().events.size(), size_t(200));
        QCOMPARE(state.profile().contacts.size(), size_t(50));
        QVERIFY(state.profile().bookingPublished);
    }

    void emptyGuestAddressMakesANewContact()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        // A contact without an address must not match a booking with an empty guest address.
        const Contact noAddress{.name = QStringLiteral("Somebody")};
        state.updateProfile([&](Profile& p) { p.contacts = {noAddress}; });
        m_reply = reply({booking(QStringLiteral("b1"), QStringLiteral("2025-03-04T09:30:00Z"), 30,
                                 QStringLiteral("Walk-in"), QString())});
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QCOMPARE(state.profile().contacts.size(), size_t(2));
        // The walk-in gets its own new contact, placed first.
        QCOMPARE(state.profile().events.front().contactID, state.profile().contacts.front().id);
    }

    void publishAndFailure()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        state.startBackgroundWork();
        QTRY_VERIFY(state.profile().lastAccountSync);
        QCoro::waitFor(state.operations().booking().syncAccount(true));
        QVERIFY(state.profile().bookingPublished);

        const Date lastGood = *state.profile().lastAccountSync;
        TestClock::advance(60 * 1000);
        // A 500 answer sets the account error but keeps bookingPublished and the previous sync
        // time.
        m_status = 500;
        m_reply = R"({"error":"down"})";
        QCoro::waitFor(state.operations().booking().syncAccount(true));
        QVERIFY(state.operations().booking().accountError());
        QVERIFY(state.profile().bookingPublished);
        QCOMPARE(*state.profile().lastAccountSync, lastGood);

        m_status = 200;
        // A following good sync, even without the slug, clears the error and raises no notice.
        m_reply = reply({}, false);
        QCoro::waitFor(state.operations().booking().syncAccount(false));
        QVERIFY(!state.operations().booking().accountError());
        QVERIFY(state.profile().bookingPublished);
        QVERIFY(!state.toast());
    }

    // One publish at a time; when the service took the call, the notice says whether the page is up.
    void publishingTheBookingPage()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        AppState state(m_settings);
        state.startBackgroundWork();
        QTRY_VERIFY(state.profile().lastAccountSync);
        state.updateProfile([](Profile& p) { p.booking.slug = QStringLiteral("mira"); });
        m_service.clearRequests();
        QSignalSpy publishing(&state.operations().booking(),
                              &BookingOperations::publishingBookingPageChanged);

        // The task is started but not awaited; the publishing flag is already set when the call
        // returns.
        QCoro::Task<void> first = state.operations().booking().publishBookingPage();
        QVERIFY(state.operations().booking().publishingBookingPage());
        // A second publish while the first is in flight sends nothing: one request and two flag
        // changes, on and off.
        QCoro::waitFor(state.operations().booking().publishBookingPage());
        QCoro::waitFor(std::move(first));
        QVERIFY(!state.operations().booking().publishingBookingPage());
        QCOMPARE(publishing.size(), 2);
        QCOMPARE(m_service.requests().size(), 1);
        // The publish request carries the page settings as a "booking" object.
        QVERIFY(QJsonDocument::fromJson(m_service.requests().constLast().body)["booking"].isObject());
        QCOMPARE(state.toast(), QStringLiteral("Booking page updated."));

        // A 200 answer without the slug counts as a failed publish.
        m_reply = reply({}, false);
        QCoro::waitFor(state.operations().booking().publishBookingPage());
        QCOMPARE(state.toast(), QStringLiteral("Could not publish."));

        // A refusal is the account error, without a notice.
        state.notify(QStringLiteral("-"));
        // 409 maps to the taken-name message; the toast set just before stays unchanged.
        m_status = 409;
        QCoro::waitFor(state.operations().booking().publishBookingPage());
        QCOMPARE(state.operations().booking().accountError(),
                 QStringLiteral("That booking link name is taken. Pick another in Booking."));
        QCOMPARE(state.toast(), QStringLiteral("-"));
    }

    // A key is kept only when the service accepts it; the regular sync then runs with it.
    void connectingTheServiceKey()
    {
        AppState state(m_settings);
        // A refused key is reported with the status, never stored, and costs exactly one request.
        m_status = 401;
        CredentialCheck check =
            QCoro::waitFor(state.operations().booking().connectServiceKey(QStringLiteral("wrong")));
        QVERIFY(!check.accepted);
        QCOMPARE(check.text, QStringLiteral("The service answered 401."));
        QVERIFY(!SecureStore::secretText(SecureStore::serviceKeyAccount));
        QCOMPARE(m_service.requests().size(), 1);

        m_status = 200;
        // The accepted key is stored, and the sync that follows brings the count to three
        // requests: two checks and one sync.
        check = QCoro::waitFor(state.operations().booking().connectServiceKey(QStringLiteral("right")));
        QVERIFY(check.accepted);
        QCOMPARE(check.text, QStringLiteral("✓ The service accepted the key. Saved to the keyring."));
        QCOMPARE(SecureStore::secretText(SecureStore::serviceKeyAccount), QStringLiteral("right"));
        QTRY_VERIFY(state.profile().lastAccountSync);
        QCOMPARE(m_service.requests().size(), 3);
        // Neither the key checks nor that sync publish the page.
        for (const TestHttpServer::Request& request : m_service.requests())
            QVERIFY(!QJsonDocument::fromJson(request.body).object().contains(QLatin1StringView("booking")));
    }

    // The sync sends the stored key, and the user's name with the booking page; the profile's own copy of
    // the name must come through untouched, also into the next save.
    void syncKeepsTheUserName()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        // Built at run time: a literal's static data would survive a double release unnoticed.
        const QString name = QString::fromUtf8("Zoë Ångström-Okafor");
        {
            // The first state saves the name and slug, then is destroyed, so the second state
            // reads them from disk.
            AppState first(m_settings);
            first.startBackgroundWork();
            QTRY_VERIFY(first.profile().lastAccountSync);
            first.updateProfile([&](Profile& p) {
                p.userName = name;
                p.booking.slug = QStringLiteral("mira");
            });
            QVERIFY(first.saver().flush());
        }
        // Only the second state's requests are counted from here.
        m_service.clearRequests();

        // The sync at start runs with the name as read from disk; then one that publishes the page.
        AppState state(m_settings);
        state.startBackgroundWork();
        // One request from the start-up sync, then one more from the publishing sync below.
        QTRY_COMPARE(m_service.requests().size(), 1);
        QCoro::waitFor(state.operations().booking().syncAccount(true));
        QVERIFY(state.profile().bookingPublished);
        QCOMPARE(m_service.requests().size(), 2);
        for (const TestHttpServer::Request& request : m_service.requests()) {
            const QJsonDocument body = QJsonDocument::fromJson(request.body);
            // Both requests carry the stored credential under the account's credential member.
            QCOMPARE(body[Account::credentialMember()].toString(), QStringLiteral("credential"));
        }
        const QJsonDocument published = QJsonDocument::fromJson(m_service.requests().constLast().body);
        // The published page carries the user's name as ownerName.
        QCOMPARE(published[QLatin1StringView("booking")][QLatin1StringView("ownerName")].toString(), name);

        state.updateProfile([](Profile& p) { p.business = QStringLiteral("Bookbinding"); });
        // Changing another field must leave the name's bytes intact in memory and in the next
        // saved file.
        QCOMPARE(state.profile().userName.toUtf8(), name.toUtf8());
        QVERIFY(state.saver().flush());
        const std::optional<Profile> saved = SecureStore::read().profile;
        QVERIFY(saved);
        QCOMPARE(saved->userName.toUtf8(), name.toUtf8());
    }

    void timerSyncsAgain()
    {
        SecureStore::writeSecret(QByteArrayLiteral("credential"), SecureStore::serviceKeyAccount);
        ServiceSettings settings = m_settings;
        // With a 100 ms interval, at least three requests mean the timer synced again after the
        // start-up sync.
        settings.timings.accountSyncMilliseconds = 100;
        AppState state(settings);
        state.startBackgroundWork();
        QTRY_VERIFY(m_service.requests().size() >= 3);
    }

    // A tap takes every copy of an on choice away and adds an off one; lengths stay ascending.
    void bookingChoicesToggle()
    {
        AppState state(m_settings);
        state.updateProfile([](Profile& p) {
            // Weekday 2 appears twice, so a single toggle must remove both copies.
            p.booking.weekdays = {2, 4, 2};
            p.booking.durations = {30, 90};
        });
        state.operations().booking().toggleBookingWeekday(2);
        state.operations().booking().toggleBookingWeekday(7);
        state.operations().booking().toggleBookingLength(45);
        state.operations().booking().toggleBookingLength(15);
        state.operations().booking().toggleBookingLength(90);
        QVERIFY(state.saver().flush());
        const BookingSettings booking = SecureStore::load()->booking;
        // Toggling 2 leaves {4}, adding 7 gives {4, 7}; lengths 45 and 15 are added and 90
        // removed, kept ascending as {15, 30, 45}.
        QCOMPARE(booking.weekdays, (std::vector<qint64>{4, 7}));
        QCOMPARE(booking.durations, (std::vector<qint64>{15, 30, 45}));
    }

    void bookingHoursStayInRange_data()
    {
        // Rows show the clamped ranges: start hour 0 to 23, end hour 1 to 24, buffer 0 to 60
        // minutes.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("buffer");
        QTest::newRow("inside every range") << 12 << 12 << 12 << 12;
        QTest::newRow("below") << -1 << 0 << 1 << 0;
        QTest::newRow("zero") << 0 << 0 << 1 << 0;
        QTest::newRow("a day") << 24 << 23 << 24 << 24;
        QTest::newRow("past an hour") << 61 << 23 << 24 << 60;
    }
    void bookingHoursStayInRange()
    {
        QFETCH(int, value);
        AppState state(m_settings);
        // Each setter gets the same raw value; the saved, reloaded settings must hold the clamped
        // ones.
        state.operations().booking().setBookingStartHour(value);
        state.operations().booking().setBookingEndHour(value);
        state.operations().booking().setBookingBuffer(value);
        QVERIFY(state.saver().flush());
        const BookingSettings booking = SecureStore::load()->booking;
        QTEST(int(booking.startHour), "start");
        QTEST(int(booking.endHour), "end");
        QTEST(int(booking.bufferMinutes), "buffer");
    }
};

// Runs the suite without a GUI; the .moc include that follows supplies the meta-object code for
// the Q_OBJECT class in this .cpp.
QTEST_GUILESS_MAIN(TestBookingSync)
#include "tst_bookingsync.moc"
