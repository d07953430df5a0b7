#pragma once

#include "model/Profile.h"

#include <QString>

// The e-mail that carries an invoice, built from the invoice and the profile as they are when the send
// starts.
namespace nomira::InvoiceMail {

// "Invoice <number> from <user name>".
QString subject(const Invoice& invoice, const Profile& profile);
// The greeting with the client's first name, the number, total and due date, and the user's name.
QString body(const Invoice& invoice, const Profile& profile);
// The first piece of the name split at spaces; empty when there is none.
QString firstName(const QString& clientName);
// The PDF's file name, in the invoices folder and on the attachment: the number made safe, ".pdf".
QString fileName(const Invoice& invoice);
// "Send <number> (<total>) to <address>?"
QString confirmation(const Invoice& invoice, const Profile& profile);

} // namespace nomira::InvoiceMail
