#pragma once

#include "services/mail/MailRecords.h"
#include "services/mail/TlsLine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

namespace nomira {

// Reads the inbox over IMAP on a TLS connection: log in, list the newest message UIDs, fetch a few header
// fields and the start of the text of one message. It never changes the mailbox (BODY.PEEK, no flags, no
// LOGOUT) and sends one command at a time. Used as: connect, latestUIDs, any number of fetch, close.
class IMAPClient {
public:
    explicit IMAPClient(const MailAccount& account, MailConnectionSettings settings = {});

    QCoro::Task<> connect(QString username, QString password);
    // Opens the inbox and returns at most `count` UIDs, newest first.
    QCoro::Task<QList<qint64>> latestUIDs(int count);
    QCoro::Task<MailMessage> fetch(qint64 uid);
    void close();

    // Commands sent so far: one round trip each.
    int commandsSent() const { return m_tagNo; }

private:
    // One argument of a command: sent as it is, or as a literal after the server's go-ahead.
    struct Argument {
        QByteArray bytes;
        bool literal = false;
    };
    // The untagged lines of one response (each literal cut out of its line) and the literals in order.
    struct Response {
        QList<QByteArray> lines;
        QList<QByteArray> literals;
    };

    // One line of a response with the literals it announced cut out and kept apart.
    struct ResponseLine {
        QByteArray line;
        QList<QByteArray> literals;
    };

    static Argument astring(const QString& text);
    QCoro::Task<Response> command(QByteArray text, QList<Argument> arguments = {});
    QCoro::Task<ResponseLine> readResponseLine();
    bool isTagged(const QByteArray& line, const QByteArray& tag) const;

    TlsLine m_line;
    int m_tagNo = 0;
};

} // namespace nomira
