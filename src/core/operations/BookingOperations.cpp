#include "operations/BookingOperations.h"

#include "model/AppState.h"

#include "services/Account.h"
#include "util/Text.h"
#include "util/Worker.h"

#include <QCoroFuture>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>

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

// The booking an event was imported from: the id in the last marker line of its notes. The import writes
// its marker after the guest's own note, so a marker-shaped line typed by a guest is never the last one;
// text the user adds below the marker later does not hide it.
std::optional<QString> importedBookingId(const QString& notes)
{
    static const QLatin1StringView opening("[booking ");
    for (qsizetype end = notes.size(); end >= 0;) {
        const qsizetype start = end == 0 ? -1 : notes.lastIndexOf(u'\n', end - 1);
        const QStringView line = QStringView(notes).mid(start + 1, end - start - 1);
        if (line.startsWith(opening) && line.endsWith(u']'))
            return line.mid(opening.size(), line.size() - opening.size() - 1).toString();
        if (start < 0)
            break;
        end = start;
    }
    return std::nullopt;
}

// A guest address worth matching on: one "@" with text on both sides, no spaces or line breaks.
bool usableAddress(const QString& email)
{
    static const QRegularExpression address(QStringLiteral(R"(^[^@\s]+@[^@\s]+$)"));
    return address.match(email).hasMatch();
}

// The longest texts kept of a booking, in characters: a guest's name, address and note, and the id (a
// longer id, or one with control characters, makes the booking unreadable).
constexpr qsizetype maxGuestName = 200;
constexpr qsizetype maxGuestEmail = 254;
constexpr qsizetype maxGuestNote = 2'000;
constexpr qsizetype maxBookingId = 200;

// What of one booking can be read without the profile, read off the window's thread for a reply of many:
// its start, and its guest's texts as they are stored (util/Text.h, peerText).
struct ReadBooking {
    std::optional<Date> start;
    bool readableId = false;
    QString guestName;
    QString guestEmail;
    bool usableAddress = false;
    std::optional<QString> note;
};

std::vector<ReadBooking> readBookings(const std::vector<Account::RemoteBooking>& bookings)
{
    std::vector<ReadBooking> read;
    read.reserve(bookings.size());
    for (const Account::RemoteBooking& booking : bookings) {
        const QString email = peerText(booking.guest_email, maxGuestEmail);
        read.push_back({parseStart(booking.starts_at),
                        !booking.id.isEmpty() && peerText(booking.id, maxBookingId) == booking.id,
                        peerText(booking.guest_name, maxGuestName), email, usableAddress(email),
                        booking.note ? std::optional(peerText(*booking.note, maxGuestNote)) : std::nullopt});
    }
    return read;
}

QFuture<std::vector<ReadBooking>> readOnWorker(std::vector<Account::RemoteBooking> bookings)
{
    return onWorker([bookings = std::move(bookings)] { return readBookings(bookings); });
}

// What one reply's import did: how many bookings became events, and the bookings that could not be read
// (by their id, or their start and guest when they have none).
struct BookingImport {
    int imported = 0;
    QSet<QString> unreadable;
};

QString unreadableKey(const Account::RemoteBooking& booking)
{
    return booking.id.isEmpty() ? booking.starts_at + u'\n' + booking.guest_email + u'\n' + booking.guest_name
                                : booking.id;
}

