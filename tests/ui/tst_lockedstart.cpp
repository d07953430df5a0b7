/*
 * Qt Test cases covering three things: what the app shows at start when a sealed profile exists
 * but the system keyring is locked, how notices and the save-failure line are drawn over the
 * window, and what closing does after a failed save. Each test builds an AppState, usually with
 * long-lived notices, and a RootWindow over it. It then checks which view is shown, the bytes of
 * the profile file on disk, and what the overlays show. The keyring's default collection and the
 * store folder are shared by every test, so init resets both first. DiskFaults::failNext makes a
 * chosen later disk write fail with ENOSPC.
 */
#include "DiskFaults.h"
#include "KeyringControl.h"
#include "Parts.h"
#include "Waits.h"
#include "main/LockedView.h"
#include "main/NoticeOverlay.h"
#include "main/RootWindow.h"
#include "model/AppState.h"
#include "onboarding/OnboardingView.h"
#include "theme/PrimaryButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>

using namespace nomira;
using test::waitTimeout;

namespace {

// Points at the profile document inside the store folder, so tests can read or overwrite its raw
// bytes without going through SecureStore.
QString profilePath()
{
    return SecureStore::documentPath(SecureStore::profileName);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array instead of failing here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folderContents()
{
    // Only regular file names are listed, so checks against a one-name list catch any extra copy
    // or leftover file beside the profile.
    return QDir(SecureStore::directory()).entryList(QDir::Files);
}

// A profile whose setup is done, so once opened it leads past onboarding; the name lets tests tell
// it apart from later edits.
Profile finishedSetup()
{
    Profile profile;
    profile.userName = QStringLiteral("Ada");
    profile.setupComplete = true;
    return profile;
}

void showWindow(RootWindow& window)
{
    window.resize(1100, 700);
    window.show();
    // A failing QVERIFY here marks the test failed but returns only from this helper, not from the
    // calling test.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

class TestLockedStart : public QObject {
    Q_OBJECT

    // Notices stay up while a test looks at them.
    static ServiceSettings steadyNotices()
    {
        ServiceSettings settings;
        // 60 * 1000 = 60000 ms, one minute.
        settings.timings.noticeMilliseconds = 60 * 1000;
        return settings;
    }

private Q_SLOTS:
    // Runs before every test function and every data row; a test that left the keyring locked
    // would otherwise change how the next one starts.
    void init()
    {
        QVERIFY(test::unlockDefaultCollection());
        QVERIFY(SecureStore::eraseAll().complete());
    }

    // Only a real sealed file with a locked keyring should give the locked screen; no file, or a
    // file that was never sealed, goes to onboarding.
    void startScreen_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("keyringLocked");
        QTest::addColumn<bool>("lockedScreen");
        QTest::newRow("no file") << QByteArray() << false << false;
        QTest::newRow("no file, keyring locked") << QByteArray() << true << false;
        // 64 bytes of 'x' that SecureStore did not write, so the store cannot open them.
        QTest::newRow("damaged file") << QByteArray(64, 'x') << false << false;
        QTest::newRow("file, keyring locked") << QByteArray("sealed") << true << true;
    }
    void startScreen()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, keyringLocked);
        QFETCH(bool, lockedScreen);
        // The "sealed" marker means a real profile written by SecureStore rather than raw bytes.
        if (file == "sealed") {
            QVERIFY(SecureStore::save(finishedSetup()));
        } else if (!file.isEmpty()) {
            QFile damaged(profilePath());
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(file);
        }
        // The keyring is locked only after the file is written, so the save itself runs with it
        // open.
        if (keyringLocked)
            QVERIFY(test::lockDefaultCollection());
        AppState state(steadyNotices());
        RootWindow window(&state);
        // In each row exactly one of the two views is shown, and storeLocked agrees with the
        // locked screen.
        QCOMPARE(test::shows<LockedView>(window), lockedScreen);
        QCOMPARE(test::shows<OnboardingView>(window), !lockedScreen);
        QCOMPARE(state.storeLocked(), lockedScreen);
    }

