/*
 * Checks how saving the profile behaves when the store's folder is read-only, full or too small:
 * each save must fail with a reason, leave the file on disk as it was, and succeed again once
 * writing is possible. Each test mounts a small tmpfs over the store's folder, so it needs root in
 * a private mount namespace. It then changes that mount's size or read-only flag, or fills it with
 * a filler file, while an AppState or SecureStore saves. init erases the store before each test,
 * and cleanup detaches the mount so the next test starts from the real folder. quietSettings sets
 * long timings so that no notice expires and no retry fires during a check unless the test
 * shortens them.
 */
#include "model/AppState.h"
#include "services/Crypto.h"
#include "services/Documents.h"
#include "services/SecureStore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/mount.h>

using namespace nomira;

namespace {

QString profilePath()
{
    return SecureStore::documentPath(SecureStore::profileName);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so it matches only an empty expected
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This process runs in a mount namespace of its own: what it mounts is gone when it ends.
bool mountScratch(const QByteArray& options, unsigned long flags = 0)
{
    // Converts the path to the local 8-bit file name encoding that the mount calls take.
    const QByteArray folder = QFile::encodeName(SecureStore::directory());
    // Hides the folder's real contents behind an empty tmpfs; a size option such as 64k caps its
    // room, so larger saves fail with "No space left on device".
    return ::mount("tmpfs", folder.constData(), "tmpfs", flags, options.constData()) == 0;
}

bool remount(const QByteArray& options, bool readOnly)
{
    const QByteArray folder = QFile::encodeName(SecureStore::directory());
    // MS_REMOUNT changes the options of the existing mount and keeps its files, so the profile
    // written before survives a switch to read-only or to a bigger size.
    return ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                   options.constData()) == 0;
}

// Fills the folder's file system to the last byte.
bool fillDisk()
{
    QFile filler(SecureStore::directory() + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray page(4096, 'f');
    // Writes pages until a write comes up short or a flush fails, which is when the file system
    // has no room left. Flushing each page makes the failure show here and not later at close.
    // Only a failed open returns false.
    while (filler.write(page) == page.size() && filler.flush()) {
    }
    return true;
}

Profile named(const QString& name, int notesSize = 0)
{
    Profile profile;
    profile.userName = name;
    // notesSize characters in business make the saved file large on demand, e.g. 96 * 1024 for a
    // 64k mount.
    profile.business = QString(notesSize, u'n');
    return profile;
}

} // namespace

class TestDiskFailures : public QObject {
    Q_OBJECT

    // Notices stay up while a test looks at them, and no retry comes unless a test waits for one.
    static ServiceSettings quietSettings()
    {
        ServiceSettings settings;
        // One minute each, far longer than any test runs.
        settings.timings.noticeMilliseconds = 60 * 1000;
        settings.timings.saveRetryMilliseconds = 60 * 1000;
        return settings;
    }

private Q_SLOTS:
    // Every test starts from an empty store, and all of it must have been erased.
    void init() { QVERIFY(SecureStore::eraseAll().complete()); }
    // A lazy detach unmounts even while something still holds the mount.
    void cleanup() { ::umount2(QFile::encodeName(SecureStore::directory()).constData(), MNT_DETACH); }

