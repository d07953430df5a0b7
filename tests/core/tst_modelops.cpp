/*
 * Tests the model-backed operations that AppState runs asynchronously against a TestHttpServer
 * answering Ollama's /api/tags and /api/chat paths. initTestCase installs one handler whose
 * replies follow three fields, m_content, m_failing and m_listsModel, and each test sets these
 * before it drives an operation to completion with run(). init wipes the secure store, pins the
 * clock, clears recorded requests and resets the fields, and cleanup unpins the clock. Assertions
 * read back what the server recorded: chats() keeps the chat requests, and lastUserText() takes
 * the user message of the latest one.
 */
#include "AsyncTest.h"
#include "TestClock.h"
#include "TestHttpServer.h"
#include "model/AppState.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "util/Format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Registers the enum with the meta-type system so QTest data columns and QFETCH can carry it in
// writingGoesToItsDocument.
Q_DECLARE_METATYPE(nomira::RecordOperations::Writing)

using namespace nomira;
using test::run;
using test::TestHttpServer;

namespace {

// init pins the clock to this instant, so prompts that carry "now" are reproducible;
// eventFromWords checks that the system prompt opens with it in ISO form.
const QDateTime start = QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);

// Compact output keeps whitespace out of both the handler's response bodies and the model contents
// the tests build with it.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The model requests the screens start, run as the state's own operations against an Ollama stand-in:
// what each stores and says, and what it leaves alone when the model fails or the capability is off.
class TestModelOps : public QObject {
    Q_OBJECT
    TestHttpServer m_ollama;
    // Becomes the assistant message content of each successful chat reply; tests fill it with the
    // JSON or markdown that the operation under test must parse.
    QString m_content;
    // When set, every request except the tag listing gets a 500 with an error body.
    bool m_failing = false;
    // Decides whether /api/tags lists a model named nomira, which is what checkModel's answer
    // turns on.
    bool m_listsModel = true;
    // Every AppState in these tests is built from these settings, so the server address set in
    // initTestCase reaches each of them.
    ServiceSettings m_settings;

    // Drops tag listings made by background model checks, so a count of this list shows how often
    // the model was actually asked.
    QList<TestHttpServer::Request> chats() const
    {
        QList<TestHttpServer::Request> list;
        for (const TestHttpServer::Request& request : m_ollama.requests()) {
            if (request.path == "/api/chat")
                list.append(request);
        }
        return list;
    }
    QString lastUserText() const
    {
        // Must only be called after at least one chat was recorded, because constLast needs a
        // non-empty list.
        const QJsonArray messages =
            QJsonDocument::fromJson(chats().constLast().body).object().value("messages").toArray();
        // Index 1 is the user message; index 0 is the system prompt that eventFromWords inspects.
        return messages.at(1).toObject().value("content").toString();
    }
    void setPermission(AppState& state, QStringView id, Permission level)
    {
        // Dereferences the lookup unchecked, so the id must name a capability in the catalogue.
        state.setPermission(*Modules::capability(id), level);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The server must be listening before baseUrl() is read for the settings below.
        QVERIFY(m_ollama.listen());
        // The handler reads the member fields on every request, so a test steers the replies by
        // changing fields, never by swapping handlers.
        m_ollama.setHandler([this](const TestHttpServer::Request& request) {
            // The tag listing is answered before m_failing is checked, so only m_listsModel
            // changes the outcome of a model check.
            if (request.path == "/api/tags") {
                return TestHttpServer::json(200, m_listsModel ? R"({"models":[{"name":"nomira"}]})"
                                                              : R"({"models":[]})");
            }
            if (m_failing)
                return TestHttpServer::json(500, R"({"error": "model runner has unexpectedly stopped"})");
            // Any other path, including /api/chat, gets a reply shaped
            // {"message":{"role":"assistant","content":m_content}}.
            const QJsonObject message{{"role", "assistant"}, {"content", m_content}};
            return TestHttpServer::json(200, json({{"message", message}}));
        });
        // 60 × 1000 ms makes a notice last one minute.
        m_settings.timings.noticeMilliseconds = 60 * 1000;
        m_settings.localAI.ollamaBase = m_ollama.baseUrl();
    }

