#include "KeyringControl.h"
#include "main/LockedView.h"
#include "main/NoticeOverlay.h"
#include "main/RootWindow.h"
#include "model/AppState.h"
#include "theme/PrimaryButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace nomira;

namespace {

QString profilePath()
{
    return SecureStore::documentPath(SecureStore::profileName);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folderContents()
{
    return QDir(SecureStore::directory()).entryList(QDir::Files);
}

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
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

class TestLockedStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(test::unlockDefaultCollection());
        QVERIFY(SecureStore::eraseAll().complete());
        AppState::timings().noticeMilliseconds = 60 * 1000;
    }

    void startScreen_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("keyringLocked");
        QTest::addColumn<bool>("lockedScreen");
        QTest::newRow("no file") << QByteArray() << false << false;
        QTest::newRow("no file, keyring locked") << QByteArray() << true << false;
        QTest::newRow("damaged file") << QByteArray(64, 'x') << false << false;
        QTest::newRow("file, keyring locked") << QByteArray("sealed") << true << true;
    }
    void startScreen()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, keyringLocked);
        QFETCH(bool, lockedScreen);
        if (file == "sealed") {
            QVERIFY(SecureStore::save(finishedSetup()));
        } else if (!file.isEmpty()) {
            QFile damaged(profilePath());
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(file);
        }
        if (keyringLocked)
            QVERIFY(test::lockDefaultCollection());
        AppState state;
        RootWindow window(&state);
        QCOMPARE(window.showsLockedScreen(), lockedScreen);
        QCOMPARE(window.showsOnboarding(), !lockedScreen);
        QCOMPARE(state.storeLocked(), lockedScreen);
    }

    void lockedAtStartKeepsTheFileUntilTryAgainOpensIt()
    {
        QVERIFY(SecureStore::save(finishedSetup()));
        const QByteArray stored = readFile(profilePath());
        QVERIFY(test::lockDefaultCollection());
        AppState state;
        RootWindow window(&state);
        showWindow(window);
        QVERIFY(window.showsLockedScreen());
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lockedMessage"))->text(),
                 QStringLiteral("Nomira can't open your data while the system keyring is locked."));

        // Nothing typed or changed while locked reaches the disk, even once the keyring opens meanwhile.
        QTest::keyClicks(&window, QStringLiteral("typed while locked"));
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Overwritten"); });
        QVERIFY(test::unlockDefaultCollection());
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Overwritten again"); });
        QCOMPARE(readFile(profilePath()), stored);
        QCOMPARE(folderContents(), QStringList{QStringLiteral("profile.enc")});

        QTest::mouseClick(window.findChild<PrimaryButton*>(QStringLiteral("tryAgain")), Qt::LeftButton);
        QVERIFY(!window.showsLockedScreen());
        QVERIFY(!window.showsOnboarding());
        QCOMPARE(state.profile().userName, QStringLiteral("Ada"));
        QCOMPARE(readFile(profilePath()), stored);

        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Ada L."); });
        QCOMPARE(SecureStore::load()->userName, QStringLiteral("Ada L."));
        QCOMPARE(folderContents(), QStringList{QStringLiteral("profile.enc")});
    }

    // At start the keyring is asked only once the locked screen is on screen: its unlock prompt never
    // comes over an empty window.
    void lockedKeyringIsAskedOnceTheWindowIsDrawn()
    {
        QVERIFY(SecureStore::save(finishedSetup()));
        QVERIFY(test::lockDefaultCollection());
        AppState state(nullptr, AppState::Opening::deferredWhileLocked);
        RootWindow window(&state);
        window.openStoreWhenDrawn();
        QVERIFY(window.showsLockedScreen());
        // The user answers the prompt; before the window is drawn nothing has asked for the key.
        QVERIFY(test::unlockDefaultCollection());
        QCoreApplication::processEvents();
        QVERIFY(window.showsLockedScreen());

        showWindow(window);
        QTRY_VERIFY(!window.showsLockedScreen());
        QCOMPARE(state.profile().userName, QStringLiteral("Ada"));
    }

    void unlockedKeyringOpensAtOnce()
    {
        QVERIFY(SecureStore::save(finishedSetup()));
        AppState state(nullptr, AppState::Opening::deferredWhileLocked);
        QVERIFY(!state.storeLocked());
        QCOMPARE(state.profile().userName, QStringLiteral("Ada"));
    }

    void tryAgainWhileStillLockedStaysLocked()
    {
        QVERIFY(SecureStore::save(finishedSetup()));
        const QByteArray stored = readFile(profilePath());
        QVERIFY(test::lockDefaultCollection());
        AppState state;
        RootWindow window(&state);
        QTest::mouseClick(window.findChild<PrimaryButton*>(QStringLiteral("tryAgain")), Qt::LeftButton);
        QVERIFY(window.showsLockedScreen());
        QVERIFY(window.findChild<LockedView*>());
        QCOMPARE(readFile(profilePath()), stored);
    }

    void noticeDuringOnboardingIsDrawn()
    {
        AppState state;
        RootWindow window(&state);
        showWindow(window);
        QVERIFY(window.showsOnboarding());
        auto* notice = window.findChild<NoticeOverlay*>(QStringLiteral("notice"));
        const QImage before = window.grab().toImage();

        state.notify(QStringLiteral("Couldn't save your data: the disk is gone."));
        QTest::qWait(400);
        QVERIFY(notice->isVisible());
        QVERIFY(window.rect().contains(notice->geometry()));
        const QImage after = window.grab().toImage();
        const QRect area = notice->geometry();
        QVERIFY(before.copy(area) != after.copy(area));
        // Nothing outside the notice changed: it is drawn over the onboarding page, not into it.
        QImage outside = after;
        QImage outsideBefore = before;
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
        AppState state;
        RootWindow window(&state);
        showWindow(window);
        auto* line = window.findChild<NoticeOverlay*>(QStringLiteral("saveFailureLine"));
        const auto breakSaving = [](Profile& p) {
            p.expenses = {Expense{.amount = std::numeric_limits<double>::quiet_NaN()}};
        };
        state.updateProfile(breakSaving);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Still failing"); });
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("Not saved: a number in it cannot be stored"));
        state.updateProfile([](Profile& p) { p.expenses.clear(); });
        QTRY_VERIFY(!line->isVisible());
        QVERIFY(!state.saveFailure());
    }
};

QTEST_MAIN(TestLockedStart)
#include "tst_lockedstart.moc"
