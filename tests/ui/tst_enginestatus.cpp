/*
 * Checks EngineStatusView, the status panel for a local inference engine, against a StandIn-driven
 * engine and a small HTTP server that answers as Ollama. `init` erases the secure store, makes a
 * new StandIn and points the settings at it and at the Ollama server. Each test calls `bringTo` to
 * arrange files and behaviour and build the AppState, whose engine then boots asynchronously; only
 * after that does `panel()` build the view. Tests find widgets by object name and use QTRY waits
 * for state changes. `cleanup` tears down the panel, state and StandIn in that order and deletes
 * the stored model path and default model file, so every test starts from noModel.
 */
#include "GuidedSetupTestUtils.h"
#include "ModelHost.h"
#include "StandIn.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"
#include "Waits.h"

#include "main/settings/SettingsAIPane.h"
#include "model/AppState.h"
#include "onboarding/OnboardingSetupSteps.h"
#include "services/SecureStore.h"
#include "services/localai/Engine.h"
#include "setup/EngineStatusView.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <csignal>

using namespace nomira;
using nomira::test::StandIn;
using nomira::test::TestHttpServer;
using nomira::test::visibleChild;
using nomira::test::waitTimeout;

namespace {

// How a test brings the engine into the state it looks at.
enum class Setup { noExecutable, noModelFile, loading, ready, brokenModel };

// Object names of the buttons under `panel` that are visible now, in the order findChildren
// returns them; tests compare this list exactly, so both order and hidden buttons matter.
QStringList visibleButtons(QWidget* panel)
{
    QStringList names;
    for (auto* button : panel->findChildren<QAbstractButton*>()) {
        if (button->isVisible())
            names.append(button->objectName());
    }
    return names;
}

// A missing label and a hidden one both give an empty QString, so an empty result does not say
// which case it was.
QString labelText(QWidget* panel, const char* name)
{
    auto* label = panel->findChild<QLabel*>(QLatin1String(name));
    return label && label->isVisible() ? label->text() : QString();
}

} // namespace

// The local model's status panel against the stand-in inference server and a stand-in Ollama: what it
// shows and offers in each engine state, and what its actions make the engine do.
class tst_EngineStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void stateTable_data();
    void stateTable();
    void noEngineTitleFollowsOllama_data();
    void noEngineTitleFollowsOllama();
    void percentText_data();
    void percentText();
    void downloadShowsProgressAndCancels();
    void retryAndRestart();
    void pickedModelFileBootsTheEngine();
    void aiPageHoldsThePanel();
    void fallbackRowSaysWhereRequestsGo();

private:
    void bringTo(Setup setup);
    EngineStatusView& panel();

    // Answers every request, whatever its path, with the model list built from `m_ollamaModels` at
    // that moment.
    TestHttpServer m_ollama;
    // Set by a test before booting or before pressing checkOllama; `init` clears it so rows don't
    // leak into each other.
    QStringList m_ollamaModels;
    std::unique_ptr<StandIn> m_standIn;
    // What `bringTo` builds the state with: the stand-in's engine and the test's Ollama.
    ServiceSettings m_settings;
    // Built by `bringTo`; `panel()` dereferences it, so it must exist before the panel is first
    // asked for.
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<EngineStatusView> m_panel;
};

// The theme is applied once and the server listens for the whole run. The handler builds
// {"models":[...]} from the current names: {"a","b"} gives {"models":[{"name":"a"},{"name":"b"}]},
// and an empty list gives {"models":[]}.
void tst_EngineStatus::initTestCase()
{
    Theme::apply(*qApp);
    QVERIFY(m_ollama.listen());
    m_ollama.setHandler([this](const TestHttpServer::Request&) {
        QByteArray list;
        for (const QString& name : std::as_const(m_ollamaModels))
            list += (list.isEmpty() ? "" : ",") + QByteArray(R"({"name":")") + name.toUtf8() + "\"}";
        return TestHttpServer::json(200, R"({"models":[)" + list + "]}");
    });
}

// `localAI` is assigned whole from the StandIn first; setting `ollamaBase` before that line would
// be overwritten.
void tst_EngineStatus::init()
{
    QVERIFY(SecureStore::eraseAll().complete());
    m_standIn = std::make_unique<StandIn>();
    m_settings.localAI = m_standIn->engineConfig();
    m_settings.localAI.ollamaBase = m_ollama.baseUrl();
    m_ollamaModels.clear();
}

