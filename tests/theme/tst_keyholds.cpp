#include "main/settings/SettingsDataPane.h"
#include "model/AppState.h"
#include "modules/SendGate.h"
#include "services/SecureStore.h"
#include "theme/GhostButton.h"
#include "theme/KeyHolds.h"
#include "theme/PlainTextEdit.h"
#include "theme/PrimaryButton.h"
#include "theme/ToolButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace nomira;

namespace {

// How the window system delivers the repeats of a held key: flagged as repeats, as fresh presses (as X
// does for some), or as a release and a press with one time stamp (X without detectable repeat).
enum class Repeats { flagged, unflagged, releaseAndPress };

// Delivers key events to the focused widget, as the window does, with X-like time stamps.
class Keyboard {
public:
    explicit Keyboard(Qt::KeyboardModifiers modifiers = Qt::NoModifier) : m_modifiers(modifiers) {}

    void press(Qt::Key key) { send(QEvent::KeyPress, key, false, m_time += 500); }
    void release(Qt::Key key) { send(QEvent::KeyRelease, key, false, m_time += 40); }
    void click(Qt::Key key)
    {
        press(key);
        release(key);
    }
    void repeat(Qt::Key key, Repeats repeats, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_time += 33;
            if (repeats == Repeats::releaseAndPress)
                send(QEvent::KeyRelease, key, false, m_time);
            send(QEvent::KeyPress, key, repeats == Repeats::flagged, m_time);
        }
    }

private:
    void send(QEvent::Type type, Qt::Key key, bool autoRepeat, quint64 time) const
    {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        const Qt::KeyboardModifiers modifiers =
            m_modifiers | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QKeyEvent event(type, key, modifiers, text, autoRepeat);
        event.setTimestamp(time);
        if (QWidget* focused = QApplication::focusWidget())
            QApplication::sendEvent(focused, &event);
    }

    Qt::KeyboardModifiers m_modifiers;
    quint64 m_time = 100'000;
};

const std::initializer_list<std::pair<const char*, Qt::Key>> pressingKeys = {
    {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
const std::initializer_list<std::pair<const char*, Repeats>> repeatKinds = {
    {"repeats flagged", Repeats::flagged},
    {"repeats unflagged", Repeats::unflagged},
    {"repeats as release and press", Repeats::releaseAndPress}};

void addRepeatRows()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Repeats>("repeats");
    for (const auto& [name, key] : pressingKeys) {
        for (const auto& [kind, repeats] : repeatKinds)
            QTest::addRow("%s, %s", name, kind) << key << repeats;
    }
}

// A window with Send, which disables itself when pressed so the focus moves on to Mark paid.
struct SendAndMarkPaid {
    QWidget window;
    GhostButton* send = new GhostButton(QStringLiteral("Send"), QString(), Qt::white);
    GhostButton* markPaid = new GhostButton(QStringLiteral("Mark paid"), QString(), Qt::white);
    int sends = 0;
    int payments = 0;

    SendAndMarkPaid()
    {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(send);
        row->addWidget(markPaid);
        QObject::connect(send, &GhostButton::clicked, &window, [this] {
            ++sends;
            send->setEnabled(false);
        });
        QObject::connect(markPaid, &GhostButton::clicked, &window, [this] { ++payments; });
    }

    bool shown()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        send->setFocus();
        return QApplication::focusWidget() == send;
    }
};

} // namespace

Q_DECLARE_METATYPE(Repeats)

// A held key or a double-click presses a button once, whatever the window system says of the repeats;
// a key held since before a button or a confirmation had the focus presses nothing there.
class tst_KeyHolds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each case starts with no key down, as after the user switched to another program and back.
    void init()
    {
        QEvent away(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(qApp, &away);
    }

    void heldKeyPressesOnce_data() { addRepeatRows(); }
    void heldKeyPressesOnce();
    void keyWithAModifierPressesNothing_data();
    void keyWithAModifierPressesNothing();
    void confirmationTakesNoKeyAlreadyDown_data();
    void confirmationTakesNoKeyAlreadyDown();
    void doubleClickPressesAnActionOnce();
    void fieldTakesNoHoldBegunElsewhere_data();
    void fieldTakesNoHoldBegunElsewhere();
    void keysTypedInOneMomentAcrossFields();
};

