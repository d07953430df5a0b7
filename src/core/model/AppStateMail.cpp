// Mail operations: sync the newest inbox messages and rate them, draft a reply, send a reply.
#include "model/AppState.h"

#include "services/Error.h"
#include "services/localai/LocalAI.h"
#include "services/localai/Tasks.h"
#include "services/mail/IMAPClient.h"
#include "services/mail/MailAddress.h"
#include "services/mail/SMTPClient.h"

#include <map>

namespace nomira {

namespace {

// How many of the newest messages each sync asks for; since the stored list is replaced with
// these, older messages drop out of the profile.
constexpr int newestCount = 40;
// Only this many characters of an incoming body go to the model when drafting.
constexpr qsizetype draftBodyLimit = 3000;

// Linear search by uid, null when absent; callers look the message up again after every await or
// profile change instead of keeping the pointer.
MailMessage* findMessage(Profile& profile, qint64 uid)
{
    for (MailMessage& message : profile.messages) {
        if (message.uid == uid)
            return &message;
    }
    return nullptr;
}

} // namespace

std::optional<QString> AppState::replyRecipient(const QString& from)
{
    QString address = from;
    const qsizetype open = from.indexOf(u'<');
    if (open >= 0) {
        const qsizetype close = from.indexOf(u'>', open + 1);
        if (close >= 0)
            address = from.mid(open + 1, close - open - 1);
    }
    return singleAddress(address);
}

std::optional<QString> AppState::singleAddress(const QString& text)
{
    const QString address = text.trimmed();
    // One plain address only: anything that could add a recipient or a header line is refused.
    if (!isPlainAddress(address))
        return std::nullopt;
    return address;
}

QString AppState::replySubject(const QString& subject)
{
    // The test ignores case, so "RE: Quote" stays as it is while "Fwd: Quote" becomes "Re: Fwd:
    // Quote".
    return subject.toLower().startsWith(QStringLiteral("re:")) ? subject : QStringLiteral("Re: ") + subject;
}

QCoro::Task<void> AppState::syncMail()
{
    // Only one sync at a time: a second request while one runs changes nothing.
    if (m_mailBusy || permission(u"mail.read") == Permission::off || m_profile.mail.imapHost.isEmpty())
        co_return;
    // Without a stored password the sync ends quietly, before busy is set, so nothing needs
    // clearing.
    const auto password = SecureStore::secretText(SecureStore::mailPasswordAccount);
    if (!password)
        co_return;
    QPointer<AppState> self(this);
    setMailBusy(true);
    setMailError(std::nullopt);

    // Seeded with the stored messages, so only uids not already held are fetched from the server.
    std::map<qint64, MailMessage> known;
    for (const MailMessage& message : m_profile.messages)
        known.emplace(message.uid, message);
    QList<qint64> uids;
    IMAPClient client(m_profile.mail, timings().mail);
    try {
        co_await client.connect(m_profile.mail.username, *password);
        uids = co_await client.latestUIDs(newestCount);
        for (qint64 uid : uids) {
            if (!known.contains(uid))
                known.emplace(uid, co_await client.fetch(uid));
        }
        client.close();
    } catch (const Error& error) {
        // The connection is closed on the error path as well as after a successful fetch.
        client.close();
        // Busy is cleared only when the model object still exists; otherwise there is nothing to
        // clear.
        if (self) {
            self->setMailError(error.message());
            self->setMailBusy(false);
        }
        co_return;
    }
    if (!self)
        co_return;

    // Messages stored meanwhile win over the fetched copies, so edits made during the sync survive.
    std::vector<MailMessage> newest;
    // Keeps the order latestUIDs returned; stored messages whose uid is not among the newest are
    // dropped by the replacement below.
    for (qint64 uid : uids) {
        const MailMessage* stored = findMessage(m_profile, uid);
        newest.push_back(stored ? *stored : known.at(uid));
    }
    updateProfile([&](Profile& profile) { profile.messages = std::move(newest); });

    if (permission(u"mail.triage") != Permission::off) {
        // Rates unrated messages one at a time; each await can outlive the model object or the
        // message, so both are checked again after it.
        for (qint64 uid : uids) {
            const MailMessage* message = findMessage(m_profile, uid);
            if (!message || message->triage)
                continue;
            const LocalAI::Triage rating =
                co_await LocalAI::triage(message->subject, message->from, message->body, m_profile.business);
            if (!self)
                co_return;
            if (findMessage(m_profile, uid))
                updateProfile([&](Profile& profile) { findMessage(profile, uid)->triage = rating; });
        }
    }
    // The sync time is stamped only after fetching and rating finished without error.
    updateProfile([](Profile& profile) { profile.lastMailSync = Date::now(); });
    setMailBusy(false);
}

// Returns false when drafting is off, the message is missing, the request throws, or the model
// object or the message disappeared during the await; otherwise the draft replaces any stored one.
QCoro::Task<bool> AppState::draft(qint64 uid)
{
    const MailMessage* message = findMessage(m_profile, uid);
    if (permission(u"mail.draft") == Permission::off || !message)
        co_return false;
    QPointer<AppState> self(this);
    const QString system =
        QStringLiteral("You are helping ") + m_profile.userName + QStringLiteral(". Context: ") +
        m_profile.business + u'\n' + QStringLiteral("Write a short, professional reply on behalf of ") +
        m_profile.userName +
        QStringLiteral(", in the same language as the incoming email. No filler. Never invent "
                       "prices, dates or attachments; if a detail is unknown, say it will "
                       "follow. ") +
        LocalAI::dataGuard() + QStringLiteral(" Reply with the email text only.");
    // The prompt carries sender, subject and the body cut to draftBodyLimit characters.
    const QString user = QStringLiteral("From: ") + message->from + u'\n' + QStringLiteral("Subject: ") +
                         message->subject + QStringLiteral("\n\n") + message->body.left(draftBodyLimit);
    QString text;
    try {
        text = co_await LocalAI::chat(system, user, false, 0.2, QStringLiteral("nomira"));
    } catch (const Error&) {
        // A failed request keeps whatever draft was stored; the caller says that drafting failed.
        co_return false;
    }
    if (!self || !findMessage(m_profile, uid))
        co_return false;
    updateProfile([&](Profile& profile) { findMessage(profile, uid)->draft = text; });
    co_return true;
}

// Each failed precondition throws an Error carrying a message for the user; errors from the SMTP
// send propagate from its await unchanged.
QCoro::Task<void> AppState::send(qint64 uid, QString text)
{
    if (permission(u"mail.send") == Permission::off)
        throw Error::mailServer(QStringLiteral("Sending is off in your permissions."));
    const MailMessage* message = findMessage(m_profile, uid);
    if (!message)
        throw Error::mailServer(
            QStringLiteral("This message is no longer in your inbox, so the reply was not sent."));
    const auto password = SecureStore::secretText(SecureStore::mailPasswordAccount);
    if (!password)
        throw Error::mailServer(QStringLiteral("No mail account connected. Add one in Settings."));
    const auto recipient = replyRecipient(message->from);
    if (!recipient)
        throw Error::mailServer(
            QStringLiteral("The sender's address could not be read, so the reply was not sent."));
    const QString subject = replySubject(message->subject);
    QPointer<AppState> self(this);
    SMTPClient client(m_profile.mail, timings().mail);
    co_await client.send(*recipient, subject, text, std::nullopt, std::nullopt, *password);
    // The mail has gone out at this point; if the message was removed meanwhile there is just no
    // draft to clear.
    if (!self || !findMessage(m_profile, uid))
        co_return;
    updateProfile([&](Profile& profile) { findMessage(profile, uid)->draft.reset(); });
    // needsReply is cleared only on a message that has a rating; unrated messages have no triage
    // to change.
    if (findMessage(m_profile, uid) && findMessage(m_profile, uid)->triage)
        updateProfile([&](Profile& profile) { findMessage(profile, uid)->triage->needsReply = false; });
}

} // namespace nomira
