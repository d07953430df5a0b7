#include "model/AppState.h"

#include "services/Keyring.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAI.h"

#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace nomira {

AppState::Timings& AppState::timings()
{
    static Timings values;
    return values;
}

AppState::AppState(QObject* parent, Opening opening) : QObject(parent), m_engine(new Engine(this))
{
    if (opening == Opening::deferredWhileLocked &&
        QFileInfo::exists(SecureStore::documentPath(SecureStore::profileName)) &&
        Keyring::defaultCollectionLocked())
        m_storeLocked = true;
    else
        loadProfile();
    m_engine->boot();
    checkModel();
    startAccountTimer();
    connect(m_engine, &Engine::stateChanged, this, [this] { checkModel(); });
}

AppState::~AppState() = default;

void AppState::loadProfile()
{
    // Loading writes nothing: a damaged file stays until the first change replaces it (and is kept aside).
    SecureStore::LoadResult loaded = SecureStore::read();
    m_profile = std::move(loaded.profile).value_or(Profile());
    setStoreLocked(loaded.outcome == SecureStore::LoadOutcome::keyUnavailable);
    if (m_storeLocked)
        return;
    // A campaign cannot still be sending when the app starts: the run that sent it has ended.
    const bool interruptedCampaign =
        std::any_of(m_profile.campaigns.begin(), m_profile.campaigns.end(),
                    [](const Campaign& c) { return c.status == QStringLiteral("sending"); });
    if (interruptedCampaign) {
        updateProfile([](Profile& profile) {
            for (Campaign& campaign : profile.campaigns) {
                if (campaign.status == QStringLiteral("sending"))
                    campaign.status = QStringLiteral("draft");
            }
        });
    }
}

void AppState::openStore()
{
    loadProfile();
    Q_EMIT profileChanged();
}

QCoro::Task<void> AppState::checkModel()
{
    QPointer<AppState> self(this);
    const bool online = co_await LocalAI::hasModel(QStringLiteral("nomira"));
    if (self)
        self->setAiOnline(online);
}

void AppState::setProfile(Profile profile)
{
    m_profile = std::move(profile);
    commitProfile();
}

void AppState::commitProfile()
{
    // The file on disk has not been read: whatever changes now must not replace it.
    if (m_storeLocked) {
        Q_EMIT profileChanged();
        return;
    }
    const SecureStore::SaveResult result = SecureStore::save(m_profile);
    Q_EMIT profileChanged();
    if (result.keptAside)
        notify(QStringLiteral("Your earlier data could not be read. A copy was kept at %1.")
                   .arg(*result.keptAside));
    // The first failure in a row gets a notice; the persistent line stays until a save succeeds.
    if (!result.saved && !m_saveFailure)
        notify(QStringLiteral("Couldn't save your data: %1.").arg(result.failure));
    setSaveFailure(result.saved ? std::nullopt : std::optional<QString>(result.failure));
}

void AppState::setStoreLocked(bool locked)
{
    if (m_storeLocked == locked)
        return;
    m_storeLocked = locked;
    Q_EMIT storeLockedChanged();
}

void AppState::setSaveFailure(std::optional<QString> failure)
{
    if (m_saveFailure == failure)
        return;
    m_saveFailure = std::move(failure);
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

void AppState::notify(const QString& text)
{
    m_toast = text;
    Q_EMIT toastChanged();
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

Permission AppState::permission(const Capability& capability) const
{
    const auto it = m_profile.permissions.constFind(capability.id);
    return it != m_profile.permissions.constEnd() ? *it : Permissions::defaultLevel(capability);
}

void AppState::setPermission(const Capability& capability, Permission level)
{
    updateProfile([&](Profile& profile) { profile.permissions.insert(capability.id, level); });
}

Permission AppState::permission(QStringView capabilityId) const
{
    return Permissions::level(m_profile.permissions, capabilityId);
}

SecureStore::EraseResult AppState::eraseEverything()
{
    const SecureStore::EraseResult result = SecureStore::eraseAll();
    setStoreLocked(false);
    setProfile(Profile());
    setSelected(Module::home);
    return result;
}

} // namespace nomira
