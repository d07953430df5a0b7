#pragma once

#include "model/Profile.h"
#include "model/ProfileSaver.h"
#include "model/RecordRef.h"
#include "model/SendGuard.h"
#include "services/SecureStore.h"
#include "services/mail/OutgoingMessage.h"
#include "services/mail/TlsLine.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>

namespace nomira {

class CampaignRunner;
class Engine;
namespace Autoconfig {
struct Result;
}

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
        // While a save failure stands, the save is tried again this often (and at every change).
        int saveRetryMilliseconds = 15 * 1000;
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
    // Boots the engine, checks the model (again at every engine change) and starts the account sync with
    // its timer: what the running app does beside the window. Called once, by the app's entry.
    void startBackgroundWork();

    // --- the profile: one path for every change ------------------------------------------------------------
    const Profile& profile() const { return m_profile; }
    void setProfile(Profile profile);
    // Changes the profile in place and announces it; the saver takes the change and writes it off the
    // window's thread. A change that cannot be stored (a number JSON cannot hold) is undone with a notice,
    // so it never stops later saves.
    template <class Change> void updateProfile(Change&& change)
    {
        change(m_profile);
        m_saver.changed();
    }
    // Replaces the first record of the list with the id, and saves as above. False, changing and saving
    // nothing, when no record has the id.
    template <class T> bool updateRecord(RecordList<T> Profile::*list, const QUuid& id, const T& value);
    // Replaces the whole list, and saves as above.
    template <class T>
    void replaceList(RecordList<T> Profile::*list, std::type_identity_t<RecordList<T>> records)
    {
        m_profile.*list = std::move(records);
        m_saver.changed();
    }
    // Runs `changes` (profile changes through any of the paths above) and takes and announces them once at
    // the end: the several changes one input makes are one save.
    template <class Changes> void changeTogether(Changes&& changes)
    {
        const ProfileSaver::Batch batch(m_saver);
        changes();
    }
    // Writes the profile file; its failures, the retry and the keyring's unlock.
    ProfileSaver& saver() { return m_saver; }
    const ProfileSaver& saver() const { return m_saver; }

    template <class T> std::optional<RecordRef<T>> binding(RecordList<T> Profile::*list, const QUuid& id);
    // Removes every record of the list with the id; saves once, also when none had it.
    template <class T> void remove(RecordList<T> Profile::*list, const QUuid& id);

    // --- published fields ----------------------------------------------------------------------------------
    Module selected() const { return m_selected; }
    void setSelected(Module module);
    // Selects a module to be opened on one of its records; the module's screen takes the record once.
    void openRecord(Module module, const QUuid& id);
    std::optional<QUuid> takeRecordToOpen(Module module);
    bool hasRecordToOpen(Module module) const { return m_recordToOpen && m_recordToOpen->first == module; }
    bool mailBusy() const { return m_mailBusy; }
    const std::optional<QString>& mailError() const { return m_mailError; }
    // How many of the newest messages the last sync left out because they were too large to show; it
    // changes just before `mailBusy` goes false.
    int mailTooLarge() const { return m_mailTooLarge; }
    bool aiOnline() const { return m_aiOnline; }
    void setAiOnline(bool online);
    const std::optional<QString>& toast() const { return m_toast; }
    // A notice that must not pass unread (where a copy of the user's data was kept): shown beside the
    // brief ones, which never replace it, until the window has seen the user act on it.
    const std::optional<QString>& standingNotice() const { return m_standingNotice; }
    void standingNoticeSeen();
    const std::optional<QString>& accountError() const { return m_accountError; }
    // Whether the last failed call to the vendor service was refused for its credential (401 or 403).
    bool accountKeyRefused() const { return m_accountKeyRefused; }
    // A profile file exists but could not be opened for lack of a key: nothing is shown from it and
    // nothing is saved over it until `openStore` has read it.
    bool storeLocked() const { return m_storeLocked; }
    // Home, then the enabled modules in catalogue order, each once.
    QList<Module> tabs() const;

    Engine& engine() const { return *m_engine; }

