/*
 * Gives MailAccount a member that fills its own server hosts from its address, with the same
 * provider lookup and the same "imap."/"smtp." fallback as the free guessServers.
 */
#include "services/mail/MailRecords.h"

#include "services/mail/MailProviders.h"

namespace nomira {

void MailAccount::guessServers()
{
    const QString domain = mailDomain(email);
    const MailProvider* family = nullptr;
    for (const MailProvider& provider : mailProviders()) {
        if (provider.guessDomains.contains(domain)) {
            family = &provider;
            break;
        }
    }
    if (family) {
        imapHost = family->imapHost;
        smtpHost = family->smtpHost;
        smtpPort = family->smtpPort;
    } else if (imapHost.isEmpty()) {
        imapHost = QStringLiteral("imap.") + domain;
        smtpHost = QStringLiteral("smtp.") + domain;
    }
    if (username.isEmpty())
        username = email;
}

} // namespace nomira
