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
};

// The people-search service's base address and transfer time-out. The app keeps the real service's.
http::Endpoint& endpoint();

// One search page of people matching the filters, as new prospects in reply order ("people", then
// "contacts"). Empty lists and an empty keyword text are left out of the request. Throws an Error of
// `errorDomain` when the key cannot go into a header or the service refuses or answers unreadably, and of
// http::transportDomain when it cannot be reached.
QCoro::Task<std::vector<Prospect>> search(QString key, std::vector<QString> titles,
                                          std::vector<QString> locations, QString keywords, qint64 page);

} // namespace nomira::Apollo
