/*
 * Qt tests for the clients screen. Each test fills the shared AppState's profile, builds a
 * ClientsView over it and its record and ledger operations, then drives the view with clicks, keys
 * and profile updates. Results are read back through named parts: the table model's columns, the
 * stage side items' counts, and the shown inspector's rows and labels. Many checks build a second
 * view over the same state and require that the first, after edits and keystrokes, lists what a
 * freshly built one does. The brief test rebuilds AppState so that its local AI talks to a
 * StandIn, which records chat requests and answers as told.
 */
#include "AsyncTest.h"
#include "ListKeyboard.h"
#include "Parts.h"
#include "StandIn.h"
#include "ViewFixture.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"
#include "Waits.h"
#include "WidgetInput.h"

#include "model/AppState.h"
#include "modules/CellTable.h"
#include "modules/clients/ClientsView.h"
#include "modules/clients/ContactInspector.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAI.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/SearchBox.h"
#include "theme/SideItem.h"
#include "theme/Tag.h"
#include "theme/Theme.h"
#include "util/Clock.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThreadPool>

using namespace nomira;
using nomira::test::chooseItem;
using nomira::test::run;
using nomira::test::StandIn;
using nomira::test::waitTimeout;

namespace {

// Fixed UTC instant given to the fixture. invoice() counts each due date from it, so a due date is
// a set number of days from this instant rather than from when the test runs.
const QDateTime pinned(QDate(2026, 3, 12), QTime(10, 0), Qt::UTC);

// Builds a contact with only name, stage, company and email set. The stage is given as its raw
// stored text and converted through Stored<ContactStage>::fromRawValue, so tests can write stages
// as plain strings such as "lead" or "active".
Contact client(const QString& name, const QString& stage = QStringLiteral("lead"),
               const QString& company = {}, const QString& email = {})
{
    Contact c;
    c.name = name;
    c.stage = Stored<ContactStage>::fromRawValue(stage);
    c.company = company;
    c.email = email;
    return c;
}

// One line item of quantity 1 at amount, so the pre-tax total equals amount; with amount 100 and
// taxRate 20 the tests expect 120 shown. The due date is the pinned instant plus dueInDays, so -1
// is a day before it and 1 a day after. A nullopt contactId leaves the invoice linked to no
// client.
Invoice invoice(const QString& number, const std::optional<QUuid>& contactId, const QString& status,
                double amount, double taxRate = 0, int dueInDays = 30)
{
    Invoice i;
    i.number = number;
    i.contactID = contactId;
    i.status = Stored<InvoiceStatus>::fromRawValue(status);
    i.items = {LineItem{.desc = QStringLiteral("Work"), .qty = 1, .unitPrice = amount}};
    i.taxRate = taxRate;
    i.due = Date::fromDateTime(pinned.addDays(dueInDays));
    return i;
}

// A message with only uid, sender header and subject set. The sender text is what the inspector
// matches against a client's email.
MailMessage mail(qint64 uid, const QString& from, const QString& subject)
{
    MailMessage m;
    m.uid = uid;
    m.from = from;
    m.subject = subject;
    return m;
}

// The client table's columns.
enum ClientColumn { nameColumn, companyColumn, emailColumn, stageColumn, billedColumn };

// How a search's clients change between two keys.
enum ClientEdit { renamedOut, renamedIn, readdressed, restaged, added, removed };

// Reads one column's display text for every row, top to bottom, so a comparison checks the shown
// order as well as the values.
QStringList column(const CellTableModel* model, int column)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->index(row, column).data().toString());
    return values;
}

// The rows of an inspector section, by the names screen readers read.
QStringList rowTexts(QWidget* box)
{
    QStringList rows;
    // Every item in the section's layout must be a widget, since widget() is dereferenced without
    // a check.
    QLayout* layout = box->layout();
    for (int i = 0; i < layout->count(); ++i)
        rows.append(layout->itemAt(i)->widget()->accessibleName());
    return rows;
}

// Finds the Tag inside the widget at the given layout position of a section. findChild returns
// null if that row has none.
Tag* tagInRow(QWidget* box, int row)
{
    return box->layout()->itemAt(row)->widget()->findChild<Tag*>();
}

// The recorded request keeps its body as a JSON string under "body", so it is parsed a second
// time. The content of every entry in "messages" is then joined, each followed by a newline, so
// tests can search the whole prompt with contains().
QString chatContent(const QJsonObject& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request["body"].toString().toUtf8()).object();
    QString all;
    for (const QJsonValue& message : body["messages"].toArray())
        all += message["content"].toString() + u'\n';
    return all;
}

} // namespace

// The client pipeline and its inspector, offscreen.
class tst_ClientsView : public test::ViewTestCase {
    Q_OBJECT
public:
    // The same instant that invoice() counts due dates from is handed to the fixture.
    tst_ClientsView() : ViewTestCase(pinned) {}

private:
    // Replaces contacts and invoices in a single profile update and leaves the other profile
    // fields as they were. Tests that also need events or messages call updateProfile directly.
    void setProfile(std::vector<Contact> contacts, std::vector<Invoice> invoices = {})
    {
        m_state->updateProfile([&](Profile& p) {
            p.contacts = std::move(contacts);
            p.invoices = std::move(invoices);
        });
    }

