// The Writing & SEO, Booking and Video calls modules over a sample design studio.
#include "Screens.h"

#include "TestClock.h"
#include "model/AppState.h"
#include "modules/booking/BookingView.h"
#include "modules/calls/CallsView.h"
#include "modules/writing/WritingView.h"
#include "operations/BookingOperations.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "services/SecureStore.h"

namespace nomira {

namespace {

// Window size for the wide screens; every entry in the registration below uses either this or the
// narrow size.
const QSize wide(1440, 900);
const QSize narrow(1100, 700);

// Counts back from the clock pinned in useSample, so each sample date stays the same from run to
// run.
Date daysAgo(int days)
{
    return Date::fromDateTime(Clock::now().addDays(-days));
}

void useSample(AppState& state)
{
    // The clock is pinned before updateProfile runs its lambda, because the daysAgo calls inside
    // it read Clock::now.
    TestClock::pin(QDateTime(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime));
    state.updateProfile([](Profile& p) {
        p.setupComplete = true;
        p.userName = QStringLiteral("Mira");
        p.business = QStringLiteral("Independent brand and packaging design studio");
        // Only the first document carries a brief and content; the other three have just a title,
        // kind and date, ranging from today back to three weeks before the pinned moment.
        p.docs = {
            CopyDoc{
                .title =
                    QStringLiteral("Packaging redesign for speciality coffee roasters — spring landing page"),
                .kind = QStringLiteral("Landing page"),
                .brief = QStringLiteral("Speciality coffee roasters with 2-10 staff. Offer: a fixed-price "
                                        "packaging redesign in six weeks. Calm, confident tone. Keywords: "
                                        "coffee packaging design, roaster branding. About 300 words."),
                .content = QStringLiteral(
                    "# Coffee packaging design that sells the roast\n\nYour beans are exceptional. Your bags "
                    "should say so before anyone opens them.\n\nIn six weeks we redesign your packaging "
                    "around the story of each roast: origin, process and taste, set in a system your team "
                    "can extend without us.\n\n## What you get\n\n- A bag and label system for every "
                    "roast\n- Print-ready files for your supplier\n- A one-page guide for new blends\n\n"
                    "Book a call and we will show you three roasters we helped."),
                .updatedAt = daysAgo(0)},
            CopyDoc{.title = QStringLiteral("Why rebrands fail in year two"),
                    .kind = QStringLiteral("Blog article"),
                    .updatedAt = daysAgo(3)},
            CopyDoc{.title = QStringLiteral("Loyalty card launch"),
                    .kind = QStringLiteral("Social post"),
                    .updatedAt = daysAgo(9)},
            CopyDoc{.title = QStringLiteral("brand identity for restaurants"),
                    .kind = QStringLiteral("SEO brief"),
                    .updatedAt = daysAgo(21)}};
        p.booking.slug = QStringLiteral("mira-studio");
        p.booking.title = QStringLiteral("Book a 30-minute discovery call with Studio Nomad");
        p.booking.durations = {15, 30, 60};
        p.bookingPublished = true;
        // The first room is the one callsScreen opens, so it keeps a long name and today's date.
        p.rooms = {
            CallRoom{.name = QStringLiteral("Fernway Coffee — phase two kickoff with Ana and the board"),
                     .createdAt = daysAgo(0)},
            CallRoom{.name = QStringLiteral("Nordlys moodboard review"), .createdAt = daysAgo(2)},
            CallRoom{.name = QStringLiteral("Weekly studio sync"), .createdAt = daysAgo(14)}};
    });
}

// Fills the sample profile, then opens the landing-page document, the first entry in docs.
QWidget* writingScreen(AppState& state)
{
    useSample(state);
    auto* view = new WritingView(&state, &state.operations().records());
    // front() needs a non-empty docs list, which useSample always provides.
    view->select(state.profile().docs.front().id);
    return view;
}

QWidget* bookingScreen(AppState& state)
{
    useSample(state);
    // Stores a secret under the service key account before the view is built;
    // bookingNoAccountScreen builds the same view without writing one, and that is the only
    // difference between the two builders.
    SecureStore::writeSecret(QByteArrayLiteral("sample-key"), SecureStore::serviceKeyAccount);
    return new BookingView(&state, &state.operations().booking());
}

QWidget* bookingNoAccountScreen(AppState& state)
{
    useSample(state);
    return new BookingView(&state, &state.operations().booking());
}

QWidget* callsScreen(AppState& state)
{
    useSample(state);
    auto* view = new CallsView(&state, &state.operations().records());
    // The first room is selected so that its entry and link appear in the picture.
    view->select(state.profile().rooms.front().id);
    return view;
}

// A file-scope object whose constructor, run during static initialisation, appends these six
// screens to the shared list that main searches by name. Each narrow entry reuses its wide entry's
// builder at the smaller size, except booking-narrow, which uses the builder that skips the
// secret.
const ScreenRegistration registration{
    {QStringLiteral("writing"), QStringLiteral("writing: a landing page with its brief and checks"), wide,
     writingScreen},
    {QStringLiteral("writing-narrow"), QStringLiteral("writing at the smallest window"), narrow,
     writingScreen},
    {QStringLiteral("booking"), QStringLiteral("booking: published page, preview and settings"), wide,
     bookingScreen},
    {QStringLiteral("booking-narrow"), QStringLiteral("booking without an account, smallest window"), narrow,
     bookingNoAccountScreen},
    {QStringLiteral("calls"), QStringLiteral("calls: rooms and the open room's link"), wide, callsScreen},
    {QStringLiteral("calls-narrow"), QStringLiteral("calls at the smallest window"), narrow, callsScreen},
};

} // namespace

} // namespace nomira
