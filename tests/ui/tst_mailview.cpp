#include "AsyncTest.h"
#include "MailPeers.h"
#include "Parts.h"
#include "StandIn.h"
#include "ViewTestMain.h"
#include "Waits.h"

#include "TestClock.h"
#include "model/AppState.h"
#include "modules/BusySpinner.h"
#include "modules/mail/MailList.h"
#include "modules/mail/MailView.h"
#include "modules/mail/MessageDetail.h"
#include "modules/mail/MessageListModel.h"
#include "modules/mail/MessageRowDelegate.h"
#include "modules/mail/RatingCard.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "operations/Outbox.h"
#include "services/localai/Engine.h"
#include "services/mail/SMTPClient.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/PrimaryButton.h"
#include "theme/SearchBox.h"
#include "theme/SideItem.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// Takes needsReply before summary so summary can default, but the Triage aggregate wants summary
// third, so the return swaps them. rating(5, "client", true) gives importance 5, category
// "client", summary "Summary." and needsReply true.
LocalAI::Triage rating(qint64 importance, const QString& category, bool needsReply,
                       const QString& summary = QStringLiteral("Summary."))
{
    return LocalAI::Triage{importance, category, summary, needsReply};
}

// Every message gets the same fixed date and no stored draft. Tests that need a draft set it
// afterwards through updateProfile.
MailMessage message(qint64 uid, const QString& from, const QString& subject, const QString& body,
                    std::optional<LocalAI::Triage> triage = std::nullopt)
{
    return MailMessage{.uid = uid,
                       .from = from,
                       .subject = subject,
                       .date = QStringLiteral("Mon, 7 Dec 2026"),
                       .body = body,
                       .triage = triage,
                       .draft = std::nullopt};
}

// The stored inbox the list tests read: newest first, rated and unrated.
std::vector<MailMessage> inbox()
{
    // Uids run 6 down to 1. Importances 5 and 4 (uids 6 and 3) are the two "important" ones and
    // also the two that need a reply, and each category appears once. Uid 2 has no rating, an
    // empty subject and an upper-case body, so it covers the unrated, "(no subject)" and
    // case-insensitive search cases.
    return {
        message(6, "Ana Ruiz <ana@client.example>", "Quote for the spring campaign", "Could you quote?",
                rating(5, "client", true)),
        message(5, "billing@tools.example", "Invoice 2291", "Your invoice is attached.",
                rating(3, "invoice", false)),
        message(4, "\"Team Weekly\" <news@weekly.example>", "This week", "Top stories",
                rating(1, "newsletter", false)),
        message(3, "<cal@meet.example>", "Call moved", "Moved to 3pm.", rating(4, "meeting", true)),
        message(2, "Sam <sam@friend.example>", "", "HELLO there, long time no see.", std::nullopt),
        message(1, "ops@host.example", "Server report", "All systems normal.", rating(2, "admin", false))};
}

// Walks the view's own list model row by row, so the result keeps display order and a comparison
// checks order as well as membership.
QList<qint64> shownUids(const MailView& view)
{
    QList<qint64> uids;
    // The model is looked up again on each pass, so the loop always reads the model the view holds
    // at that moment.
    for (int row = 0; row < test::part<MessageListModel>(view, "listModel")->rowCount(); ++row)
        uids.append(test::part<MessageListModel>(view, "listModel")->uidAt(row));
    return uids;
}

const QString triageReply =
    QStringLiteral(R"({"importance":4,"category":"client","summary":"Asks for a quote.","needsReply":true})");

} // namespace

// The inbox and its reply box, offscreen, syncing from the test Dovecot and replying through the test
// SMTP server, with the stand-in model server for ratings and drafts.
class tst_MailView : public QObject {
    Q_OBJECT

    std::unique_ptr<StandIn> m_standIn;
    // Base settings filled once in initTestCase. startState copies them and replaces only the
    // local AI part, so every state shares the same mail timings.
    ServiceSettings m_settings;
    // Replaced by each startState and reset in cleanup, so each test sees only the profile,
    // permissions and operations it set up itself.
    std::unique_ptr<AppState> m_state;

    void startState(const QJsonObject& model = {})
    {
        m_state.reset();
        m_standIn->setBehaviour(model);
        // Writes a model file at the engine's default path. cleanup deletes it again after each
        // test.
        StandIn::writeModel(Engine::defaultModelPath());
        ServiceSettings settings = m_settings;
        settings.localAI = m_standIn->engineConfig(settings.localAI);
        m_state = std::make_unique<AppState>(settings);
        m_state->startBackgroundWork();
        // Blocks until the engine reports online, so rating and drafting tests do not start before
        // the model server answers.
        QTRY_VERIFY_WITH_TIMEOUT(m_state->aiOnline(), waitTimeout);
    }

    // A mailbox that counts as connected, with the stored inbox and replies going to the test SMTP server.
    void connectForReplies(std::vector<MailMessage> messages)
    {
        // The fixture's SMTP peer supplies both the account settings and the password, so replies
        // sent from the view reach this peer.
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        // The profile change and the password are two separate stores; the mailbox counts as
        // connected only once both are set.
        m_state->updateProfile([&](Profile& p) {
            p.mail = smtp.account(QStringLiteral("mira@example.org"));
            // A non-empty IMAP host is one of the conditions for being connected; connectionTest
            // checks the others.
            p.mail.imapHost = QStringLiteral("127.0.0.1");
            p.messages = std::move(messages);
        });
        // Without this secret the view shows the invitation instead of the list, as
        // selectionSurvivesFiltersAndDisconnection shows by removing it.
        SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);
    }

    void setPermission(const char* id, Permission level)
    {
        // The capability lookup is dereferenced directly, so the id must name a known capability
        // such as "mail.read", "mail.send" or "mail.draft".
        m_state->setPermission(*Modules::capability(QString::fromLatin1(id)), level);
    }

