/*
 * Drives client acquisition against the shared AppState: filters chosen by the model, a people
 * search with the stored key, outreach drafts and their sending through the Outbox, the Apollo key
 * check, and one runner per campaign. Every coroutine takes a QPointer to itself before its await
 * and touches m_state afterwards only while that pointer is still set. Profile writes go through
 * AppState::updateProfile or a record binding; the writes made after an await use the plain
 * helpers in the anonymous namespace. A send first passes the Outbox's repeat check and holds an
 * Outbox::Sending while the mail goes out.
 */
#include "operations/AcquisitionOperations.h"

#include "model/AppState.h"
#include "operations/Outbox.h"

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
    // The three lists are moved out of the by-value filters into the profile in one update.
    state.updateProfile([&](Profile& p) {
        p.acquisition.titles = std::move(filters.titles);
        p.acquisition.locations = std::move(filters.locations);
        p.acquisition.keywords = std::move(filters.keywords);
    });
}

void storeFound(AppState& state, const RecordList<Prospect>& found)
{
    state.updateProfile([&](Profile& p) {
        // The found people go in front, in the order the search gave them: prospects [A, B] and
        // found [X, Y] become [X, Y, A, B].
        p.prospects.insert(p.prospects.begin(), found.begin(), found.end());
        p.acquisition.lastRun = Date::now();
    });
}

} // namespace

AcquisitionOperations::AcquisitionOperations(AppState& state, Outbox& outbox)
    : m_state(state), m_outbox(outbox)
{}

QCoro::Task<bool> AcquisitionOperations::pickProspectFilters()
{
    // Taken before the await, so a deletion of this object while the model answers ends the
    // coroutine before m_state is touched.
    QPointer<AcquisitionOperations> self(this);
    auto pick = LocalAI::pickFilters(m_state.settings().localAI, m_state.profile().acquisition.goal,
                                     m_state.profile().business);
    LocalAI::Filters filters = co_await std::move(pick);
    // Without titles the answer is no answer: the filters chosen before stay.
    if (!self || filters.titles.empty())
        co_return false;
    storeFilters(m_state, std::move(filters));
    co_return true;
}

QCoro::Task<qsizetype> AcquisitionOperations::searchProspects()
{
    // Without a stored key nothing is requested and the count is 0.
    const std::optional<QString> key = SecureStore::secretText(SecureStore::apolloKeyAccount);
    if (!key)
        co_return 0;
    QPointer<AcquisitionOperations> self(this);
    const AcquisitionSearch& search = m_state.profile().acquisition;
    // Only the first page of results is asked for.
    auto request = Apollo::search(m_state.settings().peopleSearch, *key, search.titles, search.locations,
                                  search.keywords, 1);
    std::vector<Prospect> found = co_await std::move(request);
    if (!self)
        co_return 0;
    // Known people are judged against the list as it is now, edits made during the search included.
    std::vector<Prospect> kept = Prospects::unknown(std::move(found), m_state.profile().prospects);
    // The count is of the people kept after the known ones are dropped, not of all the search
    // returned.
    const auto count = static_cast<qsizetype>(kept.size());
    storeFound(m_state, kept);
    // The notice is given even when nothing was new, as "0 new prospects.".
    m_state.notify(QString::number(count) + QStringLiteral(" new prospects."));
    co_return count;
}

QCoro::Task<void> AcquisitionOperations::draftOutreach(QUuid prospectId)
{
    // An empty binding means no prospect has this id.
    auto prospect = m_state.binding(&Profile::prospects, prospectId);
    // With the capability off, or no such prospect, the model is never asked.
    if (m_state.permission(CapabilityId::acquisitionDraft) == Permission::off || !prospect)
        co_return;
    QPointer<AcquisitionOperations> self(this);
    auto request =
        LocalAI::outreach(m_state.settings().localAI, prospect->get(), m_state.profile().acquisition.goal,
                          m_state.profile().userName, m_state.profile().business);
    const QString text = co_await std::move(request);
    // An empty text is a failed request: the stored prospect is left exactly as it was.
    if (!self || text.isEmpty())
        co_return;
    // The record is read through the binding after the await, and only the draft and possibly the
    // status change on that copy.
    Prospect drafted = prospect->get();
    drafted.draft = text;
    // Only a found prospect moves to drafted; a sent or skipped one gets the new text but keeps
    // its status.
    if (drafted.status == ProspectStatus::found)
        drafted.status = ProspectStatus::drafted;
    prospect->set(drafted);
}

