/*
 * Turns the certificate errors of a TLS handshake into one sentence for the user. The errors are
 * checked against groups of error kinds in a fixed order: untrusted issuer, wrong name, expired,
 * not yet valid, revoked. The first group that any reported error falls into picks the reason, and
 * an error in none of them still gets a general reason.
 */
#include "services/CertificateRefusal.h"

#include <algorithm>

namespace nomira {

std::optional<QString> certificateRefusal(const QList<QSslError>& errors, const QString& host)
{
    // True when any reported error is one of the given kinds.
    const auto has = [&](std::initializer_list<QSslError::SslError> kinds) {
        return std::any_of(errors.begin(), errors.end(), [&](const QSslError& error) {
            return std::find(kinds.begin(), kinds.end(), error.error()) != kinds.end();
        });
    };
    if (errors.isEmpty())
        return std::nullopt;
    QString reason;
    // Order decides the reason: with an expired certificate and a name mismatch together, the name
    // mismatch is tested first and wins.
    if (has({QSslError::UnableToGetIssuerCertificate, QSslError::UnableToGetLocalIssuerCertificate,
             QSslError::UnableToVerifyFirstCertificate, QSslError::SelfSignedCertificate,
             QSslError::SelfSignedCertificateInChain, QSslError::CertificateUntrusted,
             QSslError::CertificateRejected, QSslError::InvalidCaCertificate}))
        reason = QStringLiteral("The server's certificate isn't from an authority this computer trusts.");
    else if (has({QSslError::HostNameMismatch}))
        reason = QStringLiteral("The server's certificate was issued for a different name.");
    else if (has({QSslError::CertificateExpired}))
        reason = QStringLiteral("The server's certificate has expired.");
    else if (has({QSslError::CertificateNotYetValid}))
        reason = QStringLiteral("The server's certificate is not valid yet.");
    else if (has({QSslError::CertificateRevoked}))
        reason = QStringLiteral("The server's certificate has been revoked.");
    else
        reason = QStringLiteral("The server's certificate could not be checked.");
    // The host prefix always comes before whichever reason was chosen.
    return QStringLiteral("Could not connect securely to %1. ").arg(host) + reason;
}

} // namespace nomira
