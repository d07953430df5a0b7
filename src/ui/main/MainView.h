#pragma once

#include "model/Modules.h"

#include <QWidget>

#include <map>
#include <optional>

class QLabel;

namespace nomira {

class AppState;
class FocusHandOver;
class ModuleTabBar;
class ScreenSlot;
class StatusPill;
class ToolButton;

// The window's content once setup is complete: the top bar with the wordmark, one tab per available
// module, the AI status pill and the settings button; the selected module's screen; and the status bar,
// which also says when saves fail.
class MainView : public QWidget {
    Q_OBJECT
public:
    explicit MainView(AppState* state, QWidget* parent = nullptr);

    // Opens the settings sheet over the window.
    void openSettings();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* buildTopBar();
    QWidget* buildStatusBar();
    void rebuildTabs();
    void showSelectedModule();
    void dropView(Module module);
    void dropViewsOfHiddenTabs();
    void refreshStatusBar();
    void refreshSaveFailure();
    void recheckModel();

    AppState* m_state;
    FocusHandOver* m_focusHandOver;
    ModuleTabBar* m_tabBar = nullptr;
    StatusPill* m_pill = nullptr;
    ToolButton* m_settingsButton = nullptr;
    ScreenSlot* m_screens = nullptr;
    // Each module's screen is built on its first visit and kept while its tab is there; a hidden one
    // catches up with the profile when shown again.
    std::map<Module, QWidget*> m_views;
    // The screen built to open a handed-over record: it shows that record once, so leaving drops it.
    std::optional<Module> m_openedOnRecord;
    QLabel* m_lastSync = nullptr;
    QLabel* m_saveFailure = nullptr;
    // Shown while saves fail for a locked keyring: one unlock prompt, then the pending save.
    QWidget* m_unlock = nullptr;
};

} // namespace nomira
