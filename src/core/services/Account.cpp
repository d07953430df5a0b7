/*
 * Talks to the booking service: it picks the base address, builds links to the public booking and
 * call pages, and runs the account exchange. verify resolves the address through serviceURL and
 * posts a compact JSON body with the credential and, optionally, the booking settings. It turns
 * the HTTP status into errors and decodes the body on a worker, strictly checking types and
 * counts. The address override is read from QSettings on every call. It is accepted only over
 * https, or over plain http to this machine.
 */
#include "services/Account.h"

#include "util/Worker.h"

#include <QCoroFuture>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QNetworkReply>
#include <QSettings>
#include <QTimeZone>

namespace nomira::Account {

namespace {

QJsonArray integerArray(const std::vector<qint64>& list)
{
    QJsonArray array;
    for (qint64 number : list)
        array.append(number);
    return array;
}

QByteArray requestBody(const QString& key, const std::optional<BookingSettings>& publish,
                       const QString& ownerName)
{
    // The credential's member name comes from a build setting rather than a fixed key.
    QJsonObject body{{credentialMember(), key}};
    // Without settings, or with an empty slug, the body carries only the credential.
    if (publish && !publish->slug.isEmpty()) {
        body.insert(
            QStringLiteral("booking"),
            QJsonObject{{QStringLiteral("slug"), publish->slug},
                        {QStringLiteral("title"), publish->title},
                        {QStringLiteral("ownerName"), ownerName},
                        {QStringLiteral("durations"), integerArray(publish->durations)},
                        {QStringLiteral("weekdays"), integerArray(publish->weekdays)},
                        {QStringLiteral("startHour"), publish->startHour},
                        {QStringLiteral("endHour"), publish->endHour},
                        {QStringLiteral("bufferMinutes"), publish->bufferMinutes},
                        {QStringLiteral("timezone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())}});
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

Error unreadable(const QString& reason)
{
    return Error(errorDomain, unreadableReply,
                 QStringLiteral("The service's reply could not be read (%1).").arg(reason));
}

// Strict decoding: a missing required member, or any member of the wrong type, fails the whole reply.
Response decodeResponse(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // The parser's message and byte offset are both shown, so a truncated body points to where
    // reading stopped.
    if (parseError.error != QJsonParseError::NoError)
        throw unreadable(parseError.errorString() + QStringLiteral(" at byte ") +
                         QString::number(parseError.offset));
    if (!document.isObject())
        throw unreadable(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();

    Response response;
    const QJsonValue slug = object.value(QLatin1StringView("bookingSlug"));
    // An absent or null bookingSlug leaves the optional empty; any other non-text value fails the
    // whole reply.
    if (!slug.isUndefined() && !slug.isNull()) {
        if (!slug.isString())
            throw unreadable(QStringLiteral("\"bookingSlug\" is not text"));
        response.bookingSlug = slug.toString();
    }
    const QJsonValue bookings = object.value(QLatin1StringView("bookings"));
    // Unlike bookingSlug, bookings is required: a reply without the list is refused.
    if (!bookings.isArray())
        throw unreadable(QStringLiteral("\"bookings\" is missing or not a list"));
    const QJsonArray list = bookings.toArray();
    // The count is checked before any entry is decoded. A list of 2,001 entries is refused at
    // once, and nothing is added.
    if (list.size() > maxBookings)
        throw Error(errorDomain, tooManyBookings,
                    QStringLiteral("The service's reply listed more than %1 bookings, far more than one sync "
                                   "brings, so nothing was added.")
                        .arg(QLocale(QLocale::English).toString(maxBookings)));
    for (qsizetype i = 0; i < list.size(); ++i) {
        RemoteBooking booking;
        // Entries are counted from one in the message, so a bad entry at i = 2 is reported as
        // "booking 3".
        if (!readJson(list.at(i), booking))
            throw unreadable(
                QStringLiteral("booking %1 lacks a member or has one of the wrong type").arg(i + 1));
        response.bookings.push_back(std::move(booking));
    }
    return response;
}

QFuture<Response> decodeOnWorker(const QByteArray& body)
{
    // The body is captured by value, so the worker owns its own copy.
    return onWorker([body] { return decodeResponse(body); });
}

bool isLoopbackHost(const QString& host)
{
    return host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

// Only an address that keeps the credential off the wire in clear text replaces the built-in one.
bool isAcceptableOverride(const QUrl& url)
{
    // Unparseable addresses, and addresses without a host, are rejected before the scheme is
    // looked at.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1StringView("https") ||
           (scheme == QLatin1StringView("http") && isLoopbackHost(url.host()));
}

} // namespace

http::Endpoint builtInEndpoint()
{
    return {QUrl(QStringLiteral(NOMIRA_SERVICE_BASE_URL)), std::chrono::seconds(20),
            std::chrono::seconds(20)};
}

QString credentialMember()
{
    return QStringLiteral(NOMIRA_SERVICE_CREDENTIAL_MEMBER);
}

QString accountPath()
{
    return QStringLiteral(NOMIRA_SERVICE_ACCOUNT_PATH);
}

QUrl serviceURL(const QUrl& builtIn)
{
    const QSettings defaults(QStringLiteral("Nomira"), QStringLiteral("Nomira"));
    const QVariant stored = defaults.value(QStringLiteral("serviceURL"));
    if (stored.isValid()) {
        // A stored value that fails strict parsing or the override check falls back to the
        // built-in address without any notice.
        const QUrl url(stored.toString(), QUrl::StrictMode);
        if (isAcceptableOverride(url))
            return url;
    }
    return builtIn;
}

QUrl bookingPageURL(const QUrl& builtIn, const QString& slug)
{
    // Whatever the name holds ("/", "\\", "?", "#", "%", "..") stays inside one path segment under "b/".
    // Only a name that is a dot segment by itself would still step out of it: no page can have one.
    if (slug == u"." || slug == u"..")
        return {};
    QUrl url = serviceURL(builtIn);
    // The path is kept fully encoded so existing escapes survive. The trailing slash makes "b/" a
    // child of it, so a path "/api" becomes "/api/b/<slug>".
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    // Percent-encoding leaves only unreserved characters as they are. For example, the slug "a/b"
    // becomes the single segment "a%2Fb".
    url.setPath(path + QStringLiteral("b/") + QString::fromLatin1(QUrl::toPercentEncoding(slug)),
                QUrl::StrictMode);
    return url;
}

QUrl callRoomURL(const QUrl& builtIn, const QString& code)
{
    // The code is passed to appendingPath as given, without the percent-encoding done for booking
    // slugs.
    return http::appendingPath(serviceURL(builtIn), QStringLiteral("call/") + code);
}

QCoro::Task<Response> verify(http::Endpoint builtIn, QString key, std::optional<BookingSettings> publish,
                             QString ownerName)
{
    // The default address of a build made without the service's is under .invalid; a lookup would only
    // report an unknown host, which tells the user nothing they can act on.
    const QUrl base = serviceURL(builtIn.baseUrl);
    // The check runs before any request, so a build without an address fails at once with a
    // message the user can act on.
    if (base.host().endsWith(QLatin1StringView(".invalid"), Qt::CaseInsensitive))
        throw Error(errorDomain, noServiceAddress,
                    QStringLiteral("This build of Nomira has no booking service address, so Booking and "
                                   "Calls cannot connect."));
    const QUrl url = http::appendingPath(base, accountPath());
    const QByteArray body = requestBody(key, publish, ownerName);
    const http::Headers noHeaders;
    const qint64 replyLimit = maxReplyBytes;
    const http::Response response = co_await http::postJson(url, body, builtIn, noHeaders, replyLimit);
    // Size is checked before status, so an oversized reply is refused whatever status it carried.
    // With the 4 MB limit, the message reads "4 MB".
    if (response.tooLarge)
        throw Error(
            errorDomain, replyTooLarge,
            QStringLiteral("The service's reply was larger than %1 MB, far more than one sync brings, "
                           "so nothing was added.")
                .arg(maxReplyBytes / (1024 * 1024)));
    // Status 0 means no HTTP status line was read, which is reported as a transport failure rather
    // than a service refusal.
    if (response.status == 0)
        throw Error(http::transportDomain, QNetworkReply::ProtocolFailure,
                    QStringLiteral("The server's answer was not an HTTP response."));
    // 409 is tested before the general 2xx range so that it gets its own message.
    if (response.status == slugTaken)
        throw Error(errorDomain, slugTaken,
                    QStringLiteral("That booking link name is taken. Pick another in Booking."));
    // Any other status outside 200–299 becomes the error code, for example 500 for "The service
    // answered 500."
    if (response.status < 200 || response.status > 299)
        throw Error(errorDomain, response.status,
                    QStringLiteral("The service answered %1.").arg(response.status));
    // A reply may hold thousands of bookings: it is decoded off the window's thread.
    const QFuture<Response> decoding = decodeOnWorker(response.body);
    co_return co_await decoding;
}

} // namespace nomira::Account
