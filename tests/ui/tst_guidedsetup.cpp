/*
 * Before every slot, the secret store is erased, the local server's recorded requests are cleared
 * and its handler is reset to a 200 reply listing one person. A fresh AppState is then built whose
 * people-search settings point at that server with a 10 s timeout. The StepRow and SetupKinds
 * slots check widgets and raw values on their own. The sheet and Apollo slots move through the
 * flow by pressing buttons found by object name (next, back, test, done) and then read the result
 * label, its tone property and the stored key. Qt Test runs private slots in declared order, which
 * is why the keyring-locking slot is declared last.
 */
#include "AsyncTest.h"
#include "GuidedSetupTestUtils.h"
#include "KeyringControl.h"
#include "TestHttpServer.h"

#include "model/AppState.h"
#include "services/Apollo.h"
#include "services/SecureStore.h"
#include "setup/ApolloSetupFlow.h"
#include "setup/GuidedSetupSheet.h"
#include "setup/StepRow.h"
#include "theme/Theme.h"

#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace nomira;
using nomira::test::canPress;
using nomira::test::labelText;
using nomira::test::lockDefaultCollection;
using nomira::test::OpenedLinks;
using nomira::test::press;
using nomira::test::storedSecret;
using nomira::test::TestHttpServer;
using nomira::test::visibleChild;

namespace {

std::optional<QString> storedKey()
{
    // Reads what the secret store holds for the Apollo account; it is compared against the typed
    // key after a test.
    return storedSecret(SecureStore::apolloKeyAccount);
}

QString resultText(ApolloSetupFlow& flow)
{
    return labelText(&flow, "result");
}

QString toneOf(QWidget* widget)
{
    // Reads the dynamic tone property as text: step titles use faint and text, the result line
    // good and bad.
    return widget->property("tone").toString();
}

// Walks a fresh Apollo flow to its test step with the key typed in.
void walkToTest(ApolloSetupFlow& flow, const QString& key)
{
    // On failure, QVERIFY and QCOMPARE in this void helper return only from the helper; the
    // calling slot carries on, but the failure is already recorded.
    QVERIFY(press(&flow, QStringLiteral("next")));
    auto* field = visibleChild<QLineEdit>(&flow, QStringLiteral("apolloKey"));
    QVERIFY(field);
    field->setText(key);
    QVERIFY(press(&flow, QStringLiteral("next")));
    // Step 3 is the test step; each caller presses test next.
    QCOMPARE(flow.step(), 3);
}

} // namespace

// The step rows, the sheet that hosts a guided setup, and the people-search key setup against a local
// stand-in of the service and the real secret store.
class tst_GuidedSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void stepRowShowsContentOnlyWhenCurrent_data();
    void stepRowShowsContentOnlyWhenCurrent();
    void setupKindRawValues();
    void sheetFramesTheFlowAndClosesOnEscape_data();
    void sheetFramesTheFlowAndClosesOnEscape();

    void apolloGating();
    void apolloOpensTheApiPage();
    void apolloPasteTrimsAndIgnoresAnEmptyClipboard();
    void apolloAcceptedKeyIsStoredAndDoneCloses();
    void apolloFailuresShowTheServiceText_data();
    void apolloFailuresShowTheServiceText();
    void apolloTestEndingAfterTheSheetClosedStillStoresTheKey();
    // Runs last: the keyring stays locked for the rest of this process.
    void apolloKeyTheKeyringRefusesIsNotClaimedSaved();

private:
    TestHttpServer m_apollo;
    std::unique_ptr<AppState> m_state;
};

void tst_GuidedSetup::initTestCase()
{
    // The theme is applied and the server starts listening once for the whole run; every slot
    // reuses the same server and its base URL.
    Theme::apply(*qApp);
    QVERIFY(m_apollo.listen());
}

void tst_GuidedSetup::init()
{
    // Erasing every secret first means a stored key can only come from the slot's own test or
    // write.
    QVERIFY(SecureStore::eraseAll().complete());
    m_apollo.clearRequests();
    // The default handler is reinstalled because several slots replace it with failing or delayed
    // replies.
    m_apollo.setHandler([](const TestHttpServer::Request&) {
        return TestHttpServer::json(200, R"({"people":[{"name":"Ada"}],"contacts":[]})");
    });
    ServiceSettings settings;
    // Only people search is set; the other settings keep their defaults.
    settings.peopleSearch = {m_apollo.baseUrl(), std::chrono::seconds(10)};
    m_state = std::make_unique<AppState>(settings);
}

