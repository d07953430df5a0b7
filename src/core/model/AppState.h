#pragma once

#include "model/Profile.h"
#include "model/RecordRef.h"
#include "services/SecureStore.h"
#include "services/mail/OutgoingMessage.h"
#include "services/mail/TlsLine.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <map>
#include <optional>

namespace nomira {

class CampaignRunner;
class Engine;

// The one state object of the running application. It owns the profile and saves the whole document at
// every change, publishes the flags and texts the views show (one signal per field), and carries the
// operations the views call. Main thread only.
class AppState : public QObject {
    Q_OBJECT
public:
    // Timer lengths and mail connection limits; tests shorten them (and trust their own CA) before
    // building a state.
    struct Timings {
        int noticeMilliseconds = 3500;
        int accountSyncMilliseconds = 300 * 1000;
        int campaignPauseMilliseconds = 1500;
        MailConnectionSettings mail;
    };
    static Timings& timings();

    enum class Opening {
        now,
        // A profile behind a locked keyring is left unread (the store reported locked) until openStore:
        // the unlock prompt then comes over a window that is already drawn.
        deferredWhileLocked,
    };
    explicit AppState(QObject* parent = nullptr, Opening opening = Opening::now);
    ~AppState() override;

    // --- the profile: one path for every change ------------------------------------------------------------
    const Profile& profile() const { return m_profile; }
    void setProfile(Profile profile);
    // Changes the profile in place, then saves the whole document and announces it.
    template <class Change> void updateProfile(Change&& change)
    {
        change(m_profile);
        commitProfile();
    }

    template <class T> std::optional<RecordRef<T>> binding(std::vector<T> Profile::*list, const QUuid& id);
    // Removes every record of the list with the id; saves once, also when none had it.
    template <class T> void remove(std::vector<T> Profile::*list, const QUuid& id);

    // --- published fields ----------------------------------------------------------------------------------
    Module selected() const { return m_selected; }
    void setSelected(Module module);
    // Selects a module to be opened on one of its records; the module's screen takes the record once.
    void openRecord(Module module, const QUuid& id);
    std::optional<QUuid> takeRecordToOpen(Module module);
    bool mailBusy() const { return m_mailBusy; }
    const std::optional<QString>& mailError() const { return m_mailError; }
    // How many of the newest messages the last sync left out because they were too large to show; it
    // changes just before `mailBusy` goes false.
    int mailTooLarge() const { return m_mailTooLarge; }
    bool aiOnline() const { return m_aiOnline; }
    void setAiOnline(bool online);
    const std::optional<QString>& toast() const { return m_toast; }
    const std::optional<QString>& accountError() const { return m_accountError; }
    // Whether the last failed call to the vendor service was refused for its credential (401 or 403).
    bool accountKeyRefused() const { return m_accountKeyRefused; }
    // A profile file exists but could not be opened for lack of a key: nothing is shown from it and
    // nothing is saved over it until `openStore` has read it.
    bool storeLocked() const { return m_storeLocked; }
    // Why the latest save failed; none once a save succeeded.
    const std::optional<QString>& saveFailure() const { return m_saveFailure; }

    // Home, then the enabled modules in catalogue order, each once.
    QList<Module> tabs() const;

    Engine& engine() const { return *m_engine; }

    // --- operations ----------------------------------------------------------------------------------------
    // Reads the profile from disk again (the keyring may ask to be unlocked) and shows what it holds.
    void openStore();
    // Shows a short notice that clears itself unless a different one replaced it.
    void notify(const QString& text);
    // Asks every view to read again what it shows (say, after a secret was stored), without changing or
    // saving the profile.
    void refreshViews() { Q_EMIT profileChanged(); }
    void toggle(Module module);
    Permission permission(const Capability& capability) const;
    void setPermission(const Capability& capability, Permission level);
    Permission permission(QStringView capabilityId) const;
    // Deletes all stored data and starts over with a saved default profile; says what could not be removed.
    SecureStore::EraseResult eraseEverything();

    // Asks whether the local model answers and publishes the result in `aiOnline`.
    QCoro::Task<void> checkModel();

    // Mail: reads the newest inbox messages and rates the new ones (failures end in `mailError`); drafts a
    // reply with the model (false, and the stored draft kept, when the model failed); sends a reply,
    // throwing when nothing was sent.
    QCoro::Task<void> syncMail();
    QCoro::Task<bool> draft(qint64 uid);
    QCoro::Task<void> send(qint64 uid, QString text);
    // The mail account that sends: with no display name of its own, the profile's user name.
    MailAccount sendingAccount() const;
    // The one address a reply goes to, from a From text; none when it is not one plain address.
    static std::optional<QString> replyRecipient(const QString& from);
    // The text trimmed, when it is one plain address (nothing that could add a recipient or a header).
    static std::optional<QString> singleAddress(const QString& text);
    static QString replySubject(const QString& subject);

