/*
 * Tests the call rooms screen against a fresh AppState for each test, with the secure store erased
 * and the clock pinned. Each test builds a CallsView over that state and its record operations,
 * drives it through its named parts with the test helpers, and checks both the stored profile and
 * the widgets. Links the screen opens go through an https URL handler that feeds a LinkRecorder,
 * so the exact URL can be compared. startWithService replaces the state when a test needs a
 * specific service address, so it must run before the view that holds the state pointer is built.
 */
#include "ListKeyboard.h"
#include "Parts.h"
#include "TestClock.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"
#include "model/AppState.h"
#include "modules/RecordRow.h"
#include "modules/RecordSideList.h"
#include "modules/calls/CallsView.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace nomira;
using nomira::test::settle;

namespace {

// The moment init pins the clock to; row dates such as "Mar 12, 2026" come from it.
const QDateTime pinned(QDate(2026, 3, 12), QTime(10, 0), Qt::UTC);

// Takes the links the screen asks the desktop to open.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL handed over, in order of arrival; init clears it so each test compares only its
    // own opens.
    QList<QUrl> opened;
public Q_SLOTS:
    // The handler is registered by the slot name "open", so renaming this slot breaks link
    // capture.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

// The call rooms module: rooms are stored records whose links are built from the service's address.
class tst_CallsView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> m_state;
    // A member, so the receiver registered in initTestCase outlives every test until
    // cleanupTestCase unregisters the handler.
    LinkRecorder m_recorder;
    // Shared base settings that initTestCase adjusts once; every new AppState is built from them.
    ServiceSettings m_settings;

    // Reads the current profile on every call, so it sees each update; at() checks the index.
    const CallRoom& room(int index) const { return m_state->profile().rooms.at(size_t(index)); }

