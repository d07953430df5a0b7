#pragma once

#include "model/Records.h"

#include <QString>

#include <vector>

namespace nomira::Prospects {

// The prospects of one status (none: every one), in stored order.
std::vector<const Prospect*> withStatus(const RecordList<Prospect>& prospects,
                                        std::optional<ProspectStatus> status);
qsizetype count(const RecordList<Prospect>& prospects, std::optional<ProspectStatus> status);

// The found people not known yet, in the order found. A person is known when a stored prospect has the
// same name followed by the same company, compared exactly; two found people with one key are both new.
std::vector<Prospect> unknown(std::vector<Prospect> found, const RecordList<Prospect>& stored);

// A new lead in the client list for the prospect, its job title as the notes.
Contact contact(const Prospect& prospect);

// The e-mail a draft makes: a first line "Subject: ..." (any letter case, followed by a line feed) gives
// the subject and the trimmed rest the body; otherwise "Hello from <user name>" and the whole draft.
struct Mail {
    QString subject;
    QString body;
    bool operator==(const Mail&) const = default;
};
Mail mail(const QString& draft, const QString& userName);

} // namespace nomira::Prospects
