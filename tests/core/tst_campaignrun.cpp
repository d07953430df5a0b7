/*
 * Tests e-mail campaigns: first-name extraction, filling the {name} placeholder with the footer
 * added, choosing recipients by audience, and full runs of a CampaignRunner through the test SMTP
 * fixture. init bumps a run counter and builds a fresh AppState on a wiped store; campaign() then
 * fills the profile with a user name, mail account, contacts and one campaign, and stores the mail
 * password. Tests connect to progressChanged to change conditions at a chosen recipient: a wrong
 * password, a failing disk write or the campaign's deletion. Each one then checks which mails
 * arrived, the progress texts, and the campaign's stored count and status.
 */
#include "AsyncTest.h"
#include "DiskFaults.h"
#include "MailPeers.h"

#include "model/AppState.h"
#include "model/CampaignRun.h"
#include "operations/AcquisitionOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// The footer a run appends when the user name is "Mira", as campaign() sets it.
const QString footer =
    QStringLiteral("\n\n\u2014\nYou're receiving this from Mira. Reply \"unsubscribe\" to stop.");

// Builds a contact whose stage comes from its raw string, "lead" unless given.
Contact contact(const QString& name, const QString& email, const QString& stage = QStringLiteral("lead"))
{
    Contact c;
    c.name = name;
    c.email = email;
    c.stage = Stored<ContactStage>::fromRawValue(stage);
    return c;
}

