/*
 * Assembles the window's content as a column of top bar, divider, the module screen slot, divider
 * and status bar, and keeps it in step with AppState. A state refresh rebuilds the tabs, deletes
 * screens whose tabs are gone and updates the sync line; a selection change moves the tab
 * highlight and swaps the shown screen; the saver's failure signal drives the save warning and the
 * Unlock button. Module screens are built lazily, cached in m_views and deleted only through
 * dropView. focusNextPrevChild keeps the keyboard inside the shown screen when its focused control
 * vanishes.
 */
#include "main/MainView.h"

#include "main/FocusHandOver.h"
#include "main/ModuleTabBar.h"
#include "main/ModuleViews.h"
#include "main/ScreenSlot.h"
#include "main/SettingsView.h"
#include "main/StatusPill.h"
#include "model/AppState.h"
#include "modules/TextButton.h"
#include "setup/SetupWidgets.h"
#include "theme/Divider.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"
#include "theme/ViewRefresh.h"
#include "util/Format.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

namespace {

QWidget* panelStrip(int height, QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setFixedHeight(height);
    // Needed for the palette's Window colour to be painted; without it the strip would show its
    // parent's background.
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, Theme::panel());
    strip->setPalette(palette);
    return strip;
}

QLabel* statusText(const QString& text, QWidget* parent)
{
    return Theme::label(text, 11, QFont::Normal, Theme::Tone::faint, parent);
}

} // namespace

