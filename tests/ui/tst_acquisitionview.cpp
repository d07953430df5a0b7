/*
 * Drives AcquisitionView through whole user flows offscreen, against an AppState built per case
 * from settings that point at a StandIn local model server, a TestHttpServer answering as the
 * people-search service, and an SMTP peer. The secure store is erased before each case, so keys
 * and passwords come only from what the case writes. Tests click buttons found by object name,
 * wait with QTRY until asynchronous work (model reply, search, send) turns a button text or a
 * prospect status back, then check the stored profile, the toast, the error label and the side
 * counts. startModel keeps a state whose AI is already online and otherwise rebuilds it with a
 * model file written first.
 */
#include "MailPeers.h"
#include "Parts.h"
#include "StandIn.h"
#include "TestHttpServer.h"
#include "ViewWaits.h"

#include "model/AppState.h"
#include "modules/CellTable.h"
#include "modules/TextButton.h"
#include "modules/acquisition/AcquisitionView.h"
#include "modules/acquisition/ProspectInspector.h"
#include "operations/AcquisitionOperations.h"
#include "operations/Operations.h"
#include "services/localai/Engine.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PrimaryButton.h"
#include "theme/SideItem.h"
#include "theme/Tag.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QTest>

using namespace nomira;
using namespace nomira::test;

namespace {

// Builds a prospect whose title is always "Owner", which later becomes the notes of a contact made
// from it; status is parsed from its raw text and the e-mail defaults to empty.
Prospect prospect(const QString& name, const QString& company, const QString& status = QStringLiteral("new"),
                  const QString& email = {})
{
    Prospect p;
    p.name = name;
    p.company = company;
    p.status = Stored<ProspectStatus>::fromRawValue(status);
    p.email = email;
    p.title = QStringLiteral("Owner");
    return p;
}

// Gives "name/status" for each prospect in stored order, so one comparison checks names, statuses
// and order together; a prospect named "A" that is new gives "A/new".
QStringList names(const RecordList<Prospect>& prospects)
{
    QStringList found;
    for (const Prospect& p : prospects)
        found.append(p.name + u'/' + p.status.rawValue());
    return found;
}

// The tags the row shows; those of an earlier summary are hidden at once and deleted later.
QStringList tagTexts(QWidget* row)
{
    // Tests isHidden rather than isVisible: a view that was never shown reports every child as not
    // visible, while isHidden only reflects an explicit hide, such as that of an older summary's
    // tags.
    QStringList texts;
    for (Tag* tag : row->findChildren<Tag*>()) {
        if (!tag->isHidden())
            texts.append(tag->text());
    }
    return texts;
}

// Finds the confirmation's send choice by its caption; null when no button has it. The cast relies
// on QMessageBox making its text buttons as QPushButtons.
QPushButton* sendChoice(QMessageBox* box)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == u"Send")
            return static_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace

// The acquisition screen against the stand-in model, a local people-search service and the test SMTP
// server, offscreen.
class tst_AcquisitionView : public QObject {
    Q_OBJECT

    std::unique_ptr<StandIn> m_standIn;
    // Filled once in initTestCase; only localAI is replaced in init, with the new StandIn's engine
    // configuration.
    ServiceSettings m_settings;
    // Rebuilt in init and, when the model is offline, again in startModel; cleanup drops it before
    // the StandIn it talks to.
    std::unique_ptr<AppState> m_state;
    // One people-search server for the whole run; its recorded requests are cleared in init so
    // each case counts only its own.
    TestHttpServer m_apollo;
    // Counts cases so each one's recipient address differs from every other's on the shared SMTP
    // peer.
    int m_case = 0;