    // A fresh state whose service has the base address.
    void startWithService(const QUrl& base)
    {
        // The old state is released before its replacement is built.
        m_state.reset();
        // Works on a copy, so the base address applies only to this state and later tests keep the
        // shared settings.
        ServiceSettings settings = m_settings;
        settings.account.baseUrl = base;
        m_state = std::make_unique<AppState>(settings);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A long notice time keeps toasts such as "Link copied." in place while they are checked.
        m_settings.timings.noticeMilliseconds = 60000;
        // Sends https links to the recorder rather than the desktop, so no browser opens during
        // the run.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_recorder, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void init()
    {
        // Erases stored data so nothing from an earlier test leaks into the new state.
        QVERIFY(SecureStore::eraseAll().complete());
        TestClock::pin(pinned);
        m_state = std::make_unique<AppState>(m_settings);
        m_recorder.opened.clear();
    }

    void cleanup()
    {
        m_state.reset();
        TestClock::unpin();
    }

    // Follows rooms through their whole life: empty list, creation under ask, rename, copy and
    // open, deletion, and adding while switched off.
    void rooms()
    {
        // A base with a port and a trailing slash, so the shown link, which drops scheme and port,
        // differs from the copied one.
        startWithService(QUrl(QStringLiteral("https://meet.example:8443/")));
        CallsView view(m_state.get(), &m_state->operations().records());
        QVERIFY(
            test::part<QLabel>(test::part<RecordSideList>(view, "list"), "emptyText")->isVisibleTo(&view));
        QCOMPARE(test::part<QLabel>(test::part<RecordSideList>(view, "list"), "emptyText")->text(),
                 QStringLiteral("No rooms yet."));
        QVERIFY(!test::showsPage(view, "inspectorStack", "room"));

        // On ask, a room is made at once; each draws its own 8-character code.
        m_state->updateProfile(
            [](Profile& p) { p.permissions.insert(QStringLiteral("call.start"), Permission::ask); });
        test::part<RecordSideList>(view, "list")->addButton()->click();
        test::part<RecordSideList>(view, "list")->addButton()->click();
        settle();
        QCOMPARE(m_state->profile().rooms.size(), size_t(2));
        // Two rooms made one after the other must not share a code.
        QVERIFY(room(0).code != room(1).code);
        static const QRegularExpression code(QStringLiteral("^[0-9a-f]{8}$"));
        for (const CallRoom& r : m_state->profile().rooms) {
            QVERIFY2(code.match(r.code).hasMatch(), qPrintable(r.code));
            // The code is not a piece of the room's id.
            QVERIFY(!r.id.toString().contains(r.code));
            QCOMPARE(r.name, QStringLiteral("Call"));
            QVERIFY(!r.contactID);
        }
        // After both adds, the room at index 0 is the one selected and opened in the inspector.
        QCOMPARE(view.selectedId(), room(0).id);
        QVERIFY(test::part<RecordSideList>(view, "list")->row(0)->isSelected());
        // The row detail is the code and the creation day taken from the pinned clock.
        QCOMPARE(test::part<RecordSideList>(view, "list")->row(0)->detail(),
                 room(0).code + QStringLiteral(" · Mar 12, 2026"));
        QCOMPARE(test::part<TextRow>(view, "nameField")->text(), QStringLiteral("Call"));
        const QString code0 = room(0).code;
        // The shown link keeps only host, path and code, without scheme or port.
        QCOMPARE(test::part<ValueRow>(view, "linkRow")->value(),
                 QStringLiteral("meet.example/call/") + code0);

        // Renaming changes the row, not the code or the link.
        QTest::keyClick(test::part<TextRow>(view, "nameField")->editor(), Qt::Key_End);
        // Each typed character is stored, which the next check reads back from the profile.
        QTest::keyClicks(test::part<TextRow>(view, "nameField")->editor(), QStringLiteral(" with Ana"));
        settle();
        QCOMPARE(room(0).name, QStringLiteral("Call with Ana"));
        QCOMPARE(test::part<RecordSideList>(view, "list")->row(0)->title(), QStringLiteral("Call with Ana"));
        QCOMPARE(room(0).code, code0);
        QCOMPARE(test::part<ValueRow>(view, "linkRow")->value(),
                 QStringLiteral("meet.example/call/") + code0);

        // Copy and open use the whole address.
        const QUrl link(QStringLiteral("https://meet.example:8443/call/") + code0);
        test::part<GhostButton>(view, "copyButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), link.toString());
        QCOMPARE(m_state->toast(), QStringLiteral("Link copied."));
        test::part<GhostButton>(view, "openButton")->click();
        QCOMPARE(m_recorder.opened, QList<QUrl>{link});

        // Deleting the open room shows the placeholder and keeps the other, where the keyboard rests.
        const QUuid other = room(1).id;
        // The view must be the active window before keyboard focus can be checked.
        QVERIFY(test::showActive(view));
        test::part<GhostButton>(view, "deleteButton")->click();
        settle();
        QCOMPARE(m_state->profile().rooms.size(), size_t(1));
        QCOMPARE(room(0).id, other);
        // Deleting the selected room leaves nothing selected.
        QVERIFY(!view.selectedId());
        QVERIFY(!test::showsPage(view, "inspectorStack", "room"));
        QCOMPARE(test::part<RecordSideList>(view, "list")->rowCount(), 1);
        // An empty string means the keyboard rests on the remaining row; otherwise it holds the
        // reason it does not.
        const QString problem = test::keyboardRestsOnRow(test::part<RecordSideList>(view, "list")->row(0));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // Switched off: no new room, the existing one still works; Space opens it.
        m_state->updateProfile(
            [](Profile& p) { p.permissions.insert(QStringLiteral("call.start"), Permission::off); });
        // With the permission off, Add stores nothing and selects nothing.
        test::part<RecordSideList>(view, "list")->addButton()->click();
        QCOMPARE(m_state->profile().rooms.size(), size_t(1));
        QVERIFY(!view.selectedId());
        // Space on a focused row selects it and opens its inspector page.
        QTest::keyClick(test::part<RecordSideList>(view, "list")->row(0), Qt::Key_Space);
        QCOMPARE(view.selectedId(), std::optional(other));
        QVERIFY(test::showsPage(view, "inspectorStack", "room"));
        test::part<GhostButton>(view, "copyButton")->click();
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(room(0).code));
    }

    // Each row gives a base address, the full link copied and opened, and the text the link row
    // shows.
    void links_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("shown");

        // With only a host, "/call/" and the code follow the host.
        QTest::newRow("host only") << "https://meet.example"
                                   << "https://meet.example/call/0a1b2c3d"
                                   << "meet.example/call/0a1b2c3d";
        // A path without a trailing slash is still kept whole in the opened link, yet the shown
        // text drops the path.
        QTest::newRow("path without slash") << "https://meet.example/nomira"
                                            << "https://meet.example/nomira/call/0a1b2c3d"
                                            << "meet.example/call/0a1b2c3d";
        QTest::newRow("path with slash") << "https://meet.example/a/b/"
                                         << "https://meet.example/a/b/call/0a1b2c3d"
                                         << "meet.example/call/0a1b2c3d";
        // Without a host the shown text falls back to the whole link.
        QTest::newRow("no host") << "https:/rooms/"
                                 << "https:/rooms/call/0a1b2c3d"
                                 << "https:/rooms/call/0a1b2c3d";
    }

    void links()
    {
        QFETCH(QString, base);
        QFETCH(QString, opened);
        QFETCH(QString, shown);
        startWithService(QUrl(base));
        // A fixed code lets the expected strings be written out literally.
        const CallRoom stored{.code = QStringLiteral("0a1b2c3d")};
        m_state->updateProfile([&](Profile& p) { p.rooms = {stored}; });
        CallsView view(m_state.get(), &m_state->operations().records());
        // The link row only fills once a room is selected.
        view.select(stored.id);
        QCOMPARE(test::part<ValueRow>(view, "linkRow")->value(), shown);
        test::part<GhostButton>(view, "copyButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), opened);
        test::part<GhostButton>(view, "openButton")->click();
        QCOMPARE(m_recorder.opened, QList<QUrl>{QUrl(opened)});
    }
};

int main(int argc, char* argv[])
{
    return test::runViewTest<tst_CallsView>(argc, argv);
}

#include "tst_callsview.moc"