private Q_SLOTS:
    // Connection timings are set once for the whole run; every AppState built later copies them
    // through m_settings.
    void initTestCase() { m_settings.timings.mail = testConnectionSettings(); }

    void init()
    {
        // Clears every stored secret so no password from the previous test counts as connected.
        // The test fails unless the erase reports complete.
        QVERIFY(SecureStore::eraseAll().complete());
        m_standIn = std::make_unique<StandIn>();
        startState();
    }

    void cleanup()
    {
        m_state.reset();
        m_standIn.reset();
        QFile::remove(Engine::defaultModelPath());
    }

    // Each row gives a raw From value, the name shown in the list, and the line shown in the
    // reading pane. Quotes around a name are dropped. A From value with no name keeps its brackets
    // in the list, but the pane shows the bare address.
    void senderNames_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("name"); // in the list
        QTest::addColumn<QString>("line"); // in the reading pane
        QTest::newRow("quoted name") << "\"Ana Ruiz\" <ana@x.example>"
                                     << "Ana Ruiz"
                                     << "Ana Ruiz <ana@x.example>";
        QTest::newRow("plain name") << "Sam <sam@x.example>"
                                    << "Sam"
                                    << "Sam <sam@x.example>";
        QTest::newRow("quoted name with a comma")
            << QStringLiteral("\"Müller, Jörg (Büro)\" <joerg@x.example>")
            << QStringLiteral("Müller, Jörg (Büro)")
            << QStringLiteral("Müller, Jörg (Büro) <joerg@x.example>");
        QTest::newRow("no name") << "<cal@x.example>"
                                 << "<cal@x.example>"
                                 << "cal@x.example";
        QTest::newRow("bare address") << "ops@x.example"
                                      << "ops@x.example"
                                      << "ops@x.example";
        // An empty quoted name does not count as a name, so the list keeps the whole value and the
        // pane falls back to the bare address.
        QTest::newRow("only quotes before the address") << "\"\" <q@x.example>"
                                                        << "\"\" <q@x.example>"
                                                        << "q@x.example";
        // Two addresses in one value: the list shows the value unchanged and the pane line keeps
        // only the first address.
        QTest::newRow("a list stored whole by earlier versions") << "a@x.example, b@x.example"
                                                                 << "a@x.example, b@x.example"
                                                                 << "a@x.example";
        // The right-to-left override character is not applied. Both outputs show it as the visible
        // text "<U+202E>" in front of the rest of the name.
        QTest::newRow("a name that reverses itself") << "\"\u202Eknab.test@ecnanif\" <attacker@evil.test>"
                                                     << "<U+202E>knab.test@ecnanif"
                                                     << "<U+202E>knab.test@ecnanif <attacker@evil.test>";
    }
    // Both helpers are static on MailList, so this test needs no view and no connected mailbox.
    void senderNames()
    {
        QFETCH(QString, from);
        QTEST(MailList::senderName(from), "name");
        QTEST(MailList::senderLine(from), "line");
    }

    // Only importances 3, 4 and 5 get a coloured dot (faint, warn and bad). Unrated, 1, 2 and the
    // out-of-range 9 all give a transparent colour, so no dot is drawn.
    void importanceDots_data()
    {
        QTest::addColumn<QVariant>("importance");
        QTest::addColumn<QColor>("color");
        QTest::newRow("unrated") << QVariant() << QColor(Qt::transparent);
        QTest::newRow("1") << QVariant(1) << QColor(Qt::transparent);
        QTest::newRow("2") << QVariant(2) << QColor(Qt::transparent);
        QTest::newRow("3") << QVariant(3) << Theme::faint();
        QTest::newRow("4") << QVariant(4) << Theme::warn();
        QTest::newRow("5") << QVariant(5) << Theme::bad();
        QTest::newRow("out of range") << QVariant(9) << QColor(Qt::transparent);
    }
    // dotColor is a static on the row delegate and takes the raw role value, so an invalid
    // QVariant stands for an unrated row.
    void importanceDots()
    {
        QFETCH(QVariant, importance);
        QFETCH(QColor, color);
        QCOMPARE(MessageRowDelegate::dotColor(importance), color);
    }

    // filter is the id of a side item and uids is the expected list in display order. With the
    // stored inbox, "important" keeps importances 5 and 4 but not 3, and each category filter
    // keeps exactly its one message.
    void filtersAndSearch_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("uids");
        QTest::newRow("all mail") << "all"
                                  << "" << QList<qint64>{6, 5, 4, 3, 2, 1};
        QTest::newRow("important") << "important"
                                   << "" << QList<qint64>{6, 3};
        QTest::newRow("need a reply") << "reply"
                                      << "" << QList<qint64>{6, 3};
        QTest::newRow("clients") << "client"
                                 << "" << QList<qint64>{6};
        QTest::newRow("invoices") << "invoice"
                                  << "" << QList<qint64>{5};
        QTest::newRow("meetings") << "meeting"
                                  << "" << QList<qint64>{3};
        QTest::newRow("newsletters") << "newsletter"
                                     << "" << QList<qint64>{4};
        // The search ignores case: "hello" matches uid 2's body "HELLO there".
        QTest::newRow("lower case finds capitals in a body") << "all"
                                                             << "hello" << QList<qint64>{2};
        // The search also covers the sender: "WEEKLY" matches only uid 4's display name.
        QTest::newRow("sender") << "all"
                                << "WEEKLY" << QList<qint64>{4};
        // A query of a single space still leaves all six messages shown.
        QTest::newRow("one space") << "all"
                                   << " " << QList<qint64>{6, 5, 4, 3, 2, 1};
        // Filter and search narrow together: "important" leaves uids 6 and 3, and only uid 3
        // mentions "moved".
        QTest::newRow("filter and search") << "important"
                                           << "moved" << QList<qint64>{3};
    }
    // The view is built after the profile is stored, so it reads the six messages when it is
    // constructed.
    void filtersAndSearch()
    {
        QFETCH(QString, filter);
        QFETCH(QString, query);
        QFETCH(QList<qint64>, uids);
        connectForReplies(inbox());
        MailView view(m_state.get(), &m_state->operations().mail());
        // The side item is clicked before typing, so the search runs on the already filtered list.
        test::sideItem(view, filter)->click();
        QTest::keyClicks(test::part<SearchBox>(view, "searchBox")->field(), query);

        QCOMPARE(shownUids(view), uids);
        QVERIFY(test::sideItem(view, filter)->isSelected());
        // Counts are over all stored messages whatever the filter and search; categories show none.
        QCOMPARE(test::sideItem(view, "all")->count(), std::optional(6));
        QCOMPARE(test::sideItem(view, "important")->count(), std::optional(2));
        QCOMPARE(test::sideItem(view, "reply")->count(), std::optional(2));
        // Category side items carry no count at all, which is a different value from a count of
        // zero.
        for (const char* category : {"client", "invoice", "meeting", "newsletter"})
            QCOMPARE(test::sideItem(view, category)->count(), std::nullopt);
    }

    // Row indices follow the inbox order 6 to 1. Row 2 is uid 4, whose quoted name loses its
    // quotes. Row 4 is uid 2, which has an empty subject and no rating.
    void listRows()
    {
        connectForReplies(inbox());
        MailView view(m_state.get(), &m_state->operations().mail());
        const MessageListModel* model = test::part<MessageListModel>(view, "listModel");
        QCOMPARE(model->index(2).data(MessageListModel::SenderRole).toString(),
                 QStringLiteral("Team Weekly"));
        QCOMPARE(model->index(4).data(MessageListModel::SubjectRole).toString(),
                 QStringLiteral("(no subject)"));
        // Unrated, no sync running: the start of the body.
        QCOMPARE(model->index(4).data(MessageListModel::SummaryRole).toString(),
                 QStringLiteral("HELLO there, long time no see."));
        QCOMPARE(model->index(0).data(MessageListModel::CategoryRole).toString(), QStringLiteral("client"));
        // An unrated message has an invalid category, not an empty string, so the delegate can
        // tell it apart from a rated one.
        QVERIFY(!model->index(4).data(MessageListModel::CategoryRole).isValid());
        // The account label shows the profile's email. The synced and error labels stay hidden
        // because this state has never synced. With nothing selected, the inspector shows no
        // detail page.
        QCOMPARE(test::part<QLabel>(view, "accountLabel")->text(), QStringLiteral("mira@example.org"));
        QVERIFY(test::part<QLabel>(view, "syncedLabel")->isHidden());
        QVERIFY(test::part<QLabel>(view, "errorLabel")->isHidden());
        QVERIFY(!test::showsPage(view, "inspectorStack", "detailPage"));
    }

    void selectionSurvivesFiltersAndDisconnection()
    {
        connectForReplies(inbox());
        MailView view(m_state.get(), &m_state->operations().mail());
        // Selecting through the list's current index, not view.select, checks that a plain list
        // selection reaches selectedUid and opens the reading pane.
        test::part<QListView>(view, "list")
            ->setCurrentIndex(test::part<MessageListModel>(view, "listModel")->index(4));
        QCOMPARE(view.selectedUid(), std::optional<qint64>(2));
        QVERIFY(test::showsPage(view, "inspectorStack", "detailPage"));
        QCOMPARE(test::part<QLabel>(*test::part<MessageDetail>(view, "detail"), "subjectLabel")->text(),
                 QStringLiteral("(no subject)"));
        // The rating card is hidden for uid 2 because that message has no rating.
        QVERIFY(test::part<RatingCard>(*test::part<MessageDetail>(view, "detail"), "ratingCard")->isHidden());

        // The client filter removes uid 2 from the list, yet the reading pane keeps showing it;
        // selection does not depend on the row being visible.
        test::sideItem(view, "client")->click();
        QCOMPARE(shownUids(view), QList<qint64>{6});
        QVERIFY(test::showsPage(view, "inspectorStack", "detailPage"));
        QCOMPARE(test::part<MessageDetail>(view, "detail")->uid(), 2);

        // The password goes: the invitation replaces the list, the message stays open.
        SecureStore::removeSecret(SecureStore::mailPasswordAccount);
        // An empty profile update is enough to make the view check the connection again now that
        // the password has gone; QTRY waits for the invitation page to replace the list.
        m_state->updateProfile([](Profile&) {});
        QTRY_VERIFY(test::showsPage(view, "mainStack", "invitation"));
        QVERIFY(test::showsPage(view, "inspectorStack", "detailPage"));
        // The stored messages stay, so the "all" count is still six while disconnected.
        QCOMPARE(test::sideItem(view, "all")->count(), std::optional(6));
    }

    // Only a non-empty host together with a non-empty password that decodes as UTF-8 counts as
    // connected.
    void connectionTest_data()
    {
        QTest::addColumn<QString>("imapHost");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("connected");
        // A sync that started by mistake would go to loopback, where nothing answers.
        QTest::newRow("host and text password") << "127.0.0.1" << QByteArray("secret") << true;
        QTest::newRow("no host") << "" << QByteArray("secret") << false;
        QTest::newRow("no password") << "127.0.0.1" << QByteArray() << false;
        QTest::newRow("password not UTF-8") << "127.0.0.1" << QByteArray("\xff\xfe\x80", 3) << false;
    }
    // The account label reads "No account connected" in every row, the connected one included,
    // because this profile never stores an email.
    void connectionTest()
    {
        QFETCH(QString, imapHost);
        QFETCH(QByteArray, password);
        QFETCH(bool, connected);
        // Reading switched off keeps any sync from starting, the first one on opening included.
        setPermission("mail.read", Permission::off);
        m_state->updateProfile([&](Profile& p) { p.mail.imapHost = imapHost; });
        // Rows with an empty password store no secret at all, which leaves the mailbox with no
        // password.
        if (!password.isEmpty())
            QVERIFY(SecureStore::writeSecret(password, SecureStore::mailPasswordAccount));
        MailView view(m_state.get(), &m_state->operations().mail());
        QCOMPARE(test::showsPage(view, "mainStack", "invitation"), !connected);
        QCOMPARE(test::part<QLabel>(view, "accountLabel")->text(), QStringLiteral("No account connected"));
        // With reading off, the sync button starts nothing, even for a connected mailbox.
        test::part<SymbolButton>(view, "syncButton")->click();
        QVERIFY(!m_state->operations().mail().mailBusy());
        // The connected row stops here; with reading allowed, its button would start a real sync.
        if (connected)
            return;
        // With reading allowed, an unusable mailbox still starts nothing: the button does nothing visible.
        setPermission("mail.read", Permission::free);
        test::part<SymbolButton>(view, "syncButton")->click();
        QVERIFY(!m_state->operations().mail().mailBusy());
        QVERIFY(!m_state->operations().mail().mailError());
    }

    void firstAppearanceSyncsAndRates()
    {
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("viewsync"));
        for (int n = 1; n <= 3; ++n)
            box.drop(questionMail(n));
        startState({{"content", triageReply}, {"chatDelayMs", 150}});
        m_state->updateProfile([&](Profile& p) {
            p.mail = box.account();
            p.mail.email = QStringLiteral("mira@example.org");
        });
        SecureStore::writeSecret(box.password.toUtf8(), SecureStore::mailPasswordAccount);
        // No messages are stored yet, so building the view alone starts a sync.
        MailView view(m_state.get(), &m_state->operations().mail());
        QVERIFY(m_state->operations().mail().mailBusy());
        // While the sync runs, the spinner takes the sync button's place and the empty list's
        // second label reads "Syncing…".
        QVERIFY(test::part<SymbolButton>(view, "syncButton")->isHidden());
        QVERIFY(!test::part<BusySpinner>(view, "syncSpinner")->isHidden());
        QCOMPARE(test::part<EmptyState>(view, "emptyList")->findChildren<QLabel*>().at(1)->text(),
                 QStringLiteral("Syncing…"));

        // Fetched, not yet rated: the category filters hide them, "All mail" reads "Analyzing…".
        QTRY_COMPARE_WITH_TIMEOUT(test::part<MessageListModel>(view, "listModel")->rowCount(), 3,
                                  waitTimeout);
        QVERIFY(m_state->operations().mail().mailBusy());
        // While the sync is still running, an unrated row shows "Analyzing…". listRows shows that
        // with no sync running, the same kind of row shows the start of the body instead.
        QCOMPARE(test::part<MessageListModel>(view, "listModel")
                     ->index(2)
                     .data(MessageListModel::SummaryRole)
                     .toString(),
                 QStringLiteral("Analyzing…"));
        // Unrated messages have no category yet, so the client filter shows fewer than all three.
        test::sideItem(view, "client")->click();
        QVERIFY(test::part<MessageListModel>(view, "listModel")->rowCount() < 3);
        test::sideItem(view, "all")->click();

        // Once the sync is done, the newest mail, Question 3, is at the top, and its summary comes
        // from triageReply.
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->operations().mail().mailBusy(), waitTimeout);
        QCOMPARE(test::part<MessageListModel>(view, "listModel")
                     ->index(0)
                     .data(MessageListModel::SubjectRole)
                     .toString(),
                 QStringLiteral("Question 3"));
        QCOMPARE(test::part<MessageListModel>(view, "listModel")
                     ->index(0)
                     .data(MessageListModel::SummaryRole)
                     .toString(),
                 QStringLiteral("Asks for a quote."));
        // After a successful sync, the synced label is shown with a "Synced " prefix.
        QVERIFY(!test::part<QLabel>(view, "syncedLabel")->isHidden());
        QVERIFY(test::part<QLabel>(view, "syncedLabel")->text().startsWith(QStringLiteral("Synced ")));

        // With messages stored, opening the tab again does not sync.
        const auto syncedAt = m_state->profile().lastMailSync;
        box.drop(questionMail(4));
        MailView again(m_state.get(), &m_state->operations().mail());
        QVERIFY(!m_state->operations().mail().mailBusy());
        QCOMPARE(m_state->profile().lastMailSync, syncedAt);

        // The sync button does.
        test::part<SymbolButton>(again, "syncButton")->click();
        QVERIFY(m_state->operations().mail().mailBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->operations().mail().mailBusy(), waitTimeout);
        // The button's sync fetches the fourth message, bringing the stored list to four.
        QCOMPARE(test::part<MessageListModel>(again, "listModel")->rowCount(), 4);
    }

    // Six messages are stored and the password is wrong. Opening the view does not sync because
    // messages are already stored, so the button starts the sync that fails.
    void failedSyncShowsItsError()
    {
        DovecotMailbox box = DovecotMailbox::create(QStringLiteral("viewfail"));
        box.drop(questionMail(1));
        m_state->updateProfile([&](Profile& p) {
            p.mail = box.account();
            p.messages = inbox();
        });
        SecureStore::writeSecret(QByteArrayLiteral("wrong password"), SecureStore::mailPasswordAccount);
        MailView view(m_state.get(), &m_state->operations().mail());
        test::part<SymbolButton>(view, "syncButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->operations().mail().mailBusy(), waitTimeout);
        // The error label shows the server's refusal as plain text, and the stored rows all stay.
        QVERIFY(!test::part<QLabel>(view, "errorLabel")->isHidden());
        QVERIFY(test::part<QLabel>(view, "errorLabel")->text().startsWith(QStringLiteral("Login refused")));
        QCOMPARE(test::part<QLabel>(view, "errorLabel")->textFormat(), Qt::PlainText);
        QCOMPARE(test::part<MessageListModel>(view, "listModel")->rowCount(), 6);
    }

    // One run per permission level for sending.
    void replyUnderEachPermission_data()
    {
        QTest::addColumn<Permission>("level");
        QTest::newRow("off") << Permission::off;
        QTest::newRow("ask") << Permission::ask;
        QTest::newRow("free") << Permission::free;
    }
    // The message needs a reply and has importance 5, so the rating card shows its reply note and
    // "Importance 5/5" before anything is sent.
    void replyUnderEachPermission()
    {
        QFETCH(Permission, level);
        // The mail peer outlives this run: a recipient of this process alone counts only its mail.
        const QString recipient = QStringLiteral("ana.%1.%2@client.example")
                                      .arg(Permissions::rawValue(level))
                                      .arg(QCoreApplication::applicationPid());
        connectForReplies({message(6, "Ana Ruiz <" + recipient + ">", "Quote", "Could you quote?",
                                   rating(5, "client", true))});
        setPermission("mail.send", level);
        MailView view(m_state.get(), &m_state->operations().mail());
        view.select(6);
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        QVERIFY(!test::part<QLabel>(test::part<RatingCard>(*detail, "ratingCard"), "replyNote")->isHidden());
        QCOMPARE(test::part<QLabel>(test::part<RatingCard>(*detail, "ratingCard"), "importance")->text(),
                 QStringLiteral("Importance 5/5"));

        // When sending is off, the send button is hidden and the "sendingOff" label is shown in
        // its place; the off row ends here.
        QCOMPARE(test::part<PrimaryButton>(*detail, "sendButton")->isHidden(), level == Permission::off);
        QCOMPARE(test::part<QLabel>(*detail, "sendingOff")->isHidden(), level != Permission::off);
        if (level == Permission::off)
            return;
        QCOMPARE(test::part<QLabel>(*detail, "sendCaption")->text(),
                 level == Permission::ask ? QStringLiteral("You confirm before each send.")
                                          : QStringLiteral("Permission: Free."));
        // Send stays disabled while the editor is empty. Two spaces and a Return are enough to
        // enable it, so blank text still counts as text.
        QVERIFY(!test::part<PrimaryButton>(*detail, "sendButton")->isEnabled());
        QTest::keyClicks(test::part<QPlainTextEdit>(*detail, "editor"), QStringLiteral("  "));
        QTest::keyClick(test::part<QPlainTextEdit>(*detail, "editor"), Qt::Key_Return);
        QVERIFY(test::part<PrimaryButton>(*detail, "sendButton")->isEnabled());
        test::part<QPlainTextEdit>(*detail, "editor")
            ->setPlainText(QStringLiteral("Here is the quote.\nMira"));
        test::part<PrimaryButton>(*detail, "sendButton")->click();

        const SmtpPeer smtp = SmtpPeer::fromFixture();
        // Under ask, clicking Send opens a dialog instead of sending. Its title names the sender
        // line, its text adds the bare recipient address, and both are plain text.
        if (level == Permission::ask) {
            QMessageBox* confirm = test::part<QMessageBox>(*detail, "sendConfirmation");
            QVERIFY(confirm);
            QCOMPARE(confirm->windowTitle(), "Send this reply to Ana Ruiz <" + recipient + ">?");
            QCOMPARE(confirm->text(), "Send this reply to Ana Ruiz <" + recipient + ">?\n\nTo: " + recipient);
            QCOMPARE(confirm->textFormat(), Qt::PlainText);
            // A whole exchange with the server fits in while the question is open, and the reply is not in
            // it.
            SMTPClient marker(smtp.account(QStringLiteral("marker@example.org")), testConnectionSettings());
            // A separate client sends a marker mail while the dialog is open. When the peer then
            // holds only the marker for this recipient, the reply is shown to still be waiting for
            // the answer.
            const auto markerSent = run(marker.send(recipient, QStringLiteral("Marker"), QStringLiteral("m"),
                                                    std::nullopt, std::nullopt, smtp.password));
            QVERIFY2(markerSent.ok(), qPrintable(markerSent.describe()));
            const QList<ReceivedMail> whileAsking = smtp.receivedFor(recipient);
            QCOMPARE(whileAsking.size(), 1);
            QVERIFY(whileAsking[0].data.contains("Subject: Marker"));
            QPushButton* send = nullptr;
            // The dialog's Send button is found by its text, because the dialog exposes only a
            // list of buttons.
            for (QAbstractButton* button : confirm->buttons())
                if (button->text() == u"Send")
                    send = static_cast<QPushButton*>(button);
            QVERIFY(send);
            send->click();
        }
        // The button reads "Sending…" as soon as the send starts. The notice then reports success
        // with the "good" tone.
        QCOMPARE(test::part<PrimaryButton>(*detail, "sendButton")->text(), QStringLiteral("Sending…"));
        QTRY_COMPARE_WITH_TIMEOUT(test::part<QLabel>(*detail, "noticeLabel")->text(),
                                  QStringLiteral("✓ Sent."), waitTimeout);
        QCOMPARE(test::part<QLabel>(*detail, "noticeLabel")->property("tone").toString(),
                 QStringLiteral("good"));
        const QList<ReceivedMail> received = smtp.receivedFor(recipient);
        // Under ask the peer holds the marker and then the reply, otherwise only the reply. The
        // body's line breaks arrive as CRLF, and the subject gets a "Re: " prefix.
        QCOMPARE(received.size(), level == Permission::ask ? 2 : 1);
        QVERIFY(received.last().data.contains("Here is the quote.\r\nMira"));
        QVERIFY(received.last().data.contains("Subject: Re: Quote"));
        // Answered: the card drops its last line; the text stays and can be sent again.
        QTRY_VERIFY(
            test::part<QLabel>(test::part<RatingCard>(*detail, "ratingCard"), "replyNote")->isHidden());
        QCOMPARE(test::part<QPlainTextEdit>(*detail, "editor")->toPlainText(),
                 QStringLiteral("Here is the quote.\nMira"));
        QVERIFY(test::part<PrimaryButton>(*detail, "sendButton")->isEnabled());
    }

    // A sender's name made to read as another address is shown with its controls; the confirmation names
    // the bare address the reply goes to.
    void disguisedSenderShowsWhereTheReplyGoes()
    {
        // The name holds the right-to-left override character in front of text shaped like an
        // address, while the real address is elsewhere.
        const QString from = QStringLiteral("\"\u202Eknab.test@ecnanif\" <attacker@evil.test>");
        connectForReplies({message(6, from, "Invoice", "Please pay.")});
        setPermission("mail.send", Permission::ask);
        MailView view(m_state.get(), &m_state->operations().mail());
        view.select(6);
        // In both the list and the From line, the override is shown as the text "<U+202E>" and is
        // not applied.
        QCOMPARE(test::part<MessageListModel>(view, "listModel")
                     ->index(0)
                     .data(MessageListModel::SenderRole)
                     .toString(),
                 QStringLiteral("<U+202E>knab.test@ecnanif"));
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        QCOMPARE(test::part<QLabel>(*detail, "fromLabel")->text(),
                 QStringLiteral("<U+202E>knab.test@ecnanif <attacker@evil.test>"));
        test::part<QPlainTextEdit>(*detail, "editor")->setPlainText(QStringLiteral("Paid."));
        test::part<PrimaryButton>(*detail, "sendButton")->click();
        QMessageBox* confirm = test::part<QMessageBox>(*detail, "sendConfirmation");
        QVERIFY(confirm);
        // The confirmation quotes the full From value with the override made visible, then names
        // the bare address after "To:". Cancel is pressed, so nothing is sent.
        QCOMPARE(confirm->text(), QStringLiteral("Send this reply to \"<U+202E>knab.test@ecnanif\" "
                                                 "<attacker@evil.test>?\n\nTo: attacker@evil.test"));
        confirm->button(QMessageBox::Cancel)->click();
    }

    // Free, against a server that answers at once. The second click of a double-click comes as a
    // double-click event, which Send drops itself (no press, no send asked for). A fresh click 399 ms after
    // the reply went, inside the double-click interval, is what the send guard refuses; one at 400 ms sends.
    void secondClickSendsNoSecondReply()
    {
        const QString recipient =
            QStringLiteral("ana.twice.%1@client.example").arg(QCoreApplication::applicationPid());
        connectForReplies({message(6, "Ana <" + recipient + ">", "Quote", "?")});
        setPermission("mail.send", Permission::free);
        // With a 400 ms repeat interval and the clock pinned, only TestClock::advance moves the
        // guard's time, so the 399 and 400 ms steps below are exact.
        m_state->operations().outbox().sendGuard().setRepeatInterval(std::chrono::milliseconds(400));
        TestClock::pin(QDateTime(QDate(2026, 12, 7), QTime(9, 0), Qt::UTC));
        // Unpins the clock on any exit from the test, including a failed check that returns early.
        const auto unpin = qScopeGuard([] { TestClock::unpin(); });
        MailView view(m_state.get(), &m_state->operations().mail());
        view.show();
        view.select(6);
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        test::part<QPlainTextEdit>(*detail, "editor")->setPlainText(QStringLiteral("Here it is."));
        auto* send = test::part<PrimaryButton>(*detail, "sendButton");
        const QPoint centre = send->rect().center();
        QTest::mouseClick(send, Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_COMPARE_WITH_TIMEOUT(test::part<QLabel>(*detail, "noticeLabel")->text(),
                                  QStringLiteral("✓ Sent."), waitTimeout);
        // Sends the second press of a double-click as a double-click event followed by a release,
        // the way a real double-click arrives.
        QMouseEvent secondOfDouble(QEvent::MouseButtonDblClick, centre, send->mapToGlobal(centre),
                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(send, &secondOfDouble);
        QTest::mouseRelease(send, Qt::LeftButton, Qt::NoModifier, centre);
        // Now 399 ms after the first send, inside the interval. The click is refused, so the
        // button still reads "Send" and the notice still shows the first result.
        TestClock::advance(399);
        QTest::mouseClick(send, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(test::part<PrimaryButton>(*detail, "sendButton")->text(), QStringLiteral("Send"));
        QCOMPARE(test::part<QLabel>(*detail, "noticeLabel")->text(), QStringLiteral("✓ Sent."));

        // One more millisecond reaches the 400 ms interval, so this click sends. The peer then
        // holds exactly two replies: the first click and this one.
        TestClock::advance(1);
        QTest::mouseClick(send, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(test::part<PrimaryButton>(*detail, "sendButton")->text(), QStringLiteral("Sending…"));
        QTRY_COMPARE_WITH_TIMEOUT(test::part<QLabel>(*detail, "noticeLabel")->text(),
                                  QStringLiteral("✓ Sent."), waitTimeout);
        QCOMPARE(SmtpPeer::fromFixture().receivedFor(recipient).size(), 2);
    }

    // The stored password is wrong, so the send fails after the reply is attempted. The message
    // has a stored draft and needs a reply.
    void failedSendKeepsEverything()
    {
        connectForReplies(
            {message(6, "Ana <ana.fail@client.example>", "Quote", "?", rating(5, "client", true))});
        SecureStore::writeSecret(QByteArrayLiteral("not the password"), SecureStore::mailPasswordAccount);
        setPermission("mail.send", Permission::free);
        m_state->updateProfile([](Profile& p) { p.messages[0].draft = QStringLiteral("Stored draft"); });
        MailView view(m_state.get(), &m_state->operations().mail());
        view.select(6);
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        // The editor opens with the stored draft, and the edit that follows is never stored.
        QCOMPARE(test::part<QPlainTextEdit>(*detail, "editor")->toPlainText(),
                 QStringLiteral("Stored draft"));
        test::part<QPlainTextEdit>(*detail, "editor")->setPlainText(QStringLiteral("Edited"));
        test::part<PrimaryButton>(*detail, "sendButton")->click();
        // A failed send shows a non-empty notice with the "bad" tone. The edited text, the stored
        // draft and the needsReply flag all stay unchanged, and Send is enabled again for another
        // try.
        QTRY_VERIFY_WITH_TIMEOUT(!test::part<QLabel>(*detail, "noticeLabel")->isHidden(), waitTimeout);
        QCOMPARE(test::part<QLabel>(*detail, "noticeLabel")->property("tone").toString(),
                 QStringLiteral("bad"));
        QVERIFY(!test::part<QLabel>(*detail, "noticeLabel")->text().isEmpty());
        QCOMPARE(test::part<QPlainTextEdit>(*detail, "editor")->toPlainText(), QStringLiteral("Edited"));
        QCOMPARE(m_state->profile().messages[0].draft, std::optional<QString>("Stored draft"));
        QVERIFY(m_state->profile().messages[0].triage->needsReply);
        QVERIFY(test::part<PrimaryButton>(*detail, "sendButton")->isEnabled());
    }

    void draftFillsTheEditor()
    {
        startState({{"content", "Dear Ana, the quote follows tomorrow."}});
        connectForReplies(inbox());
        MailView view(m_state.get(), &m_state->operations().mail());
        view.select(6);
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        QCOMPARE(test::part<GhostButton>(*detail, "draftButton")->text(),
                 QStringLiteral("Let Nomira draft it"));
        test::part<GhostButton>(*detail, "draftButton")->click();
        QCOMPARE(test::part<GhostButton>(*detail, "draftButton")->text(), QStringLiteral("Writing…"));
        QTRY_COMPARE_WITH_TIMEOUT(test::part<GhostButton>(*detail, "draftButton")->text(),
                                  QStringLiteral("Let Nomira draft it"), waitTimeout);
        QCOMPARE(test::part<QPlainTextEdit>(*detail, "editor")->toPlainText(),
                 QStringLiteral("Dear Ana, the quote follows tomorrow."));

        // Another message shows its own stored draft (none); coming back shows the stored one, not edits.
        test::part<QPlainTextEdit>(*detail, "editor")->setPlainText(QStringLiteral("typed"));
        view.select(5);
        QCOMPARE(test::part<QPlainTextEdit>(*detail, "editor")->toPlainText(), QString());
        view.select(6);
        QCOMPARE(test::part<QPlainTextEdit>(*detail, "editor")->toPlainText(),
                 QStringLiteral("Dear Ana, the quote follows tomorrow."));

        // Turning drafting off hides the draft button; QTRY waits for the view to react to the
        // permission change.
        setPermission("mail.draft", Permission::off);
        QTRY_VERIFY(test::part<GhostButton>(*detail, "draftButton")->isHidden());
    }

    void failedDraftKeepsTheText()
    {
        startState({{"chatStatus", 500}, {"chatBody", "{}"}});
        connectForReplies(inbox());
        MailView view(m_state.get(), &m_state->operations().mail());
        view.select(6);
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        test::part<QPlainTextEdit>(*detail, "editor")->setPlainText(QStringLiteral("My own start"));
        test::part<GhostButton>(*detail, "draftButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(test::part<GhostButton>(*detail, "draftButton")->text(),
                                  QStringLiteral("Let Nomira draft it"), waitTimeout);
        QCOMPARE(test::part<QPlainTextEdit>(*detail, "editor")->toPlainText(),
                 QStringLiteral("My own start"));
        QVERIFY(!test::part<QLabel>(*detail, "noticeLabel")->isHidden());
        QCOMPARE(test::part<QLabel>(*detail, "noticeLabel")->property("tone").toString(),
                 QStringLiteral("bad"));
        QVERIFY(test::part<QLabel>(*detail, "noticeLabel")->text().contains(QStringLiteral("draft failed")));
    }

    // A 300 ms delay leaves time to move to uid 5 while uid 6's draft is still being written. Uid
    // 5 then shows the draft button's idle label, so the "Writing…" state belongs to uid 6 alone.
    void lateResultsStayWithTheirMessage()
    {
        startState({{"content", "Draft for six."}, {"chatDelayMs", 300}});
        connectForReplies(inbox());
        setPermission("mail.send", Permission::free);
        MailView view(m_state.get(), &m_state->operations().mail());
        view.select(6);
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        test::part<GhostButton>(*detail, "draftButton")->click();
        view.select(5);
        QCOMPARE(test::part<GhostButton>(*detail, "draftButton")->text(),
                 QStringLiteral("Let Nomira draft it"));
        // The draft is stored and the screen's request resumed in one go: once it shows, both have run.
        QTRY_COMPARE_WITH_TIMEOUT(m_state->profile().messages[0].draft,
                                  std::optional<QString>("Draft for six."), waitTimeout);
        QCOMPARE(test::part<QPlainTextEdit>(*detail, "editor")->toPlainText(), QString());
        QVERIFY(test::part<QLabel>(*detail, "noticeLabel")->isHidden());

        // A send that ends after the user moved on leaves the other message's result line alone. The
        // stored draft goes when the send has ended, just before the screen's request resumes.
        m_state->updateProfile([](Profile& p) { p.messages[1].draft = QStringLiteral("Stored"); });
        test::part<QPlainTextEdit>(*detail, "editor")->setPlainText(QStringLiteral("Thanks"));
        const qsizetype sentBefore =
            SmtpPeer::fromFixture().receivedFor(QStringLiteral("billing@tools.example")).size();
        test::part<PrimaryButton>(*detail, "sendButton")->click();
        // Moving to uid 4 straight after clicking Send means uid 4's button is not in the sending
        // state.
        view.select(4);
        QVERIFY(test::part<PrimaryButton>(*detail, "sendButton")->text() != QStringLiteral("Sending…"));
        // The stored draft for uid 5 is cleared when its send ends. When that happens, the peer
        // has one more mail for the billing address, and uid 4's notice is still hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->profile().messages[1].draft, waitTimeout);
        QCOMPARE(SmtpPeer::fromFixture().receivedFor(QStringLiteral("billing@tools.example")).size(),
                 sentBefore + 1);
        QVERIFY(test::part<QLabel>(*detail, "noticeLabel")->isHidden());
    }

    // A message with an empty body reads "(no text)" both as the list summary and in the reading
    // pane.
    void aMessageWithoutTextSaysSo()
    {
        connectForReplies({message(8, "Ana <ana@x.example>", "Invoice", QString())});
        MailView view(m_state.get(), &m_state->operations().mail());
        QCOMPARE(test::part<MessageListModel>(view, "listModel")
                     ->index(0)
                     .data(MessageListModel::SummaryRole)
                     .toString(),
                 QStringLiteral("(no text)"));
        view.select(8);
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        QCOMPARE(test::part<QLabel>(*detail, "bodyLabel")->text(), QStringLiteral("(no text)"));
    }

    // Markup sits in every field of the message, including the rating's category and summary.
    void mailTextIsPlain()
    {
        connectForReplies(
            {message(9, "<b>Eve</b> <eve@x.example>", "<a href='http://x'>Win</a>",
                     "<img src=x onerror=alert(1)>", rating(4, "<i>client</i>", true, "<b>bold</b>"))});
        MailView view(m_state.get(), &m_state->operations().mail());
        view.select(9);
        MessageDetail* detail = test::part<MessageDetail>(view, "detail");
        // Each label is plain text and still contains '<', so markup is shown as characters
        // instead of being rendered.
        for (QLabel* label :
             {test::part<QLabel>(*detail, "subjectLabel"), test::part<QLabel>(*detail, "fromLabel"),
              test::part<QLabel>(*detail, "bodyLabel"),
              test::part<QLabel>(test::part<RatingCard>(*detail, "ratingCard"), "summary")}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(label->text().contains(u'<'));
        }
        // Markup before the address is the name, shown as it is.
        QCOMPARE(test::part<MessageListModel>(view, "listModel")
                     ->index(0)
                     .data(MessageListModel::SenderRole)
                     .toString(),
                 QStringLiteral("<b>Eve</b>"));
    }
};

// runViewTest runs the tst_MailView slots with the command-line arguments and returns their
// result.
int main(int argc, char* argv[])
{
    return test::runViewTest<tst_MailView>(argc, argv);
}

#include "tst_mailview.moc"