    // Whether the view lists what a screen searching afresh for its query lists: the same clients in the same
    // order with the same figures.
    bool listsAsFresh(ClientsView& view)
    {
        // A second view over the same state, with nothing selected, stands for the screen reached
        // afresh. It is destroyed when this helper returns.
        ClientsView fresh(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        // Typing the same query into the fresh view makes it search from every client at once,
        // with no earlier keystrokes to narrow from.
        QTest::keyClicks(test::part<SearchBox>(fresh, "searchBox")->field(),
                         test::part<SearchBox>(view, "searchBox")->text());
        const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
        const CellTableModel* freshModel = test::part<CellTableModel>(fresh, "tableModel");
        // Compares the row count and billed figures first, then the ids row by row. Equal ids in
        // the same order imply equal names, since both views read one profile.
        if (model->rowCount() != freshModel->rowCount() ||
            column(model, billedColumn) != column(freshModel, billedColumn))
            return false;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->idAt(row) != freshModel->idAt(row))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void pipeline_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // Names compare case-insensitively, with lowercase first between equals, and É sorts with
        // E. The client with an empty name is listed as "Unnamed" yet comes first.
        QTest::newRow("everyone, in the locale's order")
            << "all"
            << "" << QStringList{"Unnamed", "alice", "bob", "Bob", "Émile", "Zed"};
        // Only Zed and bob are stored as active.
        QTest::newRow("one stage, exact value") << "active"
                                                << "" << QStringList{"bob", "Zed"};
        // No client is past, so the list is empty and the empty page shows.
        QTest::newRow("a stage outside the table is only under everyone") << "past"
                                                                          << "" << QStringList{};
        // Bob matches by his company and alice by her email's domain, both against an upper-case
        // query.
        QTest::newRow("company or address, any case") << "all"
                                                      << "ACME" << QStringList{"alice", "Bob"};
        // Only Bob's company contains a space, so a lone space is searched for rather than
        // dropped.
        QTest::newRow("a space is a search too") << "all"
                                                 << " " << QStringList{"Bob"};
        // Émile is not matched by a plain e.
        QTest::newRow("accents are not folded") << "all"
                                                << "emile" << QStringList{};
        // Neither active client has the query in any field, so the filter and the search together
        // leave nothing.
        QTest::newRow("stage and search together") << "active"
                                                   << "acme" << QStringList{};
    }
    // For each row: picks the stage's side item, types the query, then compares the name column
    // and whether the empty page shows.
    void pipeline()
    {
        QFETCH(QString, stage);
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        // Six clients: three leads (one with an empty name), two active, one prospect and none
        // past. These fix the counts checked below.
        setProfile({client("Zed", "active"), client("Bob", "lead", "Acme Ltd", "bob@example.com"),
                    client("bob", "active"), client("", "lead"), client("Émile", "prospect"),
                    client("alice", "lead", "", "alice@acme.io")});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        // The stage is chosen before typing, and the last check shows its side item is still
        // selected afterwards.
        test::sideItem(view, stage)->click();
        QTest::keyClicks(test::part<SearchBox>(view, "searchBox")->field(), query);

        QCOMPARE(column(test::part<CellTableModel>(view, "tableModel"), nameColumn), names);
        // The empty page shows exactly when no names are expected.
        QCOMPARE(test::showsPage(view, "listStack", "emptyList"), names.isEmpty());
        // Counts cover all clients whatever the filter and search.
        QCOMPARE(test::sideItem(view, "all")->count(), std::optional(6));
        QCOMPARE(test::sideItem(view, "lead")->count(), std::optional(3));
        QCOMPARE(test::sideItem(view, "active")->count(), std::optional(2));
        QCOMPARE(test::sideItem(view, "past")->count(), std::optional(0));
        QVERIFY(test::sideItem(view, stage)->isSelected());
    }

    // Keys that narrow the query filter the rows listed; keys that widen it, or a query typed after the
    // clients changed, list from every client. Each step lists what a screen searching afresh does.
    void searchNarrowsAndWidens()
    {
        // Abby matches "b" through her name and her email; Zed matches nothing.
        setProfile({client("Zed", "active"), client("Bob", "lead", "Acme Ltd", "bob@example.com"),
                    client("bob", "active"), client("Abby", "lead", "", "abby@acme.io")});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        QLineEdit* search = test::part<SearchBox>(view, "searchBox")->field();
        const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
        QTest::keyClicks(search, QStringLiteral("b"));
        // Abby sorts first, and bob precedes Bob.
        QCOMPARE(column(model, nameColumn), QStringList({"Abby", "bob", "Bob"}));
        QTest::keyClicks(search, QStringLiteral("O"));
        // Abby drops out because neither her name nor her email contains "bo".
        QCOMPARE(column(model, nameColumn), QStringList({"bob", "Bob"}));
        QVERIFY(listsAsFresh(view));
        // A client renamed into the query just before the next key, the screen not yet refreshed.
        m_state->updateProfile([](Profile& p) { p.contacts[0].name = QStringLiteral("Zbob"); });
        QTest::keyClicks(search, QStringLiteral("b"));
        // Zbob was not among the rows listed for "bo", so a search that only narrowed the shown
        // rows would miss it. It has to be found from every client.
        QCOMPARE(column(model, nameColumn), QStringList({"bob", "Bob", "Zbob"}));
        QVERIFY(listsAsFresh(view));
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClick(search, Qt::Key_Backspace);
        // Back at "b", Abby returns, which needs a search over every client rather than over the
        // rows listed for "bob".
        QCOMPARE(column(model, nameColumn), QStringList({"Abby", "bob", "Bob", "Zbob"}));
        QVERIFY(listsAsFresh(view));
    }

