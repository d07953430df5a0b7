/*
 * Tests the campaigns screen: its list rows, the editor fields, the inspector's audience picker,
 * recipient count and send gate, and real runs delivered to a test SMTP peer. Each test gets a
 * fresh AppState with the secure store erased and the clock pinned. initTestCase fixes an English
 * US locale so dates read "Mar 12, 2026", points mail at the test connection and shortens the
 * pause between messages. Tests seed the profile through updateProfile, act through named parts of
 * a CampaignsView, and check both the stored campaigns and the widgets. Runs finish
 * asynchronously, so their results are awaited with QTRY comparisons.
 */
#include "ListKeyboard.h"
#include "MailPeers.h"
#include "Parts.h"
#include "ViewWaits.h"

#include "TestClock.h"
#include "model/AppState.h"
#include "model/CampaignRun.h"
#include "modules/campaigns/CampaignEditor.h"
#include "modules/campaigns/CampaignInspector.h"
#include "modules/campaigns/CampaignRow.h"
#include "modules/campaigns/CampaignsView.h"
#include "operations/AcquisitionOperations.h"
#include "operations/Operations.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PlainButton.h"
#include "theme/Tag.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// The moment init pins the clock to; the "Sent Mar 12, 2026" lines come from it.
const QDateTime pinned(QDate(2026, 3, 12), QTime(10, 0), Qt::UTC);

// Builds a contact with a name, an email that may be empty, and a stage given as a raw string,
// "lead" unless stated.
Contact contact(const QString& name, const QString& email, const QString& stage = QStringLiteral("lead"))
{
    Contact c;
    c.name = name;
    c.email = email;
    // The stage is parsed from its raw text, so the strings passed here must match the stored
    // stage values.
    c.stage = Stored<ContactStage>::fromRawValue(stage);
    return c;
}

} // namespace

// The campaigns screen: list, editor, audience and the send gate, with runs through the test SMTP server.
class tst_CampaignsView : public QObject {
    Q_OBJECT
    ServiceSettings m_settings;
    std::unique_ptr<AppState> m_state;

private Q_SLOTS:
    void initTestCase()
    {
        // Fixed so date and count texts compare the same on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Sends campaign mail through the test connection settings instead of a real server.
        m_settings.timings.mail = testConnectionSettings();
        m_settings.timings.noticeMilliseconds = 60000;
        // A short pause between messages lets runs with several recipients finish within the QTRY
        // timeouts.
        m_settings.timings.campaignPauseMilliseconds = 10;
    }

    void init()
    {
        // Erases stored secrets and data so each test starts without an earlier test's profile or
        // password.
        QVERIFY(SecureStore::eraseAll().complete());
        TestClock::pin(pinned);
        m_state = std::make_unique<AppState>(m_settings);
    }

    void cleanup()
    {
        m_state.reset();
        TestClock::unpin();
    }

