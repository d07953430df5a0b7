/*
 * Collects a client's invoices, events and received messages from the given lists, matching by
 * contact id or by sender address. Each result holds pointers into the container passed in, so it
 * is valid only while that container is left unchanged.
 */
#include "model/ClientRecords.h"

#include "services/mail/MIME.h"

#include <algorithm>

namespace nomira::ClientRecords {

std::vector<const Invoice*> invoicesOf(const RecordList<Invoice>& invoices, const QUuid& contactId)
{
    std::vector<const Invoice*> list;
    for (const Invoice& invoice : invoices) {
        if (invoice.contactID == contactId)
            list.push_back(&invoice);
    }
    return list;
}

std::vector<const CalEvent*> eventsOf(const RecordList<CalEvent>& events, const QUuid& contactId)
{
    std::vector<const CalEvent*> list;
    for (const CalEvent& event : events) {
        if (event.contactID == contactId)
            list.push_back(&event);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const CalEvent* a, const CalEvent* b) { return a->start > b->start; });
    return list;
}

std::vector<const MailMessage*> mailsOf(const std::vector<MailMessage>& messages, const QString& email)
{
    std::vector<const MailMessage*> list;
    // The client's address is trimmed before matching, and the sender side is the address parsed
    // out of the From mailbox, so a display name or surrounding spaces do not stop a match.
    const QString address = email.trimmed();
    if (address.isEmpty())
        return list;
    for (const MailMessage& message : messages) {
        if (MIME::splitMailbox(message.from).address.compare(address, Qt::CaseInsensitive) == 0)
            list.push_back(&message);
    }
    return list;
}

} // namespace nomira::ClientRecords