    // A search right after a client changed finds what a screen searching afresh finds: the client under its
    // new name and no longer its old, a new client among equal names in stored order, none removed, each
    // with its own billed sum. Enough clients that the edit leaves most of them as they were. The search
    // starts before the edit, or after it with the texts folded ahead from the clients as they were.
    void searchAfterAnEdit_data()
    {
        // edit is a ClientEdit stored as an int. stored is the profile index edited, or the index
        // where the new client is inserted.
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("typedFirst");
        // Every fifth client is a Kim, the search is for "kim".
        for (const bool typedFirst : {true, false}) {
            const char* when = typedFirst ? "typed first" : "folded ahead";
            // Index 100 is a multiple of five, so it is a Kim; it is renamed away from the query.
            QTest::addRow("renamed out of the search, %s", when)
                << int(renamedOut) << 100 << false << typedFirst;
            // Index 101 is "Client 101"; renamed to Kim, it joins forty other Kims of equal name.
            QTest::addRow("renamed into it, among equal names, %s", when)
                << int(renamedIn) << 101 << true << typedFirst;
            // Client 101 keeps its name, and only its email now contains "kim".
            QTest::addRow("its address changed into it, %s", when)
                << int(readdressed) << 101 << true << typedFirst;
            // A Kim changes stage only, which must not drop it from a search over all stages.
            QTest::addRow("its stage changed, %s", when) << int(restaged) << 100 << true << typedFirst;
            // A new Kim is inserted at index 70, itself a Kim position, so it lands among equal
            // names in stored order.
            QTest::addRow("added among equal names, %s", when) << int(added) << 70 << true << typedFirst;
            // The Kim at index 100 is erased; the list must lose it and keep the other Kims.
            QTest::addRow("removed, %s", when) << int(removed) << 100 << false << typedFirst;
        }
    }
    void searchAfterAnEdit()
    {
        QFETCH(int, edit);
        QFETCH(int, stored);
        QFETCH(bool, found);
        QFETCH(bool, typedFirst);
        std::vector<Contact> clients;
        std::vector<Invoice> invoices;
        // 200 clients: index n is Kim when n % 5 is 0, and "Client n" otherwise. Each has one paid
        // invoice of n + 1, so every billed sum differs and a figure paired with the wrong client
        // shows up.
        for (int n = 0; n < 200; ++n) {
            clients.push_back(
                client(n % 5 == 0 ? QStringLiteral("Kim") : QStringLiteral("Client %1").arg(n)));
            invoices.push_back(invoice(QStringLiteral("INV-%1").arg(n), clients.back().id, "paid", n + 1));
        }
        // setProfile takes its own copies, so clients still holds the ids from before the edit,
        // which are used below.
        setProfile(clients, invoices);
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        QLineEdit* search = test::part<SearchBox>(view, "searchBox")->field();
        if (typedFirst) {
            // In this case the view has already searched with "ki" before the edit.
            QTest::keyClicks(search, QStringLiteral("ki"));
        } else {
            // The field taking the keyboard starts the fold on a worker, from the clients as they are now.
            QFocusEvent entered(QEvent::FocusIn, Qt::MouseFocusReason);
            QCoreApplication::sendEvent(search, &entered);
        }

        const Contact kim = client(QStringLiteral("Kim"));
        // For an added client the id is the new Kim's. Otherwise it is the edited client's id from
        // the list before the edit, which for a removal is the erased one.
        const QUuid id = edit == added ? kim.id : clients[size_t(stored)].id;
        m_state->updateProfile([&](Profile& p) {
            // at points into the profile being updated, so insert and erase act at the stored
            // index.
            const auto at = p.contacts.begin() + stored;
            switch (edit) {
            case renamedOut:
                at->name = QStringLiteral("Lee");
                break;
            case renamedIn:
                at->name = QStringLiteral("Kim");
                break;
            case readdressed:
                at->email = QStringLiteral("kim@example.com");
                break;
            case restaged:
                at->stage = ContactStage::past;
                break;
            case added:
                p.contacts.insert(at, kim);
                break;
            default:
                p.contacts.erase(at);
                break;
            }
        });
        // Lets the view take in the profile change before any further keys.
        test::settle();
        if (!typedFirst) {
            // The texts folded ahead arrive after the edit.
            QThreadPool::globalInstance()->waitForDone();
            // Delivers the worker's result to the view on this thread. Only then is "ki" typed, so
            // the search can start from texts folded from the clients as they were before the
            // edit.
            QCoreApplication::processEvents();
            QTest::keyClicks(search, QStringLiteral("ki"));
        }
        // In both cases the query is now "kim".
        QTest::keyClicks(search, QStringLiteral("m"));
        const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
        // rowOf gives a negative row for an id that is not listed.
        QCOMPARE(model->rowOf(id) >= 0, found);
        QVERIFY(listsAsFresh(view));
        // Widening to every client.
        for (int left = 2; left >= 0; --left) {
            // Three backspaces take "kim" to "ki", then "k", then empty, and each step is compared
            // with a fresh view.
            QTest::keyClick(search, Qt::Key_Backspace);
            QVERIFY(listsAsFresh(view));
        }
    }

    // The stage counts follow an edit of a client's stage in place, and clients that come or go.
    void stageCountsFollowEdits()
    {
        // Two leads, one active and one prospect.
        setProfile({client("Zed", "active"), client("Bob", "lead"), client("Ann", "lead"),
                    client("Eve", "prospect")});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        // Checks every side count but prospect's against a view built after the change.
        const auto countsAsFresh = [&] {
            ClientsView fresh(m_state.get(), &m_state->operations().records(),
                              &m_state->operations().ledger());
            for (const QString stage : {"all", "lead", "active", "past"}) {
                if (test::sideItem(view, stage)->count() != test::sideItem(fresh, stage)->count())
                    return false;
            }
            return true;
        };
        // Bob goes from lead to past: lead falls to 1 (Ann) and past rises to 1.
        m_state->updateProfile([](Profile& p) { p.contacts[1].stage = ContactStage::past; });
        test::settle();
        QCOMPARE(test::sideItem(view, "lead")->count(), std::optional(1));
        QCOMPARE(test::sideItem(view, "past")->count(), std::optional(1));
        QVERIFY(countsAsFresh());
        // Eve goes from prospect to active, so active becomes 2.
        m_state->updateProfile([](Profile& p) { p.contacts[3].stage = ContactStage::active; });
        test::settle();
        QCOMPARE(test::sideItem(view, "active")->count(), std::optional(2));
        QVERIFY(countsAsFresh());
        // Index 2 is Ann, the last lead, so lead drops to 0 and all drops to 3.
        m_state->remove(&Profile::contacts, m_state->profile().contacts[2].id);
        test::settle();
        QCOMPARE(test::sideItem(view, "all")->count(), std::optional(3));
        QCOMPARE(test::sideItem(view, "lead")->count(), std::optional(0));
        QVERIFY(countsAsFresh());
    }

    void equalNamesKeepStoredOrderAndStageShowsStoredValue()
    {
        Contact first = client("Kim", "lead");
        Contact second = client("Kim", "prospect");
        setProfile({first, second});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
        // Equal names keep the order they are stored in: first, then second.
        QCOMPARE(model->idAt(0), first.id);
        QCOMPARE(model->idAt(1), second.id);
        // The stage cell shows the stored text, and its tag colour is accent for lead and muted
        // for prospect.
        QCOMPARE(column(model, stageColumn), (QStringList{"lead", "prospect"}));
        QCOMPARE(model->index(0, stageColumn).data(CellTableModel::TagColorRole).value<QColor>(),
                 Theme::accent());
        QCOMPARE(model->index(1, stageColumn).data(CellTableModel::TagColorRole).value<QColor>(),
                 Theme::muted());
    }