void tst_GuidedSetup::cleanup()
{
    // Dropping the state after each slot lets init build the next one fresh.
    m_state.reset();
}

void tst_GuidedSetup::stepRowShowsContentOnlyWhenCurrent_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("contentShown");
    QTest::addColumn<QString>("titleTone");

    // stateFor gives upcoming while the flow's step is below the row's number, current when they
    // are equal and done above it. Only the current row shows its content, and only an upcoming
    // title is faint.
    QTest::newRow("before the flow reaches it")
        << 3 << 2 << int(StepRow::State::upcoming) << false << "faint";
    QTest::newRow("at it") << 3 << 3 << int(StepRow::State::current) << true << "text";
    QTest::newRow("after it") << 3 << 4 << int(StepRow::State::done) << false << "text";
    // Number 7 at step 7 shows that the badge takes the number passed in, whatever the row's
    // place.
    QTest::newRow("badge number is n, not position")
        << 7 << 7 << int(StepRow::State::current) << true << "text";
}

void tst_GuidedSetup::stepRowShowsContentOnlyWhenCurrent()
{
    QFETCH(int, n);
    QFETCH(int, step);
    QFETCH(int, expected);
    QFETCH(bool, contentShown);
    QFETCH(QString, titleTone);

    // Created without a parent and handed to the row, whose state alone decides whether it is
    // visible.
    auto* content = new QLabel(QStringLiteral("controls"));
    StepRow row(n, QStringLiteral("A step"), content);
    row.setState(StepRow::stateFor(n, step));
    // isVisible is true only once the widget and its parents are shown, so the row must be shown
    // for the content check to mean anything.
    row.show();
    QCOMPARE(int(row.state()), expected);
    QCOMPARE(content->isVisible(), contentShown);
    QCOMPARE(row.number(), n);
    QCOMPARE(row.accessibleName(), QStringLiteral("A step"));
    // The first label found must be the title, not the content label passed in.
    auto* title = row.findChild<QLabel*>();
    QVERIFY(title && title != content);
    QCOMPARE(toneOf(title), titleTone);
}

void tst_GuidedSetup::setupKindRawValues()
{
    QCOMPARE(SetupKinds::rawValue(SetupKind::mail), QStringLiteral("mail"));
    QCOMPARE(SetupKinds::rawValue(SetupKind::apollo), QStringLiteral("apollo"));
    QCOMPARE(SetupKinds::fromRawValue(u"mail"), std::optional(SetupKind::mail));
    QCOMPARE(SetupKinds::fromRawValue(u"apollo"), std::optional(SetupKind::apollo));
    // Raw values match exactly: a capital letter, an empty string or a trailing space is rejected.
    for (QStringView other : {u"Mail", u"", u"apollo "})
        QVERIFY(!SetupKinds::fromRawValue(other));
}

void tst_GuidedSetup::sheetFramesTheFlowAndClosesOnEscape_data()
{
    QTest::addColumn<SetupKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("flowClass");
    QTest::addColumn<bool>("byEscape");
    // Where the sheet opens with the keyboard: the first step's field, else its Next (not the link to the
    // service's page before it, nor the header's Close).
    QTest::addColumn<QString>("first");

    // Mail opens on its email field; Apollo's first step has no field, so focus lands on Next.
    QTest::newRow("mail, Close") << SetupKind::mail << "Connect your email"
                                 << "nomira::MailSetupFlow" << false << "email";
    QTest::newRow("mail, Escape") << SetupKind::mail << "Connect your email"
                                  << "nomira::MailSetupFlow" << true << "email";
    QTest::newRow("apollo, Escape") << SetupKind::apollo << "Connect Apollo"
                                    << "nomira::ApolloSetupFlow" << true << "next";
}

