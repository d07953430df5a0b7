/*
 * Runs the application state: building it wires the ProfileSaver's signals to notices and
 * profileChanged, and either reads the profile or marks the store locked until openStore. Every
 * profile change reaches the saver through changed(); profileChanged is re-emitted from the
 * saver's taken signal. The one exception is loadProfile, which assigns m_profile directly. Before
 * reading, loadProfile discards unwritten changes, and it reports dropped changes and unreadable
 * or missing files as notices. Model checks are numbered so that only the latest one publishes
 * aiOnline.
 */
#include "model/AppState.h"

#include "operations/BookingOperations.h"
#include "operations/Operations.h"
#include "services/Documents.h"
#include "services/Keyring.h"
#include "services/ProfileHeapRoom.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAI.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include <memory>
#include <utility>

namespace nomira {

namespace {

// The parts of the profile (Profile::fields keys) in the user's words: the screen that shows each, or
// what Settings and onboarding call it; each named once, in the order given.
QString partsInWords(const QStringList& keys)
{
    // Any key missing from this table is called "settings". For example, {"userName", "business",
    // "rooms", "x"} becomes "your details, <calls title>, settings".
    static const QHash<QString, QString> words{
        {QStringLiteral("userName"), QStringLiteral("your details")},
        {QStringLiteral("business"), QStringLiteral("your details")},
        {QStringLiteral("mail"), Modules::info(Module::mail).title},
        {QStringLiteral("messages"), Modules::info(Module::mail).title},
        {QStringLiteral("lastMailSync"), Modules::info(Module::mail).title},
        {QStringLiteral("contacts"), Modules::info(Module::crm).title},
        {QStringLiteral("events"), Modules::info(Module::calendar).title},
        {QStringLiteral("expenses"), Modules::info(Module::expenses).title},
        {QStringLiteral("budgets"), Modules::info(Module::budget).title},
        {QStringLiteral("invoices"), Modules::info(Module::invoicing).title},
        {QStringLiteral("invoiceSeq"), Modules::info(Module::invoicing).title},
        {QStringLiteral("ledger"), Modules::info(Module::books).title},
        {QStringLiteral("campaigns"), Modules::info(Module::massmail).title},
        {QStringLiteral("prospects"), Modules::info(Module::acquisition).title},
        {QStringLiteral("acquisition"), Modules::info(Module::acquisition).title},
        {QStringLiteral("docs"), Modules::info(Module::copywriting).title},
        {QStringLiteral("booking"), Modules::info(Module::scheduler).title},
        {QStringLiteral("bookingPublished"), Modules::info(Module::scheduler).title},
        {QStringLiteral("lastAccountSync"), Modules::info(Module::scheduler).title},
        {QStringLiteral("rooms"), Modules::info(Module::calls).title},
    };
    QStringList named;
    for (const QString& key : keys) {
        // Several keys share one word, so each word is added only the first time it appears; the
        // first-seen order is kept.
        const QString word = words.value(key, QStringLiteral("settings"));
        if (!named.contains(word))
            named.append(word);
    }
    return named.join(QStringLiteral(", "));
}

} // namespace

// m_saver is built from a reference to m_profile and from a wait taken out of m_settings. Both are
// declared before m_saver, so both already exist when it is constructed.
AppState::AppState(ServiceSettings settings, Opening opening, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)),
      m_saver(m_profile, m_settings.timings.saveRetryMilliseconds),
      m_engine(new Engine(m_settings.localAI, this)), m_operations(std::make_unique<Operations>(*this))
{
    connect(&m_saver, &ProfileSaver::taken, this, &AppState::profileChanged);
    connect(&m_saver, &ProfileSaver::notice, this, [this](const QString& text) { notify(text); });
    connect(&m_saver, &ProfileSaver::keptAside, this, [this](const QString& path) {
        notify(QStringLiteral("Your earlier data could not be read. A copy was kept at %1.")
                   .arg(Documents::displayPath(path)),
               Notice::untilSeen);
    });
    // However the event loop ends (the window closed, a quit signal), the last change gets one more write.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_saver.flush(); });
    // The read is deferred only when all four conditions hold: deferred opening was asked for, the
    // profile file exists, no master key was read ahead, and the keyring's default collection is
    // locked. Otherwise the profile is read now.
    if (opening == Opening::deferredWhileLocked &&
        QFileInfo::exists(SecureStore::documentPath(SecureStore::profileName)) &&
        !SecureStore::masterKeyReadAhead() && Keyring::defaultCollectionLocked()) {
        releasePlaintextRoom();
        // While the store is locked, the saver is held, so no empty profile can be written over
        // the unread file.
        setStoreLocked(true);
    } else {
        loadProfile();
    }
}

AppState::~AppState() = default;

void AppState::startBackgroundWork()
{
    m_engine->boot();
    checkModel();
    m_operations->booking().startAccountSync();
    connect(m_engine, &Engine::stateChanged, this, [this] { checkModel(); });
}

