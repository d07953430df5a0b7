/*
 * Runs the Campaigns screen: it builds the side list and hands the middle and right panes to two
 * RecordPane slots that make a CampaignEditor and a CampaignInspector for the selected id. Every
 * refresh, whether from selection, adding, deleting or the ViewRefresh callback, refills the
 * pooled rows and shows both panes again. Sending goes from requestSend to requestSendOf, which
 * counts the recipients and passes them through the send gate, then to startRun, which hands them
 * to the campaign's CampaignRunner and listens for its progress and for a changed audience. The
 * last progress text is kept in m_progress, so an inspector made later shows it too.
 */
#include "modules/campaigns/CampaignsView.h"

#include "model/AppState.h"
#include "model/CampaignRun.h"
#include "modules/ModuleWidgets.h"
#include "modules/NewRecordFocus.h"
#include "modules/RowPool.h"
#include "modules/SendGate.h"
#include "modules/campaigns/CampaignEditor.h"
#include "modules/campaigns/CampaignInspector.h"
#include "modules/campaigns/CampaignRow.h"
#include "operations/AcquisitionOperations.h"
#include "theme/PaneHeader.h"
#include "theme/ThreePane.h"
#include "theme/ToolButton.h"
#include "theme/ViewRefresh.h"

#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nomira {

CampaignsView::CampaignsView(AppState* state, AcquisitionOperations* acquisition, QWidget* parent)
    : QWidget(parent), m_state(state), m_acquisition(acquisition)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The middle and right panes start as null and are filled by the RecordPanes on the first
    // refresh.
    m_panes = new ThreePane(240, 360, buildSide(), nullptr, nullptr);
    layout->addWidget(m_panes);
    nameParts({{m_add, "addButton"}, {m_noCampaigns, "noCampaignsLabel"}});
    // The ViewRefresh, parented to this widget, gets a callback that redoes the whole screen.
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

CampaignsView::~CampaignsView() = default;

QWidget* CampaignsView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_add = new SymbolButton(QStringLiteral("plus"), 12, Theme::muted(), QStringLiteral("New campaign"));
    layout->addWidget(new PaneHeader(QStringLiteral("Campaigns"), m_add));
    m_noCampaigns = Theme::label(QStringLiteral("No campaigns yet."), 12, QFont::Normal, Theme::Tone::muted);
    m_noCampaigns->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(m_noCampaigns);

    auto* listBox = new QWidget;
    m_list = new QVBoxLayout(listBox);
    m_list->setContentsMargins(8, 8, 8, 8);
    m_list->setSpacing(2);
    m_list->addStretch();
    // Rows are reused: each row's click handler reads its id at click time, so a reused row
    // selects whatever campaign it now shows.
    m_rows = std::make_unique<RowPool<CampaignRow>>(m_list, 0, [this] {
        auto* row = new CampaignRow;
        row->setObjectName(QStringLiteral("campaignRow"));
        connect(row, &CampaignRow::clicked, this, [this, row] { select(row->campaignId()); });
        return row;
    });
    layout->addWidget(paneScrollArea(listBox, false), 1);

    QLabel* note =
        Theme::label(QStringLiteral("Sends go through your own mail account, one by one, with an unsubscribe "
                                    "line. Consent is your responsibility (CASL, CAN-SPAM, GDPR)."),
                     11, QFont::Normal, Theme::Tone::faint);
    note->setWordWrap(true);
    note->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(note);
    connect(m_add, &PlainButton::clicked, this, &CampaignsView::addCampaign);
    return side;
}

void CampaignsView::select(std::optional<QUuid> id)
{
    // Picking the campaign already selected does nothing, so clicking the selected row does not
    // refresh.
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    refresh();
}

void CampaignsView::addCampaign()
{
    select(m_acquisition->addCampaign());
    // select refreshes right away for the new id, so the editor pane already holds the new
    // campaign's editor when focus is moved into it.
    focusNewRecord(m_editorPane.content());
}

void CampaignsView::requestSend()
{
    if (m_selectedId)
        requestSendOf(*m_selectedId);
}

