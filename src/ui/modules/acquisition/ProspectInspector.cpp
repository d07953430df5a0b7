/*
 * Shows one prospect in the inspector pane and writes edits of its e-mail and draft back through
 * m_prospect.update. The constructor builds the Who and Outreach sections and connects them.
 * refresh copies the record's current values into the widgets and sets which controls are usable.
 * Draft and Send leave as signals for the owning view to handle. Skip and Add to clients call
 * AcquisitionOperations directly.
 */
#include "modules/acquisition/ProspectInspector.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "operations/AcquisitionOperations.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/PlainTextEdit.h"
#include "theme/Theme.h"
#include "util/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace nomira {

// Every child is created in the initializer list, so each member is set before the body lays it
// out and connects it.
ProspectInspector::ProspectInspector(AppState* state, AcquisitionOperations* acquisition,
                                     RecordRef<Prospect> prospect, QWidget* parent)
    : QWidget(parent), m_state(state), m_acquisition(acquisition), m_prospect(std::move(prospect)),
      m_header(new PaneHeader(QString())), m_title(new ValueRow(QStringLiteral("Title"), QString())),
      m_company(new ValueRow(QStringLiteral("Company"), QString())),
      m_where(new ValueRow(QStringLiteral("Where"), QString())),
      m_email(new TextRow(QStringLiteral("Email"), false)),
      m_linkedin(new ValueRow(QStringLiteral("LinkedIn"), QString())), m_draft(new PlainTextEdit),
      m_draftButton(new GhostButton(QStringLiteral("Draft"), QStringLiteral("sparkles"), Theme::accent())),
      m_send(new GhostButton(QStringLiteral("Send"), QStringLiteral("paperplane"), Theme::text())),
      m_skip(new GhostButton(QStringLiteral("Skip"), QStringLiteral("xmark"), Theme::text())),
      m_add(new GhostButton(QStringLiteral("Add to clients"), QStringLiteral("person.badge.plus"),
                            Theme::text())),
      m_noEmail(Theme::label(
          QStringLiteral(
              "Apollo did not reveal an email for this person (plan or credits). Add one by hand or skip."),
          11, QFont::Normal, Theme::Tone::warn))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);

    auto* who = new InspectorSection(QStringLiteral("Who"));
    for (QWidget* row :
         {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_company), static_cast<QWidget*>(m_where),
          static_cast<QWidget*>(m_email), static_cast<QWidget*>(m_linkedin)})
        who->addRow(row);
    layout->addWidget(who);

    auto* outreach = new InspectorSection(QStringLiteral("Outreach"));
    m_draft->setObjectName(QStringLiteral("outreachDraft"));
    m_draft->setFont(Theme::font(12.5));
    m_draft->setMinimumHeight(200);
    m_draft->setAccessibleName(QStringLiteral("Outreach email"));
    m_draft->setTabChangesFocus(true);
    outreach->addRow(m_draft);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (GhostButton* button : {m_draftButton, m_send, m_skip, m_add})
        buttons->addWidget(button);
    buttons->addStretch();
    outreach->rowsLayout()->addLayout(buttons);
    m_noEmail->setWordWrap(true);
    outreach->addRow(m_noEmail);
    layout->addWidget(outreach);
    layout->addStretch();

    // Each edit of the e-mail row is saved to the record at once.
    connect(m_email, &TextRow::edited, this,
            [this](const QString& text) { m_prospect.update([&](Prospect& p) { p.email = text; }); });
    // The text is saved only when it differs from the stored draft, so a textChanged for identical
    // text makes no update.
    connect(m_draft, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_draft->toPlainText();
        if (text != m_prospect.get().draft)
            m_prospect.update([&](Prospect& p) { p.draft = text; });
    });
    // Drafting and sending are left to the view that owns this inspector, which decides how each
    // request is carried out.
    connect(m_draftButton, &GhostButton::clicked, this, [this] { Q_EMIT draftRequested(m_prospect.id()); });
    connect(m_send, &GhostButton::clicked, this, [this] { Q_EMIT sendRequested(m_prospect.id()); });
    connect(m_skip, &GhostButton::clicked, this, [this] { m_acquisition->skipProspect(m_prospect.id()); });
    connect(m_add, &GhostButton::clicked, this,
            [this] { m_acquisition->addProspectToClients(m_prospect.id()); });
    nameParts({{m_header, "header"},
               {m_linkedin, "linkedinRow"},
               {m_email, "emailField"},
               {m_draft, "draftEditor"},
               {m_draftButton, "draftButton"},
               {m_send, "sendButton"},
               {m_skip, "skipButton"},
               {m_add, "addButton"},
               {m_noEmail, "noEmailWarning"}});
    refresh();
}

// Reads the record again and updates every row. Names and other free text pass through
// withControlsShown before display.
void ProspectInspector::refresh()
{
    const Prospect& p = m_prospect.get();
    m_header->setTitle(withControlsShown(p.name));
    m_title->setValue(withControlsShown(p.title));
    m_company->setValue(withControlsShown(p.company));
    m_where->setValue(withControlsShown(p.location));
    // The e-mail field is not overwritten while it has focus, so a refresh during typing leaves
    // the user's text and cursor alone.
    if (!m_email->editor()->hasFocus())
        m_email->setText(p.email);
    m_linkedin->setValue(withControlsShown(p.linkedin));
    m_linkedin->setVisible(!p.linkedin.isEmpty());
    // The blocker stops setPlainText from firing textChanged, which would otherwise save the text
    // straight back to the record.
    if (m_draft->toPlainText() != p.draft) {
        const QSignalBlocker blocker(m_draft);
        m_draft->setPlainText(p.draft);
    }
    // Send needs a draft and an e-mail, a prospect not already sent, and no send of this prospect
    // still running.
    m_send->setEnabled(!p.draft.isEmpty() && !p.email.isEmpty() && p.status != ProspectStatus::sent &&
                       !m_acquisition->outreachInFlight(p.id));
    // The warning shows exactly when the e-mail is empty, matching the table's "not revealed"
    // cell.
    m_noEmail->setVisible(p.email.isEmpty());
}

} // namespace nomira
