#include "services/Apollo.h"

#include "util/Text.h"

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

QJsonArray stringArray(const std::vector<QString>& list)
{
    QJsonArray array;
    for (const QString& text : list)
        array.append(text);
    return array;
}

[[noreturn]] void unreadable(const QString& reason)
{
    throw Error(errorDomain, unreadableReply,
                QStringLiteral("Apollo's reply could not be read (%1).").arg(reason));
}

// A missing or null value is no value; any other value that is not text fails the whole reply, so a
// person is never added with fields the service did not mean to leave empty.
std::optional<QString> text(const QJsonObject& object, QLatin1StringView key, const QString& where)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        unreadable(QStringLiteral("%1\"%2\" is not text").arg(where, key));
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

// The longest texts kept of a person, in characters: a name, title, company or place; an address; a link.
constexpr qsizetype maxPersonText = 200;
constexpr qsizetype maxEmail = 254;
constexpr qsizetype maxLink = 2'000;

// A person's fields as they are stored: peer text (util/Text.h), without control characters and cut to
// their bounds.
Prospect prospectFrom(const QJsonObject& entry, const QString& where)
{
    Prospect prospect;
    const auto name = text(entry, "name"_L1, where);
    prospect.name = peerText(
        name ? *name
             : joinPresent({text(entry, "first_name"_L1, where), text(entry, "last_name"_L1, where)}, u" "_s),
        maxPersonText);
    prospect.title = peerText(text(entry, "title"_L1, where).value_or(QString()), maxPersonText);
    const QJsonValue organization = entry.value("organization"_L1);
    if (organization.isObject())
        prospect.company =
            peerText(text(organization.toObject(), "name"_L1, where + u"organization "_s).value_or(QString()),
                     maxPersonText);
    else if (!organization.isUndefined() && !organization.isNull())
        unreadable(where + u"\"organization\" is not an object"_s);
    prospect.email = peerText(text(entry, "email"_L1, where).value_or(QString()), maxEmail);
    prospect.linkedin = peerText(text(entry, "linkedin_url"_L1, where).value_or(QString()), maxLink);
    prospect.location =
        peerText(joinPresent({text(entry, "city"_L1, where), text(entry, "country"_L1, where)}, u", "_s),
                 maxPersonText);
    return prospect;
}

// The entries of the list under `key`, each an object, until the prospects hold as many as a page asks for;
// a missing or null list holds none.
void appendPeople(const QJsonObject& reply, QLatin1StringView key, std::vector<Prospect>& prospects)
{
    if (qint64(prospects.size()) >= resultsPerPage)
        return;
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return;
    if (!value.isArray())
        unreadable(QStringLiteral("\"%1\" is not a list").arg(key));
    const QJsonArray entries = value.toArray();
    for (qsizetype i = 0; i < entries.size() && qint64(prospects.size()) < resultsPerPage; ++i) {
        const QString where = QStringLiteral("%1 entry %2: ").arg(key).arg(i + 1);
        if (!entries.at(i).isObject())
            unreadable(where + u"not an object"_s);
        prospects.push_back(prospectFrom(entries.at(i).toObject(), where));
    }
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

// The prospects of a successful reply: a JSON object whose optional "people" and "contacts" are lists of
// person objects. Anything else fails as a whole; no person is dropped or added half-read.
std::vector<Prospect> prospectsFromReply(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        unreadable(parseError.errorString() + QStringLiteral(" at byte ") +
                   QString::number(parseError.offset));
    if (!document.isObject())
        unreadable(QStringLiteral("not a JSON object"));
    const QJsonObject reply = document.object();
    std::vector<Prospect> prospects;
    appendPeople(reply, "people"_L1, prospects);
    appendPeople(reply, "contacts"_L1, prospects);
    return prospects;
}

// The service's own "error" text when it gave one; an empty or blank one would leave nothing to show.
Error refusal(int status, const QByteArray& body)
{
    const QJsonValue serviceText = QJsonDocument::fromJson(body).object().value(QLatin1StringView("error"));
    if (serviceText.isString() && !serviceText.toString().trimmed().isEmpty())
        return Error(errorDomain, refused, peerWords(serviceText.toString()));
    return Error(errorDomain, refused,
                 QStringLiteral("Apollo refused the request (HTTP %1). Check the API key.").arg(status));
}

bool fitsInHeader(const QString& key)
{
    return std::none_of(key.begin(), key.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

http::Endpoint serviceEndpoint()
{
    return {QUrl(QStringLiteral("https://api.apollo.io/")), std::chrono::seconds(60),
            std::chrono::seconds(60)};
}

QCoro::Task<std::vector<Prospect>> search(http::Endpoint where, QString key, std::vector<QString> titles,
                                          std::vector<QString> locations, QString keywords, qint64 page)
{
    if (!fitsInHeader(key))
        throw Error(errorDomain, unsendableKey,
                    QStringLiteral("The API key contains a line break or another invisible character. "
                                   "Copy the key again and paste it alone."));
    http::Headers headers;
    headers.append({apiKeyHeader, key.toUtf8()});
    const QUrl url = http::appendingPath(where.baseUrl, searchPath);
    const QByteArray body = searchBody(titles, locations, keywords, page);
    const qint64 replyLimit = maxReplyBytes;
    const http::Response response = co_await http::postJson(url, body, where, std::move(headers), replyLimit);
    if (response.tooLarge)
        throw Error(
            errorDomain, replyTooLarge,
            QStringLiteral("Apollo's reply was larger than %1 MB, far more than one page of %2 people, so "
                           "nothing was added.")
                .arg(maxReplyBytes / (1024 * 1024))
                .arg(resultsPerPage));
    if (response.status < 200 || response.status > 299)
        throw refusal(response.status, response.body);
    co_return prospectsFromReply(response.body);
}

} // namespace nomira::Apollo
