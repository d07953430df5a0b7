/*
 * Shows one campaign in the side list as a checkable button whose labels let mouse events through,
 * so a click anywhere on the row reaches the button. fill() copies in the campaign's id, name,
 * status and sent details and sets the checked state. resizeEvent() cuts the name again for the
 * new width from the full name kept in m_fullName. paintEvent() draws only the selected fill and
 * the focus ring.
 */
#include "modules/campaigns/CampaignRow.h"

#include "model/Records.h"
#include "theme/ButtonAccessible.h"
#include "theme/Tag.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"
#include "util/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace nomira {

CampaignRow::CampaignRow(QWidget* parent)
    : PlainButton(parent), m_name(Theme::label(QString(), 12.5, QFont::Medium, Theme::Tone::text)),
      m_tag(new Tag(QString(), Theme::muted())),
      m_detail(Theme::label(QString(), 11, QFont::Normal, Theme::Tone::muted))
{
    makeSelectable(this, QAccessible::ListItem);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(2);
    auto* first = new QHBoxLayout;
    // Ignored width lets the row shrink below the name's full width; elideName then fits the text
    // to whatever width the label got.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(m_name, 1);
    first->addWidget(m_tag);
    layout->addLayout(first);
    layout->addWidget(m_detail);
    for (QLabel* label : {m_name, m_detail})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tag->setObjectName(QStringLiteral("statusTag"));
}

void CampaignRow::fill(const Campaign& campaign, bool selected)
{
    m_id = campaign.id;
    m_fullName = campaign.name;
    m_name->setToolTip(campaign.name);
    // elideName reads m_fullName, so the name must be stored before this call.
    elideName();
    m_tag->setText(campaign.status.rawValue());
    m_tag->setColor(campaign.status == CampaignStatus::sent ? Theme::good() : Theme::muted());
    // The list lies on the side pane.
    m_tag->setBackdrop(selected ? Theme::selectedFill(Theme::panel()) : Theme::panel());
    m_detail->setText(
        campaign.sentAt
            ? QStringLiteral("Sent %1 to %2").arg(shortDate(*campaign.sentAt)).arg(campaign.sentCount)
            : QStringLiteral("Draft"));
    setAccessibleName(campaign.name);
    // The checked state drives paintEvent's fill; nextCheckState is empty, so a click never
    // toggles it and only fill() changes it.
    setChecked(selected);
    update();
}

QString CampaignRow::name() const
{
    return m_fullName;
}

void CampaignRow::resizeEvent(QResizeEvent* event)
{
    PlainButton::resizeEvent(event);
    elideName();
}

void CampaignRow::elideName()
{
    const QString shown = fittedText(m_name->fontMetrics(), m_fullName, m_name->width());
    // Setting an unchanged text is skipped, so a resize that does not change the cut leaves the
    // label alone.
    if (m_name->text() != shown)
        m_name->setText(shown);
}

QString CampaignRow::detail() const
{
    return m_detail->text();
}

void CampaignRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentSoft());
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
    }
    paintFocusRing(painter, 7);
}

} // namespace nomira
