#include "model/CampaignRun.h"

#include "model/AppState.h"
#include "operations/Outbox.h"
#include "services/Error.h"
#include "services/mail/MailAddress.h"

#include <QCoroTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace nomira {

namespace Campaigns {

std::vector<Contact> recipients(const Campaign& campaign, const RecordList<Contact>& contacts)
{
    std::vector<Contact> list;
    for (const Contact& contact : contacts) {
        // A stage is matched by its stored text, so an audience and a stage that no table lists still meet.
        const bool inAudience = campaign.audience == CampaignAudience::everyone ||
                                contact.stage.rawValue() == campaign.audience.rawValue();
        if (!contact.email.isEmpty() && inAudience)
            list.push_back(contact);
    }
    return list;
}

bool sameRecipients(const std::vector<Contact>& a, const std::vector<Contact>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Contact& x, const Contact& y) { return x.id == y.id && x.email == y.email; });
}

QString firstName(const QString& name)
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? name : words.first();
}

QString message(const QString& body, const QString& firstName, const QString& userName)
{
    QString text = body;
    text.replace(QStringLiteral("{name}"), firstName);
    return text + QStringLiteral("\n\n\u2014\nYou're receiving this from ") + userName +
           QStringLiteral(". Reply \"unsubscribe\" to stop.");
}

} // namespace Campaigns

namespace {

// Holds the campaign in flight with the send guard for the whole run; the runner's own signals tell the
// screens, so the profile is not announced again.
class HeldInFlight {
public:
    HeldInFlight(Outbox* outbox, QString target) : m_outbox(outbox), m_target(std::move(target))
    {
        m_outbox->sendGuard().start(m_target);
    }
    ~HeldInFlight()
    {
        if (m_outbox)
            m_outbox->sendGuard().finish(m_target);
    }
    HeldInFlight(const HeldInFlight&) = delete;
    HeldInFlight& operator=(const HeldInFlight&) = delete;

private:
    QPointer<Outbox> m_outbox;
    QString m_target;
};

// Stored for every recipient, so a run cut short by a quit or a crash still shows how many got the mail.
bool storeReached(RecordRef<Campaign>& campaign, qint64 sent)
{
    return campaign.update([sent](Campaign& c) {
        c.sentCount = sent;
        c.sentAt = Date::now();
    });
}

// Ends once the file holds the count just stored. When it cannot (the disk is full, say), the message
// must not go out: a crash would leave a count short of the messages sent, so the run stops, with a notice.
QCoro::Task<void> countWritten(QPointer<AppState> state, QString campaignName)
{
    QCoro::Task<bool> writing = state->saver().whenWritten();
    const bool written = co_await std::move(writing);
    if (written)
        co_return;
    if (state)
        state->notify(QStringLiteral("The campaign \u201C%1\u201D stopped: your data could not be saved.")
                          .arg(campaignName));
    throw Error::refusal(QStringLiteral("Your data could not be saved, so this message was not sent."));
}

} // namespace

CampaignRunner::CampaignRunner(AppState* state, Outbox* outbox, QUuid campaignId, QObject* parent)
    : QObject(parent), m_state(state), m_outbox(outbox), m_campaignId(campaignId)
{}

QCoro::Task<void> CampaignRunner::run(std::optional<SendGuard::Mark> seen,
                                      std::optional<std::vector<Contact>> confirmed)
{
    auto campaign = m_state ? m_state->binding(&Profile::campaigns, m_campaignId) : std::nullopt;
    if (m_running || !campaign)
        co_return;
    const QString target = SendGuard::campaign(m_campaignId);
    const SendGuard& guard = m_outbox->sendGuard();
    if (const auto refused = guard.refusal(target, seen.value_or(guard.mark(target)))) {
        setProgress(*refused);
        co_return;
    }
    const std::vector<Contact> list = Campaigns::recipients(campaign->get(), m_state->profile().contacts);
    if (confirmed && !Campaigns::sameRecipients(list, *confirmed)) {
        Q_EMIT audienceChanged(m_campaignId, qsizetype(list.size()));
        co_return;
    }
    const HeldInFlight inFlight(m_outbox, target);
    QPointer<CampaignRunner> self(this);
    setRunning(true);
    Campaign sending = campaign->get();
    sending.status = CampaignStatus::sending;
    campaign->set(sending);

    const auto total = static_cast<qsizetype>(list.size());
    qint64 sent = 0;
    std::optional<QString> stop;
    for (const Contact& recipient : list) {
        setProgress(QStringLiteral("Sending %1 of %2\u2026").arg(sent + 1).arg(total));
        // A campaign deleted meanwhile ends the run here: there is nothing left to send or record.
        if (!campaign->exists())
            break;
        const Campaign current = campaign->get();
        const QString body = Campaigns::message(current.body, Campaigns::firstName(recipient.name),
                                                m_state->profile().userName);
        // The count includes the recipient from the moment the message goes to the server, so a crash
        // can only fall between that store and the server taking the message.
        bool handedOver = false;
        try {
            std::function<QCoro::Task<void>()> handingOver = [&] {
                handedOver = true;
                storeReached(*campaign, sent + 1);
                return countWritten(m_state, current.name);
            };
            auto send = m_outbox->sendMail(recipient.email, current.subject, body, std::nullopt, handingOver);
            co_await std::move(send);
        } catch (const Error& error) {
            stop = QStringLiteral("Stopped at %1: %2").arg(revealHidden(recipient.email), error.message());
        }
        if (!self || !m_state)
            co_return;
        if (stop) {
            // Refused after it was handed over: that recipient did not get it.
            if (handedOver)
                storeReached(*campaign, sent);
            break;
        }
        ++sent;
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(std::chrono::milliseconds(m_state->settings().timings.campaignPauseMilliseconds));
        co_await pause;
        if (!self || !m_state)
            co_return;
    }

    if (stop)
        setProgress(*stop);
    // The run counts as over when the write announces the outcome, so screens redrawn by it offer Send
    // again.
    setRunning(false);
    Campaign finished = campaign->get();
    finished.sentCount = sent;
    finished.sentAt = Date::now();
    finished.status = stop ? CampaignStatus::draft : CampaignStatus::sent;
    campaign->set(finished);
    if (!stop)
        setProgress(QString());
}

void CampaignRunner::setProgress(const QString& progress)
{
    m_progress = progress;
    Q_EMIT progressChanged(progress);
}

void CampaignRunner::setRunning(bool running)
{
    m_running = running;
    Q_EMIT runningChanged(running);
}

} // namespace nomira