MainView::MainView(AppState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_focusHandOver(new FocusHandOver(this))
{
    setObjectName(QStringLiteral("mainView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());
    layout->addWidget(new Divider(Qt::Horizontal, this));
    m_screens = new ScreenSlot(this);
    layout->addWidget(m_screens, 1);
    layout->addWidget(new Divider(Qt::Horizontal, this));
    layout->addWidget(buildStatusBar());

    // A refresh can change which tabs exist, so the tabs are rebuilt and screens of tabs no longer
    // listed are deleted, then the sync time is updated.
    new ViewRefresh(m_state, this, [this] {
        rebuildTabs();
        dropViewsOfHiddenTabs();
        refreshStatusBar();
    });
    // The tab bar only moves its highlight; showSelectedModule then builds or swaps the screen.
    connect(m_state, &AppState::selectedChanged, this, [this] {
        m_tabBar->setSelected(m_state->selected());
        showSelectedModule();
    });
    connect(m_state, &AppState::aiOnlineChanged, this, [this] { m_pill->setOnline(m_state->aiOnline()); });
    connect(&m_state->saver(), &ProfileSaver::failureChanged, this, &MainView::refreshSaveFailure);

    // The same steps the signals run, done once here so the first paint already matches the state.
    rebuildTabs();
    refreshStatusBar();
    showSelectedModule();
    refreshSaveFailure();
}

QWidget* MainView::buildTopBar()
{
    QWidget* bar = panelStrip(52, this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    QLabel* wordmark = SetupWidgets::wordmark(17, bar);
    wordmark->setObjectName(QStringLiteral("wordmark"));
    // The native title bar stays above the window, so no inset is kept for window buttons over the bar.
    row->addSpacing(18);
    row->addWidget(wordmark);
    row->addSpacing(18);

    m_tabBar = new ModuleTabBar(bar);
    // A picked tab only asks the state to select; the highlight moves when selectedChanged comes
    // back, so AppState stays the one place the selection lives.
    connect(m_tabBar, &ModuleTabBar::picked, m_state, &AppState::setSelected);
    row->addWidget(m_tabBar, 1);

    m_pill = new StatusPill(bar);
    m_pill->setObjectName(QStringLiteral("aiStatus"));
    m_pill->setOnline(m_state->aiOnline());
    connect(m_pill, &StatusPill::clicked, this, &MainView::recheckModel);
    row->addWidget(m_pill);

    row->addSpacing(8);
    m_settingsButton =
        new ToolButton(QStringLiteral("gearshape"), QStringLiteral("Settings and permissions"), false, bar);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    connect(m_settingsButton, &ToolButton::clicked, this, &MainView::openSettings);
    row->addWidget(m_settingsButton);
    row->addSpacing(14);
    return bar;
}

QWidget* MainView::buildStatusBar()
{
    QWidget* bar = panelStrip(26, this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(14);

    auto* lock = new QLabel(bar);
    lock->setPixmap(Icons::pixmap(QStringLiteral("lock.fill"), 11, Theme::faint(), devicePixelRatioF()));
    row->addWidget(lock);
    // Negative spacing cancels most of the row's 14-pixel spacing, leaving 4 pixels between the
    // lock and its text.
    row->addSpacing(-10);
    row->addWidget(
        statusText(QStringLiteral("Everything on this computer. Nothing sent to any AI company."), bar));
    row->addStretch(1);
    // Starts empty; refreshSaveFailure at the end of the constructor shows or hides it.
    m_saveFailure = Theme::label(QString(), 11, QFont::Medium, Theme::Tone::bad, bar);
    m_saveFailure->setObjectName(QStringLiteral("saveFailure"));
    row->addWidget(m_saveFailure);
    auto* unlock =
        new TextButton(QStringLiteral("Unlock"), Theme::font(11, QFont::DemiBold), Theme::accent(), bar);
    unlock->setObjectName(QStringLiteral("unlockKeyring"));
    // The button goes straight to the saver; whether it is shown or enabled is decided in
    // refreshSaveFailure.
    connect(unlock, &TextButton::clicked, &m_state->saver(), &ProfileSaver::unlock);
    m_unlock = unlock;
    row->addWidget(m_unlock);
    m_lastSync = statusText(QString(), bar);
    m_lastSync->setObjectName(QStringLiteral("lastSync"));
    row->addWidget(m_lastSync);
    row->addWidget(statusText(QStringLiteral("Model: nomira"), bar));
    return bar;
}

void MainView::rebuildTabs()
{
    m_tabBar->setModules(m_state->tabs(), m_state->selected());
}

void MainView::showSelectedModule()
{
    const Module module = m_state->selected();
    // A screen opened on a handed-over record shows it once: leaving it, or another hand-over, builds it
    // anew.
    const bool handOver = m_state->hasRecordToOpen(module);
    // The record screen is dropped when the user has left it or when a new hand-over arrives for
    // any module; e.g. a record screen on mail plus a fresh hand-over for mail is dropped here and
    // built anew below.
    if (m_openedOnRecord && (*m_openedOnRecord != module || handOver))
        dropView(*std::exchange(m_openedOnRecord, std::nullopt));
    if (handOver) {
        dropView(module);
        m_openedOnRecord = module;
    }
    // try_emplace inserts a null placeholder only when the module has no screen yet, so an
    // existing screen is reused as is.
    auto [it, added] = m_views.try_emplace(module, nullptr);
    if (added) {
        it->second = createModuleView(module, m_state, m_screens);
        it->second->setObjectName(QStringLiteral("moduleView"));
    }
    // Already on this screen: nothing to swap, and the focus stays where it is.
    if (m_screens->shownScreen() == it->second)
        return;
    // A control of the screen going away (a hand-over's button) takes the keyboard with it: it goes on into
    // the screen shown, not to the next control of the window.
    QWidget* hadFocus = QApplication::focusWidget();
    m_screens->showScreen(it->second);
    SetupWidgets::keepFocusInStep(this, hadFocus, it->second);
}

void MainView::dropView(Module module)
{
    // extract removes the entry and hands back its pointer in one step; a module with no screen
    // gives an empty node and nothing is deleted.
    if (auto node = m_views.extract(module))
        delete node.mapped();
}

void MainView::dropViewsOfHiddenTabs()
{
    const QList<Module> tabs = m_state->tabs();
    for (auto it = m_views.begin(); it != m_views.end();) {
        // The iterator is advanced before dropView erases the current entry, so the loop never
        // steps from an erased node.
        const Module module = (it++)->first;
        // The selected module keeps its screen even when its tab is no longer listed.
        if (!tabs.contains(module) && module != m_state->selected())
            dropView(module);
    }
    // Forget the record screen if it was just deleted, so showSelectedModule never tries to drop
    // it again.
    if (m_openedOnRecord && !m_views.contains(*m_openedOnRecord))
        m_openedOnRecord.reset();
}

void MainView::refreshStatusBar()
{
    const auto& lastSync = m_state->profile().lastMailSync;
    // Hidden while mail has never been synced.
    m_lastSync->setVisible(lastSync.has_value());
    if (lastSync)
        m_lastSync->setText(QStringLiteral("Mail synced ") + shortTime(*lastSync));
}

void MainView::refreshSaveFailure()
{
    const auto& failure = m_state->saver().failure();
    m_saveFailure->setVisible(failure.has_value());
    if (failure)
        m_saveFailure->setText(QStringLiteral("Not saved: %1").arg(*failure));
    // Unlock appears only when the saver says it needs one and is disabled while an unlock runs,
    // so it cannot be asked for twice.
    m_unlock->setVisible(m_state->saver().needsUnlock());
    m_unlock->setEnabled(!m_state->saver().unlocking());
}

void MainView::recheckModel()
{
    m_state->checkModel();
}

bool MainView::focusNextPrevChild(bool next)
{
    // A control of the screen that went away or turned off with the keyboard on it (a sent reply's Send,
    // a busy action) hands it on inside the screen, never to the top bar, where the next Space would act
    // on the status pill, nor to another action. Tab itself moves as usual.
    QWidget* gone = QApplication::focusWidget();
    QWidget* screen = m_screens->shownScreen();
    // Normal Tab movement unless the focused control lies inside the visible shown screen and has
    // itself become hidden or disabled.
    if (!gone || !screen || !screen->isAncestorOf(gone) || !screen->isVisible() ||
        (gone->isVisible() && gone->isEnabled()))
        return QWidget::focusNextPrevChild(next);
    m_focusHandOver->handOver(gone, screen);
    // True tells Qt the focus move was handled here.
    return true;
}

void MainView::openSettings()
{
    auto* sheet = new SettingsView(m_state, this);
    // The sheet deletes itself once closed, so each click builds a fresh one.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace nomira
