#pragma once

#include "model/JsonCoding.h"
#include "model/Triage.h"

#include <QString>

#include <optional>

namespace nomira {

// The connected mailbox's settings; the password lives in the secret store, never here.
struct MailAccount {
    QString email;
    QString displayName;
    QString imapHost;
    qint64 imapPort = 993;
    QString smtpHost;
    qint64 smtpPort = 465;
    QString username;

    bool operator==(const MailAccount&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{
            field("email", &MailAccount::email),       field("displayName", &MailAccount::displayName),
            field("imapHost", &MailAccount::imapHost), field("imapPort", &MailAccount::imapPort),
            field("smtpHost", &MailAccount::smtpHost), field("smtpPort", &MailAccount::smtpPort),
            field("username", &MailAccount::username)};
    }
};

// One fetched inbox message, identified by its IMAP UID.
struct MailMessage {
    qint64 uid = 0;
    QString from;
    QString subject;
    // The Date header exactly as received; never parsed.
    QString date;
    QString body;
    std::optional<LocalAI::Triage> triage;
    std::optional<QString> draft;

    qint64 id() const { return uid; }

    bool operator==(const MailMessage&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("uid", &MailMessage::uid),         field("from", &MailMessage::from),
                          field("subject", &MailMessage::subject), field("date", &MailMessage::date),
                          field("body", &MailMessage::body),       field("triage", &MailMessage::triage),
                          field("draft", &MailMessage::draft)};
    }
};

} // namespace nomira
