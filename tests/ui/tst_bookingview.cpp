/*
 * Tests the booking page: the preview of bookable days, the editor that writes booking settings
 * into the profile, the card that publishes the page, and the sheet that checks and saves the
 * service credential. A local HTTP server answers every account call; its status, its slug echo
 * and its delay are fields the handler reads on each request, so a test can change the reply
 * between clicks. Each test builds a fresh AppState on a pinned clock with an empty secure store,
 * then drives widgets found by object name and checks the profile, the labels, the notices and the
 * requests the server saw.
 */
#include "KeyringControl.h"
#include "Parts.h"
#include "TestHttpServer.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"

#include "TestClock.h"
#include "main/settings/SettingsMailPane.h"
#include "model/AppState.h"
#include "modules/booking/BookingCard.h"
#include "modules/booking/BookingEditor.h"
#include "modules/booking/BookingPreview.h"
#include "modules/booking/BookingSchedule.h"
#include "modules/booking/BookingView.h"
#include "modules/booking/ChoiceChip.h"
#include "modules/booking/Stepper.h"
#include "onboarding/OnboardingSetupSteps.h"
#include "operations/BookingOperations.h"
#include "operations/Operations.h"
#include "services/Account.h"
#include "setup/ServiceKeySheet.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

using namespace nomira;
using test::settle;
using test::TestHttpServer;

namespace {

// Monday 14 December 2026, mid-morning.
const QDateTime monday(QDate(2026, 12, 14), QTime(10, 30), Qt::LocalTime);

// Types the text key by key, also characters that have no key of their own.
void type(QWidget* widget, const QString& text)
{
    // Sending each character as text with an unknown key lets characters such as "Ö", which
    // QTest::keyClicks cannot map to a key, still reach the editor as input.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Flattens preview days into one comparable line each, so a day without slots collapses to just
// its weekday and day number, for example "Sat 30".
QStringList dayLines(const std::vector<BookingSchedule::Day>& days)
{
    QStringList lines;
    // The weekday and day number come first, then the slots, all joined by single spaces.
    for (const auto& day : days)
        lines.append((QStringList{day.weekday, QString::number(day.dayOfMonth)} + day.slots).join(u' '));
    return lines;
}

// Keeps the labels' order, so comparisons also check the order the view lays them out in.
QStringList texts(const QList<QLabel*>& labels)
{
    QStringList shown;
    for (const QLabel* label : labels)
        shown.append(label->text());
    return shown;
}

// The preview's length chips.
QStringList chipTexts(const QWidget& view)
{
    // Only parts that are shown count, so chips for lengths that were removed do not appear.
    return texts(test::shownParts<QLabel>(view, QStringLiteral("previewLength")));
}

// Per day column of the preview: its weekday, day of the month and slots.
QList<QStringList> dayTexts(const QWidget& view)
{
    QList<QStringList> days;
    // Direct children only, so each inner list holds exactly the weekday, the day number and the
    // slot labels of one column.
    for (const QWidget* day : test::shownParts<QWidget>(view, QStringLiteral("previewDay")))
        days.append(texts(day->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)));
    return days;
}

// Converts to QList so QCOMPARE can print both sides when a stored list differs.
QList<qint64> list(const std::vector<qint64>& values)
{
    return QList<qint64>(values.begin(), values.end());
}

} // namespace