// Turns the reply's new bookings into events, and guests no contact has the address of into new leads, in
// reply order. A booking imported before is skipped; one without a readable id, with a start that is not
// an internet date and time, or with a length outside 1 to 1440 minutes cannot be read. `read` holds what
// readBookings() read of each booking.
BookingImport importBookings(Profile& profile, const std::vector<Account::RemoteBooking>& bookings,
                             const std::vector<ReadBooking>& read)
{
    QSet<QString> imported;
    for (const CalEvent& event : profile.events) {
        if (auto id = importedBookingId(event.notes))
            imported.insert(*id);
    }
    // The first contact in list order with each address, in lower case.
    QHash<QString, QUuid> contactByEmail;
    for (const Contact& contact : profile.contacts) {
        const QString email = contact.email.toLower();
        if (!contactByEmail.contains(email))
            contactByEmail.insert(email, contact.id);
    }

    std::vector<Contact> guests;
    BookingImport outcome;
    for (size_t i = 0; i < bookings.size(); ++i) {
        const Account::RemoteBooking& booking = bookings[i];
        const ReadBooking& guest = read[i];
        const std::optional<Date>& start = guest.start;
        if (!guest.readableId || !start || booking.duration < 1 || booking.duration > 24 * 60) {
            outcome.unreadable.insert(unreadableKey(booking));
            continue;
        }
        if (imported.contains(booking.id))
            continue;
        std::optional<QUuid> contactId;
        const QString email = guest.guestEmail.toLower();
        if (guest.usableAddress)
            contactId = contactByEmail.value(email, QUuid());
        if (!contactId || contactId->isNull()) {
            const Contact contact{.name = guest.guestName,
                                  .email = guest.guestEmail,
                                  .stage = ContactStage::lead,
                                  .notes = QStringLiteral("Booked via your page")};
            contactId = contact.id;
            // Each new contact goes in front of those before it, so it is the first with its address.
            contactByEmail.insert(email, contact.id);
            guests.push_back(contact);
        }
        profile.events.push_back(
            CalEvent{.title = guest.guestName + QStringLiteral(" \u00B7 booked call"),
                     .start = *start,
                     .end = start->addingSeconds(double(booking.duration) * 60),
                     .notes = guest.note.value_or(QString()) + u'\n' + bookingMarker(booking.id),
                     .contactID = contactId});
        imported.insert(booking.id);
        ++outcome.imported;
    }
    // Every new contact at index 0 in turn: the last one made comes first.
    profile.contacts.insert(profile.contacts.begin(), guests.rbegin(), guests.rend());
    return outcome;
}

// What a sync says: the bookings it added, and those it could not read that no sync before said.
QString importNotice(int imported, qsizetype unreadable)
{
    const QString added = QString::number(imported) +
                          (imported == 1 ? QStringLiteral(" new booking") : QStringLiteral(" new bookings")) +
                          QStringLiteral(" added to your calendar");
    if (unreadable == 0)
        return imported > 0 ? added + u'.' : QString();
    if (imported > 0) {
        return added + QStringLiteral("; %1 could not be read and %2 skipped.")
                           .arg(unreadable)
                           .arg(unreadable == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    }
    return unreadable == 1 ? QStringLiteral("1 booking from your page could not be read and was skipped.")
                           : QStringLiteral("%1 bookings from your page could not be read and were skipped.")
                                 .arg(unreadable);
}

// Stores what an account sync brought, the booking page's state and the new bookings, with one save, and
// says what the import did. A plain function, so the profile change after the await hands out no references
// inside the coroutine.
BookingImport storeReply(AppState& state, const Account::Response& reply,
                         const std::vector<ReadBooking>& read, bool publishBooking)
{
    BookingImport outcome;
    state.updateProfile([&](Profile& profile) {
        profile.lastAccountSync = Date::now();
        if (publishBooking)
            profile.bookingPublished = reply.bookingSlug.has_value();
        outcome = importBookings(profile, reply.bookings, read);
    });
    return outcome;
}

} // namespace

BookingOperations::BookingOperations(AppState& state) : m_state(state)
{}

void BookingOperations::startAccountSync()
{
    syncAccount(false);
    auto* timer = new QTimer(this);
    timer->setInterval(m_state.settings().timings.accountSyncMilliseconds);
    connect(timer, &QTimer::timeout, this, [this] { syncAccount(false); });
    timer->start();
}