// The panel goes first because it holds pointers into `m_state` and its engine; the state goes
// before the StandIn its engine was configured from. Deleting the model path key and default model
// file is what lets `noModelFile` add nothing.
void tst_EngineStatus::cleanup()
{
    m_panel.reset();
    m_state.reset();
    m_standIn.reset();
    nomira::test::userDefaults().remove(Engine::modelPathKey);
    QFile::remove(Engine::defaultModelPath());
}

// Built lazily on first call and then reused; it is sized and shown because `labelText` and
// `visibleButtons` only report visible widgets.
EngineStatusView& tst_EngineStatus::panel()
{
    if (!m_panel) {
        m_panel = std::make_unique<EngineStatusView>(m_state.get(), &m_state->engine());
        m_panel->resize(640, 240);
        m_panel->show();
    }
    return *m_panel;
}

// `noModelFile` writes nothing and relies on `cleanup` having removed the default model. `loading`
// sets the StandIn to report not healthy, so the engine does not leave starting. `brokenModel`
// passes false to `writeModel`, and the table expects that run to end failed with exit 1.
void tst_EngineStatus::bringTo(Setup setup)
{
    switch (setup) {
    case Setup::noExecutable:
        m_standIn->removeExecutable();
        break;
    case Setup::noModelFile:
        break;
    case Setup::loading:
        m_standIn->setBehaviour({{"healthy", false}});
        StandIn::writeModel(Engine::defaultModelPath());
        break;
    case Setup::ready:
        StandIn::writeModel(Engine::defaultModelPath());
        break;
    case Setup::brokenModel:
        StandIn::writeModel(Engine::defaultModelPath(), false);
        break;
    }
    // The state boots its engine as the application does.
    m_state = std::make_unique<AppState>(m_settings);
    // The engine boots in the background, so each test waits for the state it wants rather than
    // reading it right away.
    m_state->startBackgroundWork();
}

// One row per engine state: how to reach it, the expected state, the icon name and colour, the
// title and detail texts, the visible buttons in order, and whether the model path line shows.
void tst_EngineStatus::stateTable_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<EngineState>("state");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("pathLine");

    QTest::newRow("noEngine")
        << Setup::noExecutable << EngineState::noEngine() << "circle.dashed" << Theme::faint()
        << "No engine in this build"
        << "This build has no bundled engine; it talks to Ollama on this computer instead."
        << QStringList{"checkOllama"} << false;
    QTest::newRow("noModel")
        << Setup::noModelFile << EngineState::noModel() << "circle.dashed" << Theme::faint()
        << "Model not installed"
        << "One download of about 16 GB, kept in Nomira's data folder. Or point Nomira at a "
           "model file you already have."
        << QStringList{"download", "useModelFile"} << false;
    // While loading no action is offered, but the path of the file being loaded is shown.
    QTest::newRow("starting") << Setup::loading << EngineState::starting() << "arrow.triangle.2.circlepath"
                              << Theme::accent() << "Loading the model into memory…"
                              << "First start takes up to a minute while 16 GB is mapped into memory."
                              << QStringList{} << true;
    QTest::newRow("ready") << Setup::ready << EngineState::ready() << "checkmark.circle.fill" << Theme::good()
                           << "Nomira's model is ready"
                           << "Running inside the app at 127.0.0.1:%1. Nothing leaves this computer."
                           << QStringList{"restart"} << true;
    const QString exited = QStringLiteral("The engine stopped (exit 1). Is the model file complete?");
    QTest::newRow("failed") << Setup::brokenModel << EngineState::failed(exited)
                            << "exclamationmark.triangle.fill" << Theme::bad() << exited
                            << "Pick the model file again or retry."
                            << QStringList{"download", "useModelFile", "retry"} << true;
}

