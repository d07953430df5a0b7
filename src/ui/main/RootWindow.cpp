#include "main/RootWindow.h"

#include "main/MainView.h"
#include "model/AppState.h"
#include "onboarding/OnboardingView.h"
#include "theme/WindowSizer.h"

namespace nomira {

RootWindow::RootWindow(AppState* state, QWidget* parent) : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("rootWindow"));
    setWindowTitle(QStringLiteral("Nomira AI"));
    resize(1680, 1050);
    setMinimumSize(WindowSizer::minimumSize);
    new WindowSizer(this);
    connect(m_state, &AppState::profileChanged, this, &RootWindow::showContent);
    showContent();
}

void RootWindow::showContent()
{
    const bool onboarding = !m_state->profile().setupComplete;
    if (m_hasContent && onboarding == m_showingOnboarding)
        return;
    m_hasContent = true;
    m_showingOnboarding = onboarding;
    QWidget* content = onboarding ? static_cast<QWidget*>(new OnboardingView(m_state, this))
                                  : static_cast<QWidget*>(new MainView(m_state, this));
    // The old content may be the sender of this change (its last step, or the settings sheet): delete later.
    if (QWidget* old = takeCentralWidget())
        old->deleteLater();
    setCentralWidget(content);
}

} // namespace nomira
