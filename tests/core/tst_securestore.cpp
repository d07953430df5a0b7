#include "KeyringControl.h"

#include "services/Crypto.h"
#include "services/Keyring.h"
#include "services/SecureStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace nomira;
using nomira::test::lockDefaultCollection;

namespace {

QString profilePath()
{
    return SecureStore::directory() + QStringLiteral("/profile.enc");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

Profile sampleProfile()
{
    Profile profile;
    profile.userName = QStringLiteral("Ada Lovelace");
    profile.business = QStringLiteral("Analytical engines, consulting");
    profile.contacts.push_back(
        Contact{.name = QStringLiteral("Charles"), .email = QStringLiteral("c@example.org")});
    return profile;
}

QStringList asideCopies()
{
    return QDir(SecureStore::directory())
        .entryList({QStringLiteral("profile.enc.unreadable-*")}, QDir::Files);
}

} // namespace

class TestSecureStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(SecureStore::eraseAll().complete()); }

    void firstSaveCreatesFolderKeyAndSealedFile()
    {
        const Profile profile = sampleProfile();
        QVERIFY(!SecureStore::keychainGet(SecureStore::masterKeyAccount));
        QVERIFY(SecureStore::save(profile));

        const QFileInfo folder(SecureStore::directory());
        QCOMPARE(folder.permissions() & 0x0077, QFileDevice::Permissions());
        const QFileInfo file(profilePath());
        QCOMPARE(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(file.size(), profile.toJson()->size() + 28);
        QCOMPARE(SecureStore::keychainGet(SecureStore::masterKeyAccount)->size(), 32);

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
        QVERIFY(first.left(12) != second.left(12));
    }

    void anyFlippedByteGivesNoValue_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("nonce") << 0;
        QTest::newRow("ciphertext") << 20;
        QTest::newRow("tag") << -1;
    }
    void anyFlippedByteGivesNoValue()
    {
        QFETCH(int, offset);
        QVERIFY(SecureStore::save(sampleProfile()));
        QByteArray bytes = readFile(profilePath());
        const qsizetype at = offset < 0 ? bytes.size() + offset : offset;
        bytes[at] = char(bytes[at] ^ 0x01);
        writeFile(profilePath(), bytes);
        QVERIFY(!SecureStore::load());
    }

    void tooShortFileGivesNoValue()
    {
        writeFile(profilePath(), QByteArray(27, 'x'));
        QVERIFY(!SecureStore::load());
    }

    void loadWithoutFileCreatesNoKey()
    {
        QVERIFY(!SecureStore::load());
        QVERIFY(!SecureStore::keychainGet(SecureStore::masterKeyAccount));
    }

    void lostKeyMeansNoValueAndOriginalIsKeptAside()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray original = readFile(profilePath());
        QVERIFY(SecureStore::keychainDelete(SecureStore::masterKeyAccount));

        QVERIFY(!SecureStore::load());
        QCOMPARE(SecureStore::keychainGet(SecureStore::masterKeyAccount)->size(), 32);

        QVERIFY(SecureStore::save(Profile()));
        const QStringList copies = asideCopies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(SecureStore::directory() + u'/' + copies.first()), original);
        QVERIFY(SecureStore::load());
    }

    void damagedListKeepsACopyBeforeTheNextSave()
    {
        // A profile whose contact list fails as a whole reads with no contacts; the stored original
        // must survive the save that follows.
        const QByteArray json = R"({"userName":"Ada","contacts":[{"id":"not-a-uuid"}]})";
        const auto key = Crypto::randomBytes(32);
        QVERIFY(SecureStore::keychainSet(*key, SecureStore::masterKeyAccount));
        const QByteArray sealed = *Crypto::seal(*key, json);
        writeFile(profilePath(), sealed);

        const auto loaded = SecureStore::load();
        QVERIFY(loaded);
        QCOMPARE(loaded->userName, QStringLiteral("Ada"));
        QVERIFY(loaded->contacts.empty());
        QVERIFY(asideCopies().isEmpty());

        QVERIFY(SecureStore::save(*loaded));
        QCOMPARE(asideCopies().size(), 1);
        QCOMPARE(readFile(SecureStore::directory() + u'/' + asideCopies().first()), sealed);
        // Once this run has written the file itself, later saves replace it normally.
        QVERIFY(SecureStore::save(*loaded));
        QCOMPARE(asideCopies().size(), 1);
    }

    void unencodableProfileWritesNothing()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray before = readFile(profilePath());
        Profile broken = sampleProfile();
        broken.expenses.push_back(Expense{.amount = std::numeric_limits<double>::quiet_NaN()});
        QVERIFY(!SecureStore::save(broken));
        QCOMPARE(readFile(profilePath()), before);
    }

    void secrets()
    {
        SecureStore::setSecret(QString(), SecureStore::mailPasswordAccount);
        const auto empty = SecureStore::keychainGet(SecureStore::mailPasswordAccount);
        QVERIFY(empty);
        QVERIFY(empty->isEmpty());

        SecureStore::setSecret(QStringLiteral("first"), SecureStore::mailPasswordAccount);
        SecureStore::setSecret(QStringLiteral("sécond"), SecureStore::mailPasswordAccount);
        QCOMPARE(QString::fromUtf8(*SecureStore::keychainGet(SecureStore::mailPasswordAccount)),
                 QStringLiteral("sécond"));
        QVERIFY(!SecureStore::keychainGet(SecureStore::apolloKeyAccount));
    }

    void eraseAllRemovesFolderAndEveryItem()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        SecureStore::setSecret(QStringLiteral("pw"), SecureStore::mailPasswordAccount);
        SecureStore::setSecret(QStringLiteral("key"), SecureStore::apolloKeyAccount);
        const QString folder = SecureStore::directory();

        QVERIFY(SecureStore::eraseAll().complete());
        QVERIFY(!QFileInfo::exists(folder));
        for (const QString& account :
             {SecureStore::masterKeyAccount, SecureStore::mailPasswordAccount, SecureStore::apolloKeyAccount})
            QVERIFY2(!SecureStore::keychainGet(account), qPrintable(account));
    }

    // Runs last: the keyring stays locked for the rest of this process.
    void lockedKeyringNeverMakesAKeyNorLosesTheFile()
    {
        QVERIFY(SecureStore::save(sampleProfile()));
        const QByteArray stored = readFile(profilePath());
        QVERIFY(lockDefaultCollection());
        QCOMPARE(Keyring::read(SecureStore::masterKeyAccount).status, Keyring::Status::unavailable);

        QVERIFY(!SecureStore::load());
        QVERIFY(!SecureStore::save(Profile()));
        QCOMPARE(readFile(profilePath()), stored);
        QVERIFY(asideCopies().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_securestore.moc"
