#pragma once

#include "model/Records.h"
#include "services/http/Http.h"

#include <QString>

#include <QCoroTask>

#include <vector>

namespace nomira::Apollo {

inline const QString errorDomain = QStringLiteral("Apollo");

enum ErrorCode {
    // The service answered with a status outside 200 to 299 (or with no HTTP status at all).
    refused = 1,
    // A successful status whose body does not decode: not a JSON object, or a list, entry or field of
    // the wrong type.
    unreadableReply = 2,
    // The key holds a line break or another control character, which would break the request's header.
    unsendableKey = 3,
    // The reply's body is longer than `maxReplyBytes`.
    replyTooLarge = 4,
};

// The people one search asks for, and the most it takes from a reply.
inline constexpr qint64 resultsPerPage = 25;
// The longest reply body read: many times what 25 people with every field Apollo sends take. A longer one
// is refused whole.
inline constexpr qint64 maxReplyBytes = 2 * 1024 * 1024;

// The people-search service's base address and transfer time-out.
http::Endpoint serviceEndpoint();

// One search page, asked of the service at `where`, of people matching the filters, as new prospects in reply
// order ("people", then "contacts"), at most `resultsPerPage` of them: entries past those are not read. Their
// texts are peer text (util/Text.h): no control characters, and cut to 200 characters (an address to 254, a
// link to 2,000). Empty lists and an empty keyword text are left out of the request. Throws an Error of
// `errorDomain` when the key cannot go into a header, the service refuses, answers unreadably or with more
// than `maxReplyBytes`, and of http::transportDomain when it cannot be reached or does not answer within the
// endpoint's limits.
QCoro::Task<std::vector<Prospect>> search(http::Endpoint where, QString key, std::vector<QString> titles,
                                          std::vector<QString> locations, QString keywords, qint64 page);

} // namespace nomira::Apollo