    // --- operations ----------------------------------------------------------------------------------------
    // Reads the profile from disk again (the keyring may ask to be unlocked) and shows what it holds.
    void openStore();
    // Shows a short notice that clears itself unless a different one replaced it; one that must be read
    // before anything else happens stays until the next notice replaces it; one that must be read at all
    // is the standing notice.
    enum class Notice { brief, untilNext, untilSeen };
    void notify(const QString& text, Notice length = Notice::brief);
    // Asks every view to read again what it shows (say, after a secret was stored), without changing or
    // saving the profile.
    void refreshViews() { Q_EMIT profileChanged(); }
    void toggleModuleEnabled(Module module);
    // Onboarding's module step: every selectable module on, or none. Opening the app ends onboarding.
    void enableAllModules();
    void disableAllModules();
    void finishOnboarding();
    Permission permission(const Capability& capability) const;
    void setPermission(const Capability& capability, Permission level);
    Permission permission(CapabilityId capability) const;
    // Deletes all stored data and starts over with a saved default profile; says what could not be removed.
    SecureStore::EraseResult eraseEverything();

    // Asks whether the local model answers and publishes the result in `aiOnline`. Checks may overlap (a
    // click on the status pill while one runs); only the answer of the latest is published. Gives this
    // check's answer.
    QCoro::Task<bool> checkModel();

    // What the test of a password or key the user entered came to: whether it was accepted, and so kept
    // in the keyring, and the line that says so.
    struct CredentialCheck {
        bool accepted = false;
        QString text;
    };

    // Every send of an invoice, outreach, reply or campaign goes through this guard. A send asked for by a
    // confirmation passes the mark the confirmation was opened with; without one, the mark is taken now.
    SendGuard& sendGuard() { return m_sendGuard; }
    const SendGuard& sendGuard() const { return m_sendGuard; }
    // Holds a send target in flight while it lives; the views are told when the send starts and ends.
    class Sending {
    public:
        Sending(AppState* state, QString target);
        ~Sending();
        Sending(const Sending&) = delete;
        Sending& operator=(const Sending&) = delete;

    private:
        QPointer<AppState> m_state;
        QString m_target;
    };

    // Mail: reads the newest inbox messages and rates the new ones (failures end in `mailError`); drafts a
    // reply with the model (false, and the stored draft kept, when the model failed); sends a reply,
    // throwing when nothing was sent.
    QCoro::Task<void> syncMail();
    QCoro::Task<bool> draftReply(qint64 uid);
    QCoro::Task<void> sendReply(qint64 uid, QString text, std::optional<SendGuard::Mark> seen = std::nullopt);
    // The mail account that sends: with no display name of its own, the profile's user name.
    MailAccount sendingAccount() const;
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

    // Sends one e-mail from the user's own account (invoices, outreach, campaigns): throws the mail error
    // "No mail account connected. Add one in Settings." without a mail password or outgoing server, a
    // clear error when `to` is not one address (checked trimmed, before any connection), else the mail
    // client's own errors. One SMTP exchange per call; `handingOver` runs, and is awaited, just before the
    // message itself goes to the server.
    QCoro::Task<void> sendMail(QString to, QString subject, QString body,
                               std::optional<MailAttachment> attachment,
                               std::function<QCoro::Task<void>()> handingOver = {});

