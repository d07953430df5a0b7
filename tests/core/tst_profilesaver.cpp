#include "DiskFaults.h"

#include "model/ProfileSaver.h"
#include "services/SecureStore.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace nomira;

namespace {

QString storedName()
{
    const std::optional<Profile> stored = SecureStore::load();
    return stored ? stored->userName : QStringLiteral("(none)");
}

} // namespace

// The saver on its own: a profile, the changes made to it, and the file.
class TestProfileSaver : public QObject {
    Q_OBJECT
    Profile m_profile;
    std::unique_ptr<ProfileSaver> m_saver;
    // What the file held as each write ended.
    QStringList m_written;

    void rename(const QString& name)
    {
        m_profile.userName = name;
        m_saver->changed();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(SecureStore::eraseAll().complete());
        m_profile = Profile();
        m_profile.contacts = RecordList<Contact>(std::vector<Contact>(500));
        m_written.clear();
        m_saver = std::make_unique<ProfileSaver>(m_profile, 60 * 1000);
        connect(m_saver.get(), &ProfileSaver::wrote, this,
                [this](bool saved) { m_written.append(saved ? storedName() : QStringLiteral("(failed)")); });
    }
    void cleanup() { m_saver.reset(); }

    // Changes made while a write is under way wait for it and are written together next, from the
    // profile as it stands then; each write holds the profile as it was when its write began.
    void changesDuringAWriteAreWrittenTogetherNext()
    {
        QSignalSpy taken(m_saver.get(), &ProfileSaver::taken);
        rename(QStringLiteral("One"));
        rename(QStringLiteral("Two"));
        m_profile.contacts[7].name = QStringLiteral("Changed with Three");
        rename(QStringLiteral("Three"));
        QCOMPARE(taken.size(), 3);
        QCoro::waitFor(m_saver->whenWritten());
        QCOMPARE(m_written, (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));
        QCOMPARE(SecureStore::load()->contacts[7].name, QStringLiteral("Changed with Three"));
    }

    // After a failed write, waiting for a later change ends only once the file holds it, or once a write of
    // it failed too; a failure that stands at the call is tried again at once.
    void whenWrittenWaitsPastAFailureThatStands()
    {
        test::DiskFaults::failNext(test::DiskFaults::Call::fdatasync, EIO);
        rename(QStringLiteral("Failed"));
        QTRY_VERIFY(m_saver->failure());
        rename(QStringLiteral("Recovered"));
        QVERIFY(QCoro::waitFor(m_saver->whenWritten()));
        QCOMPARE(storedName(), QStringLiteral("Recovered"));

        test::DiskFaults::failNext(test::DiskFaults::Call::fdatasync, EIO);
        rename(QStringLiteral("Lost"));
        QVERIFY(!QCoro::waitFor(m_saver->whenWritten()));
        QCOMPARE(storedName(), QStringLiteral("Recovered"));
        QVERIFY(QCoro::waitFor(m_saver->whenWritten()));
        QCOMPARE(m_written, (QStringList{QStringLiteral("(failed)"), QStringLiteral("Recovered"),
                                         QStringLiteral("(failed)"), QStringLiteral("Lost")}));
    }

    // Quitting waits for the write under way and writes what is pending on the spot.
    void flushWritesWhatIsPending()
    {
        rename(QStringLiteral("One"));
        rename(QStringLiteral("Two"));
        QVERIFY(m_saver->flush());
        QCOMPARE(m_written, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
        QVERIFY(m_saver->flush());
        QCOMPARE(m_written.size(), 2);
    }

    // Before the file is read again or erased, the write under way ends and nothing pending follows it.
    void discardDropsWhatIsPending()
    {
        rename(QStringLiteral("One"));
        rename(QStringLiteral("Two"));
        QCOMPARE(m_saver->discard(), QStringList{QStringLiteral("userName")});
        QCOMPARE(storedName(), QStringLiteral("One"));
        QVERIFY(m_saver->flush());
        QCoro::waitFor(m_saver->whenWritten());
        QVERIFY(m_written.isEmpty());
        QCOMPARE(storedName(), QStringLiteral("One"));
    }

    // A change a number of which JSON cannot hold is put back to the profile as last taken, also while
    // a write is under way; the changes taken before it are written.
    void changeThatCannotBeStoredIsPutBack()
    {
        QSignalSpy taken(m_saver.get(), &ProfileSaver::taken);
        QSignalSpy notices(m_saver.get(), &ProfileSaver::notice);
        rename(QStringLiteral("Kept"));
        m_profile.userName = QStringLiteral("Refused");
        m_profile.contacts[300].createdAt = Date{std::numeric_limits<double>::infinity()};
        m_saver->changed();
        QCOMPARE(taken.size(), 2);
        QCOMPARE(taken.at(1).at(0).toBool(), false);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(m_profile.userName, QStringLiteral("Kept"));
        QVERIFY(std::isfinite(m_profile.contacts[300].createdAt.seconds));
        QVERIFY(m_saver->flush());
        QCOMPARE(m_written, QStringList{QStringLiteral("Kept")});
    }
};

QTEST_GUILESS_MAIN(TestProfileSaver)
#include "tst_profilesaver.moc"