// Waits for the engine to reach the row's state, then checks the static icon and colour mappings
// and what the live panel shows.
void tst_EngineStatus::stateTable()
{
    QFETCH(Setup, setup);
    QFETCH(EngineState, state);
    QFETCH(QString, icon);
    QFETCH(QColor, color);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QStringList, buttons);
    QFETCH(bool, pathLine);

    bringTo(setup);
    QTRY_COMPARE_WITH_TIMEOUT(m_state->engine().state(), state, waitTimeout);
    if (detail.contains(QStringLiteral("%1")))
        detail = detail.arg(m_settings.localAI.enginePort);

    QCOMPARE(EngineStatusView::icon(state), icon);
    QCOMPARE(EngineStatusView::color(state), color);
    QCOMPARE(labelText(&panel(), "engineTitle"), title);
    QCOMPARE(labelText(&panel(), "engineDetail"), detail);
    // The icon label's `symbol` property must equal the static mapping, which ties the widget to
    // `EngineStatusView::icon`.
    QCOMPARE(panel().findChild<QLabel*>(QStringLiteral("engineIcon"))->property("symbol").toString(), icon);
    QCOMPARE(visibleButtons(&panel()), buttons);
    // No row is downloading, so the progress bar must stay hidden in all of them.
    QVERIFY(!visibleChild<QProgressBar>(&panel(), QStringLiteral("downloadProgress")));
    auto* path = panel().findChild<QLabel*>(QStringLiteral("modelPath"));
    QCOMPARE(path->isVisible(), pathLine);
    // The full path is checked through `accessibleName`, not the label's text.
    if (pathLine)
        QCOMPARE(path->accessibleName(), Engine::defaultModelPath());

    // In a failed state "Download the model" is offered but moves nothing: downloads start from noModel.
    if (state.is(EngineState::Kind::failed)) {
        QVERIFY(nomira::test::press(&panel(), QStringLiteral("download")));
        QCOMPARE(m_state->engine().state(), state);
    }
}

// Only the row whose list has "nomira:latest" switches the title; "nomirax" next to other models
// leaves it unchanged.
void tst_EngineStatus::noEngineTitleFollowsOllama_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("ollamaRunning");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Ollama has the model")
        << QStringList{"llama3:8b", "nomira:latest"} << true << "Using Ollama (developer build)"
        << "✓ Ollama answered";
    QTest::newRow("Ollama without the model")
        << QStringList{"llama3:8b", "nomirax"} << true << "No engine in this build"
        << "Ollama did not answer";
    QTest::newRow("no Ollama") << QStringList{} << false << "No engine in this build"
                               << "Ollama did not answer";
}

// `aiOnline` is expected true exactly when the title begins with "Using".
void tst_EngineStatus::noEngineTitleFollowsOllama()
{
    QFETCH(QStringList, installed);
    QFETCH(bool, ollamaRunning);
    QFETCH(QString, title);
    QFETCH(QString, answer);

    // In the no-Ollama row the base URL is moved to a port from `freeLoopbackPort`, away from the
    // test server.
    if (!ollamaRunning)
        m_settings.localAI.ollamaBase =
            QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(nomira::test::freeLoopbackPort()));
    bringTo(Setup::noExecutable);
    QTRY_COMPARE_WITH_TIMEOUT(m_state->engine().state(), EngineState::noEngine(), waitTimeout);
    QCOMPARE(labelText(&panel(), "engineTitle"), QStringLiteral("No engine in this build"));
    // Before a check the panel says what to do; after it, what the check found, either way.
    QVERIFY(labelText(&panel(), "ollamaLine").contains(QStringLiteral("Check Ollama")));

    // The list is set after boot and just before the check, so the check reads these names.
    m_ollamaModels = installed;
    QVERIFY(nomira::test::press(&panel(), QStringLiteral("checkOllama")));
    QTRY_VERIFY2(labelText(&panel(), "ollamaLine").startsWith(answer),
                 qPrintable(labelText(&panel(), "ollamaLine")));
    QCOMPARE(labelText(&panel(), "engineTitle"), title);
    QCOMPARE(m_state->aiOnline(), title.startsWith(QStringLiteral("Using")));
}

// Percent text rounds down and puts a space before the sign: 0.999 gives "99 %", not "100 %".
void tst_EngineStatus::percentText_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("text");
    QTest::newRow("just started") << 0.0 << "0 %";
    QTest::newRow("half") << 0.5 << "50 %";
    QTest::newRow("almost, cut toward zero") << 0.999 << "99 %";
    QTest::newRow("whole") << 1.0 << "100 %";
}

