#pragma once

#include "model/Profile.h"
#include "model/ProfileSaver.h"
#include "model/RecordRef.h"
#include "model/ServiceSettings.h"
#include "services/SecureStore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

namespace nomira {

class Engine;
class Operations;

// The one state object of the running application. It owns the profile and saves the whole document at
// every change, keeps the selection and the notices, publishes the flags and texts the views show (one
// signal per field), and owns the operations of the modules. Main thread only.
class AppState : public QObject {
    Q_OBJECT
public:
    enum class Opening {
        now,
        // A profile behind a locked keyring is left unread (the store reported locked) until openStore:
        // the unlock prompt then comes over a window that is already drawn.
        deferredWhileLocked,
    };
    explicit AppState(ServiceSettings settings = {}, Opening opening = Opening::now,
                      QObject* parent = nullptr);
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
    bool aiOnline() const { return m_aiOnline; }
    void setAiOnline(bool online);
    const std::optional<QString>& toast() const { return m_toast; }
    // A notice that must not pass unread (where a copy of the user's data was kept): shown beside the
    // brief ones, which never replace it, until the window has seen the user act on it.
    const std::optional<QString>& standingNotice() const { return m_standingNotice; }
    void standingNoticeSeen();
    // A profile file exists but could not be opened for lack of a key: nothing is shown from it and
    // nothing is saved over it until `openStore` has read it.
    bool storeLocked() const { return m_storeLocked; }
    // Home, then the enabled modules in catalogue order, each once.
    QList<Module> tabs() const;

    Engine& engine() const { return *m_engine; }
    // The services the state and its operations talk to, and their timings.
    const ServiceSettings& settings() const { return m_settings; }

    // --- the store, notices, modules and permissions
    // --------------------------------------------------------- Reads the profile from disk again (the
    // keyring may ask to be unlocked) and shows what it holds.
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

    // The operations of each module; the builder of screens hands each screen those it uses.
    Operations& operations() const { return *m_operations; }

Q_SIGNALS:
    void profileChanged();
    void selectedChanged();
    void aiOnlineChanged();
    void toastChanged();
    void standingNoticeChanged();
    void storeLockedChanged();

private:
    void loadProfile();
    void setStoreLocked(bool locked);

    ServiceSettings m_settings;
    Profile m_profile;
    Module m_selected = Module::home;
    std::optional<std::pair<Module, QUuid>> m_recordToOpen;
    bool m_aiOnline = false;
    quint64 m_modelChecks = 0;
    std::optional<QString> m_toast;
    std::optional<QString> m_standingNotice;
    bool m_storeLocked = false;
    ProfileSaver m_saver;
    Engine* m_engine = nullptr;
    // Last, so the operations go before what they use.
    std::unique_ptr<Operations> m_operations;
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
