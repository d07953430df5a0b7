// Acquisition: filters from the model, the people search, outreach drafts and their sending; and campaigns
// and their runners.
#include "model/AppState.h"

#include "model/CampaignRun.h"
#include "model/Prospects.h"
#include "services/Apollo.h"
#include "services/localai/Tasks.h"
#include "util/Text.h"

namespace nomira {

namespace {

// Profile changes made after an await. Plain functions: the reference-parameter check can't tell a lambda
// taking the profile by reference inside a coroutine from a dangling coroutine parameter.
void storeFilters(AppState& state, LocalAI::Filters filters)
{
    // The three lists are moved out of the filters, which is why they are taken by value.
    state.updateProfile([&](Profile& p) {
        p.acquisition.titles = std::move(filters.titles);
        p.acquisition.locations = std::move(filters.locations);
        p.acquisition.keywords = std::move(filters.keywords);
    });
}

void storeFound(AppState& state, const RecordList<Prospect>& found)
{
    state.updateProfile([&](Profile& p) {
        // New prospects go to the front, so the newest come first. lastRun is stamped even when
        // the list is empty.
        p.prospects.insert(p.prospects.begin(), found.begin(), found.end());
        p.acquisition.lastRun = Date::now();
    });
}

} // namespace

// The request is built from the goal and business as they are before the await.
QCoro::Task<bool> AppState::pickProspectFilters()
{
    QPointer<AppState> self(this);
    auto pick = LocalAI::pickFilters(m_profile.acquisition.goal, m_profile.business);
    LocalAI::Filters filters = co_await std::move(pick);
    // Without titles the answer is no answer: the filters chosen before stay.
    if (!self || filters.titles.empty())
        co_return false;
    storeFilters(*this, std::move(filters));
    co_return true;
}

QCoro::Task<qsizetype> AppState::searchProspects()
{
    const std::optional<QString> key = SecureStore::secretText(SecureStore::apolloKeyAccount);
    // Without a stored key, no search is made and no notice is shown; the call returns 0.
    if (!key)
        co_return 0;
    QPointer<AppState> self(this);
    const AcquisitionSearch& search = m_profile.acquisition;
    // Only the first page of results is requested.
    auto request = Apollo::search(*key, search.titles, search.locations, search.keywords, 1);
    std::vector<Prospect> found = co_await std::move(request);
    if (!self)
        co_return 0;
    // Known people are judged against the list as it is now, edits made during the search included.
    std::vector<Prospect> kept = Prospects::unknown(std::move(found), m_profile.prospects);
    const auto count = static_cast<qsizetype>(kept.size());
    storeFound(*this, kept);
    // The notice is shown even for zero, as "0 new prospects."
    notify(QString::number(count) + QStringLiteral(" new prospects."));
    co_return count;
}

QCoro::Task<void> AppState::draftOutreach(QUuid prospectId)
{
    auto prospect = binding(&Profile::prospects, prospectId);
    // Nothing is drafted when drafting is switched off or no prospect has the id.
    if (permission(CapabilityId::acquisitionDraft) == Permission::off || !prospect)
        co_return;
    QPointer<AppState> self(this);
    auto request = LocalAI::outreach(prospect->get(), m_profile.acquisition.goal, m_profile.userName,
                                     m_profile.business);
    const QString text = co_await std::move(request);
    if (!self || text.isEmpty())
        co_return;
    // The prospect is read again after the await, so edits made meanwhile are kept and only the
    // draft and status change. Only found becomes drafted; a sent prospect stays sent. If the
    // prospect was removed, set changes nothing.
    Prospect drafted = prospect->get();
    drafted.draft = text;
    if (drafted.status == ProspectStatus::found)
        drafted.status = ProspectStatus::drafted;
    prospect->set(drafted);
}

QCoro::Task<void> AppState::draftNewOutreach()
{
    QPointer<AppState> self(this);
    // The loop walks a copy, so prospects removed while a draft is awaited do not disturb it.
    // Drafts are made one at a time.
    const RecordList<Prospect> copy = m_profile.prospects;
    for (const Prospect& prospect : copy) {
        if (prospect.status != ProspectStatus::found)
            continue;
        auto draft = draftOutreach(prospect.id);
        co_await std::move(draft);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> AppState::sendOutreach(QUuid prospectId, std::optional<SendGuard::Mark> seen)
{
    auto prospect = binding(&Profile::prospects, prospectId);
    if (!prospect)
        co_return;
    const QString target = SendGuard::outreach(prospectId);
    refuseRepeatedSend(target, seen);
    QPointer<AppState> self(this);
    // Subject and body are built from the draft as it stands before sending.
    const Prospects::Mail mail = Prospects::mail(prospect->get().draft, m_profile.userName);
    {
        // The Sending guard lives only for the send itself. If the send throws, the status below
        // is not changed.
        const Sending sending(this, target);
        auto send = sendMail(prospect->get().email, mail.subject, mail.body, std::nullopt);
        co_await std::move(send);
    }
    if (!self)
        co_return;
    Prospect sent = prospect->get();
    sent.status = ProspectStatus::sent;
    prospect->set(sent);
    notify(QStringLiteral("Sent to ") + withControlsShown(prospect->get().name) + u'.');
}

void AppState::addProspectToClients(const QUuid& prospectId)
{
    const auto prospect = binding(&Profile::prospects, prospectId);
    if (!prospect)
        return;
    const Contact contact = Prospects::contact(prospect->get());
    // The new contact is put first among the contacts; the prospect stays in its list.
    updateProfile([&](Profile& p) { p.contacts.insert(p.contacts.begin(), contact); });
    notify(QStringLiteral("Added to Clients."));
}

void AppState::skipProspect(const QUuid& prospectId)
{
    if (auto prospect = binding(&Profile::prospects, prospectId))
        prospect->update([](Prospect& skipped) { skipped.status = ProspectStatus::skipped; });
}

QUuid AppState::addCampaign()
{
    const Campaign campaign;
    // The campaign is inserted at the front, and the id is read from the local copy inserted
    // there.
    updateProfile([&](Profile& p) { p.campaigns.insert(p.campaigns.begin(), campaign); });
    return campaign.id;
}

QCoro::Task<AppState::CredentialCheck> AppState::connectApolloKey(QString key)
{
    QPointer<AppState> self(this);
    // One real search; the people it finds are not used.
    std::vector<QString> titles{QStringLiteral("Founder")};
    const std::vector<QString> anyLocation;
    const QString noKeywords;
    const qint64 firstPage = 1;
    try {
        // The search's results are dropped; only whether it succeeds or throws matters. An Error
        // gives its own message, and any other exception gives its what() text.
        co_await Apollo::search(key, std::move(titles), anyLocation, noKeywords, firstPage);
    } catch (const Error& error) {
        co_return CredentialCheck{false, error.message()};
    } catch (const std::exception& error) {
        co_return CredentialCheck{false, QString::fromUtf8(error.what())};
    }
    // The key is written only after the service accepts it, and it is written even if the state
    // was destroyed during the test.
    if (!SecureStore::writeSecret(key.toUtf8(), SecureStore::apolloKeyAccount)) {
        co_return CredentialCheck{false, QStringLiteral("Apollo accepted the key, but the keyring could not "
                                                        "save it. Unlock your keyring and test again.")};
    }
    if (self)
        refreshViews();
    co_return CredentialCheck{true, QStringLiteral("✓ Apollo accepted the key. Saved to the keyring.")};
}

void AppState::removeApolloKey()
{
    SecureStore::removeSecret(SecureStore::apolloKeyAccount);
    refreshViews();
}

CampaignRunner* AppState::campaignRunner(const QUuid& campaignId)
{
    // operator[] inserts an empty entry for an unknown id, which is then filled with a runner
    // owned by the state. Later calls for the same id return that same runner.
    CampaignRunner*& runner = m_campaignRunners[campaignId];
    if (!runner)
        runner = new CampaignRunner(this, campaignId, this);
    return runner;
}

bool AppState::campaignRunning(const QUuid& campaignId) const
{
    // find is used instead of operator[], so asking about an id never creates a runner.
    const auto found = m_campaignRunners.find(campaignId);
    return found != m_campaignRunners.end() && found->second->running();
}

} // namespace nomira
