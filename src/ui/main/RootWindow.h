#pragma once

#include <QMainWindow>
#include <QPointer>

class QTimer;

namespace nomira {

class AppState;
class NoticeOverlay;

// The application's one window: the locked screen while the profile cannot be opened, onboarding until
// setup is complete, then the main view; erasing everything switches back, in the same window. Notices
// float over whichever of them is shown.
class RootWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RootWindow(AppState* state, QWidget* parent = nullptr);

    // Finds the application font the first frame draws with, which takes fontconfig tens of milliseconds:
    // called at start while the keyring is still looking up the key, before the state waits for it.
    static void loadFontAhead();

    // Once the window has been drawn, opens a store that is locked (AppState::openStore), so the
    // keyring's unlock prompt comes over the locked screen rather than an empty window.
    void openStoreWhenDrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // With changes that could not be saved, asks before closing; the user may stay.
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    // A key or click in this window once the standing notice has been up for a notice's time counts as
    // the user having seen it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Content { none, locked, onboarding, main };

    void showContent();
    void showSaveFailure();
    void showStandingNotice();
    void placeOverlays();

    AppState* m_state;
    Content m_content = Content::none;
    bool m_openWhenDrawn = false;
    // Whether the window has been drawn once.
    bool m_drawn = false;
    NoticeOverlay* m_notice;
    // "Not saved: …" while saves fail, over screens that have no status bar of their own.
    NoticeOverlay* m_saveFailure;
    NoticeOverlay* m_standingNotice;
    // Runs from the standing notice's showing for as long as a brief notice lasts.
    QTimer* m_standingShown;
};

} // namespace nomira