void tst_GuidedSetup::sheetFramesTheFlowAndClosesOnEscape()
{
    QFETCH(SetupKind, kind);
    QFETCH(QString, title);
    QFETCH(QString, flowClass);
    QFETCH(bool, byEscape);
    QFETCH(QString, first);

    QWidget window;
    // Window modality blocks only the parent window, so the sheet opens over a shown one, while
    // keeping its own 720 by 560 size.
    window.resize(1200, 800);
    window.show();
    // The QPointer turns null once the sheet deletes itself on closing, which is how both ways of
    // closing are checked.
    QPointer<GuidedSetupSheet> sheet = new GuidedSetupSheet(kind, m_state.get(), &window);
    sheet->open();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->size(), QSize(720, 560));
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), title);
    QCOMPARE(QString::fromLatin1(sheet->flow()->metaObject()->className()), flowClass);
    QVERIFY(sheet->focusWidget());
    QCOMPARE(sheet->focusWidget()->objectName(), first);

    if (byEscape)
        QTest::keyClick(sheet, Qt::Key_Escape);
    else
        sheet->findChild<QAbstractButton*>(QStringLiteral("sheetClose"))->click();
    QTRY_VERIFY(sheet.isNull());
}

void tst_GuidedSetup::apolloGating()
{
    ApolloSetupFlow flow(m_state.get());
    flow.show();
    // Step 1: "Next" is always there.
    QCOMPARE(flow.step(), 1);
    QVERIFY(canPress(&flow, QStringLiteral("next")));
    QVERIFY(press(&flow, QStringLiteral("next")));

    // Step 2: "Next" needs a key; a key of spaces counts and is sent as typed.
    auto* field = visibleChild<QLineEdit>(&flow, QStringLiteral("apolloKey"));
    QVERIFY(field);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QVERIFY(!canPress(&flow, QStringLiteral("next")));
    // Three spaces enable Next and are later stored exactly as typed.
    field->setText(QStringLiteral("   "));
    QVERIFY(canPress(&flow, QStringLiteral("next")));
    // Going back to step 1 and pressing Next twice returns to step 3 with the key still in the
    // field.
    QVERIFY(press(&flow, QStringLiteral("back")));
    QCOMPARE(flow.step(), 1);
    QVERIFY(press(&flow, QStringLiteral("next")));
    QVERIFY(press(&flow, QStringLiteral("next")));

    // Step 3: no "Done" before an accepted test.
    QCOMPARE(flow.step(), 3);
    QVERIFY(canPress(&flow, QStringLiteral("test")));
    QVERIFY(!visibleChild<QAbstractButton>(&flow, QStringLiteral("done")));
    // The default 200 reply advances the flow to step 4; its single request asks for page 1 of
    // people titled Founder.
    QVERIFY(press(&flow, QStringLiteral("test")));
    QTRY_COMPARE(flow.step(), 4);
    QCOMPARE(m_apollo.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(m_apollo.requests().first().body).object();
    QCOMPARE(body.value(QStringLiteral("person_titles")).toArray().first().toString(),
             QStringLiteral("Founder"));
    QCOMPARE(body.value(QStringLiteral("page")).toInt(), 1);
    QCOMPARE(storedKey(), std::optional<QString>(QStringLiteral("   ")));

    // Step 4: rows 1 and 2 done, the last row stays open with the success line and Done.
    QCOMPARE(flow.row(1)->state(), StepRow::State::done);
    QCOMPARE(flow.row(2)->state(), StepRow::State::done);
    QVERIFY(flow.row(3)->content()->isVisible());
    QVERIFY(canPress(&flow, QStringLiteral("done")));
    // Test stays pressable after success, so a key can be tested again.
    QVERIFY(canPress(&flow, QStringLiteral("test")));
}

void tst_GuidedSetup::apolloOpensTheApiPage()
{
    OpenedLinks links;
    ApolloSetupFlow flow(m_state.get());
    flow.show();
    // The link button is found by its label. links records what the click opens, and the step does
    // not change.
    for (auto* button : flow.findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("Open Apollo API settings"))
            button->click();
    }
    QCOMPARE(links.links, QList<QUrl>{ApolloSetupFlow::apiSettingsPage});
    QCOMPARE(ApolloSetupFlow::apiSettingsPage.fragment(), QStringLiteral("/settings/integrations/api"));
    QCOMPARE(flow.step(), 1);
}