QCoro::Task<void> AcquisitionOperations::draftNewOutreach()
{
    QPointer<AcquisitionOperations> self(this);
    // The loop runs over a copy because each draft awaits, and the profile's list may change while
    // it waits; each draft then looks its prospect up again by id.
    const RecordList<Prospect> copy = m_state.profile().prospects;
    for (const Prospect& prospect : copy) {
        // Only prospects still marked found in the copy are drafted.
        if (prospect.status != ProspectStatus::found)
            continue;
        // Drafts run one after another, each awaited before the next starts.
        auto draft = draftOutreach(prospect.id);
        co_await std::move(draft);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> AcquisitionOperations::sendOutreach(QUuid prospectId, std::optional<SendGuard::Mark> seen)
{
    auto prospect = m_state.binding(&Profile::prospects, prospectId);
    // A prospect that no longer exists is not sent anything.
    if (!prospect)
        co_return;
    const QString target = SendGuard::outreach(prospectId);
    // The repeat check runs before the mail is built or sent.
    m_outbox.refuseRepeatedSend(target, seen);
    QPointer<AcquisitionOperations> self(this);
    const Prospects::Mail mail = Prospects::mail(prospect->get().draft, m_state.profile().userName);
    {
        // The block ends the Sending's lifetime as soon as the send completes or throws; a throw
        // leaves the status unchanged.
        const Outbox::Sending sending(&m_outbox, target);
        auto send = m_outbox.sendMail(prospect->get().email, mail.subject, mail.body, std::nullopt);
        co_await std::move(send);
    }
    if (!self)
        co_return;
    // The status becomes sent only after the mail went out.
    Prospect sent = prospect->get();
    sent.status = ProspectStatus::sent;
    prospect->set(sent);
    m_state.notify(QStringLiteral("Sent to ") + withControlsShown(prospect->get().name) + u'.');
}

void AcquisitionOperations::addProspectToClients(const QUuid& prospectId)
{
    const auto prospect = m_state.binding(&Profile::prospects, prospectId);
    if (!prospect)
        return;
    // The prospect stays in the prospect list; a contact built from it goes in front of the
    // clients.
    const Contact contact = Prospects::contact(prospect->get());
    m_state.updateProfile([&](Profile& p) { p.contacts.insert(p.contacts.begin(), contact); });
    m_state.notify(QStringLiteral("Added to Clients."));
}

void AcquisitionOperations::skipProspect(const QUuid& prospectId)
{
    // An unknown id changes nothing.
    if (auto prospect = m_state.binding(&Profile::prospects, prospectId))
        prospect->update([](Prospect& skipped) { skipped.status = ProspectStatus::skipped; });
}

QUuid AcquisitionOperations::addCampaign()
{
    // A default campaign; the copy inserted into the profile carries the same id that is returned.
    const Campaign campaign;
    m_state.updateProfile([&](Profile& p) { p.campaigns.insert(p.campaigns.begin(), campaign); });
    return campaign.id;
}

QCoro::Task<CredentialCheck> AcquisitionOperations::connectApolloKey(QString key)
{
    QPointer<AcquisitionOperations> self(this);
    // One real search; the people it finds are not used.
    std::vector<QString> titles{QStringLiteral("Founder")};
    const std::vector<QString> anyLocation;
    const QString noKeywords;
    const qint64 firstPage = 1;
    const http::Endpoint service = m_state.settings().peopleSearch;
    // An Error gives its own message; any other standard exception gives its what() text, turned
    // from UTF-8.
    try {
        co_await Apollo::search(service, key, std::move(titles), anyLocation, noKeywords, firstPage);
    } catch (const Error& error) {
        co_return CredentialCheck{false, error.message()};
    } catch (const std::exception& error) {
        co_return CredentialCheck{false, QString::fromUtf8(error.what())};
    }
    // The key reaches the keyring only after the service accepted it.
    if (!SecureStore::writeSecret(key.toUtf8(), SecureStore::apolloKeyAccount)) {
        co_return CredentialCheck{false, QStringLiteral("Apollo accepted the key, but the keyring could not "
                                                        "save it. Unlock your keyring and test again.")};
    }
    // The result is returned even when this object is gone; only the view refresh needs it.
    if (self)
        m_state.refreshViews();
    co_return CredentialCheck{true, QStringLiteral("✓ Apollo accepted the key. Saved to the keyring.")};
}

void AcquisitionOperations::removeApolloKey()
{
    // The views are refreshed after the secret is removed so they show the key as gone.
    SecureStore::removeSecret(SecureStore::apolloKeyAccount);
    m_state.refreshViews();
}

bool AcquisitionOperations::outreachInFlight(const QUuid& prospectId) const
{
    // The target is built the same way sendOutreach builds it, so this reports that send.
    return m_outbox.sendGuard().inFlight(SendGuard::outreach(prospectId));
}

CampaignRunner* AcquisitionOperations::campaignRunner(const QUuid& campaignId)
{
    // operator[] inserts a null pointer on the first lookup, which is then replaced by a runner
    // parented to this object, so each campaign id gets one runner.
    CampaignRunner*& runner = m_campaignRunners[campaignId];
    if (!runner)
        runner = new CampaignRunner(&m_state, &m_outbox, campaignId, this);
    return runner;
}

bool AcquisitionOperations::campaignRunning(const QUuid& campaignId) const
{
    // find() inserts nothing, so asking about a campaign never run makes no runner.
    const auto found = m_campaignRunners.find(campaignId);
    return found != m_campaignRunners.end() && found->second->running();
}

} // namespace nomira
