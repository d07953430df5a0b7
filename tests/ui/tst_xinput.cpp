// Held keys, mid-hold clicks and double-clicks as the X server makes them (run on a display of its own by
// tests/peers/xdisplay.sh, keys repeating): the repeats of a held key carry the server's flags and time
// stamps, and a double-click's second press comes after the first one's window has closed, which Qt Test's
// synthetic events do not show.
#include "Parts.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"
#include "XInput.h"
#include "main/MainView.h"
#include "model/AppState.h"
#include "modules/SendGate.h"
#include "modules/invoices/InvoicesView.h"
#include "onboarding/OnboardingView.h"
#include "services/SecureStore.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

using namespace nomira;
namespace x = nomira::test::x;

namespace {

// The key and mouse events the window system delivers, seen before any filter of the application can take
// them: installed after those, it is asked first.
class Delivered : public QObject {
public:
    struct Event {
        QEvent::Type type;
        QPointer<QObject> to;
        int key = 0;
        quint64 time = 0;
    };

    Delivered() { qApp->installEventFilter(this); }

    // Key presses of `key` delivered to a widget; to `to` alone when given.
    int keyPresses(int key, const QObject* to = nullptr) const
    {
        int count = 0;
        for (const Event& event : m_events)
            count += event.type == QEvent::KeyPress && event.key == key && (!to || event.to == to) ? 1 : 0;
        return count;
    }
    // Presses or releases of the mouse, each counted once (at its window).
    QList<Event> clicks(QEvent::Type type) const
    {
        QList<Event> found;
        for (const Event& event : m_events) {
            if (event.type == type)
                found.append(event);
        }
        return found;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (watched->isWidgetType())
                m_events.append({event->type(), watched, static_cast<QKeyEvent*>(event)->key(),
                                 static_cast<QKeyEvent*>(event)->timestamp()});
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (watched->isWindowType())
                m_events.append({event->type(), watched, 0, static_cast<QMouseEvent*>(event)->timestamp()});
            break;
        default:
            break;
        }
        return false;
    }

private:
    QList<Event> m_events;
};

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

bool shownActive(QWidget& window, QSize size)
{
    window.resize(size);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

Profile invoiceSample()
{
    Profile p;
    p.setupComplete = true;
    p.userName = QStringLiteral("Mira");
    p.enabledModules = {Module::invoicing};
    p.invoices = {Invoice{.number = QStringLiteral("INV-0001"),
                          .clientName = QStringLiteral("Ana Ruiz"),
                          .clientEmail = QStringLiteral("ana@fernway.example"),
                          .items = {LineItem{.desc = QStringLiteral("Design"), .qty = 2, .unitPrice = 400}}}};
    return p;
}

} // namespace

class TestXInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(SecureStore::eraseAll().complete()); }

    void heldKeyTypesNothingIntoAFieldClickedMidHold_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("notes") << "notesField";
        QTest::newRow("client name") << "nameField";
    }

    // Space held on "Add line" adds one line; a click into a field while it is still down types none of its
    // repeats there. A key typed afterwards does.
    void heldKeyTypesNothingIntoAFieldClickedMidHold()
    {
        QFETCH(QString, field);
        AppState state;
        state.setProfile(invoiceSample());
        state.setSelected(Module::invoicing);
        MainView window(&state);
        window.findChild<InvoicesView*>()->select(state.profile().invoices[0].id);
        QVERIFY(shownActive(window, {1440, 900}));
        auto* addLine = test::part<GhostButton>(window, QStringLiteral("addLineButton"));
        QWidget* input = test::part<TextRow>(window, field)->editor();
        const auto text = [&] {
            auto* line = qobject_cast<QLineEdit*>(input);
            return line ? line->text() : static_cast<QPlainTextEdit*>(input)->toPlainText();
        };
        const QString before = text();
        addLine->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), addLine);
        Delivered delivered;

        QVERIFY(x::keyDown(QStringLiteral("space")));
        QTRY_VERIFY(delivered.keyPresses(Qt::Key_Space, addLine) >= 4);
        QCOMPARE(state.profile().invoices[0].items.size(), size_t(2));
        QVERIFY(x::click(centreOf(input)));
        QTRY_COMPARE(QApplication::focusWidget(), input);
        QTRY_VERIFY(delivered.keyPresses(Qt::Key_Space, input) >= 4);
        QVERIFY(x::keyUp(QStringLiteral("space")));
        // A key typed now lands after everything the hold sent.
        QVERIFY(x::key(QStringLiteral("x")));
        QTRY_VERIFY(text().contains(u'x'));
        QCOMPARE(text().remove(u'x'), before);
        QCOMPARE(state.profile().invoices[0].items.size(), size_t(2));
    }

    // Space held on "New client" makes one client and takes the keyboard to its Name: the hold's repeats,
    // delivered there, type nothing; a key typed after it does.
    void heldKeyOnNewClientTypesNothingIntoItsName()
    {
        Profile profile;
        profile.setupComplete = true;
        profile.userName = QStringLiteral("Mira");
        profile.enabledModules = {Module::crm};
        AppState state;
        state.setProfile(profile);
        state.setSelected(Module::crm);
        MainView window(&state);
        QVERIFY(shownActive(window, {1440, 900}));
        auto* newClient = test::part<GhostButton>(window, QStringLiteral("newClientButton"));
        newClient->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), newClient);
        Delivered delivered;

        QVERIFY(x::keyDown(QStringLiteral("space")));
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QWidget* name = QApplication::focusWidget();
        QCOMPARE(name->accessibleName(), QStringLiteral("Name"));
        QTRY_VERIFY(delivered.keyPresses(Qt::Key_Space, name) >= 4);
        QVERIFY(x::keyUp(QStringLiteral("space")));
        QVERIFY(x::key(QStringLiteral("x")));
        QTRY_COMPARE(static_cast<QLineEdit*>(name)->text(), QStringLiteral("x"));
        QCOMPARE(state.profile().contacts.size(), size_t(1));
        QCOMPARE(state.profile().contacts.front().name, QStringLiteral("x"));
    }

    void heldKeyOnContinueActsOnOneStep_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("from");
        // The object name of the control the next step puts the keyboard on.
        QTest::addColumn<QString>("first");
        QTest::newRow("Return from local AI") << "Return" << 4 << "email";
        QTest::newRow("keypad Enter from local AI") << "KP_Enter" << 4 << "email";
        // Local AI has no field: the keyboard stays on Continue, which the hold's repeats do not press.
        QTest::newRow("Return from permissions") << "Return" << 3 << "continue";
    }

    // A key held on Continue goes on by one step alone: its repeats do nothing where the next step puts the
    // keyboard (the mail step's address field, Local AI's Continue). Pressed again, the key acts there.
    void heldKeyOnContinueActsOnOneStep()
    {
        QFETCH(QString, key);
        QFETCH(int, from);
        QFETCH(QString, first);
        AppState state;
        state.updateProfile([](Profile& p) {
            p.userName = QStringLiteral("Ana");
            p.enabledModules = {Module::mail};
        });
        OnboardingView view(&state);
        QVERIFY(shownActive(view, {1280, 860}));
        auto* forward = test::part<QAbstractButton>(view, QStringLiteral("continue"));
        while (view.step() < from)
            forward->click();
        test::settle();
        forward->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), forward);
        const int code = key == u"Return" ? Qt::Key_Return : Qt::Key_Enter;
        Delivered delivered;

        QVERIFY(x::keyDown(key));
        QTRY_COMPARE(view.step(), from + 1);
        QWidget* target = test::part<QWidget>(view, first);
        QVERIFY(target);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        auto* address = qobject_cast<QLineEdit*>(target);
        std::optional<QSignalSpy> acted;
        if (address)
            acted.emplace(address, &QLineEdit::returnPressed);
        else
            acted.emplace(forward, &QAbstractButton::clicked);
        QTRY_VERIFY(delivered.keyPresses(code, target) >= 4);
        QVERIFY(x::keyUp(key));
        if (address) {
            QVERIFY(x::key(QStringLiteral("x")));
            QTRY_COMPARE(address->text(), QStringLiteral("x"));
        }
        QCOMPARE(view.step(), from + 1);
        QCOMPARE(acted->size(), 0);
        QVERIFY(x::key(key));
        QTRY_COMPARE(acted->size(), 1);
        QCOMPARE(view.step(), address ? from + 1 : from + 2);
    }

    void doubleClickOnSendLeavesTheWindowBehindAlone_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("oneGesture");
        // Each case clicks at a place of its own: one at the last case's place right after it would go on
        // that gesture.
        QTest::addColumn<int>("left");
        QTest::newRow("100 ms apart") << 100 << true << 0;
        QTest::newRow("300 ms apart") << 300 << true << 100;
        QTest::newRow("two clicks 900 ms apart") << 900 << false << 200;
    }

    // A double-click on a confirmation's Send sends once and closes it on the first click; the second press
    // lands nowhere, not on the button behind. Two clicks further apart than a double-click are two
    // gestures: the second presses the button behind.
    void doubleClickOnSendLeavesTheWindowBehindAlone()
    {
        QFETCH(int, gap);
        QFETCH(bool, oneGesture);
        QFETCH(int, left);
        AppState state;
        QWidget window;
        // A button that takes a double-click's second press as a press, as a table takes it as a click.
        auto* behind = new QPushButton(QStringLiteral("Behind"));
        behind->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        (new QVBoxLayout(&window))->addWidget(behind);
        window.move(left, 0);
        QVERIFY(shownActive(window, {1000, 700}));
        QSignalSpy behindClicks(behind, &QPushButton::clicked);
        int sends = 0;
        QPointer<QMessageBox> box =
            confirmSend(&state, QStringLiteral("Send INV-0001 ($10.00) to ada@example.com?"),
                        QStringLiteral("ada@example.com"), SendGuard::invoice(QUuid::createUuid()), &window,
                        [&](SendGuard::Mark) { ++sends; });
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QPushButton* send = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == u"Send")
                send = static_cast<QPushButton*>(button);
        }
        QVERIFY(send);
        const QPoint at = centreOf(send);
        QVERIFY(window.geometry().contains(at));
        Delivered delivered;

        QVERIFY(x::click(at, 2, gap));
        QTRY_COMPARE(delivered.clicks(QEvent::MouseButtonRelease).size(), 2);
        const QList<Delivered::Event> presses = delivered.clicks(QEvent::MouseButtonPress);
        QCOMPARE(presses.size(), 2);
        const quint64 apart = presses[1].time - presses[0].time;
        const bool within = apart <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        if (within != oneGesture)
            QSKIP(qPrintable(QStringLiteral("the server put the clicks %1 ms apart").arg(apart)));
        test::settle();
        QVERIFY(!box || !box->isVisible());
        QCOMPARE(sends, 1);
        QCOMPARE(behindClicks.size(), oneGesture ? 0 : 1);
    }
};

int main(int argc, char* argv[])
{
    return nomira::test::runViewTest<TestXInput>(argc, argv);
}
#include "tst_xinput.moc"
