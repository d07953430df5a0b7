#pragma once

#include "model/MailRecords.h"
#include "services/mail/TlsLine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

namespace nomira {

// Reads the inbox over IMAP on a TLS connection: log in, list the newest message UIDs, fetch a few header
// fields and the start of the text of messages. It never changes the mailbox (BODY.PEEK, no flags, no
// LOGOUT). Used as: connect, latestUIDs, any number of fetches, close.
class IMAPClient {
public:
    // The most one command's response may bring: its bytes (lines and literals) and its untagged lines.
    static constexpr qint64 maxResponseBytes = TlsLine::maxChunk;
    static constexpr int maxUntaggedLines = 10'000;

    // The messages of one fetch, in the order asked for, and the UIDs left out because their response
    // passed `maxResponseBytes`. A UID gone meanwhile is in neither: one no answer named with the header
    // asked for, one answered with NIL content, or one whose fetch was refused as expunged.
    struct Fetched {
        QList<MailMessage> messages;
        QList<qint64> tooLarge;
    };

    explicit IMAPClient(const MailAccount& account, MailConnectionSettings settings = {});

    QCoro::Task<> connect(QString username, QString password);
    // Opens the inbox and returns at most `count` UIDs, newest first.
    QCoro::Task<QList<qint64>> latestUIDs(int count);
    // One command per message, all written at once; the answers are read back as they come.
    QCoro::Task<Fetched> fetchAll(QList<qint64> uids);
    // One message; a response past `maxResponseBytes`, or none naming the UID, fails.
    QCoro::Task<MailMessage> fetch(qint64 uid);
    void close();

private:
    // One argument of a command: sent as it is, or as a literal after the server's go-ahead.
    struct Argument {
        QByteArray bytes;
        bool literal = false;
    };
    // One response line with each literal cut out of it, the literals in order with the places in the line
    // where they stood, and the bytes it took. Past the byte budget it was read to its end, its literals
    // left empty.
    struct ResponseLine {
        QByteArray line;
        QList<QByteArray> literals;
        QList<qsizetype> literalAt;
        qint64 bytes = 0;
        bool overBudget = false;
    };
    // The untagged lines of one response and the literals in order.
    struct Response {
        QList<QByteArray> lines;
        QList<QByteArray> literals;
        qint64 bytes = 0;
    };

    static Argument astring(const QString& text);
    QByteArray nextTag();
    QCoro::Task<Response> command(QByteArray text, QList<Argument> arguments);
    QCoro::Task<ResponseLine> readResponseLine(qint64 budget);
    // The rest of a response line whose first piece was read: its literals and continuation lines.
    QCoro::Task<ResponseLine> readLiterals(QByteArray first, qint64 budget);
    static void take(Response& response, ResponseLine line);

    TlsLine m_line;
    int m_tagNo = 0;
};

} // namespace nomira