// The booking page module: preview, editor, card, publishing and the service credential.
class tst_BookingView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> m_state;
    // Serves every account call made by the code under test; its recorded requests show what was
    // sent.
    TestHttpServer m_service;
    // The HTTP status given for an accepted credential; 401 is sent for any other credential
    // whatever this holds.
    int m_status = 200;
    // When false, the reply leaves out bookingSlug, which the card treats as a failed publish.
    bool m_withSlug = true;
    // Delays each reply, which keeps a publish running long enough to click again while it is in
    // progress.
    int m_delayMs = 0;
    // Shared by every AppState the tests build, so the server address and timings are set once in
    // initTestCase.
    ServiceSettings m_settings;

    // Parses the body of the most recent request; callers use it only after a request has been
    // recorded.
    QJsonObject lastRequest() const
    {
        return QJsonDocument::fromJson(m_service.requests().constLast().body).object();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The server must be listening before its base URL is copied into the settings below.
        QVERIFY(m_service.listen());
        m_service.setHandler([this](const TestHttpServer::Request& request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            // The stand-in knows one credential.
            if (body.value(Account::credentialMember()).toString() != QLatin1StringView("right-key"))
                return TestHttpServer::json(401, "{}");
            // Every accepted reply carries an empty bookings list, so syncs succeed without
            // bringing in any bookings.
            QJsonObject reply{{QStringLiteral("bookings"), QJsonArray()}};
            // The slug is echoed from the request's booking object, so a publish of "mira" gets
            // "mira" back.
            if (m_withSlug && body.contains(QLatin1StringView("booking")))
                reply.insert(QStringLiteral("bookingSlug"), body["booking"]["slug"]);
            TestHttpServer::Response response =
                TestHttpServer::json(m_status, QJsonDocument(reply).toJson(QJsonDocument::Compact));
            // Read per request, so a change made between clicks applies to the next reply.
            response.delayMs = m_delayMs;
            return response;
        });
        // Points the account code at the local server; the preview address and the published link
        // are built from this URL.
        m_settings.account.baseUrl = m_service.baseUrl();
        m_settings.account.timeout = std::chrono::seconds(5);
        // Keeps notices up for a minute, longer than any wait in these tests, so a toast can still
        // be read after it appears.
        m_settings.timings.noticeMilliseconds = 60000;
    }

    void init()
    {
        // Each test starts without a stored credential, which is why the card first asks for an
        // account.
        QVERIFY(SecureStore::eraseAll().complete());
        m_service.clearRequests();
        m_status = 200;
        m_withSlug = true;
        m_delayMs = 0;
        // Pinned before AppState is built, so everything it computes from the current time sees
        // the same Monday morning.
        TestClock::pin(monday);
        // A fresh state per test keeps profile edits and published flags from leaking between
        // tests.
        m_state = std::make_unique<AppState>(m_settings);
        m_state->updateProfile([](Profile& p) { p.userName = QStringLiteral("Mira"); });
    }

    void cleanup()
    {
        // The state goes first so nothing still running reads the real clock after it is unpinned.
        m_state.reset();
        TestClock::unpin();
    }

    // Weekdays are numbered from Sunday as 1 to Saturday as 7, so 2 to 6 are Monday to Friday.
    void days_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QList<qint64>>("weekdays");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("expected");

        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // The working week used by most rows, Monday to Friday.
        const QList<qint64> workdays{2, 3, 4, 5, 6};
        QTest::newRow("defaults from a Monday")
            << monday << english << workdays << 9 << 17
            << QStringList{"Mon 14 09:00 10:00 11:00", "Tue 15 09:00 10:00 11:00", "Wed 16 09:00 10:00 11:00",
                           "Thu 17 09:00 10:00 11:00", "Fri 18 09:00 10:00 11:00"};
        // The preview always covers five consecutive days and keeps Friday's morning slots even
        // though the pinned time is late at night; weekend days show with no slots and the count
        // restarts at 1 in the next month.
        QTest::newRow("from a Friday over the weekend and the month's end")
            << QDateTime(QDate(2027, 1, 29), QTime(23, 50), Qt::LocalTime) << english << workdays << 9 << 17
            << QStringList{"Fri 29 09:00 10:00 11:00", "Sat 30", "Sun 31", "Mon 1 09:00 10:00 11:00",
                           "Tue 2 09:00 10:00 11:00"};
        // With only Sunday and Monday on, Monday is the single day in range; a start of 23 and an
        // end of 24 give one slot.
        QTest::newRow("late single hour")
            << monday << english << QList<qint64>{1, 2} << 23 << 24
            << QStringList{"Mon 14 23:00", "Tue 15", "Wed 16", "Thu 17", "Fri 18"};
        // An end before the start leaves every day empty rather than failing.
        QTest::newRow("end before start") << monday << english << workdays << 17 << 9
                                          << QStringList{"Mon 14", "Tue 15", "Wed 16", "Thu 17", "Fri 18"};
        QTest::newRow("one hour") << monday << english << workdays << 9 << 10
                                  << QStringList{"Mon 14 09:00", "Tue 15 09:00", "Wed 16 09:00",
                                                 "Thu 17 09:00", "Fri 18 09:00"};
        // Hours are clamped to the day: a start of -3 acts as 0, so an end of 2 gives the 00:00
        // and 01:00 slots.
        QTest::newRow("hours stored below the day")
            << monday << english << QList<qint64>{2} << -3 << 2
            << QStringList{"Mon 14 00:00 01:00", "Tue 15", "Wed 16", "Thu 17", "Fri 18"};
        QTest::newRow("hours stored beyond the day")
            << monday << english << QList<qint64>{2} << 22 << 26
            << QStringList{"Mon 14 22:00 23:00", "Tue 15", "Wed 16", "Thu 17", "Fri 18"};
        // Huge stored values clamp to 0 and 24; the preview still lists only the first three
        // slots, as with the defaults of 9 to 17.
        QTest::newRow("hours stored far out of range")
            << monday << english << workdays << -300'000'000 << 300'000'000
            << QStringList{"Mon 14 00:00 01:00 02:00", "Tue 15 00:00 01:00 02:00", "Wed 16 00:00 01:00 02:00",
                           "Thu 17 00:00 01:00 02:00", "Fri 18 00:00 01:00 02:00"};
        // No weekday on still yields five empty columns.
        QTest::newRow("every day off") << monday << english << QList<qint64>{} << 9 << 17
                                       << QStringList{"Mon 14", "Tue 15", "Wed 16", "Thu 17", "Fri 18"};
        // Weekday names come from the given locale's short form, and with only 1 on, Sunday is the
        // single day with slots.
        QTest::newRow("German abbreviations, Sunday on")
            << QDateTime(QDate(2026, 12, 19), QTime(8, 0), Qt::LocalTime)
            << QLocale(QLocale::German, QLocale::Germany) << QList<qint64>{1} << 0 << 2
            << QStringList{"Sa. 19", "So. 20 00:00 01:00", "Mo. 21", "Di. 22", "Mi. 23"};
    }

    void days()
    {
        QFETCH(QDateTime, now);
        QFETCH(QLocale, locale);
        QFETCH(QList<qint64>, weekdays);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QStringList, expected);
        BookingSettings settings;
        // BookingSettings stores weekdays in a std::vector, so the QList from the data row is
        // copied in.
        settings.weekdays.assign(weekdays.begin(), weekdays.end());
        settings.startHour = start;
        settings.endHour = end;
        // Calls the schedule directly with the row's time and locale, without any widget or
        // AppState.
        QCOMPARE(dayLines(BookingSchedule::previewDays(settings, now, locale)), expected);
    }

    void editorWritesTheProfile()
    {
        // The view edits the profile in m_state and publishes through its booking operations.
        BookingView view(m_state.get(), &m_state->operations().booking());
        QCOMPARE(test::part<QLabel>(view, "previewTitle")->text(), QStringLiteral("Book a call"));
        QCOMPARE(test::part<QLabel>(view, "previewOwner")->text(), QStringLiteral("with Mira"));
        QCOMPARE(chipTexts(view), QStringList{"30 min"});
        // Five day columns, the same count the schedule test shows.
        QCOMPARE(dayTexts(view).size(), 5);
        QCOMPARE(dayTexts(view).first(), (QStringList{"Mon", "14", "09:00", "10:00", "11:00"}));
        const QString host = m_service.baseUrl().host();
        // The address uses the server's host and a placeholder name while no slug has been typed.
        QCOMPARE(test::part<QLabel>(view, "previewAddress")->text(), host + QStringLiteral("/b/your-name"));

        // Chips: a day on is appended, lengths stay sorted, a tap on an on chip removes it.
        test::part<ChoiceChip>(view, "weekday-1")->click();
        settle();
        // Sunday is appended after the existing days rather than sorted in.
        QCOMPARE(list(m_state->profile().booking.weekdays), (QList<qint64>{2, 3, 4, 5, 6, 1}));
        QVERIFY(test::part<ChoiceChip>(view, "weekday-1")->isOn());
        test::part<ChoiceChip>(view, "weekday-3")->click();
        settle();
        // Turning Tuesday off removes it from the list and the Tuesday column loses its slots.
        QCOMPARE(list(m_state->profile().booking.weekdays), (QList<qint64>{2, 4, 5, 6, 1}));
        QCOMPARE(dayTexts(view).at(1), (QStringList{"Tue", "15"}));
        test::part<ChoiceChip>(view, "length-15")->click();
        // A fifteen minute length is inserted before thirty, keeping lengths in ascending order.
        QCOMPARE(list(m_state->profile().booking.durations), (QList<qint64>{15, 30}));
        test::part<ChoiceChip>(view, "length-30")->click();
        settle();
        // A second tap on an on chip turns it off, leaving only fifteen minutes.
        QCOMPARE(list(m_state->profile().booking.durations), (QList<qint64>{15}));
        QVERIFY(!test::part<ChoiceChip>(view, "length-30")->isOn());
        QCOMPARE(chipTexts(view), QStringList{"15 min"});

        // A stored length the editor does not offer shows in the preview and stays.
        m_state->updateProfile([](Profile& p) { p.booking.durations = {20}; });
        settle();
        // A stored twenty minutes has no chip in the editor but still reaches the preview.
        QCOMPARE(chipTexts(view), QStringList{"20 min"});
        test::part<ChoiceChip>(view, "length-60")->click();
        // Adding sixty keeps the unoffered twenty rather than dropping it.
        QCOMPARE(list(m_state->profile().booking.durations), (QList<qint64>{20, 60}));

        // Steppers, one step at a time, within their ranges.
        test::part<Stepper>(view, "startHour")->stepUp();
        settle();
        // One step raises the start hour from 9 to 10, and the preview's first slot moves with it.
        QCOMPARE(m_state->profile().booking.startHour, 10);
        QCOMPARE(test::part<Stepper>(view, "startHour")->text(), QStringLiteral("10:00"));
        QCOMPARE(dayTexts(view).first(), (QStringList{"Mon", "14", "10:00", "11:00", "12:00"}));
        // From 23, two steps reach only 24, so the end hour stops at the end of the day.
        test::part<Stepper>(view, "endHour")->setValue(23);
        test::part<Stepper>(view, "endHour")->stepUp();
        test::part<Stepper>(view, "endHour")->stepUp();
        QCOMPARE(m_state->profile().booking.endHour, 24);
        // The first step of the buffer stores 20 minutes.
        test::part<Stepper>(view, "buffer")->stepUp();
        QCOMPARE(m_state->profile().booking.bufferMinutes, 20);
        // From 55 two steps stop at 60, the buffer's upper limit.
        test::part<Stepper>(view, "buffer")->setValue(55);
        test::part<Stepper>(view, "buffer")->stepUp();
        test::part<Stepper>(view, "buffer")->stepUp();
        settle();
        QCOMPARE(m_state->profile().booking.bufferMinutes, 60);
        QCOMPARE(test::part<Stepper>(view, "buffer")->text(), QStringLiteral("60 min"));

        // Texts are stored as typed; the address shows the link name unencoded.
        type(test::part<TextRow>(view, "slugField")->editor(), QStringLiteral(" Mira Ö"));
        settle();
        QCOMPARE(m_state->profile().booking.slug, QStringLiteral(" Mira Ö"));
        // The preview's address shows the slug raw, space and umlaut included.
        QCOMPARE(test::part<QLabel>(view, "previewAddress")->text(), host + QStringLiteral("/b/ Mira Ö"));
        // Clearing the field first so keyClicks gives the whole new title.
        test::part<TextRow>(view, "titleField")->setText(QString());
        QTest::keyClicks(test::part<TextRow>(view, "titleField")->editor(), QStringLiteral("Intro call"));
        settle();
        QCOMPARE(m_state->profile().booking.title, QStringLiteral("Intro call"));
        QCOMPARE(test::part<QLabel>(view, "previewTitle")->text(), QStringLiteral("Intro call"));
    }

    void publish()
    {
        // The card lives inside the view and is found by its type.
        BookingView view(m_state.get(), &m_state->operations().booking());
        BookingCard* card = test::part<BookingCard>(view);

        // Without a credential: only the need and the way to connect; the editor still saves.
        QCOMPARE(test::part<QLabel>(card, "bookingStatus")->text(), QStringLiteral("Needs your account"));
        QVERIFY(test::part<QLabel>(card, "bookingExplanation")->isVisibleTo(card));
        QVERIFY(!test::part<PrimaryButton>(card, "publishButton")->isVisibleTo(card));
        QVERIFY(!test::part<QLabel>(card, "bookingLink")->isVisibleTo(card));
        QVERIFY(!test::part<QLabel>(card, "bookingError")->isVisibleTo(card));
        QVERIFY(test::part<GhostButton>(card, "connectButton")->isVisibleTo(card));

        // Stored straight into the secure store, so the view only sees it after refreshViews.
        SecureStore::writeSecret(QByteArrayLiteral("right-key"), SecureStore::serviceKeyAccount);
        m_state->refreshViews();
        settle();
        QCOMPARE(test::part<QLabel>(card, "bookingStatus")->text(), QStringLiteral("Not published yet"));
        QVERIFY(!test::part<QLabel>(card, "bookingExplanation")->isVisibleTo(card));
        QVERIFY(!test::part<GhostButton>(card, "connectButton")->isVisibleTo(card));
        QCOMPARE(test::part<PrimaryButton>(card, "publishButton")->text(), QStringLiteral("Publish page"));
        // Publishing stays off while no slug is set.
        QVERIFY(!test::part<PrimaryButton>(card, "publishButton")->isEnabled());
        QTest::keyClicks(test::part<TextRow>(view, "slugField")->editor(), QStringLiteral("mi"));
        settle();
        // Two characters are not yet enough for a slug; four, after the next keys, are.
        QVERIFY(!test::part<PrimaryButton>(card, "publishButton")->isEnabled());
        QTest::keyClicks(test::part<TextRow>(view, "slugField")->editor(), QStringLiteral("ra"));
        settle();
        QVERIFY(test::part<PrimaryButton>(card, "publishButton")->isEnabled());

        // Success: published, the whole link, "Update page"; no second publish while one runs.
        m_delayMs = 300;
        test::part<PrimaryButton>(card, "publishButton")->click();
        // The button turns off as soon as a publish starts.
        QVERIFY(!test::part<PrimaryButton>(card, "publishButton")->isEnabled());
        // Clicked while disabled, so no second request goes out; the request count below confirms
        // it.
        test::part<PrimaryButton>(card, "publishButton")->click();
        QTRY_COMPARE(m_state->toast(), QStringLiteral("Booking page updated."));
        settle();
        // A single request despite two clicks.
        QCOMPARE(m_service.requests().size(), 1);
        const QJsonObject booking = lastRequest()["booking"].toObject();
        QCOMPARE(booking["slug"].toString(), QStringLiteral("mira"));
        QCOMPARE(booking["ownerName"].toString(), QStringLiteral("Mira"));
        QCOMPARE(booking["durations"].toArray(), QJsonArray{30});
        QVERIFY(m_state->profile().bookingPublished);
        QVERIFY(test::part<PrimaryButton>(card, "publishButton")->isEnabled());
        QCOMPARE(test::part<QLabel>(card, "bookingStatus")->text(), QStringLiteral("Published"));
        QCOMPARE(test::part<PrimaryButton>(card, "publishButton")->text(), QStringLiteral("Update page"));
        // The published link joins the service URL, "b/" and the slug.
        QCOMPARE(test::part<QLabel>(card, "bookingLink")->text(),
                 m_service.baseUrl().toString() + QStringLiteral("b/mira"));

        // The link follows the link name at once; the status does not.
        type(test::part<TextRow>(view, "slugField")->editor(), QStringLiteral(" ö"));
        settle();
        // The card's link encodes the space and the umlaut as UTF-8 percent escapes, unlike the
        // preview's address.
        QCOMPARE(test::part<QLabel>(card, "bookingLink")->text(),
                 m_service.baseUrl().toString() + QStringLiteral("b/mira%20%C3%B6"));
        QCOMPARE(test::part<QLabel>(card, "bookingStatus")->text(), QStringLiteral("Published"));

        // Refused link name: the reason under the button, no notice, still published.
        m_delayMs = 0;
        // A known notice text, so the check below can tell that the refusal raised no new toast.
        m_state->notify(QStringLiteral("-"));
        // A 409 stands for a slug already taken; the card shows the reason in its error line.
        m_status = 409;
        test::part<PrimaryButton>(card, "publishButton")->click();
        QTRY_VERIFY(test::part<QLabel>(card, "bookingError")->isVisibleTo(card));
        QCOMPARE(test::part<QLabel>(card, "bookingError")->text(),
                 QStringLiteral("That booking link name is taken. Pick another in Booking."));
        // The toast is still the marker text, so the refusal produced no notice.
        QCOMPARE(m_state->toast(), QStringLiteral("-"));
        QVERIFY(m_state->profile().bookingPublished);
        QVERIFY(!test::part<GhostButton>(card, "connectButton")->isVisibleTo(card));

        // A reply without a slug: not published, and the notice says so; the error line clears.
        m_status = 200;
        // Accepted credential but no echoed slug, which the card treats as a failed publish.
        m_withSlug = false;
        test::part<PrimaryButton>(card, "publishButton")->click();
        QTRY_COMPARE(m_state->toast(), QStringLiteral("Could not publish."));
        settle();
        QVERIFY(!m_state->profile().bookingPublished);
        QCOMPARE(test::part<QLabel>(card, "bookingStatus")->text(), QStringLiteral("Not published yet"));
        QVERIFY(!test::part<QLabel>(card, "bookingLink")->isVisibleTo(card));
        QVERIFY(!test::part<QLabel>(card, "bookingError")->isVisibleTo(card));

        // A refused credential offers to replace it.
        SecureStore::writeSecret(QByteArrayLiteral("old-key"), SecureStore::serviceKeyAccount);
        test::part<PrimaryButton>(card, "publishButton")->click();
        QTRY_COMPARE(test::part<QLabel>(card, "bookingError")->text(),
                     QStringLiteral("The service answered 401."));
        // A 401 brings back the connect button so the key can be replaced.
        QVERIFY(test::part<GhostButton>(card, "connectButton")->isVisibleTo(card));
    }

    // Behind a locked keyring, screens show whether a secret is stored from what the app remembers, and
    // the syncs nobody asked for skip their turn: nothing asks the user to unlock.
    void aLockedKeyringIsNeverAskedByScreensOrSyncs()
    {
        // Both secrets are stored while the keyring is still unlocked, so the app can remember
        // that they exist.
        SecureStore::writeSecret(QByteArrayLiteral("right-key"), SecureStore::serviceKeyAccount);
        SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);
        m_state->updateProfile([](Profile& p) { p.enabledModules.push_back(Module::mail); });
        // Counted before the screens open, so any sync they set off would show up as an extra
        // request.
        const int requestsBefore = int(m_service.requests().size());
        test::UnlockWatch watch;
        QVERIFY(watch.active());
        QVERIFY(test::lockDefaultCollection());
        // The guard unlocks the keyring however the test leaves, so later tests find it open.
        const auto unlockBeforeLeaving = qScopeGuard([] { QVERIFY(test::unlockDefaultCollection()); });

        BookingView view(m_state.get(), &m_state->operations().booking());
        SettingsMailPane mailPane(m_state.get());
        MailSetupStep mailStep(m_state.get());
        view.show();
        for (const QString& typed : {QStringLiteral("m"), QStringLiteral("i")}) {
            type(test::part<TextRow>(view, "slugField")->editor(), typed);
            type(test::part<TextRow>(view, "titleField")->editor(), typed);
            settle();
        }
        QCOMPARE(test::part<QLabel>(view, "bookingStatus")->text(), QStringLiteral("Not published yet"));
        QCOMPARE(mailPane.findChild<QLabel*>(QStringLiteral("passwordStatus"))->text(),
                 QStringLiteral("Password present in the system keyring."));
        QCOMPARE(mailStep.block(), MailSetupStep::Block::connected);
        // Waits for the coroutine to finish so the request count is final.
        QCoro::waitFor(m_state->operations().booking().syncAccount(false));
        // No new request means the sync skipped its turn instead of reading the locked keyring.
        QCOMPARE(int(m_service.requests().size()), requestsBefore);
        QCOMPARE(watch.unlockRequests(), 0);
    }

    void credentialSheet()
    {
        // Shown, so the sheet has a window to open in.
        BookingView view(m_state.get(), &m_state->operations().booking());
        view.show();
        test::part<GhostButton>(view, "connectButton")->click();
        // The sheet is looked up under the view's window, where the connect button places it.
        auto* sheet = view.window()->findChild<ServiceKeySheet*>();
        QVERIFY(sheet);
        // Testing is off while the key field is empty.
        QVERIFY(!test::part<PrimaryButton>(sheet, "test")->isEnabled());

        // A key the service refuses is not kept.
        test::part<QLineEdit>(sheet, "serviceKey")->setText(QStringLiteral("wrong-key"));
        test::part<PrimaryButton>(sheet, "test")->click();
        QTRY_VERIFY(test::part<QLabel>(sheet, "result")->isVisibleTo(sheet));
        QCOMPARE(test::part<QLabel>(sheet, "result")->text(), QStringLiteral("The service answered 401."));
        QVERIFY(!test::part<PrimaryButton>(sheet, "done")->isVisibleTo(sheet));
        // A refused key leaves the secure store empty.
        QVERIFY(!SecureStore::secretText(SecureStore::serviceKeyAccount));
        QCOMPARE(m_service.requests().size(), 1);
        // The test call sends only the credential, not the booking page.
        QVERIFY(!lastRequest().contains(QLatin1StringView("booking")));

        // The right one is kept after one call, and the card turns.
        test::part<QLineEdit>(sheet, "serviceKey")->setText(QStringLiteral("right-key"));
        test::part<PrimaryButton>(sheet, "test")->click();
        QTRY_COMPARE(test::part<QLabel>(sheet, "result")->text(),
                     QStringLiteral("✓ The service accepted the key. Saved to the keyring."));
        settle();
        QCOMPARE(SecureStore::secretText(SecureStore::serviceKeyAccount), QStringLiteral("right-key"));
        // Checking the key still publishes nothing; the card moves to "Not published yet".
        QVERIFY(!lastRequest().contains(QLatin1StringView("booking")));
        QCOMPARE(test::part<QLabel>(view, "bookingStatus")->text(), QStringLiteral("Not published yet"));
        // QPointer turns null once the sheet is deleted, which shows that "done" closed it.
        QPointer<ServiceKeySheet> guarded(sheet);
        test::part<PrimaryButton>(sheet, "done")->click();
        QTRY_VERIFY(!guarded);
        QCOMPARE(m_state->toast(), QStringLiteral("Account connected."));
    }

    void credentialTestKeepsTheUserName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("accepted") << QStringLiteral("right-key")
                                  << QStringLiteral("✓ The service accepted the key. Saved to the keyring.")
                                  << true;
        QTest::newRow("refused") << QStringLiteral("wrong-key") << QStringLiteral("The service answered 401.")
                                 << false;
    }

    // The test call takes a copy of the user's name; the profile's own copy must come through untouched.
    void credentialTestKeepsTheUserName()
    {
        QFETCH(QString, key);
        QFETCH(QString, result);
        QFETCH(bool, accepted);
        // Built at run time: a literal's static data would survive a double release unnoticed.
        const QString name = QString::fromUtf8("Zoë Ångström-Okafor");
        // The profile holds its own copy before the sheet's test call takes one.
        m_state->updateProfile([&](Profile& p) { p.userName = name; });

        BookingView view(m_state.get(), &m_state->operations().booking());
        view.show();
        test::part<GhostButton>(view, "connectButton")->click();
        QPointer<ServiceKeySheet> sheet = view.window()->findChild<ServiceKeySheet*>();
        QVERIFY(sheet);
        test::part<QLineEdit>(sheet, "serviceKey")->setText(key);
        test::part<PrimaryButton>(sheet, "test")->click();
        QTRY_COMPARE(test::part<QLabel>(sheet, "result")->text(), result);
        // Only an accepted key starts the regular sync.
        QTRY_COMPARE(m_state->profile().lastAccountSync.has_value(), accepted);
        // Escape closes the sheet in both rows, also when no "done" button is shown.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet);

        // Changing another field writes the whole profile again, which would expose a damaged
        // name.
        m_state->updateProfile([](Profile& p) { p.business = QStringLiteral("Bookbinding"); });
        QCOMPARE(m_state->profile().userName.toUtf8(), name.toUtf8());
        // Forces the pending save to disk before reading it back.
        QVERIFY(m_state->saver().flush());
        // Reads the stored profile back from the secure store, so the check covers what was
        // written, not just memory.
        const std::optional<Profile> saved = SecureStore::read().profile;
        QVERIFY(saved);
        QCOMPARE(saved->userName.toUtf8(), name.toUtf8());
    }
};

// runViewTest sets up the application and runs the test class.
int main(int argc, char* argv[])
{
    return test::runViewTest<tst_BookingView>(argc, argv);
}

#include "tst_bookingview.moc"