    // Invoices, expenses and ledger. Each operation saves once.
    Invoice newInvoice(const std::optional<Contact>& contact = std::nullopt);
    // E-mails the invoice as it is now to its client with `pdf` attached, then marks it sent unless it was
    // paid meanwhile; throws when nothing was sent.
    QCoro::Task<void> sendInvoice(QUuid invoiceId, QByteArray pdf,
                                  std::optional<SendGuard::Mark> seen = std::nullopt);
    void rebuildLedger();
    void markPaid(const QUuid& invoiceId);
    // Sets the invoice's client and copies the client's name and e-mail; a null id clears the client only.
    void pickInvoiceClient(const QUuid& invoiceId, const QUuid& contactId);
    void removeInvoice(const QUuid& invoiceId);
    // Stores the expense first in the list, or removes one, and books the change. Amounts are stored
    // rounded to the cent (util/Money.h).
    void addExpense(const Expense& expense);
    // Reads one expense from plain words with the model and stores it as addExpense does; gives its id.
    // Nothing while "exp.write" is off; a notice when the model gave nothing readable.
    QCoro::Task<std::optional<QUuid>> addExpenseFromWords(QString text);
    void removeExpense(const QUuid& expenseId);
    // Replaces the stored expense with the same id and books the change, with one save; nothing when it
    // is gone.
    void editExpense(const Expense& changed);
    // Changes an invoice's quantities, prices or tax rate. A change after which an amount of the invoice is
    // not held exactly (invoiceFiguresHeld) is not kept: false, with the notice for a number that cannot be
    // stored. False too when the invoice is gone.
    bool changeInvoiceFigures(const QUuid& invoiceId, const std::function<void(Invoice&)>& change);
    // Appends an empty line (quantity 1, no price) to the invoice, or removes one of its lines.
    void addInvoiceLine(const QUuid& invoiceId);
    void removeInvoiceLine(const QUuid& invoiceId, const QUuid& lineId);
    // A ledger entry typed by hand: dated now, amount 0, first in the ledger, in the account given or else
    // "Other". Rebuilding the ledger keeps it.
    void addManualEntry(std::optional<LedgerAccount> account);

    // One exchange with the vendor service; with `publishBooking`, publishes the booking settings too.
    // Never fails to the caller: a failure ends in `accountError`. Only a publish may ask the user to
    // unlock the keyring; a plain sync behind a locked keyring does nothing.
    QCoro::Task<void> syncAccount(bool publishBooking);
    // The booking page's settings. A tapped weekday or call length goes off when on (every occurrence)
    // and on when off (lengths then stay ascending). Hours and the buffer are held to the ranges the page
    // offers: start 0 to 23, end 1 to 24, buffer 0 to 60 minutes.
    void toggleBookingWeekday(int weekday);
    void toggleBookingLength(qint64 minutes);
    void setBookingStartHour(int hour);
    void setBookingEndHour(int hour);
    void setBookingBuffer(int minutes);
    // Publishes the booking page: a sync that sends its settings. One at a time: a call while one runs does
    // nothing. When the service took the call, a notice says whether the page is up.
    QCoro::Task<void> publishBookingPage();
    bool publishingBookingPage() const { return m_publishingBookingPage; }
    // Tries the key the user entered for the vendor service with one exchange; an accepted key is kept in
    // the keyring and the regular sync runs with it.
    QCoro::Task<CredentialCheck> connectServiceKey(QString key);

    // Acquisition. Asks the model for people-search filters for the goal and stores them only when they
    // hold titles (false otherwise, the filters chosen before kept). Searches page 1 with the stored
    // filters and the stored Apollo key and puts the people not known yet in front of the list; gives
    // their number (0, asking nothing, without a key), throws the service's error. Drafts one prospect's
    // e-mail (or every new one's, one after another); a failed request changes nothing. Sends a
    // prospect's draft from the mail account, throwing when nothing was sent.
    QCoro::Task<bool> pickProspectFilters();
    QCoro::Task<qsizetype> searchProspects();
    QCoro::Task<void> draftOutreach(QUuid prospectId);
    QCoro::Task<void> draftNewOutreach();
    QCoro::Task<void> sendOutreach(QUuid prospectId, std::optional<SendGuard::Mark> seen = std::nullopt);
    bool outreachInFlight(const QUuid& prospectId) const
    {
        return m_sendGuard.inFlight(SendGuard::outreach(prospectId));
    }
    void addProspectToClients(const QUuid& prospectId);
    void skipProspect(const QUuid& prospectId);
    // A new draft campaign, first in the list; gives its id.
    QUuid addCampaign();
    // Tries the Apollo key the user entered with one search (the people found are not used); an accepted
    // key is kept in the keyring. Removing the key forgets it.
    QCoro::Task<CredentialCheck> connectApolloKey(QString key);
    void removeApolloKey();

