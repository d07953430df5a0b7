/*
 * Checks the encrypted profile store and its key in the system keyring. A save seals the profile
 * under a 32-byte key into one file in a private folder, and a load opens it and detects any
 * damage. A file that cannot be read is copied aside before it is replaced. Injected disk faults
 * and keyring changes under a running AppState show that a failed save leaves the stored file as
 * it was. init unlocks the keyring and erases the store, and the tests run in the order shown, the
 * last one leaving the keyring locked.
 */
#include "DiskFaults.h"
#include "KeyringControl.h"

#include "model/AppState.h"
#include "services/Crypto.h"
#include "services/Keyring.h"
#include "services/SecureStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>

using namespace nomira;
using nomira::test::endKeyringDaemon;
using nomira::test::lockDefaultCollection;
using nomira::test::unlockDefaultCollection;
using LoadOutcome = SecureStore::LoadOutcome;

namespace {

QString profilePath()
{
    return SecureStore::directory() + QStringLiteral("/profile.enc");
}

// Gives an empty array when the file cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates and replaces the file; a failure to open is recorded as a test failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Saves report this exact text when the keyring is locked.
const QString keyringLocked = QStringLiteral("the system keyring is locked or not available");

Profile sampleProfile()
{
    Profile profile;
    profile.userName = QStringLiteral("Ada Lovelace");
    profile.business = QStringLiteral("Analytical engines, consulting");
    profile.contacts.push_back(
        Contact{.name = QStringLiteral("Charles"), .email = QStringLiteral("c@example.org")});
    return profile;
}

// A profile that reads with a fallback: its one contact lacks a stage, so the list reads empty. Sealed under
// the keyring's key; gives the file's bytes.
QByteArray writeFallbackProfile()
{
    // The contact has no stage, so under strict reading the contact list fails as a whole and the
    // profile reads with no contacts.
    const QByteArray json = R"({"userName":"Ada","contacts":[{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
        "name":"Charles","company":"","email":"c@example.org","phone":"","notes":"","createdAt":0}]})";
    // Stores a new random key as the master key and seals the JSON with it; gives an empty array
    // if the keyring refuses the key, which the caller checks.
    const auto key = Crypto::randomBytes(32);
    if (!SecureStore::writeSecret(*key, SecureStore::masterKeyAccount))
        return QByteArray();
    const QByteArray sealed = *Crypto::seal(*key, json);
    writeFile(profilePath(), sealed);
    return sealed;
}

// Names of the copies a save has kept aside.
QStringList asideCopies()
{
    return QDir(SecureStore::directory())
        .entryList({QStringLiteral("profile.enc.unreadable-*")}, QDir::Files);
}

} // namespace

// Registers both types so they can serve as QTest data columns.
Q_DECLARE_METATYPE(nomira::test::DiskFaults::Call)
Q_DECLARE_METATYPE(std::optional<nomira::test::DiskFaults::Call>)

class TestSecureStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(unlockDefaultCollection());
        // complete() holds only when every file and keyring item has been removed.
        QVERIFY(SecureStore::eraseAll().complete());
    }

    void firstSaveCreatesFolderKeyAndSealedFile()
    {
        const Profile profile = sampleProfile();
        // No key exists until the first save makes one.
        QVERIFY(!SecureStore::readSecret(SecureStore::masterKeyAccount));
        QVERIFY(SecureStore::save(profile));

        const QFileInfo folder(SecureStore::directory());
        // The folder grants no permission to group or others.
        QCOMPARE(folder.permissions() & 0x0077, QFileDevice::Permissions());
        const QFileInfo file(profilePath());
        QCOMPARE(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser);
        // The sealed file is the JSON plus a fixed 28 bytes.
        QCOMPARE(file.size(), profile.toJson()->size() + 28);
        QCOMPARE(SecureStore::readSecret(SecureStore::masterKeyAccount)->size(), 32);

        const auto loaded = SecureStore::load();
        QVERIFY(loaded);
        QCOMPARE(loaded->userName, profile.userName);
        QCOMPARE(loaded->contacts, profile.contacts);
    }

    void savesDifferInBytesNotLength()
    {
        const Profile profile = sampleProfile();
        QVERIFY(SecureStore::save(profile));
        const QByteArray first = readFile(profilePath());
        QVERIFY(SecureStore::save(profile));
        const QByteArray second = readFile(profilePath());
        QCOMPARE(first.size(), second.size());
        QVERIFY(first != second);
        // The first 12 bytes differ between two saves of the same profile, so each save starts
        // from fresh bytes.
        QVERIFY(first.left(12) != second.left(12));
    }

    void anyFlippedByteGivesNoValue_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("nonce") << 0;
        QTest::newRow("ciphertext") << 20;
        // A negative offset counts from the end, so -1 is the last byte.
        QTest::newRow("tag") << -1;
    }
    void anyFlippedByteGivesNoValue()
    {
        QFETCH(int, offset);
        QVERIFY(SecureStore::save(sampleProfile()));
        QByteArray bytes = readFile(profilePath());
        const qsizetype at = offset < 0 ? bytes.size() + offset : offset;
        // Flipping the lowest bit is enough to make the load fail.
        bytes[at] = char(bytes[at] ^ 0x01);
        writeFile(profilePath(), bytes);
        QVERIFY(!SecureStore::load());
    }

    void tooShortFileGivesNoValue()
    {
        // 27 bytes is one short of the 28-byte overhead, so the file cannot hold even an empty
        // sealed text.
        writeFile(profilePath(), QByteArray(27, 'x'));
        QVERIFY(!SecureStore::load());
    }

    void loadWithoutFileCreatesNoKey()
    {
        // With no file, reading reports noFile and creates no key.
        QCOMPARE(SecureStore::read().outcome, LoadOutcome::noFile);
        QVERIFY(!SecureStore::readSecret(SecureStore::masterKeyAccount));
    }

    void lostKeyMeansNoValueAndOriginalIsKeptAside()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray original = readFile(profilePath());
        QVERIFY(SecureStore::removeSecret(SecureStore::masterKeyAccount));

        QVERIFY(!SecureStore::load());
        // The failed load still leaves a new 32-byte key behind.
        QCOMPARE(SecureStore::readSecret(SecureStore::masterKeyAccount)->size(), 32);

        // The save keeps the unreadable original aside byte for byte, and the new file opens with
        // the new key.
        QVERIFY(SecureStore::save(Profile()));
        const QStringList copies = asideCopies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(SecureStore::directory() + u'/' + copies.first()), original);
        QVERIFY(SecureStore::load());
    }

    // A profile whose contact list fails as a whole reads with no contacts; the stored original survives
    // the save that follows, whatever step of it fails: the file keeps its name, holding the original or
    // the new profile, and a copy of the original is kept exactly when the new one took its place.
    void damagedListKeepsACopyBeforeTheNextSave_data()
    {
        QTest::addColumn<std::optional<test::DiskFaults::Call>>("fault");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("replaced");
        // With no fault the save goes through and keeps one copy.
        const std::optional<test::DiskFaults::Call> none;
        QTest::newRow("saved") << none << 0 << QString() << true;
        // The failure text carries the system's message for the injected error.
        QTest::newRow("disk full") << std::optional(test::DiskFaults::Call::write) << ENOSPC
                                   << "the file could not be written (No space left on device)" << false;
        QTest::newRow("data never reached the disk")
            << std::optional(test::DiskFaults::Call::fdatasync) << EIO
            << "the file could not be written (Input/output error)" << false;
        // Flushing the folder after the copy's second name fails: nothing is replaced without it.
        QTest::newRow("copy's name never reached the disk")
            << std::optional(test::DiskFaults::Call::fsync) << EIO
            << "the earlier file, which could not be read whole, could not be kept aside (Input/output "
               "error)"
            << false;
        // A file system without hard links gets a flushed copy instead.
        QTest::newRow("no hard links")
            << std::optional(test::DiskFaults::Call::link) << EPERM << QString() << true;
    }
    void damagedListKeepsACopyBeforeTheNextSave()
    {
        QFETCH(std::optional<test::DiskFaults::Call>, fault);
        QFETCH(int, error);
        QFETCH(QString, failure);
        QFETCH(bool, replaced);
        const QByteArray sealed = writeFallbackProfile();
        QVERIFY(!sealed.isEmpty());

        // The load succeeds with the fallback: the name is read, the contacts are empty, and
        // nothing has been copied yet.
        const auto loaded = SecureStore::load();
        QVERIFY(loaded);
        QCOMPARE(loaded->userName, QStringLiteral("Ada"));
        QVERIFY(loaded->contacts.empty());
        QVERIFY(asideCopies().isEmpty());

        // Makes the next call of that kind fail with the given error.
        if (fault)
            test::DiskFaults::failNext(*fault, error);
        Profile changed = *loaded;
        changed.userName = QStringLiteral("Ada L.");
        const SecureStore::SaveResult result = SecureStore::save(changed);
        // A save counts as done exactly when no failure text is expected.
        QCOMPARE(result.saved, failure.isEmpty());
        QCOMPARE(result.failure, failure);
        QCOMPARE(asideCopies().size(), replaced ? 1 : 0);
        QCOMPARE(result.keptAside.has_value(), replaced);
        if (replaced) {
            QCOMPARE(*result.keptAside, SecureStore::directory() + u'/' + asideCopies().first());
            // The copy holds the original sealed bytes, and the new file opens with the changed
            // name.
            QCOMPARE(readFile(*result.keptAside), sealed);
            QCOMPARE(SecureStore::load()->userName, changed.userName);
        } else {
            // On failure the original file is untouched and no copy is left.
            QCOMPARE(readFile(profilePath()), sealed);
        }
        // Once this run has written the file itself, later saves replace it normally; until then the next
        // save keeps the copy.
        QVERIFY(SecureStore::save(changed));
        QVERIFY(SecureStore::save(changed));
        QCOMPARE(asideCopies().size(), 1);
        QCOMPARE(readFile(SecureStore::directory() + u'/' + asideCopies().first()), sealed);
        const QStringList names = QDir(SecureStore::directory()).entryList(QDir::Files);
        // Only the profile file and its copy remain; no partial file is left behind.
        QCOMPARE(names, (QStringList{QStringLiteral("profile.enc"), asideCopies().first()}));
    }

    // The keyring's item changed under a running state, as a keyring manager or reset would: a removed key
    // is stored again before the next write, so the file still opens at the next start; another key stops
    // every write, which says so; removed from a keyring locked since, the save waits for an unlock.
    void keyringItemChangedUnderARunningState_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        QTest::newRow("removed") << "remove" << QString();
        QTest::newRow("replaced") << "replace"
                                  << "the system keyring now holds another key for it";
        QTest::newRow("removed, then locked") << "remove and lock" << keyringLocked;
        // The daemon read again from disk holds the item in a locked collection: the save goes on.
        QTest::newRow("keyring restarted, locked") << "restart" << QString();
    }
    void keyringItemChangedUnderARunningState()
    {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        ServiceSettings settings;
        settings.timings.saveRetryMilliseconds = 60 * 1000;
        settings.timings.noticeMilliseconds = 60 * 1000;
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray key = *SecureStore::readSecret(SecureStore::masterKeyAccount);
        // The state saves through its saver and has read the key once the first flush succeeds.
        AppState state(settings);
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Before"); });
        QVERIFY(state.saver().flush());
        // Kept to show that a failed save leaves the file byte for byte.
        const QByteArray stored = readFile(profilePath());

        const QByteArray other = *Crypto::randomBytes(32);
        // Each row changes the keyring item in one way after the state has read the key.
        if (change == u"replace")
            QVERIFY(Keyring::write(SecureStore::masterKeyAccount, other));
        else if (change == u"restart")
            QVERIFY(endKeyringDaemon());
        else
            QVERIFY(Keyring::remove(SecureStore::masterKeyAccount));
        if (change == u"remove and lock")
            QVERIFY(lockDefaultCollection());
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("After"); });
        // flush succeeds exactly when no failure is expected, and its failure text is then empty.
        QCOMPARE(state.saver().flush(), failure.isEmpty());
        QCOMPARE(state.saver().failure().value_or(QString()), failure);
        if (!failure.isEmpty()) {
            // The toast wraps the failure text in a fixed sentence.
            QCOMPARE(state.toast(), QStringLiteral("Couldn't save your data: %1.").arg(failure));
            QCOMPARE(readFile(profilePath()), stored);
        }
        if (change == u"replace") {
            // A replaced key is never overwritten with the key the state holds.
            QCOMPARE(Keyring::read(SecureStore::masterKeyAccount).value, other);
            return;
        }
        if (change == u"restart") {
            // A restarted keyring holds the item in a locked collection; the test unlocks it to
            // read the item back.
            QVERIFY(Keyring::defaultCollectionLocked());
            QVERIFY(unlockDefaultCollection());
        }
        if (change == u"remove and lock") {
            // After removal and lock the saver asks for an unlock; once unlocked, it retries until
            // the failure clears.
            QVERIFY(state.saver().needsUnlock());
            QVERIFY(unlockDefaultCollection());
            state.saver().unlock();
            QTRY_VERIFY(!state.saver().failure());
        }
        // In every row but replace, the original key is back in the keyring and the file holds the
        // later name.
        QCOMPARE(Keyring::read(SecureStore::masterKeyAccount).value, key);
        QCOMPARE(SecureStore::read().profile->userName, QStringLiteral("After"));
    }

    void unencodableProfileWritesNothing()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray before = readFile(profilePath());
        Profile broken = sampleProfile();
        // NaN cannot be written as JSON, so the save fails before touching the file.
        broken.expenses.push_back(Expense{.amount = std::numeric_limits<double>::quiet_NaN()});
        QVERIFY(!SecureStore::save(broken));
        QCOMPARE(readFile(profilePath()), before);
    }

    void secrets()
    {
        // An empty secret is stored and reads back as present and empty, unlike an account never
        // written, which reads as absent.
        SecureStore::writeSecret(QByteArray(), SecureStore::mailPasswordAccount);
        const auto empty = SecureStore::readSecret(SecureStore::mailPasswordAccount);
        QVERIFY(empty);
        QVERIFY(empty->isEmpty());

        SecureStore::writeSecret(QByteArrayLiteral("first"), SecureStore::mailPasswordAccount);
        // A second write replaces the first; non-ASCII UTF-8 bytes come back unchanged.
        SecureStore::writeSecret(QByteArrayLiteral("sécond"), SecureStore::mailPasswordAccount);
        QCOMPARE(QString::fromUtf8(*SecureStore::readSecret(SecureStore::mailPasswordAccount)),
                 QStringLiteral("sécond"));
        QVERIFY(!SecureStore::readSecret(SecureStore::apolloKeyAccount));
    }

    void eraseAllRemovesFolderAndEveryItem()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        SecureStore::writeSecret(QByteArrayLiteral("pw"), SecureStore::mailPasswordAccount);
        SecureStore::writeSecret(QByteArrayLiteral("key"), SecureStore::apolloKeyAccount);
        const QString folder = SecureStore::directory();

        // Erasing removes the folder and all three keyring accounts.
        QVERIFY(SecureStore::eraseAll().complete());
        QVERIFY(!QFileInfo::exists(folder));
        for (const QString& account :
             {SecureStore::masterKeyAccount, SecureStore::mailPasswordAccount, SecureStore::apolloKeyAccount})
            QVERIFY2(!SecureStore::readSecret(account), qPrintable(account));
    }

    void writeFailuresKeepTheStoredFile_data()
    {
        QTest::addColumn<test::DiskFaults::Call>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("disk full") << test::DiskFaults::Call::write << ENOSPC
                                   << "the file could not be written (No space left on device)" << false;
        QTest::newRow("data never reached the disk")
            << test::DiskFaults::Call::fdatasync << EIO
            << "the file could not be written (Input/output error)" << false;
        // The new file is in place, but the rename may not outlast a power cut: still not a success.
        QTest::newRow("rename never reached the disk")
            << test::DiskFaults::Call::fsync << EIO << "the file could not be written (Input/output error)"
            << true;
    }
    void writeFailuresKeepTheStoredFile()
    {
        QFETCH(test::DiskFaults::Call, step);
        QFETCH(int, error);
        QFETCH(QString, failure);
        QFETCH(bool, replaced);
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray before = readFile(profilePath());

        // Makes the chosen step of the next save fail.
        test::DiskFaults::failNext(step, error);
        const SecureStore::SaveResult result = SecureStore::save(Profile());
        QVERIFY(!result);
        QCOMPARE(result.failure, failure);
        // Whatever step fails, only the profile file remains; no temporary file is left.
        QCOMPARE(QDir(SecureStore::directory()).entryList(QDir::Files),
                 QStringList{QStringLiteral("profile.enc")});
        // replaced tells whether the new file took the old one's place.
        QCOMPARE(readFile(profilePath()) == before, !replaced);
        // An empty name means the new, empty profile is the one on disk.
        QCOMPARE(SecureStore::load()->userName.isEmpty(), replaced);
        // A file this run wrote, even one whose sync failed, is replaced normally afterwards.
        QVERIFY(SecureStore::save(sampleProfile()));
        // No copy is kept, since this run wrote the file.
        QVERIFY(asideCopies().isEmpty());
    }

    void loadRemovesWhatInterruptedSavesLeft()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QString folder = SecureStore::directory();
        // The profile, a three-character suffix, a kept-aside copy and a name without the dot all
        // stay.
        const QStringList kept = {QStringLiteral("profile.enc"), QStringLiteral("profile.enc.Ab1"),
                                  QStringLiteral("profile.enc.unreadable-20261214T090000Z"),
                                  QStringLiteral("profile.encXAb12Cd")};
        // mid(1) skips the profile, which the save already wrote. The two names with a
        // six-character suffix after profile.enc. are the ones a load is expected to remove.
        for (const QString& name : kept.mid(1) + QStringList{QStringLiteral("profile.enc.Ab12Cd"),
                                                             QStringLiteral("profile.enc.000000")})
            writeFile(folder + u'/' + name, "left over");

        QCOMPARE(SecureStore::read().outcome, LoadOutcome::loaded);
        QStringList names = QDir(folder).entryList(QDir::Files);
        QStringList expected = kept;
        // Both lists are sorted before they are compared.
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
    }

    void lockedAtStartNeitherMovesNorReplacesTheFile()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray stored = readFile(profilePath());
        QVERIFY(lockDefaultCollection());
        // A locked keyring stops the save.
        QCOMPARE(SecureStore::save(Profile()).failure, keyringLocked);

        const SecureStore::LoadResult locked = SecureStore::read();
        // Reading reports keyUnavailable and gives no profile.
        QCOMPARE(locked.outcome, LoadOutcome::keyUnavailable);
        QVERIFY(!locked.profile);

        // Unlocked later in the same run: the unread file still stands until it has been read.
        QVERIFY(unlockDefaultCollection());
        // Even with the key available, a save is refused until the file has been read once.
        QCOMPARE(SecureStore::save(Profile()).failure,
                 QStringLiteral("the stored data has not been opened yet"));
        QCOMPARE(readFile(profilePath()), stored);
        QVERIFY(asideCopies().isEmpty());

        // Reading opens the file, after which a save goes through.
        const SecureStore::LoadResult opened = SecureStore::read();
        QCOMPARE(opened.outcome, LoadOutcome::loaded);
        QCOMPARE(opened.profile->userName, sampleProfile().userName);
        QVERIFY(SecureStore::save(*opened.profile));
    }

    void keyInALockedSecondCollectionIsNeverReplaced()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray stored = readFile(profilePath());
        const QByteArray key = *SecureStore::readSecret(SecureStore::masterKeyAccount);
        // Moves the key into a second collection that is locked.
        QVERIFY(SecureStore::removeSecret(SecureStore::masterKeyAccount));
        const QByteArray second = test::storeInLockedSecondCollection(SecureStore::masterKeyAccount, key);
        QVERIFY(!second.isEmpty());
        // The locked collection hides the key from a read, but presence still finds it.
        QCOMPARE(Keyring::read(SecureStore::masterKeyAccount).status, Keyring::Status::notFound);
        QCOMPARE(Keyring::presence(SecureStore::masterKeyAccount), Keyring::Presence::present);

        // The store reports the keyring as locked and never makes a new key over the hidden one.
        QCOMPARE(SecureStore::save(Profile()).failure, keyringLocked);
        QCOMPARE(SecureStore::read().outcome, LoadOutcome::keyUnavailable);
        QCOMPARE(Keyring::read(SecureStore::masterKeyAccount).status, Keyring::Status::notFound);
        QCOMPARE(readFile(profilePath()), stored);
        QVERIFY(asideCopies().isEmpty());

        // Once that collection is open, the same file reads with the same key.
        QVERIFY(test::unlockCollection(second));
        // The same file reads with the same key once that collection is open.
        QCOMPARE(SecureStore::read().profile->userName, sampleProfile().userName);
    }

    void damagedFileReadsAsUnreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 20 bytes is shorter than the overhead; 64 bytes is long enough but was not sealed under
        // the key.
        QTest::newRow("too short") << QByteArray(20, 'x');
        QTest::newRow("not sealed under the key") << QByteArray(64, 'x');
    }
    void damagedFileReadsAsUnreadable()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(SecureStore::save(sampleProfile()));
        writeFile(profilePath(), bytes);
        QCOMPARE(SecureStore::read().outcome, LoadOutcome::unreadable);
        // The next save keeps the unreadable file aside.
        QVERIFY(SecureStore::save(Profile()));
        QCOMPARE(asideCopies().size(), 1);
    }

    // The file is opened in pieces: a file of many pieces reads back whole, and damage in a later piece or
    // in the tag, or a file cut short, leaves it unreadable.
    void largeFileReadsOnlyWhole_data()
    {
        // The byte changed, counted from the end when negative; none when `at` is zero.
        QTest::addColumn<qsizetype>("at");
        // Bytes cut from the end of the file.
        QTest::addColumn<qsizetype>("cutBy");
        QTest::newRow("whole") << qsizetype(0) << qsizetype(0);
        // 300 KiB into a file of more than 400 KiB.
        QTest::newRow("a later piece changed") << qsizetype(300 * 1024) << qsizetype(0);
        QTest::newRow("the tag changed") << qsizetype(-1) << qsizetype(0);
        QTest::newRow("cut short") << qsizetype(0) << qsizetype(1);
    }
    void largeFileReadsOnlyWhole()
    {
        QFETCH(qsizetype, at);
        QFETCH(qsizetype, cutBy);
        Profile large = sampleProfile();
        // 400 × 1024 characters make the sealed file span many pieces.
        large.business = QString(400 * 1024, u'b');
        QVERIFY(SecureStore::save(large));
        QByteArray bytes = readFile(profilePath());
        if (at != 0) {
            const qsizetype index = at > 0 ? at : bytes.size() + at;
            bytes[index] = char(bytes[index] ^ 1);
        }
        bytes.chop(cutBy);
        writeFile(profilePath(), bytes);
        const SecureStore::LoadResult loaded = SecureStore::read();
        // Only an untouched file counts as whole.
        const bool whole = at == 0 && cutBy == 0;
        QCOMPARE(loaded.outcome, whole ? LoadOutcome::loaded : LoadOutcome::unreadable);
        if (whole)
            QCOMPARE(loaded.profile->toJson(), large.toJson());
    }

    // A keyring locked before the key was ever read (a first start): saves fail without an unlock prompt and
    // offer to unlock; the offer asks once however often it is pressed, and once unlocked one save writes
    // every change. The key read then is kept: a keyring locked later stops no save and raises no prompt.
    void lockedKeyringAtASaveNeverPrompts()
    {
        ServiceSettings settings;
        settings.timings.saveRetryMilliseconds = 60 * 1000;
        // Counts the unlock requests the keyring receives.
        test::UnlockWatch watch;
        QVERIFY(watch.active());
        // Locked before the state exists, so no key has been read yet.
        QVERIFY(lockDefaultCollection());
        AppState state(settings);
        for (const QString& typed : {QStringLiteral("A"), QStringLiteral("Ad"), QStringLiteral("Ada")})
            state.updateProfile([&typed](Profile& p) { p.userName = typed; });
        // Three edits cause no unlock prompt; the save fails and offers an unlock.
        QCOMPARE(watch.unlockRequests(), 0);
        QCOMPARE(state.saver().failure(), keyringLocked);
        QVERIFY(state.saver().needsUnlock());

        // Two presses send one request.
        state.saver().unlock();
        state.saver().unlock();
        QVERIFY(state.saver().unlocking());
        QCOMPARE(watch.unlockRequests(), 1);
        // Nobody answers the prompt in the test session: it ends dismissed, and the save still fails.
        QTRY_VERIFY(!state.saver().unlocking());
        QCOMPARE(state.saver().failure(), keyringLocked);

        // With the collection unlocked, one more press lets the retry read the key and save the
        // last edit.
        QVERIFY(unlockDefaultCollection());
        state.saver().unlock();
        QTRY_VERIFY(!state.saver().failure());
        QVERIFY(!state.saver().needsUnlock());
        QVERIFY(state.saver().flush());
        QCOMPARE(SecureStore::load()->userName, QStringLiteral("Ada"));

        // Locked again: the key already read lets the save go on with no new prompt.
        const int prompts = watch.unlockRequests();
        QVERIFY(lockDefaultCollection());
        state.updateProfile([](Profile& p) { p.userName = QStringLiteral("Locked"); });
        QVERIFY(state.saver().flush());
        QCOMPARE(watch.unlockRequests(), prompts);
        QVERIFY(unlockDefaultCollection());
        QCOMPARE(SecureStore::load()->userName, QStringLiteral("Locked"));
    }

    // The key and the profile read ahead at start-up serve the first load only: a keyring locked then still
    // takes the ordinary path, a key replaced before the first load is not sealed over or read with the old
    // one, a file replaced after the read ahead is read as it is now, and a damaged file is reported
    // unreadable and kept, as the ordinary path does.
    void readAheadServesTheFirstLoadOnly_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("userName");
        const QString sampleName = sampleProfile().userName;
        QTest::newRow("nothing") << QString() << sampleName;
        QTest::newRow("dropped") << QStringLiteral("drop") << sampleName;
        QTest::newRow("keyring locked") << QStringLiteral("lock") << sampleName;
        QTest::newRow("key replaced") << QStringLiteral("erase") << sampleName;
        QTest::newRow("file replaced") << QStringLiteral("replace") << QStringLiteral("Grace");
        QTest::newRow("damaged") << QStringLiteral("damage") << QString();
    }
    void readAheadServesTheFirstLoadOnly()
    {
        QFETCH(QString, before);
        QFETCH(QString, userName);
        // A second profile is sealed first under the same key, so its bytes can replace the file
        // later.
        Profile other = sampleProfile();
        other.userName = QStringLiteral("Grace");
        QVERIFY(SecureStore::save(other));
        const QByteArray otherSealed = readFile(profilePath());
        QVERIFY(SecureStore::save(sampleProfile()));
        QByteArray stored = readFile(profilePath());
        if (before == u"damage") {
            // Flips one bit in the middle of the file.
            stored[stored.size() / 2] = char(stored[stored.size() / 2] ^ 0x20);
            writeFile(profilePath(), stored);
        }
        if (before == u"lock")
            QVERIFY(lockDefaultCollection());
        SecureStore::readProfileAhead();
        // The key is read ahead unless the keyring is locked.
        QCOMPARE(SecureStore::masterKeyReadAhead(), before != u"lock");
        if (before == u"drop")
            SecureStore::dropProfileReadAhead();
        // Erasing and saving again makes a new key and a new file after the read ahead.
        if (before == u"erase") {
            QVERIFY(SecureStore::eraseAll().complete());
            QVERIFY(SecureStore::save(sampleProfile()));
        }
        // The file is replaced through a rename, so the read ahead holds bytes from a file that is
        // no longer there.
        if (before == u"replace") {
            const QString next = profilePath() + QStringLiteral(".next");
            QFile file(next);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(otherSealed), otherSealed.size());
            file.close();
            QVERIFY(std::rename(QFile::encodeName(next).constData(),
                                QFile::encodeName(profilePath()).constData()) == 0);
        }

        if (before == u"lock") {
            // While locked, reading reports keyUnavailable and leaves the file; after the unlock
            // the ordinary read succeeds.
            QCOMPARE(SecureStore::read().outcome, LoadOutcome::keyUnavailable);
            QCOMPARE(readFile(profilePath()), stored);
            QVERIFY(unlockDefaultCollection());
        }
        const SecureStore::LoadResult loaded = SecureStore::read();
        if (before == u"damage") {
            // A damaged file is reported unreadable and left in place; reading alone makes no
            // copy.
            QCOMPARE(loaded.outcome, LoadOutcome::unreadable);
            QCOMPARE(readFile(profilePath()), stored);
            return;
        }
        QCOMPARE(loaded.outcome, LoadOutcome::loaded);
        QCOMPARE(loaded.profile->userName, userName);
        // No row leaves a copy aside.
        QVERIFY(asideCopies().isEmpty());
    }

    // Runs last: the keyring stays locked for the rest of this process.
    void lockedKeyringNeverMakesAKeyNorLosesTheFile()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray stored = readFile(profilePath());
        QVERIFY(lockDefaultCollection());
        // A locked keyring reads as unavailable, not as not found.
        QCOMPARE(Keyring::read(SecureStore::masterKeyAccount).status, Keyring::Status::unavailable);

        // Neither load nor save makes a key; the file stays and no copy is kept.
        QVERIFY(!SecureStore::load());
        QVERIFY(!SecureStore::save(Profile()));
        QCOMPARE(readFile(profilePath()), stored);
        QVERIFY(asideCopies().isEmpty());
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_securestore.moc"
