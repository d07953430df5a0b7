/*
 * Lays out the rating card once in the constructor: an icon and name, the importance and category,
 * the summary, and a reply note. setTriage fills the texts for a message and sets the accessible
 * name, and paintEvent draws a rounded translucent accent fill behind the children.
 */
#include "modules/mail/RatingCard.h"

#include "modules/ModuleWidgets.h"
#include "theme/Icons.h"
#include "theme/Tag.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace nomira {

RatingCard::RatingCard(QWidget* parent)
    : QFrame(parent), m_importance(Theme::label(QString(), 11, QFont::Normal, Theme::Tone::muted)),
      m_category(new Tag(QString(), Theme::muted())),
      m_summary(Theme::label(QString(), 12.5, QFont::Normal, Theme::Tone::text)),
      m_reply(Theme::label(QStringLiteral("Deserves a reply."), 11, QFont::DemiBold, Theme::Tone::warn))
{
    auto* sparkles = new QLabel;
    // The icon is rendered at the device pixel ratio the widget has when it is built.
    sparkles->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), Theme::symbolSize(12), Theme::accent(),
                                      devicePixelRatioF()));
    QLabel* name = Theme::label(QStringLiteral("Nomira"), 12, QFont::DemiBold, Theme::Tone::accent);
    m_summary->setWordWrap(true);
    // The summary can be selected with the mouse for copying.
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(sparkles);
    header->addWidget(name);
    header->addStretch();
    header->addWidget(m_importance);
    header->addWidget(m_category);
    nameParts({{m_importance, "importance"}, {m_summary, "summary"}, {m_reply, "replyNote"}});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    layout->addLayout(header);
    layout->addWidget(m_summary);
    layout->addWidget(m_reply);
}

void RatingCard::setTriage(const LocalAI::Triage& triage)
{
    // The importance is printed as stored, with no clamping to the 1–5 range.
    m_importance->setText(QStringLiteral("Importance %1/5").arg(triage.importance));
    m_category->setText(triage.category);
    m_summary->setText(triage.summary);
    // The note is shown only when the rating says a reply is needed.
    m_reply->setVisible(triage.needsReply);
    // Gives assistive tools one sentence holding the importance, category and summary.
    setAccessibleName(QStringLiteral("Nomira: importance %1 of 5, %2. %3")
                          .arg(triage.importance)
                          .arg(triage.category, triage.summary));
}

void RatingCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = Theme::accentSoft();
    // Draws the soft accent at 60% of its own opacity, with rounded corners; an alpha of 0.5
    // becomes 0.3.
    fill.setAlphaF(fill.alphaF() * 0.6f);
    Theme::paintSurface(painter, rect(), 9, fill, false);
}

} // namespace nomira