// Held on Send, the key sends once; its repeats land on Mark paid once Send disables itself and press
// nothing there. Pressed again, it presses Mark paid.
void tst_KeyHolds::heldKeyPressesOnce()
{
    QFETCH(Qt::Key, key);
    QFETCH(Repeats, repeats);
    SendAndMarkPaid buttons;
    QVERIFY(buttons.shown());
    Keyboard keyboard;
    keyboard.press(key);
    QCOMPARE(buttons.sends, 1);
    QCOMPARE(QApplication::focusWidget(), buttons.markPaid);
    keyboard.repeat(key, repeats, 20);
    keyboard.release(key);
    QCOMPARE(buttons.sends, 1);
    QCOMPARE(buttons.payments, 0);

    keyboard.click(key);
    QCOMPARE(buttons.payments, 1);
}

void tst_KeyHolds::keyWithAModifierPressesNothing_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Repeats>("repeats");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    for (const auto& [modifier, modifiers] :
         {std::pair{"Shift", Qt::KeyboardModifiers(Qt::ShiftModifier)},
          std::pair{"Ctrl", Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        for (const auto& [name, key] : pressingKeys) {
            for (const auto& [kind, repeats] : repeatKinds)
                QTest::addRow("%s+%s, %s", modifier, name, kind) << key << repeats << modifiers;
        }
    }
}

// Held with a modifier (Shift+Space), a key presses nothing: not at its press, nor at the releases X sends
// while it is held, nor at its last release. The plain key still presses.
void tst_KeyHolds::keyWithAModifierPressesNothing()
{
    QFETCH(Qt::Key, key);
    QFETCH(Repeats, repeats);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    SendAndMarkPaid buttons;
    QVERIFY(buttons.shown());
    Keyboard withModifier(modifiers);
    withModifier.press(key);
    withModifier.repeat(key, repeats, 20);
    withModifier.release(key);
    QCOMPARE(buttons.sends, 0);
    QCOMPARE(buttons.payments, 0);

    Keyboard().click(key);
    QCOMPARE(buttons.sends, 1);
}

void tst_KeyHolds::confirmationTakesNoKeyAlreadyDown_data()
{
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Repeats>("repeats");
    for (const char* confirmation : {"send", "erase"}) {
        for (const auto& [name, key] : pressingKeys) {
            for (const auto& [kind, repeats] : repeatKinds)
                QTest::addRow("%s, %s, %s", confirmation, name, kind)
                    << QString::fromLatin1(confirmation) << key << repeats;
        }
    }
}

// The product's confirmations, opened by a key press, take none of that key's hold: not its repeats,
// however they come, nor its release. A new press there presses the confirmation's default button: Send
// for a send, Cancel for erasing everything.
void tst_KeyHolds::confirmationTakesNoKeyAlreadyDown()
{
    QFETCH(QString, confirmation);
    QFETCH(Qt::Key, key);
    QFETCH(Repeats, repeats);
    QVERIFY(SecureStore::eraseAll().complete());
    AppState state;
    int confirmed = 0;
    SendAndMarkPaid buttons;
    SettingsDataPane settings(&state);
    QSignalSpy erased(&settings, &SettingsDataPane::erased);
    QWidget* window = &buttons.window;
    if (confirmation == u"send") {
        QObject::connect(buttons.send, &GhostButton::clicked, &buttons.window, [&] {
            confirmSend(&state, QStringLiteral("Send INV-0001 ($10.00) to ada@example.com?"),
                        QStringLiteral("ada@example.com"), SendGuard::invoice(QUuid::createUuid()),
                        &buttons.window, [&](SendGuard::Mark) { ++confirmed; });
        });
        QVERIFY(buttons.shown());
    } else {
        window = &settings;
        settings.show();
        settings.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&settings));
        settings.findChild<GhostButton*>(QStringLiteral("erase"))->setFocus();
    }
    Keyboard keyboard;
    keyboard.press(key);
    QPointer<QMessageBox> box = window->findChild<QMessageBox*>();
    QVERIFY(box);
    // The window manager gives an opened dialog the keyboard; the offscreen platform leaves that to us.
    box->activateWindow();
    QTRY_VERIFY(box->isAncestorOf(QApplication::focusWidget()));

    keyboard.repeat(key, repeats, 20);
    keyboard.release(key);
    QCOMPARE(confirmed, 0);
    QCOMPARE(erased.size(), 0);
    QVERIFY(box && box->isVisible());

    keyboard.click(key);
    QTRY_VERIFY(!box || !box->isVisible());
    QCOMPARE(confirmed, confirmation == u"send" ? 1 : 0);
    QCOMPARE(erased.size(), 0);
    QCOMPARE(buttons.payments, 0);
}

