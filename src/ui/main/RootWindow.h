#pragma once

#include <QMainWindow>
#include <QPointer>

namespace nomira {

class AppState;

// The application's one window: onboarding until setup is complete, then the main view; erasing
// everything switches back, in the same window.
class RootWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RootWindow(AppState* state, QWidget* parent = nullptr);

    bool showsOnboarding() const { return m_showingOnboarding; }

private:
    void showContent();

    AppState* m_state;
    bool m_showingOnboarding = false;
    bool m_hasContent = false;
};

} // namespace nomira
