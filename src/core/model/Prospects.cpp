/*
 * Answers the prospect screens' questions: which prospects have a status and how many, which found
 * people are not stored yet, the lead a prospect becomes, and the subject and body a draft splits
 * into. An absent status matches every prospect. Stored prospects are matched by joining name and
 * company.
 */
#include "model/Prospects.h"

#include "model/Date.h"

#include <QSet>

#include <algorithm>

namespace nomira::Prospects {

namespace {

bool hasStatus(const Prospect& prospect, std::optional<ProspectStatus> status)
{
    return !status || prospect.status == *status;
}

QString key(const Prospect& prospect)
{
    // Name and company joined with no separator, compared exactly; "Ann" and "Acme" give
    // "AnnAcme".
    return prospect.name + prospect.company;
}

QString trimmedBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Only spaces and tabs go, so other whitespace at the subject's edges stays.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// The first line feed that stands alone: a carriage return and line feed together are one line break of
// another kind, so a draft with only those has no subject line.
qsizetype firstLineFeed(const QString& text)
{
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
        // A feed right after a carriage return is skipped; in "Subject: Hi\r\nA\nB" the feed after
        // "A" is taken.
        if (at == 0 || text[at - 1] != u'\r')
            return at;
    }
    return -1;
}

} // namespace

std::vector<const Prospect*> withStatus(const RecordList<Prospect>& prospects,
                                        std::optional<ProspectStatus> status)
{
    std::vector<const Prospect*> shown;
    for (const Prospect& prospect : prospects) {
        if (hasStatus(prospect, status))
            shown.push_back(&prospect);
    }
    return shown;
}

qsizetype count(const RecordList<Prospect>& prospects, std::optional<ProspectStatus> status)
{
    return std::count_if(prospects.begin(), prospects.end(),
                         [&](const Prospect& prospect) { return hasStatus(prospect, status); });
}

std::vector<Prospect> unknown(std::vector<Prospect> found, const RecordList<Prospect>& stored)
{
    QSet<QString> known;
    // The stored keys are gathered once, so each found prospect costs one set lookup.
    for (const Prospect& prospect : stored)
        known.insert(key(prospect));
    std::erase_if(found, [&](const Prospect& prospect) { return known.contains(key(prospect)); });
    return found;
}

Contact contact(const Prospect& prospect)
{
    Contact contact;
    contact.name = prospect.name;
    contact.company = prospect.company;
    contact.email = prospect.email;
    contact.stage = ContactStage::lead;
    contact.notes = prospect.title;
    contact.createdAt = Date::now();
    return contact;
}

Mail mail(const QString& draft, const QString& userName)
{
    static const QString prefix = QStringLiteral("subject:");
    const qsizetype lineEnd = firstLineFeed(draft);
    // Both the prefix, in any case, and a lone line feed are needed; otherwise the fallback
    // subject and the whole draft.
    if (!draft.startsWith(prefix, Qt::CaseInsensitive) || lineEnd < 0)
        return {QStringLiteral("Hello from ") + userName, draft};
    // "Subject:  Hi \nBody " has its feed at 13: the subject is the 5 characters from 8, "  Hi ",
    // trimmed to "Hi", and the body is "Body".
    return {trimmedBlanks(draft.mid(prefix.size(), lineEnd - prefix.size())), draft.mid(lineEnd).trimmed()};
}

} // namespace nomira::Prospects