    void init()
    {
        // An emptied store gives each AppState a default profile, so the stored count that
        // expenseFromWords checks after flush covers only that test's expenses.
        QVERIFY(SecureStore::eraseAll().complete());
        TestClock::pin(start);
        m_ollama.clearRequests();
        m_failing = false;
        m_listsModel = true;
        m_content.clear();
    }

    // Unpinning after every test keeps the pinned instant from reaching later tests.
    void cleanup() { TestClock::unpin(); }

    void expenseFromWords()
    {
        AppState state(m_settings);
        // A prior expense added directly: it must also end up in the ledger, and the expense added
        // from words must come before it.
        state.operations().ledger().addExpense(Expense{.vendor = QStringLiteral("Earlier")});
        // The model's reply as the operation expects to parse it, with an empty note.
        m_content = QString::fromUtf8(json({{"vendor", "Rail"},
                                            {"amount", 42.5},
                                            {"category", "Travel"},
                                            {"date", "2025-03-10"},
                                            {"note", ""}}));
        // The value is nested: the outer optional is set once the operation finished, and the
        // inner one holds the new expense's id only when something was added.
        const auto added =
            run(state.operations().ledger().addExpenseFromWords(QStringLiteral("42.50 for the train")));
        QVERIFY(added.value && *added.value);
        // front() holds the new expense, so expenses added from words go before the earlier one.
        const Expense& stored = state.profile().expenses.front();
        QCOMPARE(stored.id, **added.value);
        QCOMPARE(stored.vendor, QStringLiteral("Rail"));
        QCOMPARE(stored.amount, 42.5);
        // The user's words are forwarded verbatim as the user message.
        QCOMPARE(lastUserText(), QStringLiteral("42.50 for the train"));
        // Booked as the other expenses are.
        QCOMPARE(state.profile().ledger.size(), size_t(2));
        // flush writes the profile to the secure store, and loading it back shows both expenses
        // were persisted.
        QVERIFY(state.saver().flush());
        QCOMPARE(SecureStore::load()->expenses.size(), size_t(2));

        // An amount that can't be read adds nothing, and the notice says why; so does a model that fails.
        // With the capability off the model is not asked.
        const std::optional<std::optional<QUuid>> nothingAdded(std::in_place);
        // A finite double in JSON, yet the operation refuses it and explains so in the notice.
        m_content = QStringLiteral(R"({"vendor": "Rail", "amount": 1e308, "category": "Travel"})");
        // nothingAdded has the outer optional set and the inner one empty: the operation finished
        // without adding anything.
        QCOMPARE(
            run(state.operations().ledger().addExpenseFromWords(QStringLiteral("a very dear train"))).value,
            nothingAdded);
        QCOMPARE(state.toast(), QStringLiteral("Couldn't read the amount in that, so nothing was added."));
        // A failing model gives the same result but a notice of its own.
        m_failing = true;
        QCOMPARE(run(state.operations().ledger().addExpenseFromWords(QStringLiteral("lunch"))).value,
                 nothingAdded);
        QCOMPARE(state.toast(), QStringLiteral("Couldn't read that. Is the AI running?"));
        setPermission(state, u"exp.write", Permission::off);
        // The count is taken before the call, so an unchanged count afterwards proves no chat was
        // sent.
        const qsizetype asked = chats().size();
        QCOMPARE(run(state.operations().ledger().addExpenseFromWords(QStringLiteral("lunch"))).value,
                 nothingAdded);
        QCOMPARE(chats().size(), asked);
        // Still the two expenses from the first part, so none of the three refused attempts stored
        // anything.
        QCOMPARE(state.profile().expenses.size(), size_t(2));
    }