void tst_EngineStatus::percentText()
{
    QFETCH(double, fraction);
    QFETCH(QString, text);
    QCOMPARE(EngineStatusView::percentText(fraction), text);
}

// Starts a download from a host that sends its file slowly, follows the progress and cancels it.
void tst_EngineStatus::downloadShowsProgressAndCancels()
{
    // A model host that sends its file slowly, in pieces.
    TestHttpServer host;
    QVERIFY(host.listen());
    host.setHandler([](const TestHttpServer::Request&) {
        // The body is "GGUF" followed by 64 KiB of 'm', 65540 bytes in all.
        return nomira::test::modelFile(QByteArray("GGUF") + QByteArray(64 * 1024, 'm'), 50, 100);
    });
    // The file name is resolved against the host's base URL, so the download path sits under that
    // server.
    m_settings.localAI.modelUrl = host.baseUrl().resolved(QUrl(QStringLiteral("nomira-q4_k_m.gguf")));
    bringTo(Setup::noModelFile);

    QVERIFY(nomira::test::press(&panel(), QStringLiteral("download")));
    // No wait here: pressing download moves the engine to downloading before the call returns.
    QVERIFY(m_state->engine().state().is(EngineState::Kind::downloading));
    QCOMPARE(labelText(&panel(), "engineTitle"), QStringLiteral("Downloading Nomira's model…"));
    QCOMPARE(labelText(&panel(), "engineDetail"),
             QStringLiteral("Large file. Leave the app open; you can keep setting things up."));
    QCOMPARE(panel().findChild<QLabel*>(QStringLiteral("engineIcon"))->property("symbol").toString(),
             QStringLiteral("arrow.triangle.2.circlepath"));
    auto* bar = visibleChild<QProgressBar>(&panel(), QStringLiteral("downloadProgress"));
    QVERIFY(bar);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(labelText(&panel(), "downloadPercent"), QStringLiteral("0 %"));
    // The download row carries the only button.
    QCOMPARE(visibleButtons(&panel()), QStringList{"cancelDownload"});

    // Waits first for the engine's fraction and then for the bar to follow; the percent label must
    // then match `percentText` of the current fraction.
    QTRY_VERIFY(m_state->engine().state().fraction() > 0);
    QTRY_VERIFY(bar->value() > 0);
    QCOMPARE(labelText(&panel(), "downloadPercent"),
             EngineStatusView::percentText(m_state->engine().state().fraction()));

    // Cancelling returns to noModel at once, hides the bar and offers the two noModel buttons
    // again.
    QVERIFY(nomira::test::press(&panel(), QStringLiteral("cancelDownload")));
    QCOMPARE(m_state->engine().state(), EngineState::noModel());
    QVERIFY(!visibleChild<QProgressBar>(&panel(), QStringLiteral("downloadProgress")));
    QCOMPARE(visibleButtons(&panel()), (QStringList{"download", "useModelFile"}));
}

// Starts from a broken model so the engine fails, then uses retry and restart from the panel.
void tst_EngineStatus::retryAndRestart()
{
    bringTo(Setup::brokenModel);
    QTRY_VERIFY(m_state->engine().state().is(EngineState::Kind::failed));

    // Retry with the model file gone returns the engine to noModel, where downloading is possible.
    QFile::remove(Engine::defaultModelPath());
    QVERIFY(nomira::test::press(&panel(), QStringLiteral("retry")));
    QCOMPARE(m_state->engine().state(), EngineState::noModel());
    QCOMPARE(visibleButtons(&panel()), (QStringList{"download", "useModelFile"}));

    StandIn::writeModel(Engine::defaultModelPath());
    // The engine is started directly here, not through a panel button, to reach ready for the
    // restart check.
    m_state->engine().start();
    QTRY_COMPARE_WITH_TIMEOUT(m_state->engine().state(), EngineState::ready(), waitTimeout);
    // The launch count before restart; restart must add exactly one launch.
    const int launches = int(m_standIn->launches().size());
    QVERIFY(nomira::test::press(&panel(), QStringLiteral("restart")));
    // Right after restart is pressed no button shows, restart included, until the engine is ready
    // again.
    QCOMPARE(visibleButtons(&panel()), QStringList{});
    QTRY_COMPARE_WITH_TIMEOUT(m_state->engine().state(), EngineState::ready(), waitTimeout);
    QCOMPARE(int(m_standIn->launches().size()), launches + 1);
}