// The message text without the line end the encoder puts after the last line.
QString sentText(const ReceivedMail& mail)
{
    // Every trailing newline is removed, not just one.
    QString text = mail.text();
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace

// A campaign run: recipients, personal text and footer, one connection per recipient through the test
// SMTP server, and what a failure leaves on the campaign.
class TestCampaignRun : public QObject {
    Q_OBJECT
    ServiceSettings m_settings;
    // Rebuilt in init and reset in cleanup; storesTheCountAfterEachRecipient also resets and
    // rebuilds it mid-test.
    std::unique_ptr<AppState> m_state;
    // Incremented in each init and built into every address, so each test uses new addresses.
    int m_runs = 0;

    // A unique address per test run, so runs side by side never meet in the spool.
    QString address(const QString& user)
    {
        return QStringLiteral("%1.%2.%3@example.org")
            .arg(user)
            .arg(QCoreApplication::applicationPid())
            .arg(m_runs);
    }

    Campaign campaign(std::vector<Contact> contacts)
    {
        Campaign c;
        c.name = QStringLiteral("Spring");
        // The subject keeps "{name}" as is; stopsAtFirstFailure expects it unfilled in the
        // received mail.
        c.subject = QStringLiteral("Spring offer for {name}");
        // Two lower-case placeholders to fill and an upper-case "{NAME}" that must stay.
        c.body = QStringLiteral("Hi {name},\nspring slots are open. {NAME} {name}");
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        m_state->updateProfile([&](Profile& p) {
            p.userName = QStringLiteral("Mira");
            p.mail = smtp.account(QStringLiteral("mira@example.org"));
            p.contacts = std::move(contacts);
            p.campaigns = {c};
        });
        // The password goes to the secure store, not the profile; tests remove or overwrite it
        // there.
        SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_settings.timings.mail = testConnectionSettings();
        // A short pause between recipients keeps runs quick.
        m_settings.timings.campaignPauseMilliseconds = 20;
        // A notice stays up while a test reads it.
        m_settings.timings.noticeMilliseconds = 60 * 1000;
    }

    void init()
    {
        // The counter changes before the state is built, so every address used by this test is
        // new.
        ++m_runs;
        QVERIFY(SecureStore::eraseAll().complete());
        m_state = std::make_unique<AppState>(m_settings);
    }

    void cleanup() { m_state.reset(); }

    void firstName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        // Only spaces separate words: leading spaces are skipped, a tab keeps the name whole, and
        // a name of spaces alone is returned unchanged.
        QTest::newRow("two words") << "Ana Ruiz"
                                   << "Ana";
        QTest::newRow("leading blanks") << "  Ana Ruiz"
                                        << "Ana";
        QTest::newRow("one word") << "Ana"
                                  << "Ana";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only, kept whole") << "   "
                                                 << "   ";
        QTest::newRow("a tab is no separator") << "Ana\tRuiz"
                                               << "Ana\tRuiz";
    }

    void firstName()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QCOMPARE(Campaigns::firstName(name), first);
    }

    void messageFillsEveryPlaceholderAndAddsFooter_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected");
        // Only the exact lower-case {name} is replaced, every occurrence.
        QTest::newRow("every {name}, other capitals kept")
            << "Hi {name}! {Name} {name}"
            << "Ana"
            << "Mira"
            << "Hi Ana! {Name} Ana\n\n\u2014\nYou're receiving this from Mira. Reply \"unsubscribe\" to "
               "stop.";
        // A first name containing "{name}" is inserted once and not expanded again.
        QTest::newRow("replacement not searched again")
            << "{name}"
            << "{name}x"
            << "Mira"
            << "{name}x\n\n\u2014\nYou're receiving this from Mira. Reply \"unsubscribe\" to stop.";
        // An empty user name leaves "from ." in the footer.
        QTest::newRow("empty user name")
            << "Hello"
            << ""
            << ""
            << "Hello\n\n\u2014\nYou're receiving this from . Reply \"unsubscribe\" to stop.";
    }

    void messageFillsEveryPlaceholderAndAddsFooter()
    {
        QFETCH(QString, body);
        QFETCH(QString, first);
        QFETCH(QString, user);
        QFETCH(QString, expected);
        QCOMPARE(Campaigns::message(body, first, user), expected);
    }

    void recipients_data()
    {
        QTest::addColumn<QString>("audience");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("everyone with an address, any stage") << "all" << QStringList{"A", "B", "C", "E"};
        QTest::newRow("one stage") << "lead" << QStringList{"A", "E"};
        QTest::newRow("nobody") << "past" << QStringList{};
    }

    void recipients()
    {
        QFETCH(QString, audience);
        QFETCH(QStringList, names);
        // A and E share an address, C's is one space, D's is empty; "all" drops only D, so a
        // blank-space address counts and duplicates are kept.
        const std::vector<Contact> contacts{contact("A", "a@x.org"), contact("B", "b@x.org", "active"),
                                            contact("C", " ", "prospect"), contact("D", "", "lead"),
                                            contact("E", "a@x.org")};
        Campaign c;
        c.audience = Stored<CampaignAudience>::fromRawValue(audience);
        QStringList found;
        for (const Contact& r : Campaigns::recipients(c, contacts))
            found.append(r.name);
        QCOMPARE(found, names);
    }

    // Five recipients, the fourth without a usable address: three arrive in order, each with its first
    // name and the footer; the fourth stops the run with its reason and the fifth is never tried.
    void stopsAtFirstFailure_data()
    {
        QTest::addColumn<QString>("fourth");
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("reason");
        QTest::newRow("malformed address")
            << "dan at example" << false
            << "\u201Cdan at example\u201D is not one e-mail address, so nothing was sent.";
        QTest::newRow("server refuses the login")
            << QString() << true << "535 5.7.8 Authentication credentials invalid";
    }

    void stopsAtFirstFailure()
    {
        QFETCH(QString, fourth);
        QFETCH(bool, wrongPassword);
        QFETCH(QString, reason);
        const QStringList emails{address("ana"), address("ben"), address("cy"),
                                 fourth.isEmpty() ? address("dan") : fourth, address("eve")};
        const Campaign c =
            campaign({contact("Ana Ruiz", emails[0]), contact("Ben", emails[1], "active"),
                      contact("  Cy Lee", emails[2]), contact("Dan", emails[3]), contact("Eve", emails[4])});
        CampaignRunner* runner = m_state->operations().acquisition().campaignRunner(c.id);
        // Asking again for the same id returns the same runner.
        QCOMPARE(m_state->operations().acquisition().campaignRunner(c.id), runner);
        QSignalSpy progress(runner, &CampaignRunner::progressChanged);
        // The password is read again before each recipient: a wrong one from the fourth on.
        if (wrongPassword)
            connect(runner, &CampaignRunner::progressChanged, this, [](const QString& text) {
                // Writing the wrong password when the fourth recipient's progress appears makes
                // only that login fail.
                if (text.startsWith(u"Sending 4 "))
                    SecureStore::writeSecret(QByteArrayLiteral("wrong"), SecureStore::mailPasswordAccount);
            });

        // run() awaits the task; the run reports ok even though it stopped early.
        QVERIFY(run(runner->run()).ok());

        const SmtpPeer smtp = SmtpPeer::fromFixture();
        QStringList arrivals;
        // The fixture's spool may hold other runs' mail, so only this run's addresses are kept.
        for (const ReceivedMail& mail : smtp.received()) {
            if (emails.contains(mail.to.value(0)))
                arrivals.append(mail.to.value(0));
        }
        QCOMPARE(arrivals, emails.first(3));
        const QStringList firstNames{"Ana", "Ben", "Cy"};
        for (int i = 0; i < 3; ++i) {
            const ReceivedMail mail = smtp.receivedFor(emails[i]).value(0);
            QCOMPARE(mail.header("Subject"), QStringLiteral("Spring offer for {name}"));
            // "  Cy Lee" yields "Cy"; {NAME} is left untouched.
            QCOMPARE(sentText(mail),
                     "Hi " + firstNames[i] + ",\nspring slots are open. {NAME} " + firstNames[i] + footer);
        }
        QVERIFY(smtp.receivedFor(emails[4]).isEmpty());

        QStringList shown;
        for (const QList<QVariant>& args : progress)
            shown.append(args.value(0).toString());
        // Four "Sending" texts, then the stop text naming the fourth address and the reason.
        QCOMPARE(shown, (QStringList{"Sending 1 of 5…", "Sending 2 of 5…", "Sending 3 of 5…",
                                     "Sending 4 of 5…", "Stopped at " + emails[3] + ": " + reason}));
        QCOMPARE(runner->progress(), shown.last());
        const Campaign after = m_state->profile().campaigns.front();
        QCOMPARE(after.sentCount, qint64(3));
        // A stopped run stays a draft with the count it reached, yet records a sent time.
        QCOMPARE(after.status, CampaignStatus::draft);
        QVERIFY(after.sentAt);
        QVERIFY(!runner->running());
    }

    void completesAndRecordsTheOutcome()
    {
        // Both contacts share one address.
        const QStringList emails{address("ana"), address("ana")};
        const Campaign c = campaign({contact("Ana", emails[0]), contact("Ana Two", emails[1])});
        CampaignRunner* runner = m_state->operations().acquisition().campaignRunner(c.id);
        QSignalSpy saves(m_state.get(), &AppState::profileChanged);
        QSignalSpy running(runner, &CampaignRunner::runningChanged);
        // The run is started but not awaited, so its state can be inspected mid-run.
        auto task = runner->run();
        // While it runs the campaign is "sending" and a second start does nothing.
        QCOMPARE(m_state->profile().campaigns.front().status, CampaignStatus::sending);
        QVERIFY(runner->running());
        QVERIFY(run(runner->run()).ok());
        QVERIFY(run(std::move(task)).ok());

        // Two contacts with one address get two messages; one save at the start, one per recipient and
        // one at the end.
        QCOMPARE(SmtpPeer::fromFixture().receivedFor(emails[0]).size(), 2);
        // Two recipients: one save at the start, one per recipient and one at the end make four.
        QCOMPARE(saves.size(), 4);
        // Running turns on once and off once.
        QCOMPARE(running.size(), 2);
        const Campaign after = m_state->profile().campaigns.front();
        QCOMPARE(after.status, CampaignStatus::sent);
        QCOMPARE(after.sentCount, qint64(2));
        // A finished run clears its progress text.
        QVERIFY(runner->progress().isEmpty());
    }

    void stopsWithoutAccountOrEndsAtOnceWithoutRecipients_data()
    {
        QTest::addColumn<bool>("withRecipient");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("progress");
        // Without a password the run stops at the only recipient and stays a draft; with no
        // recipients it is marked sent at once with no progress text. Both record a sent time and
        // a count of zero.
        QTest::newRow("no password")
            << true << "draft"
            << "Stopped at solo@example.org: No mail account connected. Add one in Settings.";
        QTest::newRow("nobody to send to") << false << "sent"
                                           << "";
    }

    void stopsWithoutAccountOrEndsAtOnceWithoutRecipients()
    {
        QFETCH(bool, withRecipient);
        QFETCH(QString, status);
        QFETCH(QString, progress);
        const Campaign c = campaign(withRecipient ? std::vector{contact("Solo", "solo@example.org")}
                                                  : std::vector<Contact>{});
        // The password is removed after campaign() stored it.
        QVERIFY(SecureStore::removeSecret(SecureStore::mailPasswordAccount));
        CampaignRunner* runner = m_state->operations().acquisition().campaignRunner(c.id);
        QVERIFY(run(runner->run()).ok());
        const Campaign after = m_state->profile().campaigns.front();
        QCOMPARE(after.status.rawValue(), status);
        QCOMPARE(after.sentCount, qint64(0));
        QVERIFY(after.sentAt);
        QCOMPARE(runner->progress(), progress);
    }

    // A run confirmed for some recipients goes to exactly those. When the audience changed after the
    // confirmation counted it, nothing is sent and the new number is given, so the user is asked again.
    void sendsOnlyToTheConfirmedRecipients_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qsizetype>("recipientsNow");
        // The recipient count after the change; "swap" and "readdress" keep it at 2, so the run
        // compares the recipients themselves, not just their number.
        QTest::newRow("unchanged") << "" << qsizetype(2);
        QTest::newRow("leads added") << "add" << qsizetype(4);
        QTest::newRow("one lead swapped for another") << "swap" << qsizetype(2);
        QTest::newRow("an address changed") << "readdress" << qsizetype(2);
    }

    void sendsOnlyToTheConfirmedRecipients()
    {
        QFETCH(QString, change);
        QFETCH(qsizetype, recipientsNow);
        const QStringList emails{address("ana"), address("ben"), address("cy"), address("dee")};
        const Campaign c = campaign({contact("Ana", emails[0]), contact("Ben", emails[1])});
        // The confirmed list is taken before the contacts change.
        const std::vector<Contact> confirmed = Campaigns::recipients(c, m_state->profile().contacts);
        m_state->updateProfile([&](Profile& p) {
            if (change == u"add")
                p.contacts.insert(p.contacts.end(), {contact("Cy", emails[2]), contact("Dee", emails[3])});
            else if (change == u"swap")
                p.contacts.back() = contact("Cy", emails[2]);
            else if (change == u"readdress")
                p.contacts.back().email = emails[3];
        });
        CampaignRunner* runner = m_state->operations().acquisition().campaignRunner(c.id);
        QSignalSpy askAgain(runner, &CampaignRunner::audienceChanged);
        // The confirmed recipients are passed in; any difference from the current audience stops
        // the run before sending.
        QVERIFY(run(runner->run(std::nullopt, confirmed)).ok());

        qsizetype sent = 0;
        for (const QString& email : emails)
            sent += SmtpPeer::fromFixture().receivedFor(email).size();
        const Campaign after = m_state->profile().campaigns.front();
        if (change.isEmpty()) {
            QCOMPARE(sent, qsizetype(2));
            QCOMPARE(after.status, CampaignStatus::sent);
            QVERIFY(askAgain.isEmpty());
            return;
        }
        QCOMPARE(sent, qsizetype(0));
        QCOMPARE(after.status, CampaignStatus::draft);
        // A refused run records no sent time.
        QVERIFY(!after.sentAt);
        QCOMPARE(askAgain.size(), 1);
        // audienceChanged carries the campaign id and the current recipient count for asking
        // again.
        QCOMPARE(askAgain.front().at(0).toUuid(), c.id);
        QCOMPARE(askAgain.front().at(1).value<qsizetype>(), recipientsNow);
        QVERIFY(runner->progress().isEmpty());
    }

    // A message goes out only once the file holds the count that includes it: a save failure that passed
    // before the run stops nothing, and a count that cannot be saved stops the run before its message,
    // with a notice.
    void countThatCannotBeSavedStopsTheRun_data()
    {
        QTest::addColumn<bool>("failsDuringRun");
        QTest::newRow("a save failed before the run, then the disk recovered") << false;
        QTest::newRow("the second recipient's count cannot be saved") << true;
    }

    void countThatCannotBeSavedStopsTheRun()
    {
        QFETCH(bool, failsDuringRun);
        const QStringList emails{address("ana"), address("ben"), address("cy")};
        const Campaign c =
            campaign({contact("Ana", emails[0]), contact("Ben", emails[1]), contact("Cy", emails[2])});
        // The file holds the campaign before the failing save is set up.
        QVERIFY(m_state->saver().flush());
        // Makes the next fdatasync fail with EIO, so the save of the following change fails and
        // the saver records a failure.
        DiskFaults::failNext(DiskFaults::Call::fdatasync, EIO);
        m_state->updateProfile([](Profile& p) { p.business = QStringLiteral("Roasting"); });
        QVERIFY(!QCoro::waitFor(m_state->saver().whenWritten()));
        QVERIFY(m_state->saver().failure());
        CampaignRunner* runner = m_state->operations().acquisition().campaignRunner(c.id);
        // In the failing row the disk fails again when the second recipient's progress appears, so
        // that recipient's count cannot be saved.
        if (failsDuringRun)
            connect(runner, &CampaignRunner::progressChanged, this, [](const QString& text) {
                if (text.startsWith(u"Sending 2 "))
                    DiskFaults::failNext(DiskFaults::Call::fdatasync, EIO);
            });
        QVERIFY(run(runner->run()).ok());

        qsizetype received = 0;
        for (const QString& email : emails)
            received += SmtpPeer::fromFixture().receivedFor(email).size();
        QVERIFY(m_state->saver().flush());
        const Campaign stored = SecureStore::load()->campaigns.front();
        // After a flush the stored campaign matches the one in memory.
        QCOMPARE(stored, m_state->profile().campaigns.front());
        if (!failsDuringRun) {
            QCOMPARE(received, qsizetype(3));
            QCOMPARE(stored.sentCount, qint64(3));
            QCOMPARE(stored.status, CampaignStatus::sent);
            return;
        }
        // Only Ana's mail went out; Ben's stopped before sending, so the stored count is 1 and the
        // campaign stays a draft.
        QCOMPARE(received, qsizetype(1));
        QCOMPARE(stored.sentCount, qint64(1));
        QCOMPARE(stored.status, CampaignStatus::draft);
        QCOMPARE(runner->progress(), QStringLiteral("Stopped at %1: Your data could not be saved, so this "
                                                    "message was not sent.")
                                         .arg(emails[1]));
        QCOMPARE(m_state->toast(),
                 QStringLiteral("The campaign \u201CSpring\u201D stopped: your data could not be saved."));
    }

    // A campaign deleted during its run ends it without touching any other record.
    void deletedCampaignEndsTheRun()
    {
        const Campaign c = campaign({contact("Ana", address("ana")), contact("Ben", address("ben"))});
        Campaign other;
        m_state->updateProfile([&](Profile& p) { p.campaigns.push_back(other); });
        CampaignRunner* runner = m_state->operations().acquisition().campaignRunner(c.id);
        // Deleting the campaign when the second recipient's progress appears.
        connect(runner, &CampaignRunner::progressChanged, this, [&](const QString& text) {
            if (text.startsWith(u"Sending 2 "))
                m_state->remove(&Profile::campaigns, c.id);
        });
        QVERIFY(run(runner->run()).ok());
        // Only the other, default campaign is left, and the runner has stopped.
        QCOMPARE(m_state->profile().campaigns, std::vector<Campaign>{other});
        QVERIFY(!runner->running());
    }

    // The file holds the count reached after every recipient while the run goes on; the file as a crash
    // before the third recipient would leave it opens as a draft with that count.
    void storesTheCountAfterEachRecipient()
    {
        const QStringList emails{address("ana"), address("ben"), address("cy")};
        const Campaign c =
            campaign({contact("Ana", emails[0]), contact("Ben", emails[1]), contact("Cy", emails[2])});
        // The file holds the campaign before the run starts reading it.
        QVERIFY(m_state->saver().flush());
        CampaignRunner* runner = m_state->operations().acquisition().campaignRunner(c.id);
        const QString path = SecureStore::documentPath(SecureStore::profileName);
        // The file's bytes are only copied during the run: reading it through the store clears the
        // leftovers of a write, which would take the save under way from under the saver.
        QList<QByteArray> fileAtEachStep;
        // Snapshots the file's bytes each time a "Sending" text appears, before that recipient's
        // message goes out: three snapshots for three recipients.
        connect(runner, &CampaignRunner::progressChanged, this, [&](const QString& text) {
            if (!text.startsWith(u"Sending "))
                return;
            QFile file(path);
            fileAtEachStep.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        });
        QVERIFY(run(runner->run()).ok());
        QCOMPARE(m_state->profile().campaigns.front().sentCount, qint64(3));
        QCOMPARE(fileAtEachStep.size(), 3);

        // Destroying the state stops its saver before the snapshots are written back.
        m_state.reset();
        QList<qint64> storedAtEachStep;
        // Each snapshot is written back and loaded; their counts 0, 1, 2 show the count saved
        // before each following send.
        for (const QByteArray& bytes : std::as_const(fileAtEachStep)) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write(bytes) == bytes.size() && !bytes.isEmpty());
            file.close();
            const std::optional<Profile> stored = SecureStore::load();
            QVERIFY(stored);
            storedAtEachStep.append(stored->campaigns.front().sentCount);
        }
        QCOMPARE(storedAtEachStep, (QList<qint64>{0, 1, 2}));

        // The file as it was before the third send: a run cut short there shows two sent.
        m_state = std::make_unique<AppState>(m_settings);
        const Campaign after = m_state->profile().campaigns.front();
        QCOMPARE(after.status, CampaignStatus::draft);
        QCOMPARE(after.sentCount, qint64(2));
        QVERIFY(after.sentAt);
    }
};

// Runs the suite without a GUI; the .moc include supplies the meta-object code for the Q_OBJECT
// class declared in this .cpp.
QTEST_GUILESS_MAIN(TestCampaignRun)
#include "tst_campaignrun.moc"
