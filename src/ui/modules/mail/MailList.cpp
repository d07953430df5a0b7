/*
 * Derives what the inbox shows from the stored messages: a fixed table of filters, the test of
 * whether a filter keeps a message, the filtered and searched list, counts per filter, and the
 * sender, subject and summary texts. Both list and count go through keeps. For category filters,
 * keeps reads the table's ids, so the table's order must match the enum's. Nothing is cached; each
 * call works from the messages it is given.
 */
#include "modules/mail/MailList.h"

#include "services/SecureStore.h"
#include "services/mail/MIME.h"
#include "util/Text.h"

#include <algorithm>

namespace nomira::MailList {

const std::vector<Filter>& filters()
{
    // Built once, on the first call. Entry i must hold the enum's value i, because keeps indexes
    // the table by size_t(filter).
    static const std::vector<Filter> table = {
        {MailFilter::all, QStringLiteral("all"), QStringLiteral("All mail"), QStringLiteral("tray"), true},
        {MailFilter::important, QStringLiteral("important"), QStringLiteral("Important"),
         QStringLiteral("exclamationmark.circle"), true},
        {MailFilter::needsReply, QStringLiteral("reply"), QStringLiteral("Need a reply"),
         QStringLiteral("arrowshape.turn.up.left"), true},
        {MailFilter::client, QStringLiteral("client"), QStringLiteral("Clients"), QStringLiteral("person"),
         false},
        {MailFilter::invoice, QStringLiteral("invoice"), QStringLiteral("Invoices"),
         QStringLiteral("doc.text"), false},
        {MailFilter::meeting, QStringLiteral("meeting"), QStringLiteral("Meetings"),
         QStringLiteral("calendar"), false},
        {MailFilter::newsletter, QStringLiteral("newsletter"), QStringLiteral("Newsletters"),
         QStringLiteral("newspaper"), false},
    };
    return table;
}

bool keeps(const MailMessage& message, MailFilter filter)
{
    const auto& triage = message.triage;
    switch (filter) {
    case MailFilter::all:
        return true;
    case MailFilter::important:
        // Unrated messages (no triage) pass only the all filter. Here a rating of 4 or more counts
        // as important.
        return triage && triage->importance >= 4;
    case MailFilter::needsReply:
        return triage && triage->needsReply;
    case MailFilter::client:
    case MailFilter::invoice:
    case MailFilter::meeting:
    case MailFilter::newsletter:
        // Compares the rated category with the filter's id. For example, MailFilter::invoice looks
        // up entry 4, whose id is "invoice".
        return triage && triage->category == filters()[size_t(filter)].id;
    }
    // Reached only for a value outside the enum's named cases; such a value is kept.
    return true;
}

std::vector<const MailMessage*> list(const std::vector<MailMessage>& messages, MailFilter filter,
                                     const QString& query)
{
    std::vector<const MailMessage*> kept;
    for (const MailMessage& message : messages) {
        if (!keeps(message, filter))
            continue;
        // An empty query keeps every message the filter kept. Otherwise a match in any one of the
        // three fields is enough.
        if (!query.isEmpty() && !message.subject.contains(query, Qt::CaseInsensitive) &&
            !message.from.contains(query, Qt::CaseInsensitive) &&
            !message.body.contains(query, Qt::CaseInsensitive))
            continue;
        // These point into the caller's vector, so they hold only while that vector stays
        // unchanged.
        kept.push_back(&message);
    }
    return kept;
}

int count(const std::vector<MailMessage>& messages, MailFilter filter)
{
    return int(std::count_if(messages.begin(), messages.end(),
                             [&](const MailMessage& message) { return keeps(message, filter); }));
}

QString senderName(const QString& from)
{
    const QString name = MIME::splitMailbox(from).name;
    return withControlsShown(name.isEmpty() ? from : name);
}

QString senderLine(const QString& from)
{
    const MIME::Mailbox mailbox = MIME::splitMailbox(from);
    if (mailbox.address.isEmpty())
        return withControlsShown(from);
    if (mailbox.name.isEmpty())
        return withControlsShown(mailbox.address);
    return withControlsShown(mailbox.name + QStringLiteral(" <") + mailbox.address + u'>');
}

QString summaryLine(const MailMessage& message, bool syncing)
{
    if (message.triage)
        return message.triage->summary;
    if (syncing)
        return QStringLiteral("Analyzing…");
    // The body is cut to its first 120 code points by leadingCodePoints.
    return message.body.isEmpty() ? noText : leadingCodePoints(message.body, 120);
}

QString subjectLine(const MailMessage& message)
{
    return message.subject.isEmpty() ? QStringLiteral("(no subject)") : message.subject;
}

bool isConnected(const MailAccount& account)
{
    // Only the presence of a stored password is checked, not whether the server accepts it.
    return !account.imapHost.isEmpty() && SecureStore::secretStored(SecureStore::mailPasswordAccount);
}

} // namespace nomira::MailList