// The second click of a double-click presses an action button (GhostButton, PrimaryButton) no more; a
// stepping button (the calendar's arrows) takes both clicks.
void tst_KeyHolds::doubleClickPressesAnActionOnce()
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* ghost = new GhostButton(QStringLiteral("Send"), QString(), Qt::white);
    auto* primary = new PrimaryButton(QStringLiteral("Send"));
    auto* arrow = new ToolButton(QStringLiteral("chevron.right"), QStringLiteral("Next month"), false);
    for (QWidget* button : std::initializer_list<QWidget*>{ghost, primary, arrow})
        row->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const auto& [button, clicks] :
         {std::pair<QAbstractButton*, int>{ghost, 1}, {primary, 1}, {arrow, 2}}) {
        int pressed = 0;
        const auto counting = QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });
        const QPoint centre = button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, centre);
        QMouseEvent second(QEvent::MouseButtonDblClick, centre, button->mapToGlobal(centre), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &second);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, centre);
        QObject::disconnect(counting);
        QCOMPARE(pressed, clicks);
    }
}

void tst_KeyHolds::fieldTakesNoHoldBegunElsewhere_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Repeats>("repeats");
    for (const char* field : {"line", "text"}) {
        for (const auto& [kind, repeats] : repeatKinds)
            QTest::addRow("%s, %s", field, kind) << QString::fromLatin1(field) << repeats;
    }
}

// Space held on a button presses it once; a field clicked into while the key is still down takes none of
// its repeats. A key pressed there afresh types as usual, and so do its own repeats.
void tst_KeyHolds::fieldTakesNoHoldBegunElsewhere()
{
    QFETCH(QString, field);
    QFETCH(Repeats, repeats);
    SendAndMarkPaid buttons;
    QWidget* input = field == u"line" ? static_cast<QWidget*>(new QLineEdit) : new PlainTextEdit;
    buttons.window.layout()->addWidget(input);
    QVERIFY(buttons.shown());
    const auto text = [&] {
        auto* line = qobject_cast<QLineEdit*>(input);
        return line ? line->text() : static_cast<PlainTextEdit*>(input)->toPlainText();
    };
    Keyboard keyboard;
    keyboard.press(Qt::Key_Space);
    QCOMPARE(buttons.sends, 1);
    keyboard.repeat(Qt::Key_Space, repeats, 5);
    input->setFocus(Qt::MouseFocusReason);
    keyboard.repeat(Qt::Key_Space, repeats, 20);
    keyboard.release(Qt::Key_Space);
    QCOMPARE(text(), QString());

    keyboard.press(Qt::Key_Space);
    keyboard.repeat(Qt::Key_Space, repeats, 2);
    keyboard.release(Qt::Key_Space);
    QCOMPARE(text(), QStringLiteral("   "));
}

// A tool typing (xdotool, an on-screen keyboard) may press, release and press again within one
// millisecond: "b", Tab, "b" types a "b" in each field, as the key's release before Tab ended its hold.
void tst_KeyHolds::keysTypedInOneMomentAcrossFields()
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    row->addWidget(first);
    row->addWidget(second);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    for (const auto& [type, key, text] : {std::tuple{QEvent::KeyPress, Qt::Key_B, "b"},
                                          {QEvent::KeyRelease, Qt::Key_B, "b"},
                                          {QEvent::KeyPress, Qt::Key_Tab, "\t"},
                                          {QEvent::KeyRelease, Qt::Key_Tab, "\t"},
                                          {QEvent::KeyPress, Qt::Key_B, "b"},
                                          {QEvent::KeyRelease, Qt::Key_B, "b"}}) {
        QKeyEvent event(type, key, Qt::NoModifier, QString::fromLatin1(text));
        event.setTimestamp(200'000);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    }
    QCOMPARE(first->text(), QStringLiteral("b"));
    QCOMPARE(second->text(), QStringLiteral("b"));
}

QTEST_MAIN(tst_KeyHolds)
#include "tst_keyholds.moc"
