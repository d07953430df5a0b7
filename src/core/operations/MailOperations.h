#pragma once

#include "model/MailRecords.h"
#include "model/SendGuard.h"
#include "operations/CredentialCheck.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace nomira {

class AppState;
class Outbox;
namespace Autoconfig {
struct Result;
}

// The mail module's operations: the inbox sync and its state, reply drafts and replies, and the mail
// account's address, servers, ports and password.
class MailOperations : public QObject {
    Q_OBJECT
public:
    MailOperations(AppState& state, Outbox& outbox);

    bool mailBusy() const { return m_mailBusy; }
    const std::optional<QString>& mailError() const { return m_mailError; }
    // How many of the newest messages the last sync left out because they were too large to show; it
    // changes just before `mailBusy` goes false.
    int mailTooLarge() const { return m_mailTooLarge; }

    // Reads the newest inbox messages and rates the new ones (failures end in `mailError`); drafts a reply
    // with the model (false, and the stored draft kept, when the model failed); sends a reply, throwing
    // when nothing was sent.
    QCoro::Task<void> syncMail();
    QCoro::Task<bool> draftReply(qint64 uid);
    QCoro::Task<void> sendReply(qint64 uid, QString text, std::optional<SendGuard::Mark> seen = std::nullopt);
    // The mail account's address; servers and username still at the guess from the old address follow it.
    void changeMailAddress(const QString& address);
    // Keeps the servers a lookup found for the address, which is also the login name; an empty display
    // name becomes the user's name.
    void useFoundMailServers(const Autoconfig::Result& found, const QString& address);
    // Stores a typed port only when it is a whole number from 0 to 65535; false (nothing stored) otherwise.
    bool setMailPort(qint64 MailAccount::*port, double typed);
    // Looks up the mail servers for the address (only its domain leaves the machine) and keeps what was
    // found (useFoundMailServers); none when nothing was found.
    QCoro::Task<std::optional<Autoconfig::Result>> lookUpMailServers(QString address);
    // Logs in to the stored account's incoming server with `password` and opens the inbox; when that
    // works, the password is kept in the keyring.
    QCoro::Task<CredentialCheck> testMailPassword(QString password);
    // Keeps the password typed in Settings in the keyring, untested, and syncs with it; false, keeping
    // nothing, when the keyring refused it. Forgetting it removes it from the keyring.
    bool replaceMailPassword(const QString& password);
    void forgetMailPassword();

Q_SIGNALS:
    void mailBusyChanged();
    void mailErrorChanged();

private:
    void setMailBusy(bool busy);
    void setMailError(std::optional<QString> error);

    AppState& m_state;
    Outbox& m_outbox;
    bool m_mailBusy = false;
    std::optional<QString> m_mailError;
    int m_mailTooLarge = 0;
};

} // namespace nomira