    void lockedAtStartKeepsTheFileUntilTryAgainOpensIt()
    {
        QVERIFY(SecureStore::save(finishedSetup()));
        // Kept so that later checks can prove the file is unchanged byte for byte.
        const QByteArray stored = readFile(profilePath());
        QVERIFY(test::lockDefaultCollection());
        AppState state(steadyNotices());
        RootWindow window(&state);
        showWindow(window);
        QVERIFY(test::shows<LockedView>(window));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lockedMessage"))->text(),
                 QStringLiteral("Nomira can't open your data while the system keyring is locked."));

        // Nothing typed or changed while locked reaches the disk, even once the keyring opens meanwhile.
        QTest::keyClicks(&window, QStringLiteral("typed while locked"));
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Overwritten"); });
        // Unlocking the keyring does not by itself make the app open the store or write the edits
        // held in memory.
        QVERIFY(test::unlockDefaultCollection());
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Overwritten again"); });
        QCOMPARE(readFile(profilePath()), stored);
        // One name only: no temporary or spare copy was left while locked.
        QCOMPARE(folderContents(), QStringList{QStringLiteral("profile.enc")});

        // Only Try again opens the file; the window then leaves both the locked and onboarding
        // views.
        QTest::mouseClick(window.findChild<PrimaryButton*>(QStringLiteral("tryAgain")), Qt::LeftButton);
        QVERIFY(!test::shows<LockedView>(window));
        QVERIFY(!test::shows<OnboardingView>(window));
        // The name is still Ada, so edits made while locked are not carried into the opened
        // profile.
        QCOMPARE(state.profile().userName, QStringLiteral("Ada"));
        QCOMPARE(readFile(profilePath()), stored);

        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Ada L."); });
        // flush drives the pending save to its end, so load reads the new name from disk.
        QVERIFY(state.saver().flush());
        QCOMPARE(SecureStore::load()->userName, QStringLiteral("Ada L."));
        QCOMPARE(folderContents(), QStringList{QStringLiteral("profile.enc")});
    }

    // At start the keyring is asked only once the locked screen is on screen: its unlock prompt never
    // comes over an empty window.
    void lockedKeyringIsAskedOnceTheWindowIsDrawn()
    {
        QVERIFY(SecureStore::save(finishedSetup()));
        QVERIFY(test::lockDefaultCollection());
        // With deferredWhileLocked the constructor does not ask the locked keyring for the key.
        AppState state(steadyNotices(), AppState::Opening::deferredWhileLocked);
        RootWindow window(&state);
        // Opening is tied to the window's first draw rather than done now.
        window.openStoreWhenDrawn();
        QVERIFY(test::shows<LockedView>(window));
        // The user answers the prompt; before the window is drawn nothing has asked for the key.
        QVERIFY(test::unlockDefaultCollection());
        // Running queued events before any draw still leaves the locked view, so nothing has
        // opened the store yet.
        QCoreApplication::processEvents();
        QVERIFY(test::shows<LockedView>(window));

        showWindow(window);
        // Polled, since the open happens only after the window has been drawn.
        QTRY_VERIFY(!test::shows<LockedView>(window));
        QCOMPARE(state.profile().userName, QStringLiteral("Ada"));
    }

    void unlockedKeyringOpensAtOnce()
    {
        QVERIFY(SecureStore::save(finishedSetup()));
        // When the keyring is open, deferred opening still loads the profile during construction,
        // with no window involved.
        AppState state(steadyNotices(), AppState::Opening::deferredWhileLocked);
        QVERIFY(!state.storeLocked());
        QCOMPARE(state.profile().userName, QStringLiteral("Ada"));
    }

    void tryAgainWhileStillLockedStaysLocked()
    {
        QVERIFY(SecureStore::save(finishedSetup()));
        const QByteArray stored = readFile(profilePath());
        QVERIFY(test::lockDefaultCollection());
        AppState state(steadyNotices());
        RootWindow window(&state);
        // The click lands while the keyring is still locked: the view stays and the file is not
        // touched.
        QTest::mouseClick(window.findChild<PrimaryButton*>(QStringLiteral("tryAgain")), Qt::LeftButton);
        QVERIFY(test::shows<LockedView>(window));
        QVERIFY(window.findChild<LockedView*>());
        QCOMPARE(readFile(profilePath()), stored);
    }

    void noticeDuringOnboardingIsDrawn()
    {
        AppState state(steadyNotices());
        RootWindow window(&state);
        showWindow(window);
        QVERIFY(test::shows<OnboardingView>(window));
        auto* notice = window.findChild<NoticeOverlay*>(QStringLiteral("notice"));
        // The window with the onboarding page only, before any notice.
        const QImage before = window.grab().toImage();

        state.notify(QStringLiteral("Couldn't save your data: the disk is gone."));
        QVERIFY(notice->isVisible());
        // Drawn once it has faded in.
        auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(notice->graphicsEffect());
        QVERIFY(opacity);
        // Waits until the fade-in reaches full opacity, so the grab shows the notice fully drawn.
        QTRY_COMPARE_WITH_TIMEOUT(opacity->opacity(), 1.0, waitTimeout);
        QVERIFY(window.rect().contains(notice->geometry()));
        const QImage after = window.grab().toImage();
        const QRect area = notice->geometry();
        QVERIFY(before.copy(area) != after.copy(area));
        // Nothing outside the notice changed: it is drawn over the onboarding page, not into it.
        QImage outside = after;
        QImage outsideBefore = before;
        // Both images get the same value across the notice's rectangle, so comparing them compares
        // only the pixels outside it.
        for (QImage* image : {&outside, &outsideBefore}) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    image->setPixel(x, y, 0);
            }
        }
        QCOMPARE(outside, outsideBefore);
    }

    void saveFailureLineStaysOverOnboardingUntilASaveSucceeds()
    {
        AppState state(steadyNotices());
        RootWindow window(&state);
        showWindow(window);
        auto* line = window.findChild<NoticeOverlay*>(QStringLiteral("saveFailureLine"));
        // Only the next write fails; the line shows the system's text for ENOSPC.
        test::DiskFaults::failNext(test::DiskFaults::Call::write, ENOSPC);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Not on disk yet"); });
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(),
                 QStringLiteral("Not saved: the file could not be written (No space left on device)"));
        // This save's write is not faulted, so it succeeds, the line hides and the saver holds no
        // failure.
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Saved"); });
        QTRY_VERIFY(!line->isVisible());
        QVERIFY(!state.saver().failure());
    }

    // A notice naming a kept copy stands beside the save failure line and a brief notice, on lines of their
    // own; a key pressed before it has been up for a notice's time leaves it, the first one after takes it.
    void standingNoticeStaysUntilSeen()
    {
        // Long enough for the checks below to see the brief notice, short enough to wait out.
        ServiceSettings settings;
        // 1000 ms, so the brief notice and the probe timer both end within about a second.
        settings.timings.noticeMilliseconds = 1000;
        AppState state(settings);
        RootWindow window(&state);
        showWindow(window);
        auto* standing = window.findChild<NoticeOverlay*>(QStringLiteral("standingNotice"));
        auto* line = window.findChild<NoticeOverlay*>(QStringLiteral("saveFailureLine"));
        auto* notice = window.findChild<NoticeOverlay*>(QStringLiteral("notice"));
        // A path wider than the window: the notice wraps it and stays inside.
        const QString kept =
            QStringLiteral("A copy was kept at ~/.local/share/Nomira/%1/profile.enc.unreadable-20261216")
                .arg(QString(180, u'x'));
        // untilSeen keeps the notice up past the notice time until the user turns to it.
        state.notify(kept, AppState::Notice::untilSeen);
        // Started right after the notice's own time, with the same length: it fires after it.
        QTimer probe;
        probe.setSingleShot(true);
        QSignalSpy probed(&probe, &QTimer::timeout);
        probe.start(settings.timings.noticeMilliseconds);
        QVERIFY(standing->isVisible());
        // Shift is pressed before the notice's time has passed, so it leaves the notice in place.
        QTest::keyClick(&window, Qt::Key_Shift);
        QCOMPARE(state.standingNotice(), kept);

        test::DiskFaults::failNext(test::DiskFaults::Call::write, ENOSPC);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Not on disk yet"); });
        QTRY_VERIFY(line->isVisible());
        QVERIFY(notice->isVisible());
        QVERIFY(standing->isVisible());
        QCOMPARE(standing->text(), kept);
        // The three overlays sit on separate lines; the standing one is taller because its long
        // path wraps.
        QVERIFY(!standing->geometry().intersects(line->geometry()));
        QVERIFY(!standing->geometry().intersects(notice->geometry()));
        QVERIFY(window.rect().contains(standing->geometry()));
        QVERIFY(standing->height() > line->height());

        // A busy machine may have let it fire while the save failed above.
        QTRY_COMPARE(probed.count(), 1);
        // Typing goes on under it; Escape or a click is the user turning to it.
        QTest::keyClicks(&window, QStringLiteral("typing"));
        QVERIFY(state.standingNotice());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!state.standingNotice());
        QTRY_VERIFY(!standing->isVisible());
    }

    // Closing the window tries the failed save once more; when that fails too it asks, and Stay keeps
    // the window open with the change.
    void closingWithAChangeNotSavedAsks_data()
    {
        QTest::addColumn<bool>("failsAgain");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("saved at the close") << false << QString() << true;
        QTest::newRow("stay") << true << QStringLiteral("Stay") << false;
        QTest::newRow("quit anyway") << true << QStringLiteral("Quit anyway") << true;
    }

    void closingWithAChangeNotSavedAsks()
    {
        QFETCH(bool, failsAgain);
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        ServiceSettings settings = steadyNotices();
        // One minute, so the saver does not retry on its own before the close does.
        settings.timings.saveRetryMilliseconds = 60 * 1000;
        AppState state(settings);
        RootWindow window(&state);
        showWindow(window);
        test::DiskFaults::failNext(test::DiskFaults::Call::write, ENOSPC);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Typed"); });
        // Waits for the first faulted write to be recorded as the saver's failure.
        QTRY_VERIFY(state.saver().failure());
        // A second fault is armed for the retry the close makes.
        if (failsAgain)
            test::DiskFaults::failNext(test::DiskFaults::Call::write, ENOSPC);

        QString asked;
        // Queued with a zero delay so it runs inside the question's modal loop once close() has
        // opened it; with no question it runs only after close() returns and leaves asked empty.
        QTimer::singleShot(0, &window, [&] {
            auto* question = window.findChild<QMessageBox*>(QStringLiteral("unsavedQuestion"));
            if (!question)
                return;
            asked = question->text();
            for (QAbstractButton* button : question->buttons()) {
                if (button->text() == answer)
                    button->click();
            }
        });
        // close() returns false when Stay keeps the window open.
        QCOMPARE(window.close(), closed);
        QCOMPARE(asked.isEmpty(), !failsAgain);
        if (failsAgain)
            QVERIFY(asked.contains(QStringLiteral("No space left on device")));
        // value_or gives a default profile when nothing can be loaded; "Typed" is on disk only
        // when the retry at close succeeded.
        QCOMPARE(SecureStore::load().value_or(Profile()).userName == QStringLiteral("Typed"), !failsAgain);
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestLockedStart)
#include "tst_lockedstart.moc"