QCoro::Task<void> BookingOperations::syncAccount(bool publishBooking)
{
    // While the store is locked, so is the credential: reading it would only raise another prompt.
    if (m_state.storeLocked())
        co_return;
    QPointer<BookingOperations> self(this);
    const std::optional<BookingSettings> settings =
        publishBooking ? std::optional<BookingSettings>(m_state.profile().booking) : std::nullopt;
    const QString userName = m_state.profile().userName;
    // A keyring lookup is a round trip to another process: on a worker it holds up neither the window at
    // start nor anything after. Only a publish the user asked for may raise an unlock prompt; the syncs
    // nobody asked for just now skip a locked keyring until their next turn.
    const Keyring::Unlocking unlocking =
        publishBooking ? Keyring::Unlocking::mayPrompt : Keyring::Unlocking::never;
    const QFuture<std::optional<QByteArray>> reading =
        onWorker([unlocking] { return SecureStore::readSecret(SecureStore::serviceKeyAccount, unlocking); });
    const std::optional<QByteArray> credential = co_await reading;
    if (!self || !credential || credential->isEmpty())
        co_return;
    const QString key = QString::fromUtf8(*credential);
    const http::Endpoint service = m_state.settings().account;
    Account::Response reply;
    try {
        reply = co_await Account::verify(service, key, settings, userName);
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

    const QFuture<std::vector<ReadBooking>> readingBookings = readOnWorker(reply.bookings);
    const std::vector<ReadBooking> read = co_await readingBookings;
    if (!self)
        co_return;
    BookingImport outcome = storeReply(m_state, reply, read, publishBooking);
    // Bookings that could not be read are said once, not at every sync that brings them again.
    qsizetype unsaid = 0;
    for (const QString& key : std::as_const(outcome.unreadable))
        unsaid += m_unreadableBookings.contains(key) ? 0 : 1;
    m_unreadableBookings = std::move(outcome.unreadable);
    if (const QString notice = importNotice(outcome.imported, unsaid); !notice.isEmpty())
        m_state.notify(notice);
    m_accountKeyRefused = false;
    setAccountError(std::nullopt);
}

QCoro::Task<void> BookingOperations::publishBookingPage()
{
    if (m_publishingBookingPage)
        co_return;
    QPointer<BookingOperations> self(this);
    m_publishingBookingPage = true;
    Q_EMIT publishingBookingPageChanged();
    QCoro::Task<void> sync = syncAccount(true);
    co_await std::move(sync);
    if (!self)
        co_return;
    m_publishingBookingPage = false;
    Q_EMIT publishingBookingPageChanged();
    if (m_accountError)
        co_return;
    m_state.notify(m_state.profile().bookingPublished ? QStringLiteral("Booking page updated.")
                                                      : QStringLiteral("Could not publish."));
}

QCoro::Task<CredentialCheck> BookingOperations::connectServiceKey(QString key)
{
    QPointer<BookingOperations> self(this);
    const QString ownerName = m_state.profile().userName;
    const std::optional<BookingSettings> noPublishing;
    const http::Endpoint service = m_state.settings().account;
    try {
        co_await Account::verify(service, key, noPublishing, ownerName);
    } catch (const Error& error) {
        co_return CredentialCheck{false, error.message()};
    }
    if (!SecureStore::writeSecret(key.toUtf8(), SecureStore::serviceKeyAccount)) {
        co_return CredentialCheck{false, QStringLiteral("The service accepted the key, but the keyring could "
                                                        "not save it. Unlock your keyring and test again.")};
    }
    // The regular sync with the new key clears the error the old one left and fetches bookings.
    if (self) {
        m_state.refreshViews();
        syncAccount(false);
    }
    co_return CredentialCheck{true, QStringLiteral("✓ The service accepted the key. Saved to the keyring.")};
}

void BookingOperations::toggleBookingWeekday(int weekday)
{
    m_state.updateProfile([&](Profile& profile) {
        auto& weekdays = profile.booking.weekdays;
        if (std::erase(weekdays, weekday) == 0)
            weekdays.push_back(weekday);
    });
}

void BookingOperations::toggleBookingLength(qint64 minutes)
{
    m_state.updateProfile([&](Profile& profile) {
        auto& durations = profile.booking.durations;
        if (std::erase(durations, minutes) == 0) {
            durations.push_back(minutes);
            std::sort(durations.begin(), durations.end());
        }
    });
}

void BookingOperations::setBookingStartHour(int hour)
{
    m_state.updateProfile([&](Profile& profile) { profile.booking.startHour = std::clamp(hour, 0, 23); });
}

void BookingOperations::setBookingEndHour(int hour)
{
    m_state.updateProfile([&](Profile& profile) { profile.booking.endHour = std::clamp(hour, 1, 24); });
}

void BookingOperations::setBookingBuffer(int minutes)
{
    m_state.updateProfile(
        [&](Profile& profile) { profile.booking.bufferMinutes = std::clamp(minutes, 0, 60); });
}

void BookingOperations::setAccountError(std::optional<QString> error)
{
    if (m_accountError == error)
        return;
    m_accountError = std::move(error);
    Q_EMIT accountErrorChanged();
}

} // namespace nomira