    // Sets the reply behaviour first, so a state whose AI is already online simply answers with
    // it. Otherwise the state is dropped, the model file written at the engine's default path
    // (removed again in cleanup), and a new state started that must report its AI online within 30
    // seconds.
    void startModel(const QJsonObject& behaviour)
    {
        m_standIn->setBehaviour(behaviour);
        if (m_state->aiOnline())
            return;
        m_state.reset();
        StandIn::writeModel(Engine::defaultModelPath());
        m_state = std::make_unique<AppState>(m_settings);
        m_state->startBackgroundWork();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->aiOnline(), 30000);
    }

    // Ana with a drafted e-mail to an address of this test's own, the SMTP peer as the mail account and the
    // send permission at `level`; gives the address.
    QString draftedProspect(const SmtpPeer& smtp, const QString& name, Permission level)
    {
        const QString address = QStringLiteral("%1.%2.%3@casa.example")
                                    .arg(name)
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(m_case);
        Prospect ana = prospect(QStringLiteral("Ana Ruiz"), QStringLiteral("Casa Azul"),
                                QStringLiteral("drafted"), address);
        ana.draft = QStringLiteral("Subject: Hi\n\nHello");
        // The mail account, the single drafted prospect and the send permission are set in one
        // update, before any view is built.
        m_state->updateProfile([&](Profile& p) {
            p.mail = smtp.account(QStringLiteral("mira@example.org"));
            p.prospects = {ana};
            p.permissions.insert(QStringLiteral("acq.send"), level);
        });
        // The SMTP password goes into the secure store separately from the profile, which holds
        // only the account.
        SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);
        return address;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The people-search server must be listening before its base URL is copied into the
        // settings.
        QVERIFY(m_apollo.listen());
        m_settings.timings.mail = testConnectionSettings();
        // A 60-second notice keeps each toast in place long enough for the checks that read it.
        m_settings.timings.noticeMilliseconds = 60000;
        m_settings.peopleSearch = {m_apollo.baseUrl(), std::chrono::seconds(10)};
    }

    void init()
    {
        ++m_case;
        // Erasing every secret makes buttons that need a stored key or password start disabled in
        // each case.
        QVERIFY(SecureStore::eraseAll().complete());
        m_standIn = std::make_unique<StandIn>();
        m_settings.localAI = m_standIn->engineConfig();
        m_apollo.clearRequests();
        // No background work is started here, so the AI stays offline until a case calls
        // startModel.
        m_state = std::make_unique<AppState>(m_settings);
    }

    void cleanup()
    {
        m_state.reset();
        m_standIn.reset();
        QFile::remove(Engine::defaultModelPath());
    }

    void newProfileShowsEmptyScreen()
    {
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        // On an empty profile every status has a count of zero and only "all" is selected.
        for (const char* status : {"all", "new", "drafted", "sent", "skipped"}) {
            QCOMPARE(test::sideItem(view, QString::fromLatin1(status))->count(), 0);
            QCOMPARE(test::sideItem(view, QString::fromLatin1(status))->isSelected(),
                     status == QByteArray("all"));
        }
        QVERIFY(test::showsPage(view, "listStack", "emptyList"));
        QVERIFY(test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
        // With no goal, no key and no prospects, picking, searching and drafting are all disabled.
        for (GhostButton* button :
             {test::part<GhostButton>(view, "pickButton"), test::part<GhostButton>(view, "searchButton"),
              test::part<GhostButton>(view, "draftAllButton")})
            QVERIFY(!button->isEnabled());
        QVERIFY(test::part<PrimaryButton>(view, "connectButton")->isVisibleTo(&view));
        QVERIFY(!test::part<QLabel>(view, "keyStoredLabel")->isVisibleTo(&view));

        // A goal of blanks enables "Pick filters"; typing saves it.
        QTest::keyClicks(test::part<QLineEdit>(view, "goal"), QStringLiteral("  "));
        settle();
        QCOMPARE(m_state->profile().acquisition.goal, QStringLiteral("  "));
        QVERIFY(test::part<GhostButton>(view, "pickButton")->isEnabled());

        // A stored key and titles enable the search; "Remove" disables it at the next refresh.
        SecureStore::writeSecret(QByteArrayLiteral("apollo-secret"), SecureStore::apolloKeyAccount);
        m_state->updateProfile([](Profile& p) { p.acquisition.titles = {QStringLiteral("Owner")}; });
        settle();
        QVERIFY(test::part<GhostButton>(view, "searchButton")->isEnabled());
        QCOMPARE(test::part<QLabel>(view, "keyStoredLabel")->text(),
                 QStringLiteral("Key stored in the keyring"));
        QVERIFY(test::part<QLabel>(view, "keyStoredLabel")->isVisibleTo(&view));
        test::part<TextButton>(view, "removeKeyButton")->click();
        settle();
        // Remove deletes the stored key itself, not only the view's label.
        QVERIFY(!SecureStore::secretText(SecureStore::apolloKeyAccount));
        QVERIFY(test::part<PrimaryButton>(view, "connectButton")->isVisibleTo(&view));
        QVERIFY(!test::part<GhostButton>(view, "searchButton")->isEnabled());
    }

    // Each row gives the model's reply and the filters stored afterwards: a reply with titles
    // replaces the filters as returned, while an empty title list or a failing model leaves the
    // earlier Founder, Porto and hotels in place and shows the error.
    void pickFilters_data()
    {
        QTest::addColumn<QJsonObject>("model");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("locations");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("error");
        const QStringList keptTitles{"Founder"};
        const QStringList keptLocations{"Porto"};
        // Padded and repeated titles come back unchanged, so the reply is stored without trimming
        // or removing duplicates.
        QTest::newRow("stored as returned")
            << QJsonObject{{"content",
                            R"({"titles":[" Owner ","Owner","GM"],"locations":["Lisbon, Portugal"],)"
                            R"("keywords":"boutique hotel"})"}}
            << QStringList{" Owner ", "Owner", "GM"} << QStringList{"Lisbon, Portugal"} << "boutique hotel"
            << "";
        QTest::newRow("no titles keeps the filters")
            << QJsonObject{{"content", R"({"titles":[],"locations":["Madrid"],"keywords":"x"})"}}
            << keptTitles << keptLocations << "hotels"
            << "Nomira couldn't choose filters. Is the AI running?";
        QTest::newRow("model failing keeps the filters")
            << QJsonObject{{"chatStatus", 500}, {"chatBody", "{}"}} << keptTitles << keptLocations << "hotels"
            << "Nomira couldn't choose filters. Is the AI running?";
    }

    void pickFilters()
    {
        QFETCH(QJsonObject, model);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, locations);
        QFETCH(QString, keywords);
        QFETCH(QString, error);
        startModel(model);
        m_state->updateProfile([](Profile& p) {
            p.acquisition.goal = QStringLiteral("Owners of boutique hotels in Portugal");
            p.acquisition.titles = {QStringLiteral("Founder")};
            p.acquisition.locations = {QStringLiteral("Porto")};
            p.acquisition.keywords = QStringLiteral("hotels");
        });
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        test::part<GhostButton>(view, "pickButton")->click();
        QCOMPARE(test::part<GhostButton>(view, "pickButton")->text(), QStringLiteral("Thinking…"));
        // While the model is asked, both searching and picking are disabled, so a second request
        // cannot start.
        QVERIFY(!test::part<GhostButton>(view, "searchButton")->isEnabled() &&
                !test::part<GhostButton>(view, "pickButton")->isEnabled());
        // The caption returning to "Pick filters" marks the end of the request; up to 20 seconds
        // for the model.
        QTRY_COMPARE_WITH_TIMEOUT(test::part<GhostButton>(view, "pickButton")->text(),
                                  QStringLiteral("Pick filters"), 20000);
        settle();

        const AcquisitionSearch& stored = m_state->profile().acquisition;
        QCOMPARE(QStringList(stored.titles.begin(), stored.titles.end()), titles);
        QCOMPARE(QStringList(stored.locations.begin(), stored.locations.end()), locations);
        QCOMPARE(stored.keywords, keywords);
        QCOMPARE(test::part<QLabel>(view, "errorLabel")->isVisibleTo(&view), !error.isEmpty());
        QCOMPARE(test::part<QLabel>(view, "errorLabel")->text(), error);
        QVERIFY(test::part<QWidget>(view, "filtersSummary")->isVisibleTo(&view));
        // The summary's tags list titles first, then locations, in stored order.
        QCOMPARE(tagTexts(test::part<QWidget>(view, "filtersSummary")), titles + locations);
        // The goal must reach the model inside the last chat request's body.
        const QString prompt =
            m_standIn->requestsTo(QStringLiteral("/v1/chat/completions")).constLast()["body"].toString();
        QVERIFY(prompt.contains(QStringLiteral("Owners of boutique hotels in Portugal")));
    }

    void search_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("prospects");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("error");
        // Two people and two identical contacts; contacts are named from first and last name.
        // Against the stored sent prospect of the same name and company, the exact match is left
        // out, the lowercase one is kept because the comparison counts case, and both identical
        // contacts are kept: three new, listed before the stored one.
        const QByteArray people =
            R"({"people":[{"name":"Ana Ruiz","title":"Owner","organization":{"name":"Casa Azul"}},)"
            R"({"name":"ana ruiz","organization":{"name":"Casa Azul"},"email":"ana@casa.pt"}],)"
            R"("contacts":[{"first_name":"Rui","last_name":"Costa","organization":{"name":"Hotel Sol"}},)"
            R"({"first_name":"Rui","last_name":"Costa","organization":{"name":"Hotel Sol"}}]})";
        QTest::newRow("known people left out by name and company, case counts")
            << 200 << people << QStringList{"ana ruiz/new", "Rui Costa/new", "Rui Costa/new", "Ana Ruiz/sent"}
            << "3 new prospects."
            << "";
        QTest::newRow("only known people") << 200
                                           << QByteArray(R"({"people":[{"name":"Ana Ruiz","organization":)"
                                                         R"({"name":"Casa Azul"}}]})")
                                           << QStringList{"Ana Ruiz/sent"} << "0 new prospects."
                                           << "";
        // A refusal shows the service's own error text, and nothing is stored.
        QTest::newRow("refusal with the service's text")
            << 401 << QByteArray(R"({"error":"Invalid access credentials."})") << QStringList{"Ana Ruiz/sent"}
            << ""
            << "Invalid access credentials.";
        // A refusal with no text shows a generic message carrying the HTTP status.
        QTest::newRow("refusal without a text")
            << 429 << QByteArray("{}") << QStringList{"Ana Ruiz/sent"} << ""
            << "Apollo refused the request (HTTP 429). Check the API key.";
        // Each entry is about 55 to 58 bytes, so 80,000 of them make roughly 4.5 MB, over the 2 MB
        // limit named in the expected error.
        QByteArray crowd = R"({"people":[)";
        for (int i = 0; i < 80'000; ++i)
            crowd += (i > 0 ? "," : "") + QByteArray("{\"name\":\"Person ") + QByteArray::number(i) +
                     "\",\"organization\":{\"name\":\"Company\"}}";
        crowd += "]}";
        QTest::newRow("a reply far larger than one page stores nothing")
            << 200 << crowd << QStringList{"Ana Ruiz/sent"} << ""
            << "Apollo's reply was larger than 2 MB, far more than one page of 25 people, so nothing was "
               "added.";
    }

    void search()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, prospects);
        QFETCH(QString, notice);
        QFETCH(QString, error);
        // Captured by value, so every request in the case gets the same status and body.
        m_apollo.setHandler(
            [=](const TestHttpServer::Request&) { return TestHttpServer::json(status, reply); });
        SecureStore::writeSecret(QByteArrayLiteral("apollo-secret"), SecureStore::apolloKeyAccount);
        m_state->updateProfile([](Profile& p) {
            p.prospects = {
                prospect(QStringLiteral("Ana Ruiz"), QStringLiteral("Casa Azul"), QStringLiteral("sent"))};
            p.acquisition.titles = {QStringLiteral("Owner")};
            p.acquisition.locations = {QStringLiteral("Portugal")};
        });
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        test::part<GhostButton>(view, "searchButton")->click();
        QCOMPARE(test::part<GhostButton>(view, "searchButton")->text(), QStringLiteral("Searching…"));
        QTRY_COMPARE(test::part<GhostButton>(view, "searchButton")->text(), QStringLiteral("Search Apollo"));
        settle();

        // Exactly one request per search, carrying the stored key in the x-api-key header.
        QCOMPARE(m_apollo.requests().size(), 1);
        QCOMPARE(m_apollo.requests().first().headers.value("x-api-key"), QByteArray("apollo-secret"));
        QCOMPARE(names(m_state->profile().prospects), prospects);
        QCOMPARE(m_state->toast().value_or(QString()), notice);
        // The last-run time is recorded only when the search succeeded.
        QCOMPARE(m_state->profile().acquisition.lastRun.has_value(), error.isEmpty());
        QCOMPARE(test::part<QLabel>(view, "errorLabel")->text(), error);
        // Every listed prospect but the stored sent one is new, so the count is the list size
        // minus one; with four listed it is three.
        QCOMPARE(test::sideItem(view, QStringLiteral("new"))->count(), int(prospects.size()) - 1);
        // The table shows all prospects, new and earlier alike, under the default "all" filter.
        QCOMPARE(test::part<CellTableModel>(view, "tableModel")->rowCount(), int(prospects.size()));
    }

    // A prospect opened from elsewhere is marked in the table, though its rows did not change.
    void selectingElsewhereMarksTheRow()
    {
        const Prospect ana = prospect(QStringLiteral("Ana Ruiz"), QStringLiteral("Casa Azul"));
        const Prospect ben = prospect(QStringLiteral("Ben Ortiz"), QStringLiteral("Casa Roja"));
        m_state->updateProfile([&](Profile& p) { p.prospects = {ana, ben}; });
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        auto* selection = test::part<QTableView>(view, "table")->selectionModel();
        // Selecting by id from outside the table must select the matching row, exactly one.
        view.select(ben.id);
        QCOMPARE(selection->selectedRows().size(), 1);
        QVERIFY(selection->isRowSelected(1));
        view.select(ana.id);
        QVERIFY(selection->isRowSelected(0) && !selection->isRowSelected(1));
    }

    // Skip and Add to clients on the selected prospect; a filter that hides it keeps it in the inspector.
    void skipAndAddToClients()
    {
        const Prospect ana = prospect(QStringLiteral("Ana Ruiz"), QStringLiteral("Casa Azul"));
        m_state->updateProfile([&](Profile& p) { p.prospects = {ana}; });
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        // With the "new" filter, skipping the prospect removes it from the list while the
        // inspector keeps showing it.
        view.setFilter(QStringLiteral("new"));
        test::part<QTableView>(view, "table")->selectRow(0);
        QCOMPARE(view.selectedId(), ana.id);
        ProspectInspector* inspector = test::shownPart<ProspectInspector>(view);
        // Column 3 holds the e-mail; an empty address shows "not revealed".
        QCOMPARE(test::part<CellTableModel>(view, "tableModel")
                     ->index(0, 3) // the e-mail
                     .data()
                     .toString(),
                 QStringLiteral("not revealed"));
        QVERIFY(test::part<QLabel>(*inspector, "noEmailWarning")->isVisibleTo(inspector));
        // Without an address the warning shows and Send stays disabled.
        QVERIFY(!test::part<GhostButton>(*inspector, "sendButton")->isEnabled());

        test::part<GhostButton>(*inspector, "skipButton")->click();
        settle();
        QCOMPARE(m_state->profile().prospects.front().status, ProspectStatus::skipped);
        QVERIFY(test::showsPage(view, "listStack", "emptyList"));
        // The same inspector object stays shown after its prospect leaves the filtered list.
        QCOMPARE(test::shownPart<ProspectInspector>(view), inspector);

        // Adding twice makes two contacts with distinct ids, so adding does not merge with an
        // earlier contact; the prospect stays skipped.
        test::part<GhostButton>(*inspector, "addButton")->click();
        test::part<GhostButton>(*inspector, "addButton")->click();
        const auto& contacts = m_state->profile().contacts;
        QCOMPARE(contacts.size(), std::size_t(2));
        QVERIFY(contacts[0].id != contacts[1].id);
        for (const Contact& c : contacts) {
            QCOMPARE(c.name, ana.name);
            QCOMPARE(c.company, ana.company);
            QCOMPARE(c.stage, ContactStage::lead);
            QCOMPARE(c.notes, QStringLiteral("Owner"));
        }
        QCOMPARE(m_state->toast().value_or(QString()), QStringLiteral("Added to Clients."));
        QCOMPARE(names(m_state->profile().prospects), QStringList{"Ana Ruiz/skipped"});
    }

    // A model draft, then sending it through the test SMTP server: the first line gives the subject.
    void outreachEndToEnd_data()
    {
        // Under ask the send goes through a confirmation that must be accepted; under free it
        // sends at once.
        QTest::addColumn<Permission>("level");
        QTest::newRow("ask, confirmed") << Permission::ask;
        QTest::newRow("free") << Permission::free;
    }

    void outreachEndToEnd()
    {
        QFETCH(Permission, level);
        const QString address =
            QStringLiteral("ana.%1.%2@casa.example").arg(QCoreApplication::applicationPid()).arg(m_case);
        // The model's subject line carries padding spaces and a blank line before the body; the
        // received mail's trimmed subject and body show how the draft is split.
        startModel({{"content", "Subject:  Spring light for Casa Azul \n\nHi Ana,\nshall we talk?\n"}});
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        Prospect ana = prospect(QStringLiteral("Ana Ruiz"), QStringLiteral("Casa Azul"));
        m_state->updateProfile([&](Profile& p) {
            p.userName = QStringLiteral("Mira");
            p.mail = smtp.account(QStringLiteral("mira@example.org"));
            p.prospects = {ana};
            p.permissions.insert(QStringLiteral("acq.send"), level);
        });
        SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        view.select(ana.id);
        ProspectInspector* inspector = test::shownPart<ProspectInspector>(view);
        test::part<GhostButton>(*inspector, "draftButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_state->profile().prospects.front().status, ProspectStatus::drafted,
                                  20000);
        settle();
        QCOMPARE(test::part<QPlainTextEdit>(*inspector, "draftEditor")->toPlainText(),
                 m_state->profile().prospects.front().draft);

        // Typing an address into the inspector stores it and enables Send.
        QVERIFY(!test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
        // Typing into the inspector's e-mail field is what enables Send, since the prospect starts
        // without an address.
        QTest::keyClicks(test::part<TextRow>(*inspector, "emailField")->editor(), address);
        settle();
        QCOMPARE(m_state->profile().prospects.front().email, address);
        QVERIFY(test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
        test::part<GhostButton>(*inspector, "sendButton")->click();
        if (level == Permission::ask) {
            QMessageBox* box = test::part<QMessageBox>(view, "sendConfirmation");
            QVERIFY(box);
            QCOMPARE(box->text(), "Send this email to " + address + "?\n\nTo: " + address);
            // Under ask nothing reaches the server before the send choice is clicked.
            QVERIFY(smtp.receivedFor(address).isEmpty());
            sendChoice(box)->click();
        }
        settle();
        // While it is in flight, Send is disabled.
        QVERIFY(!test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(m_state->profile().prospects.front().status, ProspectStatus::sent, 20000);
        settle();
        QCOMPARE(m_state->toast().value_or(QString()), QStringLiteral("Sent to Ana Ruiz."));
        // Once sent, Send stays disabled for that prospect.
        QVERIFY(!test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
        const QList<ReceivedMail> received = smtp.receivedFor(address);
        QCOMPARE(received.size(), 1);
        // Only the first line gives the subject, its padding trimmed; the text after the blank
        // line is the body.
        QCOMPARE(received[0].header("Subject"), QStringLiteral("Spring light for Casa Azul"));
        QCOMPARE(received[0].text().trimmed(), QStringLiteral("Hi Ana,\nshall we talk?"));
    }

    // Holding Return on Send, its repeats flagged or not: under free the first press sends and the repeats
    // press nothing, neither Send nor the button focus moves to when Send disables itself; under ask the
    // first press opens the confirmation, which takes none of the hold.
    void heldReturnSendsOnce_data()
    {
        // Each permission level is run with the auto-repeat flag on and off, since a repeat may
        // arrive with or without it.
        QTest::addColumn<Permission>("level");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("free, repeats flagged") << Permission::free << true;
        QTest::newRow("free, repeats unflagged") << Permission::free << false;
        QTest::newRow("ask, repeats flagged") << Permission::ask << true;
        QTest::newRow("ask, repeats unflagged") << Permission::ask << false;
    }

    void heldReturnSendsOnce()
    {
        QFETCH(Permission, level);
        QFETCH(bool, flagged);
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        const QString address = draftedProspect(smtp, QStringLiteral("held"), level);
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        // The view is shown and activated so key events go through real focus handling.
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.select(m_state->profile().prospects.front().id);
        GhostButton* send = test::part<GhostButton>(*test::shownPart<ProspectInspector>(view), "sendButton");
        send->setFocus();
        QCOMPARE(QApplication::focusWidget(), send);

        // Timestamps start at 100,000 and grow 33 ms per event, like key auto-repeat: the first
        // press is stamped 100,033, the next 100,066.
        quint64 time = 100'000;
        const auto deliver = [&](QEvent::Type type, bool repeat) {
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
            key.setTimestamp(time += 33);
            // Each event goes to whatever has focus at that moment, so once Send disables itself
            // the repeats land on the widget focus moved to.
            QWidget* focused = QApplication::focusWidget();
            QApplication::sendEvent(focused ? focused : static_cast<QWidget*>(&view), &key);
        };
        deliver(QEvent::KeyPress, false);
        QPointer<QMessageBox> box = test::part<QMessageBox>(view, "sendConfirmation");
        QCOMPARE(box != nullptr, level == Permission::ask);
        if (box) {
            box->activateWindow();
            // Under ask, focus must be inside the confirmation before the repeats, so they are
            // delivered to it.
            QTRY_VERIFY(box->isAncestorOf(QApplication::focusWidget()));
        }
        for (int repeat = 0; repeat < 20; ++repeat) {
            deliver(QEvent::KeyPress, flagged);
            settle();
            // No repeat may press the button that took focus; a skipped status would show that one
            // did.
            QVERIFY(m_state->profile().prospects.front().status != ProspectStatus::skipped);
        }
        deliver(QEvent::KeyRelease, false);
        if (box) {
            // Under ask, neither the repeats nor the release answered the box: it is still open
            // and nothing was sent.
            QVERIFY(box->isVisible());
            QCOMPARE(m_state->profile().prospects.front().status, ProspectStatus::drafted);
            box->button(QMessageBox::Cancel)->click();
            QVERIFY(smtp.receivedFor(address).isEmpty());
            return;
        }
        // Under free, the held key sends exactly one mail.
        QTRY_COMPARE_WITH_TIMEOUT(m_state->profile().prospects.front().status, ProspectStatus::sent, 20000);
        QCOMPARE(smtp.receivedFor(address).size(), 1);
    }

    // Send pressed again behind an open confirmation brings that one forward instead of a second.
    void oneConfirmationPerProspect()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        const QString address = draftedProspect(smtp, QStringLiteral("twice"), Permission::ask);
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        view.select(m_state->profile().prospects.front().id);
        test::part<GhostButton>(*test::shownPart<ProspectInspector>(view), "sendButton")->click();
        QMessageBox* first = test::part<QMessageBox>(view, "sendConfirmation");
        QVERIFY(first);
        test::part<GhostButton>(*test::shownPart<ProspectInspector>(view), "sendButton")->click();
        // A second press finds the already open confirmation instead of making another, so only
        // one QMessageBox exists.
        QCOMPARE(test::part<QMessageBox>(view, "sendConfirmation"), first);
        QCOMPARE(view.findChildren<QMessageBox*>().size(), 1);
        sendChoice(first)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_state->profile().prospects.front().status, ProspectStatus::sent, 20000);
        QCOMPARE(smtp.receivedFor(address).size(), 1);
    }

    // However many filters the model chose, the summary draws a few; "+N more" opens the whole list.
    void manyFiltersDrawABoundedSummary()
    {
        std::vector<QString> titles;
        // 80,000 titles and 10 locations exercise a summary far longer than it can draw.
        for (int i = 0; i < 80'000; ++i)
            titles.push_back(QStringLiteral("Title %1").arg(i));
        std::vector<QString> locations(10, QStringLiteral("Lisbon"));
        m_state->updateProfile([&](Profile& p) {
            p.acquisition.titles = titles;
            p.acquisition.locations = locations;
        });
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        // The summary draws 12 title tags and 6 location tags.
        QCOMPARE(tagTexts(test::part<QWidget>(view, "filtersSummary")).size(), 12 + 6);
        auto* more = test::part<QWidget>(view, "filtersSummary")
                         ->findChild<TextButton*>(QStringLiteral("moreFilters"));
        QVERIFY(more);
        // 80,010 filters minus the 18 drawn leaves 79,992 for the "+N more" link.
        QCOMPARE(more->text(), QStringLiteral("+79992 more"));
        more->click();
        // The full list opens as a dialog found through the view's window.
        auto* all = view.window()->findChild<QDialog*>(QStringLiteral("allFilters"));
        QVERIFY(all);
        const auto* model = qobject_cast<QStringListModel*>(all->findChild<QListView*>()->model());
        QVERIFY(model);
        const QString listed = model->stringList().join(u'\n');
        // Surrounded by line feeds, the last title is neither first nor last in the joined list,
        // since the locations follow it.
        QVERIFY(listed.contains(QStringLiteral("\nTitle 79999\n")));
        QCOMPARE(listed.count(QStringLiteral("Lisbon")), 10);
    }

    void sendFailures_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("error");
        // A comma-separated pair is refused as not being one address.
        QTest::newRow("two addresses") << "ana@casa.example, bob@casa.example" << true
                                       << "\u201Cana@casa.example, bob@casa.example\u201D is not one e-mail "
                                          "address, so nothing was sent.";
        // An address starting with a right-to-left override is refused, the character shown as
        // <U+202E> in the message.
        QTest::newRow("hidden right-to-left override")
            << "\u202emoc.knab@evil.test" << true
            << "\u201C<U+202E>moc.knab@evil.test\u201D contains hidden or non-ASCII characters (shown as "
               "<U+…>), "
               "so nothing was sent. An address may hold only plain letters, digits and punctuation.";
        // The mail account is set, but its password is not stored.
        QTest::newRow("no account") << "ana@casa.example" << false
                                    << "No mail account connected. Add one in Settings.";
        // An empty error marks the row whose send permission is set to off.
        QTest::newRow("off in permissions") << "ana@casa.example" << true << "";
    }

    void sendFailures()
    {
        QFETCH(QString, email);
        QFETCH(bool, account);
        QFETCH(QString, error);
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        Prospect ana = prospect(QStringLiteral("Ana Ruiz"), QStringLiteral("Casa Azul"),
                                QStringLiteral("drafted"), email);
        ana.draft = QStringLiteral("Hello");
        const bool off = error.isEmpty();
        m_state->updateProfile([&](Profile& p) {
            p.mail = smtp.account(QStringLiteral("mira@example.org"));
            p.prospects = {ana};
            p.permissions.insert(QStringLiteral("acq.send"), off ? Permission::off : Permission::free);
        });
        if (account)
            SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        view.select(ana.id);
        test::part<GhostButton>(*test::shownPart<ProspectInspector>(view), "sendButton")->click();
        // With sending off the refusal is immediate: a toast, and Send stays enabled.
        if (off) {
            QCOMPARE(m_state->toast().value_or(QString()),
                     QStringLiteral("Outreach sending is off in permissions."));
            QVERIFY(test::part<GhostButton>(*test::shownPart<ProspectInspector>(view), "sendButton")
                        ->isEnabled());
        } else {
            QTRY_COMPARE(test::part<QLabel>(view, "errorLabel")->text(), error);
        }
        // Every failure leaves the prospect drafted with no send in flight.
        QCOMPARE(m_state->profile().prospects.front().status, ProspectStatus::drafted);
        QVERIFY(!m_state->operations().acquisition().outreachInFlight(ana.id));
    }

    // Only new prospects are drafted, one request after another; a failed answer keeps them new.
    void draftAllNew()
    {
        // Every chat request fails with HTTP 500, so no draft can succeed.
        startModel({{"chatStatus", 500}, {"chatBody", "{}"}});
        m_state->updateProfile([](Profile& p) {
            p.prospects = {prospect(QStringLiteral("A"), QString()),
                           prospect(QStringLiteral("B"), QString(), "sent")};
        });
        AcquisitionView view(m_state.get(), &m_state->operations().acquisition());
        const int before = m_standIn->requestsTo(QStringLiteral("/v1/chat/completions")).size();
        test::part<GhostButton>(view, "draftAllButton")->click();
        QCOMPARE(test::part<GhostButton>(view, "draftAllButton")->text(), QStringLiteral("Drafting…"));
        QTRY_COMPARE_WITH_TIMEOUT(test::part<GhostButton>(view, "draftAllButton")->text(),
                                  QStringLiteral("Draft all new"), 20000);
        // Only the one new prospect is asked for, so exactly one chat request is added to those
        // made before.
        QCOMPARE(m_standIn->requestsTo(QStringLiteral("/v1/chat/completions")).size(), before + 1);
        // After the failed answer the new prospect stays new and the sent one is untouched.
        QCOMPARE(names(m_state->profile().prospects), (QStringList{"A/new", "B/sent"}));
        QVERIFY(test::part<GhostButton>(view, "draftAllButton")->isEnabled());
    }
};

QTEST_MAIN(tst_AcquisitionView)
#include "tst_acquisitionview.moc"
