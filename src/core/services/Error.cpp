/*
 * Builds the one service error type. The UTF-8 copy of the message is made once here, so what()
 * returns a pointer that lives as long as the error.
 */
#include "services/Error.h"

namespace nomira {

Error::Error(QString domain, int code, QString message)
    : m_domain(std::move(domain)), m_code(code), m_message(std::move(message)), m_utf8(m_message.toUtf8())
{}

Error Error::mailServer(const QString& text)
{
    return Error(mailServerDomain(), 0, text);
}

Error Error::refusal(const QString& text)
{
    return Error(refusalDomain(), 0, text);
}

QString Error::mailServerDomain()
{
    return QStringLiteral("MailServer");
}

QString Error::refusalDomain()
{
    return QStringLiteral("Refused");
}

} // namespace nomira