    // New records with their defaults, each giving its id, and events stored as given. Clients, call rooms
    // and documents go first in their lists, envelopes and events last. A call room is made only while
    // "call.start" is not off.
    QUuid addContact();
    std::optional<QUuid> addCallRoom();
    QUuid addDocument();
    QUuid addEnvelope();
    void addEvent(const CalEvent& event);
    // A document's text as typed, stamped with the time of the edit, in one save.
    void editDocumentText(const QUuid& docId, const QString& text);
    // Text the model wrote for a document replaces its content (an SEO brief also sets its kind); an empty
    // answer or a document deleted meanwhile changes nothing.
    void storeWrittenCopy(const QUuid& docId, const QString& text);
    void storeSeoBrief(const QUuid& docId, const QString& text);
    // Has the model write a document's copy of its kind, or an SEO brief on it, from its brief, and stores
    // the text as above. False, changing nothing, while "copy.write" is off, or when the document is gone
    // or the model gave nothing.
    enum class Writing { copy, seoBrief };
    QCoro::Task<bool> writeDocument(QUuid docId, Writing writing);
    // Reads one event from plain words with the model (relative dates from now), stores it as addEvent
    // does and says so in a notice; gives the event. When nothing was read, a notice says why.
    QCoro::Task<std::optional<CalEvent>> addEventFromWords(QString text);
    // Three points on one client relationship from the model, from the client's record, invoices and
    // messages; "" while "crm.read" is off, or when the client is gone or the model failed.
    QCoro::Task<QString> summarizeContact(QUuid contactId);
    // A new start moves the event's end along, so it keeps its length; an end before the start is kept at
    // the start.
    void moveEventStart(const QUuid& eventId, const Date& start);
    void setEventEnd(const QUuid& eventId, const Date& end);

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
    void standingNoticeChanged();
    void accountErrorChanged();
    void storeLockedChanged();
    void publishingBookingPageChanged();

private:
    // Throws the guard's refusal when a send of the target must not start now.
    void refuseRepeatedSend(const QString& target, std::optional<SendGuard::Mark> seen);

    void startAccountTimer();
    void loadProfile();
    void setStoreLocked(bool locked);
    void notifyNumberNotKept();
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
    quint64 m_modelChecks = 0;
    std::optional<QString> m_toast;
    std::optional<QString> m_standingNotice;
    std::optional<QString> m_accountError;
    bool m_accountKeyRefused = false;
    bool m_publishingBookingPage = false;
    // The bookings the last sync could not read, so the next one does not say them again.
    QSet<QString> m_unreadableBookings;
    bool m_storeLocked = false;
    ProfileSaver m_saver;
    Engine* m_engine = nullptr;
    SendGuard m_sendGuard;
    std::map<QUuid, CampaignRunner*> m_campaignRunners;
};

// --- record bindings -------------------------------------------------------------------------------------

namespace detail {
template <class T> const T* findById(const RecordList<T>& list, const QUuid& id)
{
    for (const T& record : list) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}
} // namespace detail

template <class T>
std::optional<RecordRef<T>> AppState::binding(RecordList<T> Profile::*list, const QUuid& id)
{
    const T* record = detail::findById(m_profile.*list, id);
    if (!record)
        return std::nullopt;
    return RecordRef<T>(this, list, id, *record);
}

template <class T> void AppState::remove(RecordList<T> Profile::*list, const QUuid& id)
{
    updateProfile([&](Profile& profile) {
        auto& records = profile.*list;
        erase_if(records, [&](const T& record) { return record.id == id; });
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

template <class T> bool AppState::updateRecord(RecordList<T> Profile::*list, const QUuid& id, const T& value)
{
    const RecordList<T>& records = m_profile.*list;
    const auto it =
        std::find_if(records.begin(), records.end(), [&](const T& record) { return record.id == id; });
    if (it == records.end())
        return false;
    (m_profile.*list)[it.index()] = value;
    m_saver.changed();
    return true;
}

template <class T> bool RecordRef<T>::set(const T& value)
{
    if (!m_state || !m_state->updateRecord(m_list, m_id, value))
        return false;
    m_lastRead = value;
    return true;
}

} // namespace nomira