void tst_GuidedSetup::apolloPasteTrimsAndIgnoresAnEmptyClipboard()
{
    ApolloSetupFlow flow(m_state.get());
    flow.show();
    QVERIFY(press(&flow, QStringLiteral("next")));
    auto* field = visibleChild<QLineEdit>(&flow, QStringLiteral("apolloKey"));
    // Finds the Paste button by its label, or null if there is none.
    auto pasteButton = [&] {
        for (auto* button : flow.findChildren<QAbstractButton*>()) {
            if (button->text() == QStringLiteral("Paste"))
                return button;
        }
        return static_cast<QAbstractButton*>(nullptr);
    }();
    QVERIFY(pasteButton);

    // Leading and trailing spaces, tabs and newlines are trimmed from the clipboard text.
    QGuiApplication::clipboard()->setText(QStringLiteral("\n  key-123 \t\n"));
    pasteButton->click();
    QCOMPARE(field->text(), QStringLiteral("key-123"));

    // A clipboard with no text leaves the field as it was.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    pasteButton->click();
    QCOMPARE(field->text(), QStringLiteral("key-123"));
}

void tst_GuidedSetup::apolloAcceptedKeyIsStoredAndDoneCloses()
{
    // An older key is stored first, so the slot shows that an accepted key replaces it.
    SecureStore::writeSecret(QByteArrayLiteral("old-key"), SecureStore::apolloKeyAccount);
    QWidget window;
    window.show();
    QPointer<GuidedSetupSheet> sheet = new GuidedSetupSheet(SetupKind::apollo, m_state.get(), &window);
    sheet->open();
    auto* flow = qobject_cast<ApolloSetupFlow*>(sheet->flow());
    walkToTest(*flow, QStringLiteral("new-key"));
    // The spy starts after the walk, so only the test's own profile change is counted: exactly
    // one.
    QSignalSpy redraws(m_state.get(), &AppState::profileChanged);
    QVERIFY(press(flow, QStringLiteral("test")));
    // While the request runs, the button reads Testing… and cannot be pressed again.
    QCOMPARE(visibleChild<QAbstractButton>(flow, QStringLiteral("test"))->text(), QStringLiteral("Testing…"));
    QVERIFY(!canPress(flow, QStringLiteral("test")));
    QTRY_COMPARE(flow->step(), 4);

    QCOMPARE(resultText(*flow), QStringLiteral("✓ Apollo accepted the key. Saved to the keyring."));
    QCOMPARE(toneOf(visibleChild<QLabel>(flow, QStringLiteral("result"))), QStringLiteral("good"));
    QCOMPARE(storedKey(), std::optional<QString>(QStringLiteral("new-key")));
    // The typed key goes out in the x-api-key header.
    QCOMPARE(m_apollo.requests().last().headers.value("x-api-key"), QByteArray("new-key"));
    QCOMPARE(redraws.size(), 1);

    QVERIFY(press(flow, QStringLiteral("done")));
    // Done raises a toast, and the sheet then deletes itself.
    QCOMPARE(m_state->toast(), std::optional<QString>(QStringLiteral("Apollo connected.")));
    QTRY_VERIFY(sheet.isNull());
}

void tst_GuidedSetup::apolloFailuresShowTheServiceText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("dropConnection");
    QTest::addColumn<QString>("expected");

    // A 401 with an empty object falls back to a line naming the status. A 422 with an error field
    // shows that text as is. A dropped connection leaves expected empty for the slot to fill in.
    QTest::newRow("refusal without its own text")
        << 401 << QByteArray("{}") << false << "Apollo refused the request (HTTP 401). Check the API key.";
    QTest::newRow("refusal with its own text")
        << 422 << QByteArray(R"({"error":"Invalid access credentials."})") << false
        << "Invalid access credentials.";
    QTest::newRow("no answer at all") << 0 << QByteArray() << true << QString();
}

