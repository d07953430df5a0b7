#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace nomira {

// A file sent along with a message; its content type is always application/pdf.
struct MailAttachment {
    QByteArray data;
    QString fileName;
};

// One outgoing e-mail to one recipient: plain UTF-8 text, or text with one PDF attachment.
struct OutgoingMessage {
    QString fromName;
    QString fromAddress;
    QString to;
    QString subject;
    std::optional<QString> inReplyTo;
    QString body;
    std::optional<MailAttachment> attachment;

    // The first value that would break a header or an SMTP command (CR, LF or NUL), or a recipient that is
    // not printable ASCII, as the sentence shown to the user; nothing when every value can be sent.
    std::optional<QString> unsafeValue() const;

    // The whole message with CRLF line ends, not yet dot-stuffed. `boundary` separates the parts when
    // there is an attachment.
    QByteArray render(const QDateTime& date, const QString& boundary) const;

    // The DATA payload: every line that begins with a dot gets one more, then the end-of-data line.
    static QByteArray dotStuffed(const QByteArray& message);
    // A fresh boundary: "nomira-" and the first 12 characters of a new UUID.
    static QString newBoundary();
};

} // namespace nomira