void tst_EngineStatus::pickedModelFileBootsTheEngine()
{
    bringTo(Setup::noModelFile);
    QCOMPARE(m_state->engine().state(), EngineState::noModel());
    QWidget window;
    window.show();
    // Parented to `window`, so the file dialog is found under it and the panel is deleted with it.
    auto* panel = new EngineStatusView(m_state.get(), &m_state->engine(), &window);
    panel->show();

    QVERIFY(nomira::test::press(panel, QStringLiteral("useModelFile")));
    auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("modelFileDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Pick Nomira's model file (nomira-q4_k_m.gguf)"));

    // Cancelling changes nothing.
    dialog->reject();
    // Rejecting the dialog must leave the engine in noModel.
    QCOMPARE(m_state->engine().state(), EngineState::noModel());

    const QString picked = m_standIn->folder() + QStringLiteral("/mine.gguf");
    StandIn::writeModel(picked);
    QVERIFY(nomira::test::press(panel, QStringLiteral("useModelFile")));
    // The dialog is looked up again and waited for until it is visible before it is used.
    QTRY_VERIFY((dialog = window.findChild<QFileDialog*>(QStringLiteral("modelFileDialog"))) &&
                dialog->isVisible());
    // The offscreen file dialog lists no folder, so the test answers for it as a choice would.
    Q_EMIT dialog->fileSelected(picked);
    dialog->close();
    QTRY_COMPARE_WITH_TIMEOUT(m_state->engine().state(), EngineState::ready(), waitTimeout);
    // The path line shows the picked file, not the default model path.
    QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("modelPath"))->accessibleName(), picked);
}

// The AI setup step must contain a visible panel and show its own explanatory texts alongside it.
void tst_EngineStatus::aiPageHoldsThePanel()
{
    bringTo(Setup::noModelFile);
    AISetupStep page(m_state.get(), &m_state->engine());
    page.show();
    QVERIFY(page.findChild<EngineStatusView*>()->isVisible());
    const QStringList texts = nomira::test::visibleTexts(&page);
    QVERIFY(
        texts.contains(QStringLiteral("You can continue without it; I just can't sort or write until it's "
                                      "there.")));
    QVERIFY(
        texts.contains(QStringLiteral("Nomira thinks with her own model, running right here inside the app. "
                                      "Download it once (about 16 GB); it works offline forever. Needs a "
                                      "computer with 32 GB of memory.")));
}

// Ollama has the model as the engine has: while the engine is ready requests go to it, and the moment its
// server is gone they go to Ollama, before any model check has answered.
void tst_EngineStatus::fallbackRowSaysWhereRequestsGo()
{
    // The Ollama list names the model before boot, so it is ready as a fallback from the start.
    m_ollamaModels = {QStringLiteral("nomira:latest")};
    bringTo(Setup::ready);
    QTRY_COMPARE_WITH_TIMEOUT(m_state->engine().state(), EngineState::ready(), waitTimeout);
    QTRY_VERIFY(m_state->aiOnline());
    SettingsAIPane pane(m_state.get());
    const auto* fallback = pane.findChild<ValueRow*>(QStringLiteral("fallback"));
    // While the engine is ready the fallback row reports that no fallback is used.
    QCOMPARE(fallback->value(), QStringLiteral("none needed"));

    ::kill(pid_t(m_standIn->launches().constLast().value("pid").toInteger()), SIGKILL);
    // The killed engine process is the last one the StandIn launched, found by its recorded pid;
    // SIGKILL gives it no chance to shut down cleanly, so the engine has to notice the loss and
    // report failed.
    QTRY_COMPARE_WITH_TIMEOUT(m_state->engine().state().kind(), EngineState::Kind::failed, waitTimeout);
    // Read with no further wait after failed: the row must already name Ollama's host and port.
    QCOMPARE(fallback->value(), QStringLiteral("Ollama at 127.0.0.1:%1").arg(m_ollama.port()));
}

// QTEST_MAIN creates the application and runs the private slots: initTestCase once, then init and
// cleanup around each test.
QTEST_MAIN(tst_EngineStatus)
#include "tst_enginestatus.moc"