void tst_GuidedSetup::apolloFailuresShowTheServiceText()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, dropConnection);
    QFETCH(QString, expected);

    SecureStore::writeSecret(QByteArrayLiteral("earlier-key"), SecureStore::apolloKeyAccount);
    m_apollo.setHandler([=](const TestHttpServer::Request&) {
        TestHttpServer::Response response = TestHttpServer::json(status, body);
        response.dropConnection = dropConnection;
        return response;
    });
    // For a transport failure, the expected text is taken from Apollo::search run directly with
    // the same settings, so the flow must show the client's own message.
    if (expected.isEmpty()) {
        // A transport failure is shown in the words the service client gives it.
        const auto direct = nomira::test::run(
            Apollo::search(m_state->settings().peopleSearch, QStringLiteral("k"), {}, {}, QString(), 1));
        QVERIFY(direct.error);
        expected = direct.error->message();
    }

    ApolloSetupFlow flow(m_state.get());
    flow.show();
    walkToTest(flow, QStringLiteral("bad-key"));
    QVERIFY(press(&flow, QStringLiteral("test")));
    // Test becomes pressable again once the failed attempt has ended.
    QTRY_VERIFY(canPress(&flow, QStringLiteral("test")));

    QCOMPARE(resultText(flow), expected);
    QCOMPARE(toneOf(visibleChild<QLabel>(&flow, QStringLiteral("result"))), QStringLiteral("bad"));
    QCOMPARE(flow.step(), 3);
    QVERIFY(!visibleChild<QAbstractButton>(&flow, QStringLiteral("done")));
    // A refused or failed key leaves the earlier stored one in place.
    QCOMPARE(storedKey(), std::optional<QString>(QStringLiteral("earlier-key")));

    // Back and Next return to the old failure line; the next test clears it while it runs.
    QVERIFY(press(&flow, QStringLiteral("back")));
    QVERIFY(press(&flow, QStringLiteral("next")));
    QCOMPARE(resultText(flow), expected);
    // The next reply is delayed 200 ms, so the cleared result line can be checked while the
    // request runs.
    m_apollo.setHandler([](const TestHttpServer::Request&) {
        TestHttpServer::Response response = TestHttpServer::json(200, "{}");
        response.delayMs = 200;
        return response;
    });
    QVERIFY(press(&flow, QStringLiteral("test")));
    QVERIFY(resultText(flow).isEmpty());
    QTRY_COMPARE(flow.step(), 4);
}

void tst_GuidedSetup::apolloTestEndingAfterTheSheetClosedStillStoresTheKey()
{
    // The accepted reply is held for 300 ms, so Escape closes the sheet while the request is still
    // open.
    m_apollo.setHandler([](const TestHttpServer::Request&) {
        TestHttpServer::Response response = TestHttpServer::json(200, "{}");
        response.delayMs = 300;
        return response;
    });
    QWidget window;
    window.show();
    QPointer<GuidedSetupSheet> sheet = new GuidedSetupSheet(SetupKind::apollo, m_state.get(), &window);
    sheet->open();
    walkToTest(*qobject_cast<ApolloSetupFlow*>(sheet->flow()), QStringLiteral("late-key"));
    QVERIFY(press(sheet->flow(), QStringLiteral("test")));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(sheet.isNull());

    // The key is still written once the reply arrives after the sheet is gone.
    QTRY_COMPARE(storedKey(), std::optional<QString>(QStringLiteral("late-key")));
    // Closing without Done raises no notice.
    QVERIFY(!m_state->toast());
}

void tst_GuidedSetup::apolloKeyTheKeyringRefusesIsNotClaimedSaved()
{
    ApolloSetupFlow flow(m_state.get());
    flow.show();
    walkToTest(flow, QStringLiteral("unsaved-key"));
    // The keyring is locked after walking to the test step and before pressing test, so the
    // service accepts the key but saving it fails.
    QVERIFY(lockDefaultCollection());
    QVERIFY(press(&flow, QStringLiteral("test")));
    QTRY_VERIFY(canPress(&flow, QStringLiteral("test")));

    // One request shows that the key did reach the service.
    QCOMPARE(m_apollo.requests().size(), 1);
    QCOMPARE(resultText(flow),
             QStringLiteral("Apollo accepted the key, but the keyring could not save it. Unlock "
                            "your keyring and test again."));
    QCOMPARE(toneOf(visibleChild<QLabel>(&flow, QStringLiteral("result"))), QStringLiteral("bad"));
    // The flow stays on step 3 without Done, as it does for a refused key.
    QCOMPARE(flow.step(), 3);
    QVERIFY(!visibleChild<QAbstractButton>(&flow, QStringLiteral("done")));
}

QTEST_MAIN(tst_GuidedSetup)
#include "tst_guidedsetup.moc"
