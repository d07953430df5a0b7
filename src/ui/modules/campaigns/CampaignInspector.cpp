/*
 * Builds the right-hand pane for one campaign and keeps it in step with the stored record. The
 * constructor lays out a header with Delete, a Who section (audience picker and recipient count)
 * and a Send section (sent summary, Send button, permission note, progress line). The picker
 * writes the audience straight into the record, while Send and Delete clicks only leave as signals
 * for the screen to act on. refresh() rereads the record, the contacts and the permission on every
 * call and sets visibility, texts and the Send button's enabled state; setProgress() touches only
 * the progress line.
 */
#include "modules/campaigns/CampaignInspector.h"

#include "model/AppState.h"
#include "model/CampaignRun.h"
#include "modules/ModuleWidgets.h"
#include "operations/AcquisitionOperations.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/Theme.h"
#include "util/Format.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

namespace {

// Each option's value is the audience's raw stored string, the same string refresh() passes to
// setSelection and the picked handler turns back into a CampaignAudience.
QList<ChoiceRow::Option> audienceOptions()
{
    const auto option = [](CampaignAudience audience, const char* label) {
        return ChoiceRow::Option{States::rawValue(audience), QString::fromUtf8(label)};
    };
    return {option(CampaignAudience::everyone, "Everyone"), option(CampaignAudience::lead, "Leads"),
            option(CampaignAudience::active, "Active clients"),
            option(CampaignAudience::past, "Past clients")};
}

// Free breaks out of the switch to the final return, which also covers any value not listed.
QString permissionText(Permission level)
{
    switch (level) {
    case Permission::off:
        return QStringLiteral("Off in permissions.");
    case Permission::ask:
        return QStringLiteral("You confirm before it goes out.");
    case Permission::free:
        break;
    }
    return QStringLiteral("Permission: Free.");
}

} // namespace

CampaignInspector::CampaignInspector(AppState* state, AcquisitionOperations* acquisition,
                                     RecordRef<Campaign> campaign, QWidget* parent)
    : QWidget(parent), m_state(state), m_acquisition(acquisition), m_campaign(std::move(campaign)),
      m_delete(new GhostButton(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad())),
      m_audience(new ChoiceRow(QStringLiteral("Send to"), audienceOptions())),
      m_recipients(new ValueRow(QStringLiteral("Recipients"), QString())),
      m_send(new GhostButton(QStringLiteral("Send campaign"), QStringLiteral("paperplane"), Theme::accent())),
      m_permission(Theme::label(QString(), 11, QFont::Normal, Theme::Tone::faint)),
      m_sent(Theme::label(QString(), 12, QFont::Normal, Theme::Tone::good)),
      m_progress(Theme::label(QString(), 12, QFont::Normal, Theme::Tone::muted))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Audience"), m_delete));
    auto* who = new InspectorSection(QStringLiteral("Who"));
    who->addRow(m_audience);
    who->addRow(m_recipients);
    layout->addWidget(who);
    auto* send = new InspectorSection(QStringLiteral("Send"));
    send->addRow(m_sent);
    send->rowsLayout()->addWidget(m_send, 0, Qt::AlignLeft);
    send->addRow(m_permission);
    m_progress->setWordWrap(true);
    // A long address has no place to wrap: it is cut at the pane's edge (whole in the tooltip) rather
    // than widening the pane past its Delete button.
    m_progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    send->addRow(m_progress);
    layout->addWidget(send);
    layout->addStretch();

    // This handler only writes the record through the binding; it does not call refresh itself.
    connect(m_audience, &ChoiceRow::picked, this, [this](const QVariant& value) {
        m_campaign.update(
            [&](Campaign& c) { c.audience = Stored<CampaignAudience>::fromRawValue(value.toString()); });
    });
    connect(m_send, &GhostButton::clicked, this, &CampaignInspector::sendRequested);
    connect(m_delete, &GhostButton::clicked, this, &CampaignInspector::deleteRequested);
    // Starts with an empty progress line, which setProgress hides; the screen passes its current
    // text right after construction.
    setProgress(QString());
    nameParts({{m_delete, "deleteButton"},
               {m_audience, "audiencePicker"},
               {m_recipients, "recipientsRow"},
               {m_send, "sendButton"},
               {m_permission, "permissionNote"},
               {m_sent, "sentLine"},
               {m_progress, "progressLine"}});
    makeLastTabStop(m_delete, this);
    refresh();
}

// Everything is reread from the stored campaign, so this can be called after any change made
// elsewhere.
void CampaignInspector::refresh()
{
    const Campaign& campaign = m_campaign.get();
    m_audience->setSelection(campaign.audience.rawValue());
    m_recipients->setValue(QStringLiteral("%1 with an email")
                               .arg(Campaigns::recipients(campaign, m_state->profile().contacts).size()));
    const bool sent = campaign.status == CampaignStatus::sent;
    const bool sending = campaign.status == CampaignStatus::sending;
    m_sent->setVisible(sent);
    // The summary is filled even while hidden; with no sentAt the date slot stays empty.
    m_sent->setText(QStringLiteral("Sent %1 to %2 people.")
                        .arg(campaign.sentAt ? shortDate(*campaign.sentAt) : QString())
                        .arg(campaign.sentCount));
    m_send->setVisible(!sent);
    m_permission->setVisible(!sent);
    m_send->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Send campaign"));
    // Send is clickable only when the status is not sending, no run for this id is active in
    // AcquisitionOperations, and both subject and body have text.
    m_send->setEnabled(!sending && !m_acquisition->campaignRunning(campaign.id) &&
                       !campaign.subject.isEmpty() && !campaign.body.isEmpty());
    // The note text is set even once sent, when it is hidden.
    m_permission->setText(permissionText(m_state->permission(CapabilityId::campaignSend)));
}

// An empty string hides the line; the full text also goes into the tooltip because the label's
// Ignored width can cut it at the pane's edge.
void CampaignInspector::setProgress(const QString& progress)
{
    m_progress->setText(progress);
    m_progress->setToolTip(progress);
    m_progress->setVisible(!progress.isEmpty());
}

} // namespace nomira
