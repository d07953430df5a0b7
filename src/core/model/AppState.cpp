#include "model/AppState.h"

#include "services/Crypto.h"
#include "services/Documents.h"
#include "services/DurableFile.h"
#include "services/Keyring.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAI.h"
#include "util/Worker.h"

#include <QCoroFuture>

#include <QFileInfo>
#include <QTimer>

#include <memory>
#include <utility>

namespace nomira {

namespace {

// The profile's sealed file, made from a copy, written beside the file at `path` and flushed to disk on a
// worker thread: all of a save but putting it in place. None when the profile cannot be encoded or sealed.
QFuture<std::shared_ptr<DurableFile::Flushed>> flushOnWorker(const Profile& profile, const QByteArray& key,
                                                             const QString& path)
{
    return onWorker([profile, key, path]() -> std::shared_ptr<DurableFile::Flushed> {
        const std::optional<QByteArray> json = profile.toJson();
        const std::optional<QByteArray> sealed = json ? Crypto::seal(key, *json) : std::nullopt;
        if (!sealed)
            return nullptr;
        return std::make_shared<DurableFile::Flushed>(DurableFile::Flushed::write(path, *sealed));
    });
}

} // namespace

AppState::Timings& AppState::timings()
{
    static Timings values;
    return values;
}

AppState::AppState(QObject* parent, Opening opening)
    : QObject(parent), m_saveRetry(new QTimer(this)), m_engine(new Engine(this))
{
    m_saveRetry->setInterval(timings().saveRetryMilliseconds);
    connect(m_saveRetry, &QTimer::timeout, this, &AppState::retrySave);
    if (opening == Opening::deferredWhileLocked &&
        QFileInfo::exists(SecureStore::documentPath(SecureStore::profileName)) &&
        !SecureStore::masterKeyReadAhead() && Keyring::defaultCollectionLocked())
        m_storeLocked = true;
    else
        loadProfile();
    m_engine->boot();
    checkModel();
    startAccountTimer();
    connect(m_engine, &Engine::stateChanged, this, [this] { checkModel(); });
}

AppState::~AppState()
{
    // A save being written beside the file ends before the state does, so no file appears after it.
    m_flushing.waitForFinished();
}

void AppState::loadProfile()
{
    // Loading writes nothing: a damaged file stays until the first change replaces it (and is kept aside).
    ++m_saves;
    SecureStore::LoadResult loaded = SecureStore::read();
    m_profile = std::move(loaded.profile).value_or(Profile());
    m_undo = {};
    setStoreLocked(loaded.outcome == SecureStore::LoadOutcome::keyUnavailable);
    if (m_storeLocked)
        return;
    // Said before the user does anything, so nobody mistakes the empty start for their data gone; the file
    // is left as it is until the first change keeps it aside.
    if (loaded.outcome == SecureStore::LoadOutcome::unreadable)
        notify(
            QStringLiteral("Your earlier data could not be read, so Nomira starts without it. The file stays "
                           "as it was at %1.")
                .arg(Documents::displayPath(SecureStore::documentPath(SecureStore::profileName))),
            Notice::untilNext);
    // A campaign cannot still be sending when the app starts: the run that sent it has ended. Its count
    // and date, stored after each recipient, stay.
    const bool interruptedCampaign =
        std::any_of(m_profile.campaigns.begin(), m_profile.campaigns.end(),
                    [](const Campaign& c) { return c.status == CampaignStatus::sending; });
    if (interruptedCampaign) {
        updateProfile([](Profile& profile) {
            for (Campaign& campaign : profile.campaigns) {
                if (campaign.status == CampaignStatus::sending)
                    campaign.status = CampaignStatus::draft;
            }
        });
    }
}

void AppState::openStore()
{
    loadProfile();
    Q_EMIT profileChanged();
}

QCoro::Task<bool> AppState::checkModel()
{
    QPointer<AppState> self(this);
    const quint64 check = ++m_modelChecks;
    const QString model = QStringLiteral("nomira");
    const bool online = co_await LocalAI::hasModel(model);
    // An earlier check that answers late must not undo a later one.
    if (self && check == self->m_modelChecks)
        self->setAiOnline(online);
    co_return online;
}

void AppState::setProfile(Profile profile)
{
    m_undo.keepWholeProfile(std::exchange(m_profile, std::move(profile)));
    commitProfile();
}

AppState::SaveBatch::SaveBatch(AppState& state) : m_state(state)
{
    ++m_state.m_batchDepth;
}

AppState::SaveBatch::~SaveBatch()
{
    if (--m_state.m_batchDepth > 0 || !std::exchange(m_state.m_batchChanged, false))
        return;
    m_state.saveChanges(std::exchange(m_state.m_undo, {}));
}

void AppState::commitProfile()
{
    if (m_batchDepth > 0) {
        m_batchChanged = true;
        return;
    }
    saveChanges(std::exchange(m_undo, {}));
}

void AppState::saveChanges(ChangeUndo undo)
{
    // The file on disk has not been read: whatever changes now must not replace it.
    if (m_storeLocked) {
        Q_EMIT profileChanged();
        return;
    }
    const std::optional<QByteArray> json = m_profile.toJson();
    if (!json) {
        std::move(undo).undo(m_profile);
        Q_EMIT profileChanged();
        notifyNumberNotKept();
        return;
    }
    writeProfile(*json);
    Q_EMIT profileChanged();
}

QCoro::Task<void> AppState::commitInBackground()
{
    if (m_batchDepth > 0 || m_storeLocked) {
        commitProfile();
        co_return;
    }
    ChangeUndo undo = std::exchange(m_undo, {});
    const quint64 save = ++m_saves;
    const SecureStore::SealingKey key = SecureStore::sealingKey();
    if (!key.key) {
        takeSaveResult(key.refusal);
        Q_EMIT profileChanged();
        co_return;
    }
    m_backgroundSave = save;
    QPointer<AppState> self(this);
    const QString path = SecureStore::documentPath(SecureStore::profileName);
    const QFuture<std::shared_ptr<DurableFile::Flushed>> flushing = flushOnWorker(m_profile, *key.key, path);
    m_flushing = flushing;
    Q_EMIT profileChanged();
    const std::shared_ptr<DurableFile::Flushed> flushed = co_await flushing;
    // A save since then stored this change with the later ones; a load since then replaced it. The file
    // written for it goes with `flushed`.
    if (!self || self->m_saves != save)
        co_return;
    self->m_backgroundSave.reset();
    // The main-thread save finds out why it failed, and undoes a change that cannot be encoded.
    if (!flushed)
        self->saveChanges(std::move(undo));
    else
        self->takeSaveResult(SecureStore::placeSealed(*flushed));
}

void AppState::writeProfile(const QByteArray& json)
{
    ++m_saves;
    m_backgroundSave.reset();
    takeSaveResult(SecureStore::saveJson(json));
}

void AppState::notifyNumberNotKept()
{
    notify(QStringLiteral("That change was not kept: a number in it cannot be stored."));
}

void AppState::takeSaveResult(const SecureStore::SaveResult& result)
{
    if (result.keptAside)
        notify(QStringLiteral("Your earlier data could not be read. A copy was kept at %1.")
                   .arg(*result.keptAside));
    // The first failure in a row gets a notice; the persistent line stays until a save succeeds.
    if (!result.saved && !m_saveFailure)
        notify(QStringLiteral("Couldn't save your data: %1.").arg(result.failure));
    setSaveFailure(result.saved ? std::nullopt : std::optional<QString>(result.failure),
                   result.keyringLocked);
}

bool AppState::retrySave()
{
    if ((!m_saveFailure && !m_backgroundSave) || m_storeLocked)
        return !m_saveFailure;
    if (const std::optional<QByteArray> json = m_profile.toJson())
        writeProfile(*json);
    return !m_saveFailure;
}

void AppState::setStoreLocked(bool locked)
{
    if (m_storeLocked == locked)
        return;
    m_storeLocked = locked;
    Q_EMIT storeLockedChanged();
}

void AppState::unlockKeyring()
{
    if (m_unlockingKeyring)
        return;
    m_unlockingKeyring = true;
    Q_EMIT saveFailureChanged();
    QPointer<AppState> self(this);
    Keyring::unlock([self](bool) {
        if (!self)
            return;
        self->m_unlockingKeyring = false;
        // Also after a dismissed prompt: the save fails again without one and the line says so.
        self->retrySave();
        Q_EMIT self->saveFailureChanged();
    });
}

void AppState::setSaveFailure(std::optional<QString> failure, bool needsUnlock)
{
    if (m_saveFailure == failure && m_saveNeedsUnlock == needsUnlock)
        return;
    m_saveFailure = std::move(failure);
    m_saveNeedsUnlock = needsUnlock;
    if (m_saveFailure)
        m_saveRetry->start();
    else
        m_saveRetry->stop();
    Q_EMIT saveFailureChanged();
}

void AppState::setSelected(Module module)
{
    if (m_selected == module)
        return;
    m_selected = module;
    Q_EMIT selectedChanged();
}

void AppState::openRecord(Module module, const QUuid& id)
{
    m_recordToOpen = std::pair(module, id);
    if (m_selected == module)
        Q_EMIT selectedChanged();
    else
        setSelected(module);
}

std::optional<QUuid> AppState::takeRecordToOpen(Module module)
{
    if (!m_recordToOpen || m_recordToOpen->first != module)
        return std::nullopt;
    return std::exchange(m_recordToOpen, std::nullopt)->second;
}

void AppState::setMailBusy(bool busy)
{
    if (m_mailBusy == busy)
        return;
    m_mailBusy = busy;
    Q_EMIT mailBusyChanged();
}

void AppState::setMailError(std::optional<QString> error)
{
    if (m_mailError == error)
        return;
    m_mailError = std::move(error);
    Q_EMIT mailErrorChanged();
}

void AppState::setAiOnline(bool online)
{
    if (m_aiOnline == online)
        return;
    m_aiOnline = online;
    Q_EMIT aiOnlineChanged();
}

void AppState::setAccountError(std::optional<QString> error)
{
    if (m_accountError == error)
        return;
    m_accountError = std::move(error);
    Q_EMIT accountErrorChanged();
}

QList<Module> AppState::tabs() const
{
    QList<Module> list{Module::home};
    for (Module module : Modules::selectable()) {
        if (std::find(m_profile.enabledModules.begin(), m_profile.enabledModules.end(), module) !=
            m_profile.enabledModules.end())
            list.append(module);
    }
    return list;
}

void AppState::notify(const QString& text, Notice length)
{
    m_toast = text;
    Q_EMIT toastChanged();
    if (length == Notice::untilNext)
        return;
    QTimer::singleShot(timings().noticeMilliseconds, this, [this, text] {
        if (m_toast == text) {
            m_toast.reset();
            Q_EMIT toastChanged();
        }
    });
}

void AppState::toggle(Module module)
{
    updateProfile([module](Profile& profile) {
        auto& modules = profile.enabledModules;
        const auto it = std::find(modules.begin(), modules.end(), module);
        if (it != modules.end())
            modules.erase(it);
        else
            modules.push_back(module);
    });
}

void AppState::enableAllModules()
{
    updateProfile([](Profile& profile) {
        const QList<Module>& selectable = Modules::selectable();
        profile.enabledModules.assign(selectable.begin(), selectable.end());
    });
}

void AppState::disableAllModules()
{
    updateProfile([](Profile& profile) { profile.enabledModules.clear(); });
}

void AppState::finishOnboarding()
{
    updateProfile([](Profile& profile) { profile.setupComplete = true; });
}

Permission AppState::permission(const Capability& capability) const
{
    const auto it = m_profile.permissions.constFind(capability.id);
    return it != m_profile.permissions.constEnd() ? *it : Permissions::defaultLevel(capability);
}

void AppState::setPermission(const Capability& capability, Permission level)
{
    updateProfile([&](Profile& profile) { profile.permissions.insert(capability.id, level); });
}

Permission AppState::permission(CapabilityId capability) const
{
    return Permissions::level(m_profile.permissions, Modules::capability(capability).id);
}

SecureStore::EraseResult AppState::eraseEverything()
{
    // A save being written beside the file would keep its folder from being removed.
    m_flushing.waitForFinished();
    const SecureStore::EraseResult result = SecureStore::eraseAll();
    setStoreLocked(false);
    setProfile(Profile());
    setSelected(Module::home);
    return result;
}

} // namespace nomira