    void eventFromWords()
    {
        AppState state(m_settings);
        // Background work makes the state check the model; QTRY_VERIFY polls until aiOnline()
        // turns true, and the notice chosen below depends on that flag.
        state.startBackgroundWork();
        QTRY_VERIFY(state.aiOnline());
        // The reply gives a start but no end.
        m_content = QStringLiteral(R"({"title": "Lunch with Ana", "start": "2025-03-15T13:00:00Z"})");
        const auto added = run(
            state.operations().records().addEventFromWords(QStringLiteral("Lunch with Ana tomorrow at 1")));
        QVERIFY(added.value && *added.value);
        const CalEvent& stored = state.profile().events.back();
        QCOMPARE(stored.id, (*added.value)->id);
        QCOMPARE(stored.title, QStringLiteral("Lunch with Ana"));
        // With no end in the reply, the event gets one of 3600 seconds after its start.
        QCOMPARE(stored.end.seconds - stored.start.seconds, 3600.0);
        QCOMPARE(state.toast(), QStringLiteral("Added Lunch with Ana, %1 %2.")
                                    .arg(shortDate(stored.start), shortTime(stored.start)));
        // Message 0, the system prompt, opens with the pinned instant so the model can resolve
        // words such as "tomorrow".
        QVERIFY(QJsonDocument::fromJson(chats().constLast().body)
                    .object()
                    .value("messages")
                    .toArray()
                    .at(0)
                    .toObject()
                    .value("content")
                    .toString()
                    .startsWith(QStringLiteral("Now is 2025-03-14T09:30:00Z.")));

        // Nothing read: the notice says why, from what the state knows of the model.
        m_content = QStringLiteral(R"({"title": "Lunch", "start": "tomorrow"})");
        // value() throws if run did not finish; the inner result is empty because the start is no
        // timestamp.
        QVERIFY(!run(state.operations().records().addEventFromWords(QStringLiteral("lunch"))).value.value());
        QCOMPARE(state.toast(), QStringLiteral("Couldn't find a date in that."));
        // Same unreadable reply, but with aiOnline false the notice blames the offline model
        // instead.
        state.setAiOnline(false);
        QVERIFY(!run(state.operations().records().addEventFromWords(QStringLiteral("lunch"))).value.value());
        QCOMPARE(state.toast(), QStringLiteral("The AI is offline. Open Ollama and try again."));
        // Only the first event was stored.
        QCOMPARE(state.profile().events.size(), size_t(1));
    }

    void writingGoesToItsDocument_data()
    {
        // Each row pairs a writing mode with the kind the document must have afterwards: copy
        // keeps the typed kind, seoBrief replaces it.
        QTest::addColumn<RecordOperations::Writing>("writing");
        QTest::addColumn<QString>("kind");
        QTest::newRow("copy") << RecordOperations::Writing::copy << "Landing page";
        QTest::newRow("SEO brief") << RecordOperations::Writing::seoBrief << "SEO brief";
    }
    void writingGoesToItsDocument()
    {
        QFETCH(RecordOperations::Writing, writing);
        QFETCH(QString, kind);
        AppState state(m_settings);
        // addDocument returns the id of a new, empty document.
        const QUuid id = state.operations().records().addDocument();
        // binding finds the document by id in Profile::docs, and update edits it in place.
        state.binding(&Profile::docs, id)->update([](CopyDoc& doc) {
            doc.kind = QStringLiteral("Landing page");
            doc.brief = QStringLiteral("Spring offer");
            doc.content = QStringLiteral("Typed");
        });
        // The reply must replace the typed content wholesale.
        m_content = QStringLiteral("# Spring");
        QCOMPARE(run(state.operations().records().writeDocument(id, writing)).value,
                 std::optional<bool>(true));
        QCOMPARE(state.profile().docs.front().content, QStringLiteral("# Spring"));
        QCOMPARE(state.profile().docs.front().kind, kind);
        // Only the brief goes to the model as the user text.
        QCOMPARE(lastUserText(), QStringLiteral("Spring offer"));

        // A failed request, the capability off, or the document deleted meanwhile change nothing.
        m_failing = true;
        // A failing model yields false and leaves the content written before.
        QCOMPARE(run(state.operations().records().writeDocument(id, writing)).value,
                 std::optional<bool>(false));
        m_failing = false;
        setPermission(state, u"copy.write", Permission::off);
        const qsizetype asked = chats().size();
        QCOMPARE(run(state.operations().records().writeDocument(id, writing)).value,
                 std::optional<bool>(false));
        QCOMPARE(chats().size(), asked);
        // Turning the capability back on lets the next call reach the model again.
        setPermission(state, u"copy.write", Permission::free);
        // The document is removed as soon as the server receives the request, so it is gone by the
        // time the answer comes back.
        QMetaObject::Connection deleting = connect(&m_ollama, &TestHttpServer::requestReceived, this,
                                                   [&] { state.remove(&Profile::docs, id); });
        QCOMPARE(run(state.operations().records().writeDocument(id, writing)).value,
                 std::optional<bool>(false));
        // The lambda captures the local state by reference, and the server outlives this test, so
        // the connection must not remain.
        disconnect(deleting);
        // The late answer did not bring the deleted document back.
        QVERIFY(state.profile().docs.empty());
    }

