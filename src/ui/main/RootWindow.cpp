/*
 * Hosts the whole application in one main window whose central widget follows AppState. It shows
 * the locked view while the store is locked, onboarding until setup is complete, and the main view
 * otherwise, and it is rebuilt only when that choice changes. Three NoticeOverlay children float
 * above it: the save-failure line and the standing notice stack upward from the bottom-left
 * margin, and the toast sits above them. placeOverlays() repositions all three after each resize
 * and each change of their texts. Closing flushes the saver and asks before losing changes, and
 * the first paint starts the release of free memory and any requested store opening.
 */
#include "main/RootWindow.h"

#include "main/LockedView.h"
#include "main/MainView.h"
#include "main/NoticeOverlay.h"
#include "model/AppState.h"
#include "onboarding/OnboardingView.h"
#include "operations/Operations.h"
#include "operations/Outbox.h"
#include "theme/WindowSizer.h"
#include "util/Heap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>

#include <chrono>

namespace nomira {

namespace {
constexpr int overlayMargin = 16;
constexpr int overlaySpacing = 8;
} // namespace

RootWindow::RootWindow(AppState* state, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_notice(new NoticeOverlay(this)),
      m_saveFailure(new NoticeOverlay(this)), m_standingNotice(new NoticeOverlay(this)),
      m_standingShown(new QTimer(this))
{
    setObjectName(QStringLiteral("rootWindow"));
    setWindowTitle(QStringLiteral("Nomira AI"));
    resize(1680, 1050);
    setMinimumSize(WindowSizer::minimumSize);
    new WindowSizer(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_saveFailure->setObjectName(QStringLiteral("saveFailureLine"));
    m_standingNotice->setObjectName(QStringLiteral("standingNotice"));
    // Runs once per showing; its running out is what lets later input count as having seen the
    // notice.
    m_standingShown->setSingleShot(true);
    connect(m_state, &AppState::standingNoticeChanged, this, &RootWindow::showStandingNotice);
    // Filtering on the whole application sees presses aimed at any child widget; eventFilter()
    // then keeps only those inside this window.
    qApp->installEventFilter(this);
    // One gesture is one send: the guard counts a send asked for within the platform's double-click interval
    // after the last one as part of it.
    const auto useDoubleClickInterval = [this](int milliseconds) {
        m_state->operations().outbox().sendGuard().setRepeatInterval(std::chrono::milliseconds(milliseconds));
    };
    // Applied once with the current interval, then again whenever the platform setting changes.
    useDoubleClickInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    connect(QGuiApplication::styleHints(), &QStyleHints::mouseDoubleClickIntervalChanged, this,
            useDoubleClickInterval);
    connect(m_state, &AppState::profileChanged, this, &RootWindow::showContent);
    connect(m_state, &AppState::storeLockedChanged, this, &RootWindow::showContent);
    connect(&m_state->saver(), &ProfileSaver::failureChanged, this, &RootWindow::showSaveFailure);
    connect(m_state, &AppState::toastChanged, this, [this] {
        m_notice->present(m_state->toast());
        placeOverlays();
    });
    showContent();
    m_notice->present(m_state->toast());
    // Called last, so its placeOverlays() also puts the toast just presented in its place.
    showStandingNotice();
}

void RootWindow::loadFontAhead()
{
    // Measuring the height is enough to make the font be resolved; the value itself is discarded.
    QFontMetricsF(QApplication::font()).height();
}

void RootWindow::showContent()
{
    // The lock takes precedence: a locked store shows the locked view even when setup is
    // incomplete, and onboarding appears only once the store is open.
    const Content wanted = m_state->storeLocked()              ? Content::locked
                           : !m_state->profile().setupComplete ? Content::onboarding
                                                               : Content::main;
    // profileChanged fires for every profile edit; returning here keeps the shown screen and its
    // state instead of rebuilding it each time.
    if (wanted == m_content)
        return;
    m_content = wanted;
    QWidget* content = nullptr;
    switch (wanted) {
    case Content::locked:
        content = new LockedView(m_state, this);
        break;
    case Content::onboarding:
        content = new OnboardingView(m_state, this);
        break;
    case Content::main:
    case Content::none:
        content = new MainView(m_state, this);
        break;
    }
    // The old content may be the sender of this change (its last step, or the settings sheet): delete later.
    if (QWidget* old = takeCentralWidget())
        old->deleteLater();
    setCentralWidget(content);
    // Whether the failure line shows depends on m_content, so it is re-evaluated for the new
    // content.
    showSaveFailure();
    // The new central widget would stack over the overlays; raising them restores their order,
    // with the toast topmost.
    m_standingNotice->raise();
    m_notice->raise();
}

void RootWindow::showSaveFailure()
{
    // The main view carries the line in its status bar.
    const auto& failure = m_state->saver().failure();
    // Shown only while saving fails and the screen is not the main view; in every other case the
    // line fades out.
    if (failure && m_content != Content::main)
        m_saveFailure->present(QStringLiteral("Not saved: %1").arg(*failure));
    else
        m_saveFailure->present(std::nullopt);
    placeOverlays();
}

void RootWindow::showStandingNotice()
{
    m_standingNotice->present(m_state->standingNotice());
    // Each new standing notice restarts the timer, so input during the notice's first moments does
    // not dismiss it.
    if (m_state->standingNotice())
        m_standingShown->start(m_state->settings().timings.noticeMilliseconds);
    placeOverlays();
}

bool RootWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Typing goes on under the notice unread; a click or Escape is the user turning to the window.
    const bool input =
        event->type() == QEvent::MouseButtonPress ||
        (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape);
    // All four conditions must hold: a notice is up, its timer has run out, and the target is a
    // widget whose window is this one. Presses in a separate dialog window therefore do not count.
    if (input && m_state->standingNotice() && !m_standingShown->isActive() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        m_state->standingNoticeSeen();
    // The event is never consumed; it always goes on to its target.
    return QMainWindow::eventFilter(watched, event);
}

void RootWindow::placeOverlays()
{
    // Without an onboarding footer, the stack starts one margin above the window's bottom edge.
    int bottom = height() - overlayMargin;
    // Over onboarding they stand above its footer, so they never hide Back or Continue.
    if (const QWidget* footer = centralWidget()
                                    ? centralWidget()->findChild<QWidget*>(QStringLiteral("onboardingFooter"))
                                    : nullptr)
        bottom = footer->mapTo(this, QPoint(0, 0)).y() - overlayMargin;
    // Each notice may span the window less both margins; for example, 1680 pixels wide gives 1648.
    for (NoticeOverlay* line : {m_saveFailure, m_standingNotice, m_notice})
        line->setWidthLimit(width() - overlayMargin * 2);
    // Stacks upward, skipping hidden lines so no gap is left. For example, with bottom at 1034 and
    // a 40-pixel failure line, that line goes to y 994 and the next bottom becomes 986.
    for (NoticeOverlay* line : {m_saveFailure, m_standingNotice}) {
        if (line->isVisible()) {
            line->move(overlayMargin, bottom - line->height());
            bottom -= line->height() + overlaySpacing;
        }
    }
    // The toast is placed even while hidden, so it appears in the right place when next presented.
    m_notice->move(overlayMargin, bottom - m_notice->height());
}

void RootWindow::closeEvent(QCloseEvent* event)
{
    // A successful flush means nothing is lost, and the window closes without asking.
    if (m_state->saver().flush()) {
        QMainWindow::closeEvent(event);
        return;
    }
    QMessageBox question(QMessageBox::Warning, QStringLiteral("Quit without saving?"),
                         QStringLiteral("Your latest changes could not be saved: %1. If you quit now, they "
                                        "are lost.")
                             .arg(m_state->saver().failure().value_or(QString())),
                         QMessageBox::NoButton, this);
    question.setObjectName(QStringLiteral("unsavedQuestion"));
    QPushButton* quit = question.addButton(QStringLiteral("Quit anyway"), QMessageBox::DestructiveRole);
    QPushButton* stay = question.addButton(QStringLiteral("Stay"), QMessageBox::RejectRole);
    // Stay is the default, so pressing Return keeps the window and the unsaved changes.
    question.setDefaultButton(stay);
    question.exec();
    if (question.clickedButton() == quit)
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void RootWindow::openStoreWhenDrawn()
{
    // Only sets a flag; event() acts on it at the next paint.
    m_openWhenDrawn = true;
}

bool RootWindow::event(QEvent* event)
{
    // The base class runs first, so the paint is complete before the checks below.
    const bool handled = QMainWindow::event(event);
    // m_drawn makes this happen for the first paint only.
    if (event->type() == QEvent::Paint && !m_drawn) {
        m_drawn = true;
        // Start-up is drawn: the free pages it leaves (the profile's text among them) go back to the system.
        // bench/bench_startup, 11 MB profile, with and without in one run: idle 60 MB resident against 81 MB.
        QTimer::singleShot(0, this, [] { giveBackFreePagesApart(); });
    }
    if (event->type() == QEvent::Paint && m_openWhenDrawn) {
        m_openWhenDrawn = false;
        // After this paint has reached the screen.
        QTimer::singleShot(0, m_state, [state = m_state] {
            if (state->storeLocked())
                state->openStore();
        });
    }
    return handled;
}

void RootWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Runs after the base class, so width() and height() already hold the new size.
    placeOverlays();
}

} // namespace nomira