    // Sends one e-mail from the user's own account (invoices, outreach, campaigns): throws the mail error
    // "No mail account connected. Add one in Settings." without a mail password or outgoing server, a
    // clear error when `to` is not one address (checked trimmed, before any connection), else the mail
    // client's own errors. One SMTP exchange per call.
    QCoro::Task<void> sendMail(QString to, QString subject, QString body,
                               std::optional<MailAttachment> attachment);

    // Invoices and ledger.
    Invoice newInvoice(const std::optional<Contact>& contact = std::nullopt);
    void rebuildLedger();
    void markPaid(const QUuid& invoiceId);

    // One exchange with the vendor service; with `publishBooking`, publishes the booking settings too.
    // Never fails to the caller: a failure ends in `accountError`.
    QCoro::Task<void> syncAccount(bool publishBooking);

    // Acquisition. Asks the model for people-search filters for the goal and stores them only when they
    // hold titles (false otherwise, the filters chosen before kept). Searches page 1 with the stored
    // filters and puts the people not known yet in front of the list; gives their number, throws the
    // service's error. Drafts one prospect's e-mail (or every new one's, one after another); a failed
    // request changes nothing. Sends a prospect's draft from the mail account, throwing when nothing
    // was sent; a send of a prospect whose message is in flight does nothing.
    QCoro::Task<bool> pickProspectFilters();
    QCoro::Task<qsizetype> searchProspects(QString key);
    QCoro::Task<void> draftOutreach(QUuid prospectId);
    QCoro::Task<void> draftNewOutreach();
    QCoro::Task<void> sendOutreach(QUuid prospectId);
    bool outreachInFlight(const QUuid& prospectId) const { return m_outreachInFlight.contains(prospectId); }
    void addProspectToClients(const QUuid& prospectId);

    // The one runner of a campaign, made on first use; it lives as long as the state.
    CampaignRunner* campaignRunner(const QUuid& campaignId);
    bool campaignRunning(const QUuid& campaignId) const;

Q_SIGNALS:
    void profileChanged();
    void selectedChanged();
    void mailBusyChanged();
    void mailErrorChanged();
    void aiOnlineChanged();
    void toastChanged();
    void accountErrorChanged();
    void storeLockedChanged();
    void saveFailureChanged();

private:
    void startAccountTimer();
    void commitProfile();
    void loadProfile();
    void setStoreLocked(bool locked);
    void setSaveFailure(std::optional<QString> failure);
    void setMailBusy(bool busy);
    void setMailError(std::optional<QString> error);
    void setAccountError(std::optional<QString> error);

    Profile m_profile;
    Module m_selected = Module::home;
    std::optional<std::pair<Module, QUuid>> m_recordToOpen;
    bool m_mailBusy = false;
    std::optional<QString> m_mailError;
    int m_mailTooLarge = 0;
    bool m_aiOnline = false;
    std::optional<QString> m_toast;
    std::optional<QString> m_accountError;
    bool m_accountKeyRefused = false;
    bool m_storeLocked = false;
    std::optional<QString> m_saveFailure;
    Engine* m_engine = nullptr;
    QSet<QUuid> m_outreachInFlight;
    std::map<QUuid, CampaignRunner*> m_campaignRunners;
};

// --- record bindings -------------------------------------------------------------------------------------

namespace detail {
template <class T> const T* findById(const std::vector<T>& list, const QUuid& id)
{
    for (const T& record : list) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}
} // namespace detail

template <class T>
std::optional<RecordRef<T>> AppState::binding(std::vector<T> Profile::*list, const QUuid& id)
{
    const T* record = detail::findById(m_profile.*list, id);
    if (!record)
        return std::nullopt;
    return RecordRef<T>(this, list, id, *record);
}

template <class T> void AppState::remove(std::vector<T> Profile::*list, const QUuid& id)
{
    updateProfile([&](Profile& profile) {
        auto& records = profile.*list;
        std::erase_if(records, [&](const T& record) { return record.id == id; });
    });
}

template <class T> const T& RecordRef<T>::get() const
{
    if (m_state) {
        if (const T* record = detail::findById(m_state->profile().*m_list, m_id))
            m_lastRead = *record;
    }
    return m_lastRead;
}

template <class T> bool RecordRef<T>::exists() const
{
    return m_state && detail::findById(m_state->profile().*m_list, m_id);
}

template <class T> bool RecordRef<T>::set(const T& value)
{
    if (!exists())
        return false;
    m_state->updateProfile([&](Profile& profile) {
        for (T& record : profile.*m_list) {
            if (record.id == m_id) {
                record = value;
                break;
            }
        }
    });
    m_lastRead = value;
    return true;
}

} // namespace nomira
