/*
 * Builds the short form of a link on the service from the account's base address, and falls back
 * to the full decoded URL when that address has no host.
 */
#include "modules/ServiceLinks.h"

#include "services/Account.h"
#include "services/http/Http.h"

namespace nomira::ServiceLinks {

QString shown(const QUrl& builtIn, const QString& section, const QString& name)
{
    const QUrl base = Account::serviceURL(builtIn);
    const QString tail = section + u'/' + name;
    if (base.host().isEmpty())
        return http::appendingPath(base, tail).toString(QUrl::PrettyDecoded);
    return base.host() + u'/' + tail;
}

} // namespace nomira::ServiceLinks