    void emptyListLooksTheSame()
    {
        // This test stores no clients, so the list shows its empty page.
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        QVERIFY(test::showsPage(view, "listStack", "emptyList"));
        // In both empty states the second label holds the title text.
        QCOMPARE(test::part<EmptyState>(view, "emptyList")->findChildren<QLabel*>().at(1)->text(),
                 QStringLiteral("No clients yet"));
        QCOMPARE(
            test::shownPart<EmptyState>(view, "inspectorPlaceholder")->findChildren<QLabel*>().at(1)->text(),
            QStringLiteral("Pick a client"));
    }

    void billedCountsPaidInvoicesLinkedById()
    {
        Contact ann = client("Ann", "active", "", "ann@example.com");
        // An invoice linked to no client whose name and email copy Ann's. It must not count toward
        // her billed sum.
        Invoice byName = invoice("INV-0003", std::nullopt, "paid", 500);
        byName.clientName = QStringLiteral("Ann");
        byName.clientEmail = QStringLiteral("ann@example.com");
        // For Ann, INV-0001 is paid at 100 with tax rate 20, giving 120, and INV-0002 is only
        // sent. Ben has no invoices, so he shows 0.
        setProfile({ann, client("Ben")}, {invoice("INV-0001", ann.id, "paid", 100, 20),
                                          invoice("INV-0002", ann.id, "sent", 300), byName});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        QCOMPARE(column(test::part<CellTableModel>(view, "tableModel"), billedColumn),
                 (QStringList{"$120.00", "$0.00"}));

        // INV-0002 is now paid: 120 + 300 = 420. QTRY waits, since the table updates after the
        // change.
        m_state->updateProfile([](Profile& p) { p.invoices[1].status = InvoiceStatus::paid; });
        QTRY_COMPARE(test::part<CellTableModel>(view, "tableModel")->index(0, billedColumn).data().toString(),
                     QStringLiteral("$420.00"));
        // The same figures in another currency are written anew.
        m_state->updateProfile([](Profile& p) { p.currency = QStringLiteral("EUR"); });
        // Both rows must be rewritten, Ben's unchanged zero included.
        QTRY_COMPARE(column(test::part<CellTableModel>(view, "tableModel"), billedColumn),
                     (QStringList{"€420.00", "€0.00"}));
    }

    void newClientWhileFiltered()
    {
        setProfile({client("Ann", "active")});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        test::sideItem(view, "active")->click();
        QTest::keyClicks(test::part<SearchBox>(view, "searchBox")->field(), QStringLiteral("An"));
        // The new client is a lead with no name, so it fails both the active filter and the "An"
        // search.
        test::part<GhostButton>(view, "newClientButton")->click();

        // The new client is stored at the front of the contacts.
        const Contact& added = m_state->profile().contacts.front();
        QCOMPARE(added.stage, ContactStage::lead);
        QVERIFY(added.name.isEmpty());
        // It is selected and opened even though the filtered table does not list it.
        QCOMPARE(view.selectedId(), std::optional(added.id));
        QCOMPARE(test::shownPart<ContactInspector>(view)->contactId(), added.id);
        // The table keeps its filtered rows; neither the filter nor the search is cleared to show
        // the new client.
        QCOMPARE(column(test::part<CellTableModel>(view, "tableModel"), nameColumn), QStringList{"Ann"});
        // The counts cover every client, so all rises to 2 and lead to 1.
        QTRY_COMPARE(test::sideItem(view, "all")->count(), std::optional(2));
        QCOMPARE(test::sideItem(view, "lead")->count(), std::optional(1));
        QVERIFY(test::sideItem(view, QStringLiteral("active"))->isSelected());
        QCOMPARE(test::part<SearchBox>(view, "searchBox")->text(), QStringLiteral("An"));
    }

