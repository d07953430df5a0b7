/*
 * Checks and rewrites the addresses the user sends to and replies to. isPlainAddress does the
 * syntax test after isPrintableAscii. singleAddress and replyRecipient build on that test, and
 * revealHidden with hiddenCharactersText words a refusal. changeAddress re-derives server settings
 * from the guesses made for the old and the new address.
 */
#include "services/mail/MailAddress.h"

#include "model/MailRecords.h"
#include "services/mail/MIME.h"
#include "services/mail/MailProviders.h"
#include "util/Text.h"

#include <QRegularExpression>
#include <algorithm>
#include <type_traits>

namespace nomira {

bool isPlainAddress(const QString& address)
{
    // Non-ASCII text is refused before matching, so the expressions below only ever see printable
    // ASCII.
    if (!isPrintableAscii(address))
        return false;
    // Exactly one "@" is allowed, and capture 1 is the domain, checked next. A space passes
    // isPrintableAscii but fails here on \s.
    static const QRegularExpression oneAddress(QStringLiteral(R"(^[^@\s<>,;"]+@([^@\s<>,;"]+)$)"));
    const QRegularExpressionMatch match = oneAddress.match(address);
    if (!match.hasMatch())
        return false;
    // The lookahead caps the whole name at 253 characters. Each label is 1 to 63 characters and
    // starts and ends with a letter or digit.
    static const QRegularExpression hostName(QStringLiteral(
        R"(^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)*[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$)"));
    return hostName.match(match.captured(1)).hasMatch();
}

bool isPrintableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

QString revealHidden(const QString& text)
{
    // Marks code points below U+0020 or from U+007F up, the same range isPrintableAscii refuses.
    return withCodePointsMarked(text, [](char32_t c) { return c < 0x20 || c >= 0x7f; });
}

QString hiddenCharactersText(const QString& address)
{
    return QStringLiteral(
               "\u201C%1\u201D contains hidden or non-ASCII characters (shown as <U+…>), so nothing "
               "was sent. An address may hold only plain letters, digits and punctuation.")
        .arg(revealHidden(address));
}

void changeAddress(MailAccount& account, const QString& address)
{
    MailAccount before;
    before.email = account.email;
    guessServers(before);
    MailAccount after;
    after.email = address;
    guessServers(after);
    // A value left at its default (empty host or username, port 0) also follows, so an unset port
    // takes the new guess.
    const auto follow = [](auto& value, const auto& guessed, const auto& fresh) {
        if (value == guessed || value == std::decay_t<decltype(value)>())
            value = fresh;
    };
    follow(account.imapHost, before.imapHost, after.imapHost);
    follow(account.imapPort, before.imapPort, after.imapPort);
    follow(account.smtpHost, before.smtpHost, after.smtpHost);
    follow(account.smtpPort, before.smtpPort, after.smtpPort);
    follow(account.username, before.username, after.username);
    account.email = address;
}

std::optional<QString> replyRecipient(const QString& from)
{
    // The angle address outside the display name, so a name holding "<someone@else>" can't redirect it.
    return singleAddress(MIME::splitMailbox(from).address);
}

std::optional<QString> singleAddress(const QString& text)
{
    const QString address = text.trimmed();
    // One plain address only: anything that could add a recipient or a header line is refused.
    if (!isPlainAddress(address))
        return std::nullopt;
    return address;
}

QString replySubject(const QString& subject)
{
    // The match ignores case, so "RE: x" and "re:x" are kept as they are, while "Fwd: x" becomes
    // "Re: Fwd: x".
    return subject.toLower().startsWith(QStringLiteral("re:")) ? subject : QStringLiteral("Re: ") + subject;
}

} // namespace nomira
