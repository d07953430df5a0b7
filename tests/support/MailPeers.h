#pragma once

#include "model/MailRecords.h"
#include "services/mail/TlsLine.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

namespace nomira::test {

// The shared mail peers that the CTest fixtures `mailcerts`, `dovecot` and `smtp` start (tests/peers).
// A test that uses them names those fixtures in its nomira_test(... FIXTURES ...) line.

// The folder the fixtures write to (the build's peers folder); a benchmark that starts its own peers
// elsewhere points the helpers there.
QString peersDir();
void setPeersDir(const QString& dir);

// A file of the `mailcerts` fixture: "ca.pem", "server.pem"/"server.key", "wronghost.*", "expired.*",
// "stranger.*", "rogue.*".
QString peerCertificatePath(const QString& fileName);
// The test CA, the only root the tests' mail connections trust.
QList<QSslCertificate> testRoots();
// Connection settings that trust the test CA and nothing else, with the standard time limits.
MailConnectionSettings testConnectionSettings();

// One user of the test Dovecot with its own empty inbox, so tests running side by side never meet.
class DovecotMailbox {
public:
    // Adds a user whose name starts with the prefix and is unique to this process and call.
    static DovecotMailbox create(const QString& prefix,
                                 const QString& password = QStringLiteral("imap-secret"));

    // An account pointing at the test Dovecot with this user's name; no SMTP settings.
    MailAccount account() const;
    // Delivers one message (the raw bytes, CRLF line ends); messages get UIDs in the order they are dropped.
    void drop(const QByteArray& message);
    // Expunges the message of UID `uid` while a client may have the inbox open: through Dovecot (doveadm,
    // whose sessions then report it), or by deleting its file as another program would, which a session
    // learns only when it comes to read the message.
    enum class Expunge { throughDovecot, behindItsBack };
    void expunge(int uid, Expunge how);
    // Every message of the inbox as an independent reader (Python's email package, over IMAP) decodes it:
    // objects with "subject", "from", "displayName", "body" (the plain text) and "attachments" (each
    // "name" and Base64 "data"). Empty when the reader failed.
    QJsonArray readIndependently() const;

    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    QString maildir;

private:
    int m_dropped = 0;
    QString m_config; // the test Dovecot's settings file
};

// Message n of a series of plain-text questions from one client (subject "Question n", minutes apart), as
// raw bytes for DovecotMailbox::drop.
QByteArray questionMail(int n);

// A message the test SMTP server stored: its envelope and the DATA bytes after dot-unstuffing.
struct ReceivedMail {
    QString from;
    QStringList to;
    QByteArray data;

    // A header's value, unfolded and with its encoded words decoded; empty when absent.
    QString header(const QByteArray& name) const;
    // The single-part body with its transfer encoding undone, as UTF-8 text with line feeds.
    QString text() const;
};

// The test SMTP server of the `smtp` fixture.
struct SmtpPeer {
    static SmtpPeer fromFixture();

    // An account that sends through this server as the given address.
    MailAccount account(const QString& email, const QString& displayName = QString()) const;
    // Every message stored so far, and those for the recipient, in arrival order.
    QList<ReceivedMail> received() const;
    QList<ReceivedMail> receivedFor(const QString& recipient) const;

    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    QString spool;
};

} // namespace nomira::test
