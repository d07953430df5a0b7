#pragma once

#include "model/JsonCoding.h"
#include "model/Records.h"
#include "services/http/Http.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace nomira::Account {

inline const QString errorDomain = QStringLiteral("Account");

// Refusals carry the HTTP status as their code; these are the codes that are not a status.
enum ErrorCode {
    // A successful status whose body does not decode as a Response.
    unreadableReply = 2,
    // The service address is under .invalid, which never resolves: the build was given no address.
    noServiceAddress = 3,
    // The reply's body is longer than `maxReplyBytes`.
    replyTooLarge = 4,
    // The reply lists more than `maxBookings` bookings.
    tooManyBookings = 5,
    // The booking link name is already in use.
    slugTaken = 409,
};

// The most one reply may bring, many times the new bookings of weeks away: a longer reply, or one listing
// more bookings, is refused whole, so nothing of it is stored.
inline constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;
inline constexpr qsizetype maxBookings = 2'000;

// One booking made on the public page. Member names are the service's JSON members.
struct RemoteBooking {
    QString id;
    QString slug;
    QString starts_at;   // ISO 8601 internet date and time, with or without fractional seconds
    qint64 duration = 0; // minutes
    QString guest_name;
    QString guest_email;
    std::optional<QString> note;

    bool operator==(const RemoteBooking&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &RemoteBooking::id),
                          field("slug", &RemoteBooking::slug),
                          field("starts_at", &RemoteBooking::starts_at),
                          field("duration", &RemoteBooking::duration),
                          field("guest_name", &RemoteBooking::guest_name),
                          field("guest_email", &RemoteBooking::guest_email),
                          field("note", &RemoteBooking::note)};
    }
};

// The service's answer: the slug the page is published under, if any, and the bookings made on it.
struct Response {
    std::optional<QString> bookingSlug;
    std::vector<RemoteBooking> bookings;

    bool operator==(const Response&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("bookingSlug", &Response::bookingSlug),
                          field("bookings", &Response::bookings)};
    }
};

// The service's built-in base address (a build setting) and transfer time-out.
http::Endpoint builtInEndpoint();

// The name of the request member that carries the credential, and the account endpoint's path under the
// base address (build settings).
QString credentialMember();
QString accountPath();

// The base address in use, read at each call: the user default "serviceURL" when it is an https address
// or an http address on this machine, else `builtIn`. A credential never travels in the clear.
QUrl serviceURL(const QUrl& builtIn);

// Public pages on the service. The booking page's link name, stored as typed, is one path segment under
// "b/"; "." and ".." have no page (an empty address).
QUrl bookingPageURL(const QUrl& builtIn, const QString& slug);
QUrl callRoomURL(const QUrl& builtIn, const QString& code);

// One exchange with the service at `builtIn` (or the address that replaces it) within its limits: sends the
// credential and, when `publish` holds settings with a non-empty slug, the booking page's settings (with
// `ownerName` and this computer's time zone). Throws an Error of `errorDomain` when the service refuses
// (code: the HTTP status), its reply does not decode or passes the bounds above, or the build has no service
// address (noServiceAddress, without a request), and of http::transportDomain when it cannot be reached or
// does not answer within the endpoint's limits.
QCoro::Task<Response> verify(http::Endpoint builtIn, QString key, std::optional<BookingSettings> publish,
                             QString ownerName);

} // namespace nomira::Account
