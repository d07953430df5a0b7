#pragma once

#include "model/SendGuard.h"
#include "operations/CredentialCheck.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>

#include <map>
#include <optional>

namespace nomira {

class AppState;
class CampaignRunner;
class Outbox;

// Finding clients: people-search filters from the model, the search, outreach drafts and their sending,
// the Apollo key; and campaigns with their runners.
class AcquisitionOperations : public QObject {
    Q_OBJECT
public:
    AcquisitionOperations(AppState& state, Outbox& outbox);

    // Asks the model for people-search filters for the goal and stores them only when they hold titles
    // (false otherwise, the filters chosen before kept). Searches page 1 with the stored filters and the
    // stored Apollo key and puts the people not known yet in front of the list; gives their number (0,
    // asking nothing, without a key), throws the service's error. Drafts one prospect's e-mail (or every
    // new one's, one after another); a failed request changes nothing. Sends a prospect's draft from the
    // mail account, throwing when nothing was sent.
    QCoro::Task<bool> pickProspectFilters();
    QCoro::Task<qsizetype> searchProspects();
    QCoro::Task<void> draftOutreach(QUuid prospectId);
    QCoro::Task<void> draftNewOutreach();
    QCoro::Task<void> sendOutreach(QUuid prospectId, std::optional<SendGuard::Mark> seen = std::nullopt);
    bool outreachInFlight(const QUuid& prospectId) const;
    void addProspectToClients(const QUuid& prospectId);
    void skipProspect(const QUuid& prospectId);
    // Tries the Apollo key the user entered with one search (the people found are not used); an accepted
    // key is kept in the keyring. Removing the key forgets it.
    QCoro::Task<CredentialCheck> connectApolloKey(QString key);
    void removeApolloKey();

    // A new draft campaign, first in the list; gives its id.
    QUuid addCampaign();
    // The one runner of a campaign, made on first use; it lives as long as the state.
    CampaignRunner* campaignRunner(const QUuid& campaignId);
    bool campaignRunning(const QUuid& campaignId) const;

private:
    AppState& m_state;
    Outbox& m_outbox;
    std::map<QUuid, CampaignRunner*> m_campaignRunners;
};

} // namespace nomira
