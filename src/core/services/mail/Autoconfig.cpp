/*
 * Finds the IMAP and SMTP settings for a mail address. lookup first checks a table keyed by
 * domain, built once from mailProviders. Failing that, askDatabase fetches v1.1/<domain> from the
 * given endpoint and picks host and port out of the returned text by plain string search, not an
 * XML parser. Both paths pass the SMTP port through implicitTlsSmtpPort. Any failed step gives no
 * result, and lookup also catches exceptions.
 */
#include "services/mail/Autoconfig.h"

#include "services/mail/MailProviders.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include <QCoroNetworkReply>

#include <memory>

namespace nomira::Autoconfig {

namespace {

// Only this much of the document after a server entry's start is searched for its host and port.
constexpr qsizetype serverEntryWindow = 600;

// Built once, on the first call. A domain listed by two providers keeps the later provider's row,
// because QHash::insert replaces it.
const QHash<QString, Result>& table()
{
    static const QHash<QString, Result> rows = [] {
        QHash<QString, Result> byDomain;
        for (const MailProvider& provider : mailProviders()) {
            const Result row{provider.imapHost,
                             provider.imapPort,
                             provider.smtpHost,
                             implicitTlsSmtpPort(provider.smtpPort),
                             true,
                             provider.name,
                             provider.appPasswordURL,
                             provider.appPasswordHint};
            for (const QString& domain : provider.domains)
                byDomain.insert(domain, row);
        }
        return byDomain;
    }();
    return rows;
}

// The text of the first <name>…</name> element (written without attributes), trimmed.
std::optional<QString> tag(const QString& text, const QString& name)
{
    // Only the exact "<name>" is found, so an element written with attributes is missed. "<port>
    // 993 </port>" gives "993" after trimming.
    const QString open = u'<' + name + u'>';
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype contentStart = start + open.size();
    const qsizetype end = text.indexOf(QStringLiteral("</") + name + u'>', contentStart);
    if (end < 0)
        return std::nullopt;
    return text.mid(contentStart, end - contentStart).trimmed();
}

struct ServerEntry {
    QString host;
    qint64 port;
};

// The host and port of the first incoming IMAP or outgoing SMTP entry.
std::optional<ServerEntry> server(const QString& document, const QString& kind)
{
    // Any kind other than "imap" is searched as an SMTP entry.
    const QString marker = kind == u"imap" ? QStringLiteral("<incomingServer type=\"imap\"")
                                           : QStringLiteral("<outgoingServer type=\"smtp\"");
    const qsizetype at = document.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    // Only 600 characters from the marker are searched for the host and port. mid stops at the
    // document's end when less is left.
    const QString entry = document.mid(at, serverEntryWindow);
    const std::optional<QString> host = tag(entry, QStringLiteral("hostname"));
    const std::optional<QString> portText = tag(entry, QStringLiteral("port"));
    if (!host || !portText)
        return std::nullopt;
    // The whole trimmed text must be an optional sign and digits that fit a qint64: "993" gives
    // 993, while "993/tcp" or an overflowing number gives none.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 port = portText->toLongLong(&ok);
    if (!number.match(*portText).hasMatch() || !ok)
        return std::nullopt;
    return ServerEntry{*host, port};
}

// The domain as it may appear in the request path: a host name in its ASCII form, nothing else.
std::optional<QString> requestDomain(const QString& domain)
{
    // An internationalised name becomes its ASCII form. Anything then holding characters outside
    // lower-case letters, digits, ".", "_" and "-" is refused, which keeps "/" or "?" out of the
    // request path. An empty result is refused too.
    const QByteArray ace = QUrl::toAce(domain);
    static const QRegularExpression hostName(QStringLiteral("^[a-z0-9._-]+$"));
    if (ace.isEmpty() || !hostName.match(QString::fromLatin1(ace)).hasMatch())
        return std::nullopt;
    return QString::fromLatin1(ace);
}

// The reply is handed to deleteLater rather than deleted, so it is released on each co_return path
// once control returns to the event loop.
struct DeleteLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

QCoro::Task<std::optional<Result>> askDatabase(http::Endpoint where, QString domain)
{
    const std::optional<QString> pathDomain = requestDomain(domain);
    if (!pathDomain)
        co_return std::nullopt;
    const QUrl url = http::appendingPath(where.baseUrl, QStringLiteral("v1.1/") + *pathDomain);
    if (!url.isValid())
        co_return std::nullopt;

    QNetworkRequest request(url);
    request.setTransferTimeout(int(where.timeout.count()));
    std::unique_ptr<QNetworkReply, DeleteLater> reply(http::manager().get(request));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only HTTP 200 with no network error is read. Any other status, or a missing one, gives none.
    if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() != 200)
        co_return std::nullopt;

    // Stateless decoding with an error check: any invalid UTF-8 rejects the whole document rather
    // than replacing characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString document = utf8(reply->readAll());
    if (utf8.hasError())
        co_return std::nullopt;

    const std::optional<ServerEntry> imap = server(document, QStringLiteral("imap"));
    const std::optional<ServerEntry> smtp = server(document, QStringLiteral("smtp"));
    if (!imap || !smtp)
        co_return std::nullopt;
    // The first displayName names the provider, and the domain itself stands in when there is
    // none.
    const QString provider = tag(document, QStringLiteral("displayName")).value_or(domain);
    co_return Result{
        imap->host,
        imap->port,
        smtp->host,
        implicitTlsSmtpPort(smtp->port),
        true,
        provider,
        std::nullopt,
        QStringLiteral("Use the password you normally use for ") + provider +
            QStringLiteral(". If your provider offers two-factor sign-in, create an app password in "
                           "its account settings.")};
}

} // namespace

http::Endpoint publicDatabase()
{
    return {QUrl(QStringLiteral("https://autoconfig.thunderbird.net/")), std::chrono::seconds(8)};
}

QCoro::Task<std::optional<Result>> lookup(http::Endpoint database, QString email)
{
    const QString domain = mailDomain(email);
    if (domain.isEmpty())
        co_return std::nullopt;
    // A table hit returns without any network request. The domain is matched exactly as mailDomain
    // gives it.
    if (const auto row = table().constFind(domain); row != table().constEnd())
        co_return *row;
    // Any exception from the request or the parsing becomes no result.
    try {
        co_return co_await askDatabase(database, domain);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace nomira::Autoconfig
