#pragma once

#include "model/Records.h"
#include "model/SendGuard.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <vector>

namespace nomira {

class AppState;
class Outbox;

namespace Campaigns {

// The contacts a campaign goes to, in stored order: those with an e-mail whose stage is the audience
// (every stage for "all"). Nothing is trimmed; two contacts with one address are two recipients.
std::vector<Contact> recipients(const Campaign& campaign, const RecordList<Contact>& contacts);
// Whether two recipient lists reach the same contacts at the same addresses, in the same order.
bool sameRecipients(const std::vector<Contact>& a, const std::vector<Contact>& b);
// The first blank-separated word of the name; the whole name when it has none.
QString firstName(const QString& name);
// The body with every "{name}" replaced by the first name, then the unsubscribe footer.
QString message(const QString& body, const QString& firstName, const QString& userName);

} // namespace Campaigns

// Sends one campaign, one recipient after another, each over its own connection and followed by a pause
// (the state's campaignPauseMilliseconds). The recipient list is fixed at the start; subject,
// body, sender name and account are read again for every recipient, so edits made meanwhile apply from
// the next one. The first failure stops the run and is reported with that recipient's address. The
// campaign records the outcome: "sending" while it runs, then "sent", or "draft" after a stop; the number
// of recipients reached and the time are stored as each message goes to the server, and again at the end.
// Owned by the acquisition operations, so it outlives the screen; leaving the screen or deleting the campaign
// does not fail it (a deleted campaign ends the run at the next recipient and nothing more is written).
class CampaignRunner : public QObject {
    Q_OBJECT
public:
    CampaignRunner(AppState* state, Outbox* outbox, QUuid campaignId, QObject* parent = nullptr);

    QUuid campaignId() const { return m_campaignId; }
    bool running() const { return m_running; }
    // "Sending <k> of <n>…" before each recipient, "Stopped at <email>: <error>" after a stop, empty once
    // every recipient was reached.
    QString progress() const { return m_progress; }

    // Runs the campaign to its end; does nothing while a run of it is going or when it does not exist. A run
    // asked for by a confirmation opened at `seen` is refused (and says so in the progress) when the send
    // guard refuses it. A run given the recipients a confirmation counted goes to exactly those: when the
    // campaign's recipients are no longer the same, nothing is sent and audienceChanged() names the
    // campaign and gives their number now, so the user is asked again about that campaign.
    QCoro::Task<void> run(std::optional<SendGuard::Mark> seen = std::nullopt,
                          std::optional<std::vector<Contact>> confirmed = std::nullopt);

Q_SIGNALS:
    void audienceChanged(const QUuid& campaignId, qsizetype recipients);
    void progressChanged(const QString& progress);
    void runningChanged(bool running);

private:
    void setProgress(const QString& progress);
    void setRunning(bool running);

    QPointer<AppState> m_state;
    QPointer<Outbox> m_outbox;
    QUuid m_campaignId;
    bool m_running = false;
    QString m_progress;
};

} // namespace nomira