void CampaignsView::requestSendOf(const QUuid& id)
{
    const auto campaign = m_state->binding(&Profile::campaigns, id);
    // A campaign no longer stored, or one whose run is still going, is left alone.
    if (!campaign || m_acquisition->campaignRunning(id))
        return;
    // The recipients are counted now and moved into the callback, so the run sends to exactly the
    // people named in the question.
    std::vector<Contact> recipients = Campaigns::recipients(campaign->get(), m_state->profile().contacts);
    const QString question =
        QStringLiteral("Send \"%1\" to %2 people from %3?")
            .arg(campaign->get().subject, QString::number(recipients.size()), m_state->profile().mail.email);
    // The confirmation sits on the campaign's inspector, or on the screen while another one is shown.
    CampaignInspector* inspector = m_inspectorPane.content();
    QWidget* parent = inspector && inspector->campaignId() == id ? static_cast<QWidget*>(inspector) : this;
    nomira::requestSend(
        m_state, CapabilityId::campaignSend, QStringLiteral("Campaign sending is off in permissions."),
        question, QString(), SendGuard::campaign(id), parent,
        [self = QPointer<CampaignsView>(this), id, recipients = std::move(recipients)](SendGuard::Mark seen) {
            // The screen may be gone by the time the gate answers; the QPointer turns that case
            // into nothing.
            if (self)
                self->startRun(id, seen, recipients);
        });
}

void CampaignsView::startRun(const QUuid& campaignId, SendGuard::Mark seen, std::vector<Contact> confirmed)
{
    // The runner comes from AcquisitionOperations for this campaign id; a start while it is
    // already running is dropped.
    CampaignRunner* runner = m_acquisition->campaignRunner(campaignId);
    if (runner->running())
        return;
    // UniqueConnection keeps repeated sends of the same campaign from connecting progress twice.
    connect(runner, &CampaignRunner::progressChanged, this, &CampaignsView::setProgress,
            Qt::UniqueConnection);
    // Asked again about the campaign whose run was refused, once the confirmation that counted other
    // recipients has closed.
    connect(runner, &CampaignRunner::audienceChanged, this, &CampaignsView::requestSendOf,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    runner->run(seen, std::move(confirmed));
}

void CampaignsView::setProgress(const QString& progress)
{
    // Kept even with no inspector shown, so refreshPanes can hand it to the next one; with several
    // runs connected, the last message from any of them wins.
    m_progress = progress;
    if (CampaignInspector* shown = m_inspectorPane.content())
        shown->setProgress(progress);
}

void CampaignsView::refresh()
{
    refreshList();
    refreshPanes();
}

void CampaignsView::refreshList()
{
    const auto& campaigns = m_state->profile().campaigns;
    m_noCampaigns->setVisible(campaigns.empty());
    // The i-th row shows the i-th stored campaign and is checked when its id is the selected one;
    // trim gets the campaign count, so rows past it are not left showing.
    for (int i = 0; i < int(campaigns.size()); ++i)
        m_rows->at(i)->fill(campaigns[i], campaigns[i].id == m_selectedId);
    m_rows->trim(int(campaigns.size()));
}

void CampaignsView::refreshPanes()
{
    // An unset selection and an id whose campaign is no longer stored both give std::nullopt here.
    auto binding = m_selectedId ? m_state->binding(&Profile::campaigns, *m_selectedId) : std::nullopt;
    m_editorPane.show(m_panes, binding,
                      [](auto campaign) { return new CampaignEditor(std::move(campaign)); });
    // The binding is copied for the editor and moved for the inspector, so the editor's call must
    // come first.
    m_inspectorPane.show(m_panes, std::move(binding), [this](auto campaign) {
        const QUuid id = campaign.id();
        auto* inspector = new CampaignInspector(m_state, m_acquisition, std::move(campaign));
        inspector->setProgress(m_progress);
        connect(inspector, &CampaignInspector::sendRequested, this, &CampaignsView::requestSend);
        // The row index is taken before removal so focus can go to the row that takes its place;
        // the selection is cleared before removing so refresh does not look up the removed id, and
        // the add button gets focus when no row can.
        connect(inspector, &CampaignInspector::deleteRequested, this, [this, id] {
            const int row =
                m_rows->indexWhere([&](const CampaignRow* shown) { return shown->campaignId() == id; });
            m_selectedId.reset();
            m_state->remove(&Profile::campaigns, id);
            refresh();
            if (!m_rows->focusAfterRemoval(row))
                m_add->setFocus(Qt::OtherFocusReason);
        });
        return inspector;
    });
}

} // namespace nomira