    void selectionFollowsTheTableAndSurvivesFilters()
    {
        Contact ann = client("Ann", "active");
        setProfile({ann, client("Ben", "lead")});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        // Ann sorts before Ben, so row 0 is Ann.
        test::part<QTableView>(view, "table")->selectRow(0);
        QCOMPARE(view.selectedId(), std::optional(ann.id));
        // The lead filter hides Ann, yet the inspector keeps her open while the table shows no
        // selection.
        test::sideItem(view, "lead")->click();
        QCOMPARE(test::shownPart<ContactInspector>(view)->contactId(), ann.id);
        QVERIFY(!test::part<QTableView>(view, "table")->selectionModel()->hasSelection());

        // Removed elsewhere: back to "Pick a client".
        m_state->remove(&Profile::contacts, ann.id);
        QTRY_VERIFY(!test::shownPart<ContactInspector>(view));
        QVERIFY(test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
    }

    // A click beside the rows leaves the client open and its row selected: list and inspector agree.
    void clickBesideTheRowsKeepsTheClient()
    {
        Contact ann = client("Ann", "active");
        setProfile({ann});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        // A real size and a shown window are needed for mouse positions and visual rects.
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* table = test::part<QTableView>(view, "table");
        // The centre of the only row's first cell.
        const QPoint onRow = table->visualRect(table->model()->index(0, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
        // A point near the bottom of the viewport, below the single row, where no index lies.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(onRow.x(), table->viewport()->height() - 4));
        test::settle();
        QCOMPARE(test::shownPart<ContactInspector>(view)->contactId(), ann.id);
        // Exactly one row stays selected, and it is row 0.
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table->selectionModel()->selectedRows().first().row(), 0);
    }

    // The inspector is the panel colour whether a client is open or not.
    void inspectorBackgroundInBothStates()
    {
        setProfile({client("Ann", "prospect")});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Found by object name; it is the pane that holds either the placeholder or the inspector.
        auto* pane = view.findChild<QWidget*>(QStringLiteral("threePaneInspector"));
        // Samples the grabbed view four pixels in from the pane's bottom-right corner.
        // processEvents runs first so that pending layout and paints reach the grab.
        const auto corner = [&] {
            QCoreApplication::processEvents();
            return view.grab().toImage().pixelColor(
                pane->mapTo(&view, QPoint(pane->width() - 4, pane->height() - 4)));
        };
        // Compared through rgb() so alpha is ignored; checked with no client open, then again with
        // Ann open.
        QCOMPARE(corner().rgb(), Theme::panel().rgb());
        test::part<QTableView>(view, "table")->selectRow(0);
        QVERIFY(test::shownPart<ContactInspector>(view));
        QCOMPARE(corner().rgb(), Theme::panel().rgb());
    }

    void inspectorEditsEveryKeystroke()
    {
        setProfile({client("Ann", "prospect"), client("Ben", "lead")});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        auto* table = test::part<QTableView>(view, "table");
        table->selectRow(0);
        ContactInspector* inspector = test::shownPart<ContactInspector>(view);
        // Ann is a prospect, and the picker shows no current choice for that stage.
        QCOMPARE(test::part<ChoiceRow>(*inspector, "stagePicker")->menu()->currentIndex(), -1);

        // The edited row changes in place: no reset, nothing else redrawn, the selection kept.
        const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy rowChanges(model, &QAbstractItemModel::dataChanged);
        // Each change to the profile emits profileChanged, so this count gives the number of
        // saves.
        QSignalSpy saves(m_state.get(), &AppState::profileChanged);
        auto* name = static_cast<QLineEdit*>(test::part<TextRow>(*inspector, "nameField")->editor());
        name->setFocus();
        // Moves the cursor to the end without selecting, so the typed text is appended to "Ann".
        name->end(false);
        QTest::keyClicks(name, QStringLiteral("ie"));
        // Two keystrokes give two saves: the name is saved on each key, not when the field is
        // left.
        QCOMPARE(saves.size(), 2);
        QCOMPARE(m_state->profile().contacts[0].name, QStringLiteral("Annie"));
        QTRY_COMPARE(column(model, nameColumn), (QStringList{"Annie", "Ben"}));
        QCOMPARE(resets.size(), 0);
        QVERIFY(!rowChanges.isEmpty());
        // Each dataChanged signal spans row 0 alone, in both its top-left and bottom-right index.
        for (const QList<QVariant>& change : rowChanges) {
            QCOMPARE(change.at(0).toModelIndex().row(), 0);
            QCOMPARE(change.at(1).toModelIndex().row(), 0);
        }
        // The edit keeps the selection on the one row.
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QVERIFY(table->selectionModel()->isRowSelected(0));

        // Every shown field of the row follows its edit, the cells drawn before included.
        for (const auto& [field, shownColumn] :
             {std::pair("companyField", companyColumn), std::pair("emailField", emailColumn)}) {
            // Each editor starts empty for Ann, so typing gives "xy", while Ben's cell stays
            // empty.
            QWidget* editor = test::part<TextRow>(*inspector, field)->editor();
            editor->setFocus();
            QTest::keyClicks(editor, QStringLiteral("xy"));
            QTRY_COMPARE(column(model, shownColumn), (QStringList{"xy", ""}));
        }
        // Menu index 1 maps to active. The stored stage, the stage column, the active count and
        // the picker's text then all follow.
        chooseItem(test::part<ChoiceRow>(*inspector, "stagePicker")->menu(), 1);
        QCOMPARE(m_state->profile().contacts[0].stage, ContactStage::active);
        QTRY_COMPARE(column(model, stageColumn), (QStringList{"active", "lead"}));
        // Changing the stage leaves the name order alone and causes no reset.
        QCOMPARE(column(model, nameColumn), (QStringList{"Annie", "Ben"}));
        QCOMPARE(resets.size(), 0);
        QTRY_COMPARE(test::sideItem(view, "active")->count(), std::optional(1));
        QCOMPARE(test::part<ChoiceRow>(*inspector, "stagePicker")->menu()->currentText(),
                 QStringLiteral("Active client"));
    }

    // An edited name keeps its row while it sorts between its neighbours and moves once it passes one; an
    // equal name goes after the client stored before it. The selection follows the client.
    void renameKeepsTheNameOrder()
    {
        const Contact ann = client("Ann");
        const Contact ben = client("Ben");
        const Contact cy = client("Cy");
        setProfile({ann, ben, cy});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        auto* table = test::part<QTableView>(view, "table");
        const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
        // Row 1 is Ben, the client renamed throughout this test.
        table->selectRow(1);
        ContactInspector* inspector = test::shownPart<ContactInspector>(view);
        auto* name = static_cast<QLineEdit*>(test::part<TextRow>(*inspector, "nameField")->editor());
        name->setFocus();
        // Replaces the whole name, waits for the table, then checks that the row now holding the
        // new name has Ben's id and is the selected one.
        const auto retype = [&](const QString& text, const QStringList& rows) {
            name->selectAll();
            QTest::keyClicks(name, text);
            QTRY_COMPARE(column(model, nameColumn), rows);
            QCOMPARE(model->idAt(int(rows.indexOf(text))), ben.id);
            QVERIFY(table->selectionModel()->isRowSelected(int(rows.indexOf(text))));
        };
        // "Bo" still sorts between Ann and Cy, so the row stays where it is.
        retype(QStringLiteral("Bo"), {"Ann", "Bo", "Cy"});
        // "Dee" passes Cy, so the row moves to last.
        retype(QStringLiteral("Dee"), {"Ann", "Cy", "Dee"});
        // "Al" passes Ann, so the row moves to first.
        retype(QStringLiteral("Al"), {"Al", "Ann", "Cy"});
        // Dropping the "l" and typing "nn" makes Ben "Ann", equal to the stored Ann. The stored
        // Ann comes before Ben in storage, so she stays on top.
        name->end(false);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QStringLiteral("nn"));
        QTRY_COMPARE(column(model, nameColumn), (QStringList{"Ann", "Ann", "Cy"}));
        QCOMPARE(model->idAt(0), ann.id);
        QCOMPARE(model->idAt(1), ben.id);
    }

    // A rename that passes other names moves its row alone, as one move: the table then reads as a screen
    // made afresh, equal names in stored order, and the selection stays on the client.
    void renameMovesOneRow_data()
    {
        // renamed is an index into the stored contacts, not a table row.
        QTest::addColumn<int>("renamed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("moves");
        // Listed as Abe, Ann, Bea, Cal (stored 1), Cal (3), Cal (6), Dan, Eve.
        QTest::newRow("up") << 4 << "Bz" << true;
        // Bea, listed third, drops past the three Cals to just before Dan.
        QTest::newRow("down") << 0 << "Cz" << true;
        // Dan jumps to first, ahead of Abe.
        QTest::newRow("to first") << 5 << "Aa" << true;
        // Ann moves from second to last.
        QTest::newRow("to last") << 2 << "Zoe" << true;
        // Eve goes from last to first, a single move across every row.
        QTest::newRow("last to first") << 4 << "A" << true;
        // Ann (stored 2) becomes Cal and goes between the Cal stored at 1 and the Cal stored at 3.
        QTest::newRow("into equal names, stored between") << 2 << "Cal" << true;
        // Dan (stored 5) becomes Cal and moves up to between the Cals stored at 3 and 6.
        QTest::newRow("up into equal names, stored between") << 5 << "Cal" << true;
        // Abe, listed first but stored last, becomes Cal and follows all three Cals.
        QTest::newRow("past equal names, stored last") << 7 << "Cal" << true;
        // The Cal stored at 3 leaves its group for a place after Bea.
        QTest::newRow("out of equal names") << 3 << "Bz" << true;
        // Bea renamed to Bee still sorts between Ann and Cal, so nothing moves.
        QTest::newRow("between its neighbours") << 0 << "Bee" << false;
    }
    void renameMovesOneRow()
    {
        QFETCH(int, renamed);
        QFETCH(QString, name);
        QFETCH(bool, moves);
        setProfile({client("Bea", "lead", "Bea Co"), client("Cal", "active", {}, "cal@one.example"),
                    client("Ann", "past", "Ann Co"), client("Cal", "lead", "Cal Co"),
                    client("Eve", "active", {}, "eve@example.com"), client("Dan", "lead", "Dan Co"),
                    client("Cal", "past", {}, "cal@six.example"), client("Abe", "lead", "Abe Co")});
        // The id is read before the rename, since the name changes but the id does not.
        const QUuid id = m_state->profile().contacts[size_t(renamed)].id;
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        auto* table = test::part<QTableView>(view, "table");
        const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
        table->selectRow(model->rowOf(id));
        QCOMPARE(view.selectedId(), std::optional(id));
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        // The rename is applied to the profile directly, not typed into the inspector.
        m_state->updateProfile([&](Profile& p) { p.contacts[size_t(renamed)].name = name; });

        // The fresh view is built after the rename, so it sorts the new name from scratch.
        ClientsView fresh(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        const CellTableModel* freshModel = test::part<CellTableModel>(fresh, "tableModel");
        // QTRY, because the first view may update only after the event loop runs.
        QTRY_COMPARE(column(model, nameColumn), column(freshModel, nameColumn));
        for (int row = 0; row < freshModel->rowCount(); ++row)
            QCOMPARE(model->idAt(row), freshModel->idAt(row));
        // The enum's order lets the loop walk the company, email, stage and billed columns.
        for (int shown = companyColumn; shown <= billedColumn; ++shown)
            QCOMPARE(column(model, shown), column(freshModel, shown));
        QCOMPARE(resets.size(), 0);
        // One rowsMoved signal for a move, and none when the name still sorts in place.
        QCOMPARE(moved.size(), moves ? 1 : 0);
        const int row = model->rowOf(id);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QVERIFY(table->selectionModel()->isRowSelected(row));
        // The current index follows the client as well as the selection.
        QCOMPARE(table->selectionModel()->currentIndex().row(), row);
        QCOMPARE(view.selectedId(), std::optional(id));
        // A search lists from the screen's kept name order, which the rename changed.
        for (ClientsView* shown : {&view, &fresh})
            QTest::keyClicks(test::part<SearchBox>(*shown, "searchBox")->field(), QStringLiteral("a"));
        // The two views agree only if the renamed view's kept order was updated.
        QCOMPARE(column(model, nameColumn), column(freshModel, nameColumn));
    }

    void inspectorMoneyRows()
    {
        Contact ann = client("Ann");
        // Ann's four invoices are listed in stored order. The fifth belongs to a new id that no
        // client has, so it stays out.
        setProfile({ann},
                   {invoice("INV-0004", ann.id, "sent", 50, 0, -1),
                    invoice("INV-0003", ann.id, "sent", 60, 0, 1),
                    invoice("INV-0002", ann.id, "paid", 100, 20), invoice("INV-0001", ann.id, "draft", 10),
                    invoice("INV-0009", QUuid::createUuid(), "paid", 999)});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        test::part<QTableView>(view, "table")->selectRow(0);
        QWidget* money = test::part<QWidget>(*test::shownPart<ContactInspector>(view), "moneyRows");
        QCOMPARE(rowTexts(money), (QStringList{"INV-0004, sent, $50.00", "INV-0003, sent, $60.00",
                                               "INV-0002, paid, $120.00", "INV-0001, draft, $10.00"}));
        // INV-0004 is sent and due a day before the pinned instant, so it is bad. INV-0003 is sent
        // and due a day after, so it is warn. The paid invoice is good, and the draft is also
        // warn.
        QCOMPARE(tagInRow(money, 0)->color(), Theme::bad());
        QCOMPARE(tagInRow(money, 1)->color(), Theme::warn());
        QCOMPARE(tagInRow(money, 2)->color(), Theme::good());
        QCOMPARE(tagInRow(money, 3)->color(), Theme::warn());

        // A keystroke in the client's notes leaves the rows as they are; a paid invoice redraws them.
        const QPointer<Tag> firstTag = tagInRow(money, 0);
        auto* notes = static_cast<QPlainTextEdit*>(
            test::part<TextRow>(*test::shownPart<ContactInspector>(view), "notesField")->editor());
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("x"));
        QCOMPARE(m_state->profile().contacts.front().notes, QStringLiteral("x"));
        test::settle();
        QVERIFY(firstTag);
        QCOMPARE(tagInRow(money, 0), firstTag.data());
        // front() is INV-0004, and marking it paid turns its tag good.
        m_state->operations().ledger().markPaid(m_state->profile().invoices.front().id);
        QTRY_COMPARE(tagInRow(money, 0)->color(), Theme::good());

        // Ann is kept but her invoices are gone; selecting her again gives the single placeholder
        // row.
        setProfile({ann});
        test::part<QTableView>(view, "table")->selectRow(0);
        QTRY_COMPARE(rowTexts(test::part<QWidget>(*test::shownPart<ContactInspector>(view), "moneyRows")),
                     QStringList{"No invoices."});
    }

    void inspectorActivity()
    {
        // The email is in mixed case while the mails use lower case, so the check below also shows
        // that the match ignores case.
        Contact ann = client("Ann", "lead", "", "Ann@Example.com");
        std::vector<CalEvent> events;
        // Seven events, on days 1 to 7 of the pinned month.
        for (int day = 1; day <= 7; ++day) {
            CalEvent e;
            e.title = QStringLiteral("Call %1").arg(day);
            // Built in local time, the zone the activity rows print dates in.
            e.start = Date::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(9, 0), Qt::LocalTime));
            e.contactID = ann.id;
            events.push_back(e);
        }
        std::vector<MailMessage> messages;
        for (int i = 1; i <= 6; ++i)
            messages.push_back(
                mail(i, QStringLiteral("Ann <ann@example.com>"), QStringLiteral("Mail %1").arg(i)));
        // The second mail carries a triage whose summary is shown in place of its subject.
        messages[1].triage =
            LocalAI::Triage{4, QStringLiteral("client"), QStringLiteral("Wants a quote."), true};
        // A sender given as a bare address, with no display name.
        messages.push_back(mail(20, QStringLiteral("ann@example.com"), QStringLiteral("Bare address")));
        // Not the client's address, though it contains it.
        messages.push_back(
            mail(21, QStringLiteral("Joanne <joann@example.com.evil>"), QStringLiteral("Lookalike")));
        // The client's address appears only in the quoted display name, and another address sits
        // in the angle brackets.
        messages.push_back(
            mail(22, QStringLiteral("\"ann@example.com\" <other@example.org>"), QStringLiteral("Name only")));
        m_state->updateProfile([&](Profile& p) {
            p.contacts = {ann};
            p.events = events;
            p.messages = messages;
        });
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        test::part<QTableView>(view, "table")->selectRow(0);
        // The five latest events come newest first, then five mails in stored order: Mail 1, the
        // triage summary, and Mails 3 to 5. Mail 6, the bare-address mail, the lookalike and the
        // quoted-name mail are not among them.
        QCOMPARE(rowTexts(test::part<QWidget>(*test::shownPart<ContactInspector>(view), "activityRows")),
                 (QStringList{"Mar 7, 2026 · Call 7", "Mar 6, 2026 · Call 6", "Mar 5, 2026 · Call 5",
                              "Mar 4, 2026 · Call 4", "Mar 3, 2026 · Call 3", "Mail 1", "Wants a quote.",
                              "Mail 3", "Mail 4", "Mail 5"}));

        // Without an address only events are linked.
        m_state->updateProfile([](Profile& p) { p.contacts[0].email.clear(); });
        // With the email cleared, only the five event rows remain.
        QTRY_COMPARE(
            rowTexts(test::part<QWidget>(*test::shownPart<ContactInspector>(view), "activityRows")).size(),
            5);
        // With no events either, the section falls back to its placeholder row.
        m_state->updateProfile([](Profile& p) { p.events.clear(); });
        QTRY_COMPARE(rowTexts(test::part<QWidget>(*test::shownPart<ContactInspector>(view), "activityRows")),
                     QStringList{"No emails or meetings linked yet."});
    }

