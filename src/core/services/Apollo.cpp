#include "services/Apollo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace nomira::Apollo {

using namespace Qt::StringLiterals;

namespace {

const QString searchPath = QStringLiteral("api/v1/mixed_people/search");
const QByteArray apiKeyHeader = QByteArrayLiteral("x-api-key");
constexpr qint64 resultsPerPage = 25;

QJsonArray stringArray(const std::vector<QString>& list)
{
    QJsonArray array;
    for (const QString& text : list)
        array.append(text);
    return array;
}

// A value that is not a string (null included) counts as missing.
std::optional<QString> text(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString joinPresent(std::initializer_list<std::optional<QString>> parts, const QString& separator)
{
    QStringList present;
    for (const auto& part : parts) {
        if (part)
            present.append(*part);
    }
    return present.join(separator);
}

// The objects of an array under `key`; a missing key, or a value that is not an array of objects, gives none.
QList<QJsonObject> objectsUnder(const QJsonObject& reply, QLatin1StringView key)
{
    const QJsonValue value = reply.value(key);
    if (!value.isArray())
        return {};
    QList<QJsonObject> objects;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return {};
        objects.append(element.toObject());
    }
    return objects;
}

Prospect prospectFrom(const QJsonObject& entry)
{
    Prospect prospect;
    const auto name = text(entry, "name"_L1);
    prospect.name =
        name ? *name : joinPresent({text(entry, "first_name"_L1), text(entry, "last_name"_L1)}, u" "_s);
    prospect.title = text(entry, "title"_L1).value_or(QString());
    prospect.company = text(entry.value("organization"_L1).toObject(), "name"_L1).value_or(QString());
    prospect.email = text(entry, "email"_L1).value_or(QString());
    prospect.linkedin = text(entry, "linkedin_url"_L1).value_or(QString());
    prospect.location = joinPresent({text(entry, "city"_L1), text(entry, "country"_L1)}, u", "_s);
    return prospect;
}

QByteArray searchBody(const std::vector<QString>& titles, const std::vector<QString>& locations,
                      const QString& keywords, qint64 page)
{
    QJsonObject body{{QStringLiteral("page"), page}, {QStringLiteral("per_page"), resultsPerPage}};
    if (!titles.empty())
        body.insert(QStringLiteral("person_titles"), stringArray(titles));
    if (!locations.empty())
        body.insert(QStringLiteral("person_locations"), stringArray(locations));
    if (!keywords.isEmpty())
        body.insert(QStringLiteral("q_keywords"), keywords);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The prospects of a successful reply; a body that is not a JSON object or array is unreadable.
std::vector<Prospect> prospectsFromReply(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !(document.isObject() || document.isArray())) {
        const QString reason =
            parseError.error != QJsonParseError::NoError
                ? parseError.errorString() + QStringLiteral(" at byte ") + QString::number(parseError.offset)
                : QStringLiteral("not a JSON object");
        throw Error(errorDomain, unreadableReply,
                    QStringLiteral("Apollo's reply could not be read (%1).").arg(reason));
    }
    // A top-level array holds no people.
    const QJsonObject reply = document.object();
    std::vector<Prospect> prospects;
    for (const char* list : {"people", "contacts"}) {
        for (const QJsonObject& entry : objectsUnder(reply, QLatin1StringView(list)))
            prospects.push_back(prospectFrom(entry));
    }
    return prospects;
}

// The service's own "error" text when it gave one, even an empty one.
Error refusal(int status, const QByteArray& body)
{
    const QJsonValue serviceText = QJsonDocument::fromJson(body).object().value(QLatin1StringView("error"));
    if (serviceText.isString())
        return Error(errorDomain, refused, serviceText.toString());
    return Error(errorDomain, refused,
                 QStringLiteral("Apollo refused the request (HTTP %1). Check the API key.").arg(status));
}

bool fitsInHeader(const QString& key)
{
    return std::none_of(key.begin(), key.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

http::Endpoint& endpoint()
{
    static http::Endpoint real{QUrl(QStringLiteral("https://api.apollo.io/")), std::chrono::seconds(60)};
    return real;
}

QCoro::Task<std::vector<Prospect>> search(QString key, std::vector<QString> titles,
                                          std::vector<QString> locations, QString keywords, qint64 page)
{
    if (!fitsInHeader(key))
        throw Error(errorDomain, unsendableKey,
                    QStringLiteral("The API key contains a line break or another invisible character. "
                                   "Copy the key again and paste it alone."));
    const http::Endpoint where = endpoint();
    http::Headers headers;
    headers.append({apiKeyHeader, key.toUtf8()});
    const QUrl url = http::appendingPath(where.baseUrl, searchPath);
    const QByteArray body = searchBody(titles, locations, keywords, page);
    const http::Response response = co_await http::postJson(url, body, where.timeout, std::move(headers));
    if (response.status < 200 || response.status > 299)
        throw refusal(response.status, response.body);
    co_return prospectsFromReply(response.body);
}

} // namespace nomira::Apollo