    // Covers the empty screen, adding a campaign, accessibility names, the conditions that enable
    // Send, editing, the audience count and deletion.
    void newCampaignAndEditing()
    {
        CampaignsView view(m_state.get(), &m_state->operations().acquisition());
        QVERIFY(test::part<QLabel>(view, "noCampaignsLabel")->isVisibleTo(&view));
        QVERIFY(test::shownParts<CampaignRow>(view, "campaignRow").isEmpty());
        QVERIFY(test::shownPart<EmptyState>(view, "mainPlaceholder") &&
                test::shownPart<EmptyState>(view, "inspectorPlaceholder"));

        // A blank campaign is stored first, so Add yields a second row; the new one lands at the
        // front of the list and is selected.
        m_state->updateProfile([](Profile& p) { p.campaigns = {Campaign{}}; });
        test::part<PlainButton>(view, "addButton")->click();
        settle();
        QVERIFY(!test::part<QLabel>(view, "noCampaignsLabel")->isVisibleTo(&view));
        const QList<CampaignRow*> rows = test::shownParts<CampaignRow>(view, "campaignRow");
        // Two rows: the campaign just added plus the one stored beforehand.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->campaignId(), m_state->profile().campaigns.front().id);
        QCOMPARE(view.selectedId(), rows[0]->campaignId());
        QVERIFY(rows[0]->isChecked() && !rows[1]->isChecked());
        // Rows are heard as list items with their selection; the editor's fields by their names.
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(rows[0]);
        // The accessibility layer reports the row as a list item and its checked state as
        // selected.
        QCOMPARE(row->role(), QAccessible::ListItem);
        QVERIFY(row->state().selected);
        QCOMPARE(test::part<QLineEdit>(*test::shownPart<CampaignEditor>(view), "nameField")->accessibleName(),
                 QStringLiteral("Campaign name"));
        QCOMPARE(
            test::part<QLineEdit>(*test::shownPart<CampaignEditor>(view), "subjectField")->accessibleName(),
            QStringLiteral("Subject"));
        QCOMPARE(rows[0]->name(), QStringLiteral("New campaign"));
        QCOMPARE(test::part<Tag>(rows[0], "statusTag")->text(), QStringLiteral("draft"));
        QCOMPARE(rows[0]->detail(), QStringLiteral("Draft"));

        // Send needs a subject (blanks count) and a body; every keystroke is stored.
        CampaignInspector* inspector = test::shownPart<CampaignInspector>(view);
        QVERIFY(!test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
        // A single space is typed to show that a blank subject already counts as present.
        QTest::keyClicks(test::part<QLineEdit>(*test::shownPart<CampaignEditor>(view), "subjectField"),
                         QStringLiteral(" "));
        settle();
        // Still disabled because the body is empty.
        QVERIFY(!test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
        QTest::keyClicks(test::part<QPlainTextEdit>(*test::shownPart<CampaignEditor>(view), "bodyEditor"),
                         QStringLiteral("Hi {name}"));
        settle();
        QVERIFY(test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
        // A name shows from its start: typing goes on at its end.
        QTest::keyClick(test::part<QLineEdit>(*test::shownPart<CampaignEditor>(view), "nameField"),
                        Qt::Key_End);
        QTest::keyClicks(test::part<QLineEdit>(*test::shownPart<CampaignEditor>(view), "nameField"),
                         QStringLiteral(" 2"));
        settle();
        const Campaign stored = m_state->profile().campaigns.front();
        // The subject is stored as typed, space included, without trimming.
        QCOMPARE(stored.subject, QStringLiteral(" "));
        QCOMPARE(stored.body, QStringLiteral("Hi {name}"));
        QCOMPARE(stored.name, QStringLiteral("New campaign 2"));
        QCOMPARE(test::shownParts<CampaignRow>(view, "campaignRow")[0]->name(),
                 QStringLiteral("New campaign 2"));

        // Audience and the recipient count.
        m_state->updateProfile([](Profile& p) {
            // One lead and one active contact with addresses, and an active one without; the
            // default audience counts both addresses, and the contact without one is never
            // counted.
            p.contacts = {contact("A", "a@x.org"), contact("B", "b@x.org", "active"),
                          contact("C", "", "active")};
        });
        settle();
        QCOMPARE(test::part<ValueRow>(*inspector, "recipientsRow")->value(),
                 QStringLiteral("2 with an email"));
        // setCurrentIndex alone does not emit activated, so the test emits it too to stand in for
        // a user's pick.
        test::part<ChoiceRow>(*inspector, "audiencePicker")->menu()->setCurrentIndex(2);
        // Index 2 of the picker maps to the active audience, as the stored value checked next
        // shows.
        test::part<ChoiceRow>(*inspector, "audiencePicker")->menu()->activated(2);
        settle();
        QCOMPARE(m_state->profile().campaigns.front().audience, CampaignAudience::active);
        QCOMPARE(test::part<ValueRow>(*inspector, "recipientsRow")->value(),
                 QStringLiteral("1 with an email"));

        // The view must be the active window for the later keyboard focus check.
        QVERIFY(test::showActive(view));
        test::part<GhostButton>(*inspector, "deleteButton")->click();
        settle();
        // Only the campaign stored before Add is left.
        QCOMPARE(m_state->profile().campaigns.size(), std::size_t(1));
        QVERIFY(!view.selectedId());
        QVERIFY(test::shownPart<EmptyState>(view, "mainPlaceholder") &&
                test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
        // The keyboard rests on the campaign that took the row, which Space opens.
        CampaignRow* next = test::shownParts<CampaignRow>(view, "campaignRow")[0];
        // An empty result means the keyboard rests on that row; otherwise it names the problem.
        const QString problem = test::keyboardRestsOnRow(next);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QTest::keyClick(next, Qt::Key_Space);
        QCOMPARE(view.selectedId(), std::optional(m_state->profile().campaigns.front().id));
    }

    // A campaign opened shows its name and subject from their start, whichever was opened before.
    void openedCampaignShowsItsTextsFromTheStart()
    {
        // Repeated so the texts are wider than the fields in an 1100 pixel wide view.
        const QString longName = QStringLiteral("Spring launch for every shop of the chain, ").repeated(4);
        const QString longSubject =
            QStringLiteral("Phase two: cups, loyalty cards, menu boards, window decals, the delivery bags ")
                .repeated(3);
        const Campaign first{.name = longName, .subject = longSubject};
        const Campaign second{.name = QStringLiteral("Other ") + longName,
                              .subject = QStringLiteral("Other ") + longSubject};
        m_state->updateProfile([&](Profile& p) { p.campaigns = {first, second}; });
        CampaignsView view(m_state.get(), &m_state->operations().acquisition());
        view.resize(1100, 700);
        view.show();
        // Waiting for exposure gives the fields their real widths, which the overflow check relies
        // on.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const QUuid& id : {first.id, second.id}) {
            view.select(id);
            settle();
            const auto* editor = test::shownPart<CampaignEditor>(view);
            for (const char* name : {"nameField", "subjectField"}) {
                const auto* field = test::part<QLineEdit>(*editor, name);
                // Proves the text is wider than the field; otherwise cursor position 0 would show
                // nothing about scrolling.
                QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) > field->width(), name);
                // Cursor at 0 means the field shows the text's start, for the second campaign as
                // well as the first.
                QCOMPARE(field->cursorPosition(), 0);
            }
        }
    }

    // Each row pairs a permission level for campaign sending with the status expected after Send
    // is clicked.
    void sendGate_data()
    {
        QTest::addColumn<Permission>("level");
        QTest::addColumn<QString>("status");
        QTest::newRow("off") << Permission::off << "draft";
        QTest::newRow("ask, confirmed") << Permission::ask << "sent";
        QTest::newRow("free") << Permission::free << "sent";
    }

    // An audience of nobody: the run ends at once as sent to 0.
    void sendGate()
    {
        QFETCH(Permission, level);
        QFETCH(QString, status);
        Campaign c;
        // Quotes in the subject are placed into the confirmation text as they are, without
        // escaping.
        c.subject = QStringLiteral("Spring \"offer\"");
        c.body = QStringLiteral("Hi");
        // The past audience takes none of the one lead contact, so the run has no recipients.
        c.audience = CampaignAudience::past;
        m_state->updateProfile([&](Profile& p) {
            p.campaigns = {c};
            p.contacts = {contact("A", "a@x.org")};
            p.permissions.insert(QStringLiteral("mm.send"), level);
        });
        CampaignsView view(m_state.get(), &m_state->operations().acquisition());
        view.select(c.id);
        // The permission note is read before Send is clicked, while it still shows the level.
        const QString note =
            test::part<QLabel>(*test::shownPart<CampaignInspector>(view), "permissionNote")->text();
        test::part<GhostButton>(*test::shownPart<CampaignInspector>(view), "sendButton")->click();
        if (level == Permission::off) {
            QCOMPARE(note, QStringLiteral("Off in permissions."));
            QCOMPARE(m_state->toast().value_or(QString()),
                     QStringLiteral("Campaign sending is off in permissions."));
        } else if (level == Permission::ask) {
            QCOMPARE(note, QStringLiteral("You confirm before it goes out."));
            QMessageBox* box = test::part<QMessageBox>(view, "sendConfirmation");
            QVERIFY(box);
            // The sender part is empty because this profile sets no mail account.
            QCOMPARE(box->text(), QStringLiteral("Send \"Spring \"offer\"\" to 0 people from ?"));
            // The campaign stays a draft while the confirmation is open.
            QCOMPARE(m_state->profile().campaigns.front().status, CampaignStatus::draft);
            // The Send button is found by its text and clicked.
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == u"Send")
                    button->click();
            }
        } else {
            QCOMPARE(note, QStringLiteral("Permission: Free."));
        }
        // QTRY polls because the run ends asynchronously; with the level off it stays a draft.
        QTRY_COMPARE(m_state->profile().campaigns.front().status.rawValue(), status);
        settle();
        if (status == u"sent") {
            // Once sent, the Send button is hidden and the sent line takes its place.
            QVERIFY(!test::part<GhostButton>(*test::shownPart<CampaignInspector>(view), "sendButton")
                         ->isVisibleTo(test::shownPart<CampaignInspector>(view)));
            QCOMPARE(test::part<QLabel>(*test::shownPart<CampaignInspector>(view), "sentLine")->text(),
                     QStringLiteral("Sent Mar 12, 2026 to 0 people."));
            QVERIFY(test::part<QLabel>(*test::shownPart<CampaignInspector>(view), "progressLine")
                        ->text()
                        .isEmpty());
        }
    }

    // Leads added while the confirmation was open: its Send mails nobody and asks again with the new number,
    // about that campaign even when another one is selected by then; that confirmation sends to everyone it
    // counted.
    void audienceChangedAsksAgain()
    {
        // The test SMTP peer whose mailboxes receivedFor reads after the run.
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        QStringList emails;
        // The process id in each address keeps mail from other test processes out of these mailbox
        // checks.
        for (const char* name : {"ana", "bo", "cy"})
            emails.append(
                QStringLiteral("%1.again.%2@example.org").arg(name).arg(QCoreApplication::applicationPid()));
        Campaign c;
        c.subject = QStringLiteral("Spring news");
        c.body = QStringLiteral("Hi {name}");
        c.audience = CampaignAudience::lead;
        Campaign other;
        other.subject = QStringLiteral("Autumn news");
        other.body = QStringLiteral("Hi");
        m_state->updateProfile([&](Profile& p) {
            p.mail = smtp.account(QStringLiteral("mira@example.org"));
            p.campaigns = {c, other};
            // At first a single lead, so the first confirmation counts 1.
            p.contacts = {contact("Ana", emails[0])};
            p.permissions.insert(QStringLiteral("mm.send"), Permission::ask);
        });
        // The peer's password goes into the secure store under the mail password account, where
        // the run reads it.
        SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);
        CampaignsView view(m_state.get(), &m_state->operations().acquisition());
        view.select(c.id);
        test::part<GhostButton>(*test::shownPart<CampaignInspector>(view), "sendButton")->click();
        // QPointer turns null once the box is deleted, which the later wait relies on.
        QPointer<QMessageBox> first = test::part<QMessageBox>(view, "sendConfirmation");
        QVERIFY(first);
        QCOMPARE(first->windowTitle(),
                 QStringLiteral("Send \"Spring news\" to 1 people from mira@example.org?"));
        // Two more leads arrive while the first confirmation is still open.
        m_state->updateProfile([&](Profile& p) {
            p.contacts.push_back(contact("Bo", emails[1]));
            p.contacts.push_back(contact("Cy", emails[2]));
        });
        const auto confirm = [](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == u"Send")
                    button->click();
            }
        };
        // Confirming the outdated count must send nothing and ask again.
        confirm(first);
        // Another campaign is picked before the refused run asks again.
        view.select(other.id);
        // Waits until the outdated box is deleted before looking for its successor.
        QTRY_VERIFY(!first);
        QMessageBox* again = test::part<QMessageBox>(view, "sendConfirmation");
        QVERIFY(again);
        // The new box names the first campaign and counts 3 although another campaign is selected
        // by now.
        QCOMPARE(again->windowTitle(),
                 QStringLiteral("Send \"Spring news\" to 3 people from mira@example.org?"));
        // Nothing is sent and the campaign stays a draft until the second confirmation.
        QCOMPARE(m_state->profile().campaigns.front().status, CampaignStatus::draft);
        for (const QString& email : emails)
            QVERIFY(smtp.receivedFor(email).isEmpty());

        confirm(again);
        // Three real deliveries can take a while, hence the 20 second limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_state->profile().campaigns.front().status, CampaignStatus::sent, 20000);
        // The campaign selected in between is left untouched.
        QCOMPARE(m_state->profile().campaigns.back().status, CampaignStatus::draft);
        for (const QString& email : emails)
            QCOMPARE(smtp.receivedFor(email).size(), 1);
    }

    // A run started here shows its progress and its stop; the row and the Send button follow the campaign.
    void runProgressAndStop()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        const QString first = QStringLiteral("ana.%1@example.org").arg(QCoreApplication::applicationPid());
        Campaign c;
        c.subject = QStringLiteral("News");
        c.body = QStringLiteral("Hi {name}");
        Campaign other;
        other.subject = QStringLiteral("Autumn news");
        other.body = QStringLiteral("Hi");
        m_state->updateProfile([&](Profile& p) {
            p.mail = smtp.account(QStringLiteral("mira@example.org"));
            p.campaigns = {c, other};
            // The second address is not a valid e-mail, so the run delivers to the first and then
            // stops on it.
            p.contacts = {contact("Ana", first), contact("Bo", "bo at example")};
            // Free sending needs no confirmation, so clicking Send starts the run.
            p.permissions.insert(QStringLiteral("mm.send"), Permission::free);
        });
        SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);
        CampaignsView view(m_state.get(), &m_state->operations().acquisition());
        view.select(c.id);
        test::part<GhostButton>(*test::shownPart<CampaignInspector>(view), "sendButton")->click();
        // Lets the view take in the run's start before its Sending state is checked.
        settle();
        QCOMPARE(test::part<GhostButton>(*test::shownPart<CampaignInspector>(view), "sendButton")->text(),
                 QStringLiteral("Sending…"));
        QVERIFY(
            !test::part<GhostButton>(*test::shownPart<CampaignInspector>(view), "sendButton")->isEnabled());
        // The progress line counts the contact being sent out of the run's total.
        QCOMPARE(test::part<QLabel>(*test::shownPart<CampaignInspector>(view), "progressLine")->text(),
                 QStringLiteral("Sending 1 of 2…"));
        QCOMPARE(test::part<Tag>(test::shownParts<CampaignRow>(view, "campaignRow")[0], "statusTag")->text(),
                 QStringLiteral("sending"));
        // A second start while it runs does nothing.
        view.requestSend();

        // A stopped run leaves the campaign a draft rather than sent.
        QTRY_COMPARE_WITH_TIMEOUT(m_state->profile().campaigns.front().status, CampaignStatus::draft, 20000);
        settle();
        QCOMPARE(
            test::part<QLabel>(*test::shownPart<CampaignInspector>(view), "progressLine")->text(),
            QStringLiteral(
                "Stopped at bo at example: \u201Cbo at example\u201D is not one e-mail address, so nothing "
                "was sent."));
        QVERIFY(
            test::part<GhostButton>(*test::shownPart<CampaignInspector>(view), "sendButton")->isEnabled());
        // The row still records the one delivery that went out before the stop.
        QCOMPARE(test::shownParts<CampaignRow>(view, "campaignRow")[0]->detail(),
                 QStringLiteral("Sent Mar 12, 2026 to 1"));
        // Exactly one message also shows that the second requestSend started no other run.
        QCOMPARE(smtp.receivedFor(first).size(), 1);

        // A new screen starts without the line.
        CampaignsView again(m_state.get(), &m_state->operations().acquisition());
        // The progress line belongs to the view that started the run, so a new view shows none.
        again.select(c.id);
        QVERIFY(
            test::part<QLabel>(*test::shownPart<CampaignInspector>(again), "progressLine")->text().isEmpty());
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each test slot.
QTEST_MAIN(tst_CampaignsView)
#include "tst_campaignsview.moc"
