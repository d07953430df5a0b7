/*
 * Edits a campaign's name, subject and body in place. Every user change is written at once through
 * the RecordRef binding, and refresh copies the stored campaign back into the three editors. The
 * line edits are fed by textEdited and the body by textChanged, so each editor has its own guard
 * against writing back what refresh itself just set.
 */
#include "modules/campaigns/CampaignEditor.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "theme/Divider.h"
#include "theme/FieldText.h"
#include "theme/PlainTextEdit.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace nomira {

CampaignEditor::CampaignEditor(RecordRef<Campaign> campaign, QWidget* parent)
    : QWidget(parent), m_campaign(std::move(campaign)), m_name(new QLineEdit), m_subject(new QLineEdit),
      m_body(new PlainTextEdit)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* head = new QVBoxLayout;
    head->setContentsMargins(14, 14, 14, 14);
    head->setSpacing(10);
    m_name->setFrame(false);
    m_name->setPlaceholderText(QStringLiteral("Campaign name"));
    m_name->setAccessibleName(QStringLiteral("Campaign name"));
    m_name->setFont(Theme::font(18, QFont::DemiBold));
    Theme::setSurface(m_name, {QColor(), QColor(), 6, 7, 5});
    head->addWidget(m_name);
    auto* subjectRow = new QHBoxLayout;
    QLabel* subjectLabel = Theme::label(QStringLiteral("Subject"), 12, QFont::Normal, Theme::Tone::muted);
    subjectLabel->setFixedWidth(60);
    subjectRow->addWidget(subjectLabel);
    m_subject->setFrame(false);
    m_subject->setPlaceholderText(QStringLiteral("Subject line"));
    m_subject->setAccessibleName(QStringLiteral("Subject"));
    subjectLabel->setBuddy(m_subject);
    m_subject->setFont(Theme::font(13));
    subjectRow->addWidget(m_subject, 1);
    head->addLayout(subjectRow);
    layout->addLayout(head);
    layout->addWidget(new Divider);

    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setFont(Theme::font(13.5));
    // Tab leaves the body for the next control instead of inserting a tab character.
    m_body->setTabChangesFocus(true);
    m_body->setAccessibleName(QStringLiteral("Campaign text"));
    layout->addWidget(m_body, 1);
    layout->addWidget(new Divider);
    QLabel* tip =
        Theme::label(QStringLiteral("Tip: write {name} and Nomira fills in each person's first name."), 11,
                     QFont::Normal, Theme::Tone::faint);
    tip->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(tip);

    // textEdited fires only for user edits, not for text set by showStoredText, so refreshing
    // never writes the campaign back.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_campaign.update([&](Campaign& c) { c.name = text; }); });
    connect(m_subject, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_campaign.update([&](Campaign& c) { c.subject = text; }); });
    // textChanged also fires for text set in code. Comparing with the stored body skips writes
    // that would change nothing.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_body->toPlainText();
        if (text != m_campaign.get().body)
            m_campaign.update([&](Campaign& c) { c.body = text; });
    });
    nameParts({{m_name, "nameField"}, {m_subject, "subjectField"}, {m_body, "bodyEditor"}});
    refresh();
}

void CampaignEditor::refresh()
{
    const Campaign& campaign = m_campaign.get();
    showStoredText(m_name, campaign.name);
    showStoredText(m_subject, campaign.subject);
    // The body is replaced only when it differs, since setPlainText resets the cursor and undo
    // history. The blocker keeps that replacement from firing textChanged.
    if (m_body->toPlainText() != campaign.body) {
        const QSignalBlocker blocker(m_body);
        m_body->setPlainText(campaign.body);
    }
}

} // namespace nomira
