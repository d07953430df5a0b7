// Booking sync: publishes the booking page and turns new bookings made on it into calendar events.
#include "model/AppState.h"

#include "services/Account.h"

#include <QRegularExpression>
#include <QTimer>

namespace nomira {

namespace {

// Internet date and time, with or without fractional seconds; anything else is not a booking time.
std::optional<Date> parseStart(const QString& text)
{
    static const QRegularExpression internetDateTime(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!internetDateTime.match(text).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return Date::fromDateTime(parsed);
}

QString bookingMarker(const QString& bookingId)
{
    return QStringLiteral("[booking ") + bookingId + u']';
}

bool alreadyImported(const Profile& profile, const QString& bookingId)
{
    const QString marker = bookingMarker(bookingId);
    for (const CalEvent& event : profile.events) {
        if (event.notes.split(u'\n').contains(marker))
            return true;
    }
    return false;
}

// A guest address worth matching on: one "@" with text on both sides, no spaces or line breaks.
bool usableAddress(const QString& email)
{
    static const QRegularExpression address(QStringLiteral(R"(^[^@\s]+@[^@\s]+$)"));
    return address.match(email).hasMatch();
}

// Stores what an account sync brought: the booking page's state and bookings not imported before.
// A plain function, so the profile changes after the await hand out no references inside the coroutine.
void storeReply(AppState& state, const Account::Response& reply, bool publishBooking)
{
    state.updateProfile([](Profile& profile) { profile.lastAccountSync = Date::now(); });
    if (publishBooking)
        state.updateProfile(
            [&](Profile& profile) { profile.bookingPublished = reply.bookingSlug.has_value(); });

    int imported = 0;
    for (const Account::RemoteBooking& booking : reply.bookings) {
        const auto start = parseStart(booking.starts_at);
        if (booking.id.isEmpty() || !start || booking.duration < 1 || booking.duration > 24 * 60 ||
            alreadyImported(state.profile(), booking.id))
            continue;
        std::optional<QUuid> contactId;
        if (usableAddress(booking.guest_email)) {
            for (const Contact& contact : state.profile().contacts) {
                if (contact.email.toLower() == booking.guest_email.toLower()) {
                    contactId = contact.id;
                    break;
                }
            }
        }
        if (!contactId) {
            const Contact guest{.name = booking.guest_name,
                                .email = booking.guest_email,
                                .stage = QStringLiteral("lead"),
                                .notes = QStringLiteral("Booked via your page")};
            contactId = guest.id;
            state.updateProfile(
                [&](Profile& profile) { profile.contacts.insert(profile.contacts.begin(), guest); });
        }
        const CalEvent event{.title = booking.guest_name + QStringLiteral(" \u00B7 booked call"),
                             .start = *start,
                             .end = start->addingSeconds(double(booking.duration) * 60),
                             .notes = booking.note.value_or(QString()) + u'\n' + bookingMarker(booking.id),
                             .contactID = contactId};
        state.updateProfile([&](Profile& profile) { profile.events.push_back(event); });
        ++imported;
    }
    if (imported > 0) {
        state.notify(QString::number(imported) +
                     (imported == 1 ? QStringLiteral(" new booking") : QStringLiteral(" new bookings")) +
                     QStringLiteral(" added to your calendar."));
    }
}

} // namespace

void AppState::startAccountTimer()
{
    syncAccount(false);
    auto* timer = new QTimer(this);
    timer->setInterval(timings().accountSyncMilliseconds);
    connect(timer, &QTimer::timeout, this, [this] { syncAccount(false); });
    timer->start();
}

QCoro::Task<void> AppState::syncAccount(bool publishBooking)
{
    // While the store is locked, so is the credential: reading it would only raise another prompt.
    if (m_storeLocked)
        co_return;
    const auto credential = SecureStore::keychainGet(SecureStore::serviceKeyAccount);
    if (!credential || credential->isEmpty())
        co_return;
    QPointer<AppState> self(this);
    const std::optional<BookingSettings> settings =
        publishBooking ? std::optional<BookingSettings>(m_profile.booking) : std::nullopt;
    Account::Response reply;
    try {
        reply = co_await Account::verify(QString::fromUtf8(*credential), settings, m_profile.userName);
    } catch (const Error& error) {
        if (self) {
            self->m_accountKeyRefused =
                error.domain() == Account::errorDomain && (error.code() == 401 || error.code() == 403);
            self->setAccountError(error.message());
        }
        co_return;
    }
    if (!self)
        co_return;

    storeReply(*this, reply, publishBooking);
    m_accountKeyRefused = false;
    setAccountError(std::nullopt);
}

} // namespace nomira