    void subjectsAreShownAsPlainText()
    {
        // Both the name and the subject hold markup. Shown as plain text, they must appear
        // literally rather than as bold text or a link.
        Contact ann = client("<b>Ann</b>", "lead", "", "ann@example.com");
        m_state->updateProfile([&](Profile& p) {
            p.contacts = {ann};
            p.messages = {
                mail(1, QStringLiteral("ann@example.com"), QStringLiteral("<a href='x'>click</a>"))};
        });
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        test::part<QTableView>(view, "table")->selectRow(0);
        QLabel* subject = nullptr;
        // Finds the label whose text is the literal subject, markup included.
        for (QLabel* label : test::part<QWidget>(*test::shownPart<ContactInspector>(view), "activityRows")
                                 ->findChildren<QLabel*>())
            if (label->text() == u"<a href='x'>click</a>")
                subject = label;
        QVERIFY(subject);
        QCOMPARE(subject->textFormat(), Qt::PlainText);
        // The brief label is plain text too, so markup in a reply is not rendered.
        QCOMPARE(test::part<QLabel>(*test::shownPart<ContactInspector>(view), "briefLabel")->textFormat(),
                 Qt::PlainText);
    }

    void newInvoiceOpensInvoices()
    {
        Contact ann = client("Ann", "lead", "", "ann@example.com");
        setProfile({ann});
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        test::part<QTableView>(view, "table")->selectRow(0);
        test::part<GhostButton>(*test::shownPart<ContactInspector>(view), "newInvoiceButton")->click();
        // The new invoice is stored at the front of the invoices.
        const Invoice& created = m_state->profile().invoices.front();
        QCOMPARE(created.contactID, std::optional(ann.id));
        // The client's name and email are copied onto the invoice.
        QCOMPARE(created.clientName, QStringLiteral("Ann"));
        QCOMPARE(created.clientEmail, QStringLiteral("ann@example.com"));
        // Creating the invoice switches the app to the invoicing module.
        QCOMPARE(m_state->selected(), Module::invoicing);
    }

