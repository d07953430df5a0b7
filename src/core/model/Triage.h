#pragma once

#include "model/JsonCoding.h"

#include <QString>

namespace nomira::LocalAI {

// The local model's rating of one incoming message.
struct Triage {
    qint64 importance = 3;
    QString category;
    QString summary;
    bool needsReply = false;

    // Stands in whenever rating fails.
    static Triage neutral();

    bool operator==(const Triage&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("importance", &Triage::importance), field("category", &Triage::category),
                          field("summary", &Triage::summary), field("needsReply", &Triage::needsReply)};
    }
};

} // namespace nomira::LocalAI