    void readOnlyFolderKeepsTheNotSavedLineUntilASaveSucceeds()
    {
        const QByteArray options = "size=1m,mode=0700";
        QVERIFY2(mountScratch(options), "needs root: mount in a private mount namespace");
        AppState state(quietSettings());
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Before"); });
        // Saved while the folder is still writable, so "Before" is on disk.
        QVERIFY(state.saver().flush());
        QVERIFY(remount(options, true));

        QSignalSpy toasts(&state, &AppState::toastChanged);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Lost 1"); });
        // Read-only now: the flush reports failure, and the message wraps the reason the saver
        // keeps.
        QVERIFY(!state.saver().flush());
        const QString reason = QStringLiteral("the file could not be written (Read-only file system)");
        QCOMPARE(state.toast(), QStringLiteral("Couldn't save your data: %1.").arg(reason));
        QCOMPARE(state.saver().failure(), reason);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Lost 2"); });
        QVERIFY(!state.saver().flush());
        // The second failure has the same reason, so no new toast is raised.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(state.saver().failure(), reason);
        // The file still holds the last successful save.
        QCOMPARE(SecureStore::load()->userName, QStringLiteral("Before"));

        QVERIFY(remount(options, false));
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("After"); });
        // Writable again: the next change saves normally.
        QVERIFY(state.saver().flush());
        QCOMPARE(SecureStore::load()->userName, QStringLiteral("After"));
    }

    // Room again after a full disk: the retry writes the change though nothing changed since.
    void retrySavesOnceThereIsRoomAgain()
    {
        QVERIFY2(mountScratch("size=64k,mode=0700"), "needs root: mount in a private mount namespace");
        ServiceSettings settings = quietSettings();
        // A 20 ms retry lets QTRY_VERIFY see the retry within its polling time.
        settings.timings.saveRetryMilliseconds = 20;
        AppState state(settings);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Small"); });
        // 96 KiB of business cannot fit in a 64k mount.
        state.updateProfile([](Profile& p) { p.business = QString(96 * 1024, u'n'); });
        QVERIFY(!state.saver().flush());
        QCOMPARE(state.saver().failure(),
                 QStringLiteral("the file could not be written (No space left on device)"));
        QCOMPARE(SecureStore::load()->business, QString());

        QSignalSpy changed(&state, &AppState::profileChanged);
        QVERIFY(remount("size=1m,mode=0700", false));
        // QTRY_VERIFY runs the event loop while it polls, so the retry timer fires and saves
        // without any further updateProfile call.
        QTRY_VERIFY(!state.saver().failure());
        QVERIFY(state.saver().flush());
        QCOMPARE(SecureStore::load()->business.size(), 96 * 1024);
        // The retry writes the profile held in memory and does not change it, so profileChanged is
        // never emitted.
        QCOMPARE(changed.size(), 0);
    }

    // A profile that reads with a fallback (its one client lacks a stage) on a full disk: its first save,
    // and the last one at quit, fail and leave the file under its name as it was. With room again the save
    // keeps the earlier file aside and names it in a notice that a later failure's notice leaves standing.
    void fallbackProfileKeepsItsFileOnAFullDisk()
    {
        QVERIFY2(mountScratch("size=64k,mode=0700"), "needs root: mount in a private mount namespace");
        // The one contact has no stage field; the profile still loads, and its contacts come out
        // empty.
        const QByteArray json = R"({"userName":"Ada","contacts":[{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
            "name":"Charles","company":"","email":"c@example.org","phone":"","notes":"","createdAt":0}]})";
        // A random master key, stored where the AppState will look for it, so it can open the
        // sealed file.
        const QByteArray key = *Crypto::randomBytes(Crypto::keyLength);
        QVERIFY(SecureStore::writeSecret(key, SecureStore::masterKeyAccount));
        const QByteArray earlier = *Crypto::seal(key, json);
        {
            QFile file(profilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        // Filled before the AppState starts, so its first save already has no room.
        QVERIFY(fillDisk());
        AppState state(quietSettings());
        QCOMPARE(state.profile().userName, QStringLiteral("Ada"));
        QVERIFY(state.profile().contacts.empty());
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Ada L."); });
        QVERIFY(!state.saver().flush());
        QCOMPARE(state.saver().failure(),
                 QStringLiteral("the file could not be written (No space left on device)"));
        // Byte for byte the sealed file written above.
        QCOMPARE(readFile(profilePath()), earlier);
        // A failed save keeps no copy aside.
        QVERIFY(!SecureStore::keptCopy());

        // Removing the filler gives room back.
        QVERIFY(QFile::remove(SecureStore::directory() + QStringLiteral("/filler")));
        state.updateProfile([](Profile& p) { p.business = QStringLiteral("Engines"); });
        // The first successful save after a fallback read keeps the earlier file aside.
        QVERIFY(state.saver().flush());
        const std::optional<QString> copy = SecureStore::keptCopy();
        QVERIFY(copy);
        QCOMPARE(readFile(*copy), earlier);
        const QString keptNotice =
            QStringLiteral("Your earlier data could not be read. A copy was kept at %1.")
                .arg(Documents::displayPath(*copy));
        QCOMPARE(state.standingNotice(), keptNotice);

        QVERIFY(fillDisk());
        state.updateProfile([](Profile& p) { p.business = QString(8 * 1024, u'n'); });
        QVERIFY(!state.saver().flush());
        QVERIFY(state.toast()->startsWith(QStringLiteral("Couldn't save your data: ")));
        // The failure's toast leaves the notice about the kept copy standing.
        QCOMPARE(state.standingNotice(), keptNotice);
        // On disk is still the last save that succeeded.
        QCOMPARE(SecureStore::load()->business, QStringLiteral("Engines"));
    }

    void fullDiskSaysSoAndKeepsTheFile()
    {
        QVERIFY2(mountScratch("size=64k,mode=0700"), "needs root: mount in a private mount namespace");
        QVERIFY(SecureStore::save(named(QStringLiteral("Small"))));
        const QByteArray stored = readFile(profilePath());

        const SecureStore::SaveResult result = SecureStore::save(named(QStringLiteral("Large"), 96 * 1024));
        // 96 KiB does not fit in the 64k mount.
        QVERIFY(!result);
        QCOMPARE(result.failure, QStringLiteral("the file could not be written (No space left on device)"));
        QCOMPARE(readFile(profilePath()), stored);
        // The failed save leaves no temporary file beside the profile.
        QCOMPARE(QDir(SecureStore::directory()).entryList(QDir::Files),
                 QStringList{QStringLiteral("profile.enc")});
    }
};

QTEST_GUILESS_MAIN(TestDiskFailures)
#include "tst_diskfailures.moc"
