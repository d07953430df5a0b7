#pragma once

#include "model/MailRecords.h"
#include "model/Records.h"

#include <QString>
#include <QUuid>

#include <vector>

// What ties a client to the other records: the contact inspector lists them, and the relationship summary
// hands them to the model.
namespace nomira::ClientRecords {

// The client's invoices in stored order.
std::vector<const Invoice*> invoicesOf(const RecordList<Invoice>& invoices, const QUuid& contactId);
// The client's events, latest start first; equal starts keep stored order.
std::vector<const CalEvent*> eventsOf(const RecordList<CalEvent>& events, const QUuid& contactId);
// Messages whose sender address is the client's address (case-insensitive); none for an empty address.
std::vector<const MailMessage*> mailsOf(const std::vector<MailMessage>& messages, const QString& email);

} // namespace nomira::ClientRecords
