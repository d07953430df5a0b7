/*
 * Builds two onboarding setup pages. The AI page wraps an EngineStatusView in a card and adds a
 * note that the user may continue without it. The mail page shows one card at a time, for one of
 * three blocks: mail not enabled, connected, or the guided setup flow. The block depends on the
 * enabled modules, a done flag and whether the mail password is in the secure store. On each state
 * change refresh() keeps the card if the block is unchanged and only updates the email line.
 * Otherwise it replaces the card and emits keyboardDisplaced when focus was inside the old one.
 */
#include "onboarding/OnboardingSetupSteps.h"

#include "model/AppState.h"
#include "onboarding/OnboardingView.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"
#include "setup/EngineStatusView.h"
#include "setup/MailSetupFlow.h"
#include "setup/SetupWidgets.h"
#include "theme/Card.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

namespace {

QVBoxLayout* stepLayout(QWidget* step)
{
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    return layout;
}

} // namespace

AISetupStep::AISetupStep(AppState* state, Engine* engine, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aiPage"));
    QVBoxLayout* layout = stepLayout(this);
    layout->addWidget(OnboardingView::title(
        QStringLiteral("Let's put the AI on your computer."),
        QStringLiteral(
            "Nomira thinks with her own model, running right here inside the app. Download it once "
            "(about 16 GB); it works offline forever. Needs a computer with 32 GB of memory."),
        this));
    auto* card = new Card(this);
    card->contentLayout()->addWidget(new EngineStatusView(state, engine, card));
    layout->addWidget(card);
    auto* note = SetupWidgets::textLine(
        QStringLiteral("You can continue without it; I just can't sort or write until it's there."), 11.5,
        Theme::Tone::faint, this);
    layout->addWidget(note);
}

MailSetupStep::MailSetupStep(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("mailPage"));
    m_layout = stepLayout(this);
    m_layout->addWidget(OnboardingView::title(
        QStringLiteral("Connect your inbox."),
        QStringLiteral(
            "Nomira reads your email directly from your provider. Four guided steps; the password goes "
            "in the system keyring and never leaves this computer."),
        this));
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

MailSetupStep::Block MailSetupStep::chooseBlock() const
{
    // The module check comes first, so mail that is turned off shows notChosen even when a
    // password is stored.
    const auto& modules = m_state->profile().enabledModules;
    if (std::find(modules.begin(), modules.end(), Module::mail) == modules.end())
        return Block::notChosen;
    // A flow that has just finished counts as connected without asking the secure store.
    if (m_done)
        return Block::connected;
    return SecureStore::secretStored(SecureStore::mailPasswordAccount) ? Block::connected : Block::setup;
}

void MailSetupStep::refresh()
{
    const Block block = chooseBlock();
    // Keeping the same block's card matters for the setup flow: rebuilding it would throw away its
    // progress on every state change.
    if (m_blockWidget && block == m_block) {
        if (m_connectedLine)
            m_connectedLine->setText(m_state->profile().mail.email + QStringLiteral(" is connected."));
        return;
    }
    // Checked before removal, because afterwards the focused widget may no longer be inside the
    // page.
    const bool hadKeyboard = m_blockWidget && m_blockWidget->isAncestorOf(QApplication::focusWidget());
    if (m_blockWidget) {
        m_layout->removeWidget(m_blockWidget);
        m_blockWidget->hide();
        // change() and the flow's done handler both run from signals of widgets inside this card,
        // so deletion is deferred rather than done at once.
        m_blockWidget->deleteLater();
    }
    m_block = block;
    // Cleared because only the connected block creates a new line. Without this, the old pointer
    // would outlive its deleted card.
    m_connectedLine = nullptr;

    auto* card = new Card(this);
    QVBoxLayout* content = card->contentLayout();
    switch (block) {
    case Block::notChosen: {
        card->setObjectName(QStringLiteral("mailNotChosen"));
        auto* text = SetupWidgets::textLine(QStringLiteral("The Mail module isn't enabled. Skip this step."),
                                            13, Theme::Tone::muted, card);
        content->addWidget(text);
        break;
    }
    case Block::connected: {
        card->setObjectName(QStringLiteral("mailConnected"));
        auto* row = new QHBoxLayout;
        auto* check = new QLabel(card);
        check->setPixmap(Icons::pixmap(QStringLiteral("checkmark.circle.fill"), Theme::symbolSize(13),
                                       Theme::good(), devicePixelRatioF()));
        m_connectedLine = new QLabel(card);
        m_connectedLine->setObjectName(QStringLiteral("connectedLine"));
        m_connectedLine->setTextFormat(Qt::PlainText);
        m_connectedLine->setFont(Theme::font(13));
        m_connectedLine->setText(m_state->profile().mail.email + QStringLiteral(" is connected."));
        auto* changeButton = new GhostButton(QStringLiteral("Change"), QString(), Theme::text(), card);
        changeButton->setObjectName(QStringLiteral("change"));
        connect(changeButton, &QAbstractButton::clicked, this, &MailSetupStep::change);
        row->addWidget(check);
        row->addWidget(m_connectedLine);
        row->addStretch(1);
        row->addWidget(changeButton);
        content->addLayout(row);
        break;
    }
    case Block::setup: {
        card->setObjectName(QStringLiteral("mailSetup"));
        card->setMinimumHeight(420);
        auto* flow = new MailSetupFlow(m_state, card, SetupWidgets::FlowFit::growsInPage);
        connect(flow, &MailSetupFlow::done, this, [this] {
            m_done = true;
            refresh();
        });
        content->addWidget(flow);
        break;
    }
    }
    card->setObjectName(QStringLiteral("mailBlock"));
    m_blockWidget = card;
    m_layout->addWidget(card);
    card->show();
    if (hadKeyboard)
        Q_EMIT keyboardDisplaced();
}

void MailSetupStep::change()
{
    // Clearing m_done makes the next chooseBlock depend only on the secure store and on Mail still
    // being enabled.
    m_done = false;
    m_state->operations().mail().forgetMailPassword();
    refresh();
}

} // namespace nomira
