#pragma once

#include <QString>

#include <exception>

namespace nomira {

// The one error type that asynchronous service calls throw. It carries the domain ("Mail", "Account",
// "Apollo", "LocalAI", "Engine"), a code, and the text shown to the user as it stands.
class Error : public std::exception {
public:
    Error(QString domain, int code, QString message);

    // A mail server's own words (or our sentence around them), shown as they come.
    static Error mailServer(const QString& text);
    // Our own sentence for something refused before any connection (no account, an unsafe address, a
    // setting that cannot work), shown as it stands.
    static Error refusal(const QString& text);

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& message() const { return m_message; }
    bool isMailServer() const { return m_domain == mailServerDomain(); }
    bool isRefusal() const { return m_domain == refusalDomain(); }

    const char* what() const noexcept override { return m_utf8.constData(); }

    static QString mailServerDomain();
    static QString refusalDomain();

private:
    QString m_domain;
    int m_code;
    QString m_message;
    QByteArray m_utf8;
};

} // namespace nomira
