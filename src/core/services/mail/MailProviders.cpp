/*
 * Holds the built-in table of well-known mail providers and fills an account's server settings
 * from its address alone. mailProviders builds the table once and returns that same vector on
 * every call. mailDomain cuts the domain out of an address. guessServers looks the domain up in
 * each entry's guessDomains, then either copies that entry's hosts and SMTP port or falls back to
 * hosts built from the domain.
 */
#include "services/mail/MailProviders.h"

namespace nomira {

const std::vector<MailProvider>& mailProviders()
{
    // A function-local static, so the table is built on the first call and its entries keep their
    // addresses for the program's life; guessServers relies on that when it keeps a pointer to
    // one. Fields follow MailProvider's declaration order, and implicitTlsSmtpPort(587) stores
    // 465. An entry with an empty guessDomains list is never matched offline.
    static const std::vector<MailProvider> providers = {
        {QStringLiteral("iCloud Mail"),
         {QStringLiteral("icloud.com"), QStringLiteral("me.com"), QStringLiteral("mac.com")},
         {QStringLiteral("icloud.com"), QStringLiteral("me.com"), QStringLiteral("mac.com")},
         QStringLiteral("imap.mail.me.com"),
         993,
         QStringLiteral("smtp.mail.me.com"),
         implicitTlsSmtpPort(587),
         QUrl(QStringLiteral("https://account.apple.com/account/manage")),
         QStringLiteral("Sign in, open Sign-In and Security → App-Specific Passwords, click +, name it "
                        "\"Nomira\", and copy the 16-character password.")},
        {QStringLiteral("Gmail"),
         {QStringLiteral("gmail.com"), QStringLiteral("googlemail.com")},
         {QStringLiteral("gmail.com"), QStringLiteral("googlemail.com")},
         QStringLiteral("imap.gmail.com"),
         993,
         QStringLiteral("smtp.gmail.com"),
         465,
         QUrl(QStringLiteral("https://myaccount.google.com/apppasswords")),
         QStringLiteral("Sign in (2-Step Verification must be on), type \"Nomira\" as the app name, click "
                        "Create, and copy the 16-character password.")},
        {QStringLiteral("Yahoo Mail"),
         {QStringLiteral("yahoo.com"), QStringLiteral("ymail.com"), QStringLiteral("rocketmail.com"),
          QStringLiteral("yahoo.co.uk"), QStringLiteral("yahoo.fr")},
         {QStringLiteral("yahoo.com"), QStringLiteral("ymail.com")},
         QStringLiteral("imap.mail.yahoo.com"),
         993,
         QStringLiteral("smtp.mail.yahoo.com"),
         465,
         QUrl(QStringLiteral("https://login.yahoo.com/account/security/app-passwords")),
         QStringLiteral("Generate an app password named \"Nomira\" and copy it.")},
        {QStringLiteral("Fastmail"),
         {QStringLiteral("fastmail.com"), QStringLiteral("fastmail.fm")},
         {},
         QStringLiteral("imap.fastmail.com"),
         993,
         QStringLiteral("smtp.fastmail.com"),
         465,
         QUrl(QStringLiteral("https://app.fastmail.com/settings/security/apppasswords")),
         QStringLiteral("Create a new app password with Mail (IMAP/SMTP) access and copy it.")},
        {QStringLiteral("Proton Mail"),
         {QStringLiteral("proton.me"), QStringLiteral("protonmail.com"), QStringLiteral("pm.me")},
         {},
         QStringLiteral("127.0.0.1"),
         1143,
         QStringLiteral("127.0.0.1"),
         1025,
         QUrl(QStringLiteral("https://proton.me/mail/bridge")),
         QStringLiteral("Proton needs the Proton Mail Bridge app running on this computer; use the password "
                        "Bridge shows you.")},
        {QStringLiteral("Outlook / Microsoft 365"),
         {QStringLiteral("outlook.com"), QStringLiteral("hotmail.com"), QStringLiteral("live.com"),
          QStringLiteral("msn.com")},
         {QStringLiteral("outlook.com"), QStringLiteral("hotmail.com"), QStringLiteral("live.com")},
         QStringLiteral("outlook.office365.com"),
         993,
         QStringLiteral("smtp.office365.com"),
         implicitTlsSmtpPort(587),
         QUrl(QStringLiteral("https://account.live.com/proofs/AppPassword")),
         QStringLiteral("Microsoft accounts need an app password (two-step verification on). Some work "
                        "accounts block app passwords; ask your admin.")},
    };
    return providers;
}

QString mailDomain(const QString& address)
{
    const QStringList pieces = address.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last().toLower();
}

void guessServers(MailAccount& account)
{
    const QString domain = mailDomain(account.email);
    // Only the first entry whose guessDomains holds the domain is used; the lookup is exact, so it
    // matches only because mailDomain lower-cases the domain.
    const MailProvider* family = nullptr;
    for (const MailProvider& provider : mailProviders()) {
        if (provider.guessDomains.contains(domain)) {
            family = &provider;
            break;
        }
    }
    // A match overwrites both hosts and the SMTP port, even values the user already set.
    if (family) {
        account.imapHost = family->imapHost;
        account.smtpHost = family->smtpHost;
        account.smtpPort = family->smtpPort;
    } else if (account.imapHost.isEmpty()) {
        account.imapHost = QStringLiteral("imap.") + domain;
        account.smtpHost = QStringLiteral("smtp.") + domain;
    }
    // The login name defaults to the whole address; a name already given is kept.
    if (account.username.isEmpty())
        account.username = account.email;
}

} // namespace nomira
