/*
 * Shows the local engine's status view and a card naming the model and the fallback in use, and
 * keeps the fallback line current. refresh runs at construction, on the state's online change, on
 * each engine state change and through a ViewRefresh.
 */
#include "main/settings/SettingsAIPane.h"

#include "main/settings/SettingsLayout.h"
#include "model/AppState.h"
#include "services/localai/Engine.h"
#include "setup/EngineStatusView.h"
#include "theme/Card.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

using SettingsLayout::cardWithSpacing;
using SettingsLayout::note;
using SettingsLayout::paneLayout;

SettingsAIPane::SettingsAIPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    Card* engine = cardWithSpacing(10, this);
    engine->contentLayout()->addWidget(new EngineStatusView(m_state, &m_state->engine(), engine));
    layout->addWidget(engine);

    Card* model = cardWithSpacing(8, this);
    model->contentLayout()->addWidget(new ValueRow(QStringLiteral("Model"), QStringLiteral("nomira"), model));
    m_fallback = new ValueRow(QStringLiteral("Fallback"), QString(), model);
    m_fallback->setObjectName(QStringLiteral("fallback"));
    model->contentLayout()->addWidget(m_fallback);
    model->contentLayout()->addWidget(
        note(QStringLiteral("Nothing Nomira reads or writes leaves this computer."), 12, Theme::Tone::muted,
             model));
    layout->addWidget(model);

    // Requests follow the engine's state at once: when it stops being ready they go to Ollama, whatever
    // the model check that follows finds.
    connect(m_state, &AppState::aiOnlineChanged, this, &SettingsAIPane::refresh);
    connect(&m_state->engine(), &Engine::stateChanged, this, &SettingsAIPane::refresh);
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

void SettingsAIPane::refresh()
{
    // Ollama counts as in use only when AI is online yet the engine is not ready; online with a
    // ready engine, or offline altogether, both show "none needed".
    const bool viaOllama = m_state->aiOnline() && !m_state->engine().state().is(EngineState::Kind::ready);
    const QUrl ollama = m_state->settings().localAI.ollamaBase;
    // Host and port are read from the settings' Ollama base URL on each refresh, so the line
    // follows changes to that URL.
    m_fallback->setValue(viaOllama ? QStringLiteral("Ollama at %1:%2").arg(ollama.host()).arg(ollama.port())
                                   : QStringLiteral("none needed"));
}

} // namespace nomira