    // The brief is made from the client's own invoices and messages, amounts in the user's currency.
    void contactSummary()
    {
        AppState state(m_settings);
        // The contact's id is fixed when it is constructed, so ana.id can link the invoice and be
        // passed to summarizeContact.
        const Contact ana{.name = QStringLiteral("Ana"), .email = QStringLiteral("ana@example.com")};
        Invoice invoice{.number = QStringLiteral("INV-0007"), .contactID = ana.id};
        invoice.items = {LineItem{.desc = QStringLiteral("Work"), .unitPrice = 1200}};
        state.updateProfile([&](Profile& p) {
            p.currency = QStringLiteral("EUR");
            p.contacts = {ana};
            // The second invoice has no contact and must stay out of the brief.
            p.invoices = {invoice, Invoice{.number = QStringLiteral("INV-0008")}};
            // The first sender differs in letter case and carries a display name, yet its message
            // counts as the contact's; the second sender's does not.
            p.messages = {MailMessage{.uid = 1,
                                      .from = QStringLiteral("Ana <ANA@example.com>"),
                                      .subject = QStringLiteral("Menu")},
                          MailMessage{.uid = 2,
                                      .from = QStringLiteral("bo@example.com"),
                                      .subject = QStringLiteral("Other")}};
        });
        // The model's summary is returned unchanged.
        m_content = QStringLiteral("- Active\n- Paid\n- Call");
        QCOMPARE(run(state.operations().records().summarizeContact(ana.id)).value,
                 std::optional<QString>(m_content));
        const QString sent = lastUserText();
        // An invoice is rendered as its number, its status and its amount formatted by money() in
        // the profile's currency.
        QVERIFY2(sent.contains(QStringLiteral("INV-0007 draft ") + money(1200, QStringLiteral("EUR"))),
                 qPrintable(sent));
        QVERIFY(!sent.contains(QStringLiteral("INV-0008")));
        QVERIFY(sent.contains(QStringLiteral("Menu")));
        QVERIFY(!sent.contains(QStringLiteral("Other")));

        setPermission(state, u"crm.read", Permission::off);
        const qsizetype asked = chats().size();
        // With crm.read off, the operation still finishes, but with an empty string, and no chat
        // is sent.
        QCOMPARE(run(state.operations().records().summarizeContact(ana.id)).value,
                 std::optional<QString>(QString()));
        QCOMPARE(chats().size(), asked);
    }

    void modelCheckGivesItsAnswer()
    {
        AppState state(m_settings);
        state.startBackgroundWork();
        // Waits for the background check, so the calls below start from an online state.
        QTRY_VERIFY(state.aiOnline());
        // Without the model in the tag listing, checkModel answers false and also clears aiOnline.
        m_listsModel = false;
        QCOMPARE(run(state.checkModel()).value, std::optional<bool>(false));
        QVERIFY(!state.aiOnline());
        m_listsModel = true;
        // Listing the model again restores both the answer and the flag.
        QCOMPARE(run(state.checkModel()).value, std::optional<bool>(true));
        QVERIFY(state.aiOnline());
    }
};

// A QCoreApplication event loop is enough for the network replies and futures these tests wait on.
QTEST_GUILESS_MAIN(TestModelOps)
#include "tst_modelops.moc"
