/*
 * Builds the subject, body, attachment name and confirmation prompt for mailing an invoice. Each
 * amount comes from invoiceTotals in the profile's currency, so the mail states the same figures
 * as every other screen.
 */
#include "model/InvoiceMail.h"

#include "model/InvoiceTotals.h"
#include "services/Documents.h"
#include "util/Format.h"
#include "util/Text.h"

namespace nomira::InvoiceMail {

QString subject(const Invoice& invoice, const Profile& profile)
{
    return QStringLiteral("Invoice ") + invoice.number + QStringLiteral(" from ") + profile.userName;
}

QString firstName(const QString& clientName)
{
    // Unlike the campaign greeting, a blank client name yields an empty first name here, so the
    // body then reads "Hi ,".
    const QStringList pieces = clientName.split(u' ', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

QString body(const Invoice& invoice, const Profile& profile)
{
    return QStringLiteral("Hi ") + firstName(invoice.clientName) +
           QStringLiteral(",\n\nPlease find invoice ") + invoice.number + QStringLiteral(" attached, for ") +
           money(invoiceTotals(invoice, profile.currency).total, profile.currency) +
           QStringLiteral(", due ") + shortDate(invoice.due) + QStringLiteral(".\n\nBest,\n") +
           profile.userName;
}

QString fileName(const Invoice& invoice)
{
    return Documents::safeFileName(invoice.number, QStringLiteral("invoice")) + QStringLiteral(".pdf");
}

QString confirmation(const Invoice& invoice, const Profile& profile)
{
    // The prompt computes the total exactly as body() does, so the amount the user confirms is the
    // one the mail states.
    return QStringLiteral("Send ") + invoice.number + QStringLiteral(" (") +
           money(invoiceTotals(invoice, profile.currency).total, profile.currency) + QStringLiteral(") to ") +
           withControlsShown(invoice.clientEmail) + u'?';
}

} // namespace nomira::InvoiceMail