// The saver also hands the key from this read to later writes.
void AppState::loadProfile()
{
    // Loading writes nothing: a damaged file stays until the first change replaces it (and is kept aside).
    // Nothing written before may land after the read either.
    const QStringList dropped = m_saver.discard();
    SecureStore::LoadResult loaded = SecureStore::read();
    m_profile = std::move(loaded.profile).value_or(Profile());
    m_saver.loaded(std::move(loaded.key));
    // When the key is unavailable, the store stays locked and none of the notices below are shown;
    // openStore reads the profile again later.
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
    // A save that kept a copy aside and then never put its own file in place (an earlier version's crash):
    // the copy is all there is.
    if (loaded.outcome == SecureStore::LoadOutcome::noFile) {
        if (const std::optional<QString> copy = SecureStore::keptCopy())
            notify(QStringLiteral("No data file was found, only a copy of earlier data that could not be "
                                  "read, kept at %1.")
                       .arg(Documents::displayPath(*copy)),
                   Notice::untilSeen);
    }
    // For example, dropped {"expenses", "budgets"} produces a notice naming the expenses and
    // budget module titles, joined by a comma.
    if (!dropped.isEmpty())
        notify(QStringLiteral("Changes not saved yet were dropped as your data was read again: %1.")
                   .arg(partsInWords(dropped)),
               Notice::untilNext);
    // A campaign cannot still be sending when the app starts: the run that sent it has ended. Its count
    // and date, stored after each recipient, stay.
    const bool interruptedCampaign =
        std::any_of(m_profile.campaigns.begin(), m_profile.campaigns.end(),
                    [](const Campaign& c) { return c.status == CampaignStatus::sending; });
    // Resetting the campaigns is a real change: it goes through updateProfile and is saved like
    // any user edit.
    if (interruptedCampaign) {
        updateProfile([](Profile& profile) {
            for (Campaign& campaign : profile.campaigns) {
                if (campaign.status == CampaignStatus::sending)
                    campaign.status = CampaignStatus::draft;
            }
        });
    }
}

// loadProfile assigns the profile without telling the saver, so the views are told here to read it
// again.
void AppState::openStore()
{
    loadProfile();
    Q_EMIT profileChanged();
}

// The config is copied and the check is numbered before the await. Example: check 1 starts, then
// check 2 starts (counter 2); check 1 answers false late, finds 1 ≠ 2 and publishes nothing. Each
// caller still gets its own check's answer.
QCoro::Task<bool> AppState::checkModel()
{
    QPointer<AppState> self(this);
    const quint64 check = ++m_modelChecks;
    const QString model = QStringLiteral("nomira");
    const LocalAI::Config config = m_settings.localAI;
    // The state may be destroyed during this await; self becomes null in that case, and the result
    // is then only returned.
    const bool online = co_await LocalAI::hasModel(config, model);
    // An earlier check that answers late must not undo a later one.
    if (self && check == self->m_modelChecks)
        self->setAiOnline(online);
    co_return online;
}

// The views hear of the new profile through the saver's taken signal, not from here.
void AppState::setProfile(Profile profile)
{
    m_profile = std::move(profile);
    m_saver.changed();
}

void AppState::setStoreLocked(bool locked)
{
    // The hold is set on every call, even when the flag does not change; the signal is emitted
    // only on a change.
    m_saver.hold(locked);
    if (m_storeLocked == locked)
        return;
    m_storeLocked = locked;
    Q_EMIT storeLockedChanged();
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
    // When the module is already selected, selectedChanged is emitted again so its screen, which
    // is already showing, picks up the record.
    m_recordToOpen = std::pair(module, id);
    if (m_selected == module)
        Q_EMIT selectedChanged();
    else
        setSelected(module);
}

std::optional<QUuid> AppState::takeRecordToOpen(Module module)
{
    // A request for another module is left in place. A matching one is cleared as it is returned,
    // so it is taken only once.
    if (!m_recordToOpen || m_recordToOpen->first != module)
        return std::nullopt;
    return std::exchange(m_recordToOpen, std::nullopt)->second;
}

void AppState::setAiOnline(bool online)
{
    if (m_aiOnline == online)
        return;
    m_aiOnline = online;
    Q_EMIT aiOnlineChanged();
}

// The order comes from Modules::selectable(), not from enabledModules. An enabled module missing
// from that catalogue gets no tab.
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
    // A standing notice does not touch the toast, so a brief notice never replaces it.
    if (length == Notice::untilSeen) {
        m_standingNotice = text;
        Q_EMIT standingNoticeChanged();
        return;
    }
    m_toast = text;
    Q_EMIT toastChanged();
    if (length == Notice::untilNext)
        return;
    // The timer clears the toast only if it still shows this text. For example, if "A" is followed
    // by "B" within the wait, A's timer finds "B" and leaves it.
    QTimer::singleShot(m_settings.timings.noticeMilliseconds, this, [this, text] {
        if (m_toast == text) {
            m_toast.reset();
            Q_EMIT toastChanged();
        }
    });
}

void AppState::standingNoticeSeen()
{
    if (!m_standingNotice)
        return;
    m_standingNotice.reset();
    Q_EMIT standingNoticeChanged();
}

void AppState::toggleModuleEnabled(Module module)
{
    updateProfile([module](Profile& profile) {
        auto& modules = profile.enabledModules;
        const auto it = std::find(modules.begin(), modules.end(), module);
        // Only the first matching entry is erased.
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
        // The list is replaced by the whole catalogue, in catalogue order, whatever it held
        // before.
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
    // A capability with no stored level gets the default level of its description.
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

// Discarding pending writes first keeps a late write from recreating the erased folder. The lock
// is lifted before setProfile, so the default profile that follows is not held and gets saved. The
// selection then returns home.
SecureStore::EraseResult AppState::eraseEverything()
{
    // A write under way must not bring the old file back after the folder is gone.
    m_saver.discard();
    const SecureStore::EraseResult result = SecureStore::eraseAll();
    setStoreLocked(false);
    setProfile(Profile());
    setSelected(Module::home);
    return result;
}

} // namespace nomira