    void deleteRemovesOnlyTheClient()
    {
        Contact ann = client("Ann");
        CalEvent meeting;
        meeting.contactID = ann.id;
        m_state->updateProfile([&](Profile& p) {
            p.contacts = {ann, client("Ben")};
            p.invoices = {invoice("INV-0001", ann.id, "paid", 10)};
            p.events = {meeting};
        });
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        // showActive must succeed before the keyboard checks below.
        QVERIFY(test::showActive(view));
        auto* table = test::part<QTableView>(view, "table");
        table->selectRow(0);
        test::part<GhostButton>(*test::shownPart<ContactInspector>(view), "deleteButton")->click();
        // Only the client is gone; the invoice and the meeting stay.
        QCOMPARE(m_state->profile().contacts.size(), size_t(1));
        // The invoice and the event both keep Ann's id, so deleting a client does not rewrite
        // their links.
        QCOMPARE(m_state->profile().invoices[0].contactID, std::optional(ann.id));
        QCOMPARE(m_state->profile().events[0].contactID, std::optional(ann.id));
        // The deleted client's selection is cleared, and the inspector goes back to its
        // placeholder.
        QVERIFY(!view.selectedId());
        QTRY_VERIFY(test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
        // The keyboard rests on the client that took the row, which Space opens.
        const QString problem = test::keyboardRestsOnRow(table, 0);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Space opens the row that holds the keyboard, which is now Ben's.
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(view.selectedId(), std::optional(m_state->profile().contacts[0].id));
    }

    void brief()
    {
        StandIn standIn;
        // The old state is dropped first. A model file is then written at the engine's default
        // path, and a new AppState is built whose local AI settings point at standIn.
        m_state.reset();
        StandIn::writeModel(Engine::defaultModelPath());
        ServiceSettings settings = m_settings;
        settings.localAI = standIn.engineConfig(settings.localAI);
        m_state = std::make_unique<AppState>(settings);
        m_state->startBackgroundWork();
        // Background work is started before this, and the test waits up to waitTimeout for the AI
        // to report online.
        QTRY_VERIFY_WITH_TIMEOUT(m_state->aiOnline(), waitTimeout);
        Contact ann = client("Ann", "active", "Acme", "ann@example.com");
        Contact ben = client("Ben");
        m_state->updateProfile([&](Profile& p) {
            p.contacts = {ann, ben};
            p.invoices = {invoice("INV-0001", ann.id, "paid", 100)};
            p.messages = {
                mail(1, QStringLiteral("Ann <ann@example.com>"), QStringLiteral("Quote for spring"))};
            // Asking first changes nothing for a capability that does not act.
            p.permissions.insert(QStringLiteral("crm.read"), Permission::ask);
        });
        ClientsView view(m_state.get(), &m_state->operations().records(), &m_state->operations().ledger());
        // Ann is selected through the view directly rather than through the table.
        view.select(ann.id);
        ContactInspector* inspector = test::shownPart<ContactInspector>(view);
        // Before any summary, the brief shows its prompt text.
        QCOMPARE(test::part<QLabel>(*inspector, "briefLabel")->text(),
                 QStringLiteral("Ask Nomira to sum up where things stand."));

        // The reply content includes markup, and the label must hold it word for word.
        standIn.setBehaviour({{"content", "<b>Steady</b> client, one paid invoice."}});
        test::part<GhostButton>(*inspector, "summarizeButton")->click();
        // Checked right after the click: the button reads "Thinking…" until the reply is in, and
        // then its label returns.
        QCOMPARE(test::part<GhostButton>(*inspector, "summarizeButton")->text(), QStringLiteral("Thinking…"));
        QTRY_COMPARE_WITH_TIMEOUT(test::part<GhostButton>(*inspector, "summarizeButton")->text(),
                                  QStringLiteral("Summarize relationship"), waitTimeout);
        QCOMPARE(test::part<QLabel>(*inspector, "briefLabel")->text(),
                 QStringLiteral("<b>Steady</b> client, one paid invoice."));
        // The prompt of the last chat request must include Ann's mail subject and her invoice
        // number.
        const QString prompt = chatContent(standIn.requestsTo("/v1/chat/completions").constLast());
        QVERIFY(prompt.contains(QStringLiteral("Quote for spring")));
        QVERIFY(prompt.contains(QStringLiteral("INV-0001")));

        // A read that ends after the user moved to another client is dropped.
        standIn.setBehaviour({{"chatDelayMs", 300}, {"content", "About Ann."}});
        // Counted before the click, so the waits below match this one request and its reply.
        const int requests = standIn.requestsTo("/v1/chat/completions").size();
        const int replies = standIn.repliesTo("/v1/chat/completions");
        test::part<GhostButton>(*inspector, "summarizeButton")->click();
        // Ben is selected while the 300 ms reply is still pending.
        view.select(ben.id);
        QTRY_COMPARE_WITH_TIMEOUT(standIn.requestsTo("/v1/chat/completions").size(), requests + 1,
                                  waitTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(standIn.repliesTo("/v1/chat/completions"), replies + 1, waitTimeout);
        // A request sent now is answered after the late reply arrived: when it is back, that one was handled.
        standIn.setBehaviour({{"content", "Later."}});
        // run waits for this chat's result, and its content shows the behaviour set just before
        // it.
        const auto later = run(LocalAI::chat(m_state->settings().localAI, QStringLiteral("s"),
                                             QStringLiteral("u"), false, 0, QStringLiteral("nomira")));
        QCOMPARE(later.value, std::optional<QString>(QStringLiteral("Later.")));
        // Ben's brief still shows the prompt text, so the late reply about Ann was not shown.
        QCOMPARE(test::part<QLabel>(*test::shownPart<ContactInspector>(view), "briefLabel")->text(),
                 QStringLiteral("Ask Nomira to sum up where things stand."));

        // A failed read puts the placeholder back.
        view.select(ann.id);
        // The chat answers with status 500 and an empty JSON object.
        standIn.setBehaviour({{"chatStatus", 500}, {"chatBody", "{}"}});
        test::part<GhostButton>(*test::shownPart<ContactInspector>(view), "summarizeButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            test::part<GhostButton>(*test::shownPart<ContactInspector>(view), "summarizeButton")->text(),
            QStringLiteral("Summarize relationship"), waitTimeout);
        // After the failure, the prompt text is back.
        QCOMPARE(test::part<QLabel>(*test::shownPart<ContactInspector>(view), "briefLabel")->text(),
                 QStringLiteral("Ask Nomira to sum up where things stand."));

        // Switched off: nothing is asked.
        m_state->updateProfile(
            [](Profile& p) { p.permissions.insert(QStringLiteral("crm.read"), Permission::off); });
        // Counted before the click, so any request the click sent would add to it.
        const int before = standIn.requestsTo("/v1/chat/completions").size();
        test::part<GhostButton>(*test::shownPart<ContactInspector>(view), "summarizeButton")->click();
        // Checked right after the click: the label never changes to "Thinking…".
        QCOMPARE(test::part<GhostButton>(*test::shownPart<ContactInspector>(view), "summarizeButton")->text(),
                 QStringLiteral("Summarize relationship"));
        // A request sent now reaches the stand-in after any the click would have sent.
        standIn.setBehaviour({{"content", "Later."}});
        const auto after = run(LocalAI::chat(m_state->settings().localAI, QStringLiteral("s"),
                                             QStringLiteral("u"), false, 0, QStringLiteral("nomira")));
        QVERIFY(after.ok());
        // Exactly one new request, the one just sent, and none from the click.
        QCOMPARE(standIn.requestsTo("/v1/chat/completions").size(), before + 1);
    }
};

// Runs tst_ClientsView through the test namespace's view runner, passing along the command-line
// arguments.
int main(int argc, char* argv[])
{
    return test::runViewTest<tst_ClientsView>(argc, argv);
}

#include "tst_clientsview.moc"
