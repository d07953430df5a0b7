/*
 * Keeps the mail side of the profile up to date: an IMAP sync of the newest inbox messages with
 * model triage, reply drafts from the local model, SMTP replies sent under the Outbox's repeat
 * guard, and the account's servers, ports and keyring password. All profile writes go through
 * AppState::updateProfile. Each coroutine holds a QPointer to itself and checks it after every
 * await, because the object may be gone by then. It also looks the message up again by uid,
 * because the message may have left the profile meanwhile. The busy and error flags are changed
 * only through setters that emit a signal when the value really changes.
 */
#include "operations/MailOperations.h"

#include "model/AppState.h"
#include "operations/Outbox.h"

#include "services/Error.h"
#include "services/localai/LocalAI.h"
#include "services/localai/Tasks.h"
#include "services/mail/Autoconfig.h"
#include "services/mail/IMAPClient.h"
#include "services/mail/MIME.h"
#include "services/mail/MailAddress.h"
#include "services/mail/MailProviders.h"
#include "services/mail/SMTPClient.h"
#include "util/Text.h"

#include <cmath>
#include <map>

namespace nomira {

namespace {

// How many of the newest inbox uids one sync asks for; the stored message list is replaced by
// these, so older messages drop out of the profile.
constexpr int newestCount = 40;
// Limit, in code points, on how much of a message body goes into the drafting prompt.
constexpr qsizetype draftBodyLimit = 3000;

// The message with the uid, as const as the profile it is found in: a change unshares only what it writes.
template <class AnyProfile>
auto findMessage(AnyProfile& profile, qint64 uid) -> decltype(&*profile.messages.begin())
{
    // A linear scan over the profile's messages by uid; null when none matches, and every caller
    // checks for that.
    for (auto& message : profile.messages) {
        if (message.uid == uid)
            return &message;
    }
    return nullptr;
}

// The profile changes a mail coroutine makes after an await. Plain functions: a lambda taking the profile by
// reference written inside a coroutine is what the reference-parameter check can't tell from a dangling one.
void storeMessages(AppState& state, std::vector<MailMessage> messages)
{
    // Replaces the whole list, so any stored message whose uid is not among the newest ones is
    // dropped.
    state.updateProfile([&](Profile& profile) { profile.messages = std::move(messages); });
}

void storeTriage(AppState& state, qint64 uid, const LocalAI::Triage& rating)
{
    // The message is looked up again inside the update, so a message removed while the rating was
    // awaited is skipped instead of written.
    state.updateProfile([&](Profile& profile) {
        if (MailMessage* message = findMessage(profile, uid))
            message->triage = rating;
    });
}

void markSynced(AppState& state)
{
    state.updateProfile([](Profile& profile) { profile.lastMailSync = Date::now(); });
}

void storeDraft(AppState& state, qint64 uid, const QString& text)
{
    state.updateProfile([&](Profile& profile) {
        if (MailMessage* message = findMessage(profile, uid))
            message->draft = text;
    });
}

// A sent reply clears the draft and the "needs a reply" mark in one save.
void markReplied(AppState& state, qint64 uid)
{
    state.updateProfile([&](Profile& profile) {
        MailMessage* message = findMessage(profile, uid);
        if (!message)
            return;
        message->draft.reset();
        if (message->triage)
            message->triage->needsReply = false;
    });
}

} // namespace

MailOperations::MailOperations(AppState& state, Outbox& outbox) : m_state(state), m_outbox(outbox)
{}

// Takes the newest uids, fetches only those not already stored, stores the new list, then rates
// each unrated message one by one; the sync time is marked only when all of that finished.
QCoro::Task<void> MailOperations::syncMail()
{
    // Only one sync at a time: a second request while one runs changes nothing.
    if (m_mailBusy || m_state.permission(CapabilityId::mailRead) == Permission::off ||
        m_state.profile().mail.imapHost.isEmpty())
        co_return;
    // A missing password ends the sync quietly: busy is never set and no error is shown.
    const auto password = SecureStore::secretText(SecureStore::mailPasswordAccount);
    if (!password)
        co_return;
    // Member access after an await goes through this check; a destroyed object ends the coroutine
    // without touching its members.
    QPointer<MailOperations> self(this);
    setMailBusy(true);
    setMailError(std::nullopt);

    // Snapshot of the stored messages keyed by uid; a uid found here is never downloaded again.
    std::map<qint64, MailMessage> known;
    for (const MailMessage& message : m_state.profile().messages)
        known.emplace(message.uid, message);
    QList<qint64> uids;
    IMAPClient::Fetched fetched;
    IMAPClient client(m_state.profile().mail, m_state.settings().timings.mail);
    try {
        co_await client.connect(m_state.profile().mail.username, *password);
        uids = co_await client.latestUIDs(newestCount);
        QList<qint64> unknown;
        for (qint64 uid : uids) {
            if (!known.contains(uid))
                unknown.append(uid);
        }
        fetched = co_await client.fetchAll(unknown);
        client.close();
    } catch (const Error& error) {
        // The client is closed on both the success path and the failure path; the error is shown
        // and busy cleared only while the object lives.
        client.close();
        if (self) {
            self->setMailError(error.message());
            self->setMailBusy(false);
        }
        co_return;
    }
    if (!self)
        co_return;
    for (MailMessage& message : fetched.messages)
        known.emplace(message.uid, std::move(message));
    // A message too large to show, or one the server sent no answer for, is left out; the others are kept.
    uids.removeIf([&](qint64 uid) { return !known.contains(uid); });
    m_mailTooLarge = int(fetched.tooLarge.size());

    // Messages stored meanwhile win over the fetched copies, so edits made during the sync survive.
    std::vector<MailMessage> newest;
    for (qint64 uid : uids) {
        // The live profile is read rather than the snapshot, so a draft or rating written during
        // the awaits is kept.
        const MailMessage* stored = findMessage(m_state.profile(), uid);
        newest.push_back(stored ? *stored : known.at(uid));
    }
    storeMessages(m_state, std::move(newest));

    if (m_state.permission(CapabilityId::mailTriage) != Permission::off) {
        // The config is copied once, so a settings change during the loop does not affect ratings
        // already under way.
        const LocalAI::Config config = m_state.settings().localAI;
        for (qint64 uid : uids) {
            const MailMessage* message = findMessage(m_state.profile(), uid);
            // Messages already rated are skipped, so a later sync rates only new arrivals.
            if (!message || message->triage)
                continue;
            const LocalAI::Triage rating = co_await LocalAI::triage(
                config, message->subject, message->from, message->body, m_state.profile().business);
            // The message's fields were read as call arguments before the suspension; afterwards
            // both the object and the message are checked again.
            if (!self)
                co_return;
            if (findMessage(m_state.profile(), uid))
                storeTriage(m_state, uid, rating);
        }
    }
    markSynced(m_state);
    setMailBusy(false);
}

QCoro::Task<bool> MailOperations::draftReply(qint64 uid)
{
    const MailMessage* message = findMessage(m_state.profile(), uid);
    // No drafting when drafting is off or the uid is not stored.
    if (m_state.permission(CapabilityId::mailDraft) == Permission::off || !message)
        co_return false;
    QPointer<MailOperations> self(this);
    const QString system =
        QStringLiteral("You are helping ") + m_state.profile().userName + QStringLiteral(". Context: ") +
        m_state.profile().business + u'\n' +
        QStringLiteral("Write a short, professional reply on behalf of ") + m_state.profile().userName +
        QStringLiteral(", in the same language as the incoming email. No filler. Never invent "
                       "prices, dates or attachments; if a detail is unknown, say it will "
                       "follow. ") +
        LocalAI::dataGuard() + QStringLiteral(" Reply with the email text only.");
    // The body is cut to its first draftBodyLimit code points, so a long message keeps the prompt
    // bounded.
    const QString user = QStringLiteral("From: ") + message->from + u'\n' + QStringLiteral("Subject: ") +
                         message->subject + QStringLiteral("\n\n") +
                         leadingCodePoints(message->body, draftBodyLimit);
    const QString model = QStringLiteral("nomira");
    const LocalAI::Config config = m_state.settings().localAI;
    QString text;
    try {
        // Low temperature keeps the reply close to the prompt; any Error from the model means
        // false and the old draft stays.
        text = co_await LocalAI::chat(config, system, user, false, 0.2, model);
    } catch (const Error&) {
        // A failed request keeps whatever draft was stored; the caller says that drafting failed.
        co_return false;
    }
    // A message removed while the model ran gets no draft, and the call reports false.
    if (!self || !findMessage(m_state.profile(), uid))
        co_return false;
    storeDraft(m_state, uid, text);
    co_return true;
}

QCoro::Task<void> MailOperations::sendReply(qint64 uid, QString text, std::optional<SendGuard::Mark> seen)
{
    // Every refusal below is thrown before any connection is made, so a refused reply sends
    // nothing.
    if (m_state.permission(CapabilityId::mailSend) == Permission::off)
        throw Error::refusal(QStringLiteral("Sending is off in your permissions."));
    const MailMessage* message = findMessage(m_state.profile(), uid);
    if (!message)
        throw Error::refusal(
            QStringLiteral("This message is no longer in your inbox, so the reply was not sent."));
    const auto password = SecureStore::secretText(SecureStore::mailPasswordAccount);
    if (!password)
        throw Error::refusal(QStringLiteral("No mail account connected. Add one in Settings."));
    const QString fromAddress = MIME::splitMailbox(message->from).address;
    // An address with characters outside printable ASCII is refused with a text that names the
    // hidden characters.
    if (!isPrintableAscii(fromAddress))
        throw Error::refusal(hiddenCharactersText(fromAddress));
    const auto recipient = replyRecipient(message->from);
    if (!recipient)
        throw Error::refusal(
            QStringLiteral("The sender's address could not be read, so the reply was not sent."));
    const QString subject = replySubject(message->subject);
    const QString target = SendGuard::reply(uid);
    // The outbox's repeated-send check for this reply's target runs before the send starts.
    m_outbox.refuseRepeatedSend(target, seen);
    QPointer<MailOperations> self(this);
    {
        // The Sending object lives across the awaited delivery and ends when it completes or
        // throws; a throw reaches the caller and skips markReplied.
        const Outbox::Sending sending(&m_outbox, target);
        SMTPClient client(m_outbox.sendingAccount(), m_state.settings().timings.mail);
        auto delivery = client.send(*recipient, subject, text, std::nullopt, std::nullopt, *password);
        co_await std::move(delivery);
    }
    // Marked replied only when the object and the message still exist.
    if (!self || !findMessage(m_state.profile(), uid))
        co_return;
    markReplied(m_state, uid);
}

void MailOperations::changeMailAddress(const QString& address)
{
    m_state.updateProfile([&](Profile& profile) { changeAddress(profile.mail, address); });
}

void MailOperations::useFoundMailServers(const Autoconfig::Result& found, const QString& address)
{
    m_state.updateProfile([&](Profile& profile) {
        profile.mail.imapHost = found.imapHost;
        profile.mail.imapPort = found.imapPort;
        profile.mail.smtpHost = found.smtpHost;
        // The found SMTP port is passed through implicitTlsSmtpPort before it is stored.
        profile.mail.smtpPort = implicitTlsSmtpPort(found.smtpPort);
        profile.mail.username = address;
        if (profile.mail.displayName.isEmpty())
            profile.mail.displayName = profile.userName;
    });
}

QCoro::Task<std::optional<Autoconfig::Result>> MailOperations::lookUpMailServers(QString address)
{
    QPointer<MailOperations> self(this);
    QCoro::Task<std::optional<Autoconfig::Result>> lookup =
        Autoconfig::lookup(m_state.settings().mailSettingsDatabase, address);
    // The result is returned even when the object is gone; only storing it needs the object.
    const std::optional<Autoconfig::Result> found = co_await std::move(lookup);
    if (found && self)
        useFoundMailServers(*found, address);
    co_return found;
}

QCoro::Task<CredentialCheck> MailOperations::testMailPassword(QString password)
{
    QPointer<MailOperations> self(this);
    // The account is copied first, so the login tests the account as it was when the test began.
    const MailAccount account = m_state.profile().mail;
    IMAPClient client(account, m_state.settings().timings.mail);
    QList<qint64> uids;
    try {
        co_await client.connect(account.username, password);
        uids = co_await client.latestUIDs(1);
        client.close();
    } catch (const Error& error) {
        client.close();
        co_return CredentialCheck{false, error.message()};
    } catch (const std::exception& error) {
        client.close();
        co_return CredentialCheck{false, QString::fromUtf8(error.what())};
    }
    // The password that was tested is kept, whatever happened to the screen meanwhile.
    const QString host = self ? self->m_state.profile().mail.imapHost : account.imapHost;
    // A login that worked still reports failure when the keyring refuses the password.
    if (!SecureStore::writeSecret(password.toUtf8(), SecureStore::mailPasswordAccount)) {
        co_return CredentialCheck{
            false,
            QStringLiteral("Connected to ") + host +
                QStringLiteral(", but the keyring could not save the password. Unlock your keyring and "
                               "test again.")};
    }
    co_return CredentialCheck{
        true, QStringLiteral("✓ Connected to ") + host + QStringLiteral(". ") +
                  (uids.isEmpty() ? QStringLiteral("Inbox is empty.") : QStringLiteral("Inbox reachable.")) +
                  QStringLiteral(" Password saved to the keyring.")};
}

bool MailOperations::replaceMailPassword(const QString& password)
{
    if (!SecureStore::writeSecret(password.toUtf8(), SecureStore::mailPasswordAccount))
        return false;
    // Every view reads again; the sync with the new password replaces the last sync's failure (a refused
    // login) with its own outcome.
    m_state.refreshViews();
    // The sync's task is started, not awaited, so true is returned before the sync finishes.
    syncMail();
    return true;
}

void MailOperations::forgetMailPassword()
{
    SecureStore::removeSecret(SecureStore::mailPasswordAccount);
}

bool MailOperations::setMailPort(qint64 MailAccount::*port, double typed)
{
    // For example, 587.0 is stored as 587; 587.5, -1, 65536 and NaN (NaN differs from its trunc)
    // are refused.
    if (typed != std::trunc(typed) || typed < 0 || typed > 65535)
        return false;
    const auto value = static_cast<qint64>(typed);
    // The member pointer picks which port field of the account is written.
    m_state.updateProfile([&](Profile& profile) { profile.mail.*port = value; });
    return true;
}

void MailOperations::setMailBusy(bool busy)
{
    // Setting the same value again emits nothing.
    if (m_mailBusy == busy)
        return;
    m_mailBusy = busy;
    Q_EMIT mailBusyChanged();
}

void MailOperations::setMailError(std::optional<QString> error)
{
    if (m_mailError == error)
        return;
    m_mailError = std::move(error);
    Q_EMIT mailErrorChanged();
}

} // namespace nomira
