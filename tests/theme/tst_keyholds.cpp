#include "theme/GhostButton.h"
#include "theme/KeyHolds.h"
#include "theme/PrimaryButton.h"
#include "theme/ToolButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace nomira;

namespace {

// How the window system delivers the repeats of a held key: flagged as repeats, as fresh presses (as X
// does for some), or as a release and a press with one time stamp (X without detectable repeat).
enum class Repeats { flagged, unflagged, releaseAndPress };

// Delivers key events to the focused widget, as the window does, with X-like time stamps.
class Keyboard {
public:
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
    static void send(QEvent::Type type, Qt::Key key, bool autoRepeat, quint64 time)
    {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        QKeyEvent event(type, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, text,
                        autoRepeat);
        event.setTimestamp(time);
        if (QWidget* focused = QApplication::focusWidget())
            QApplication::sendEvent(focused, &event);
    }

    quint64 m_time = 100'000;
};

void addRepeatRows()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Repeats>("repeats");
    for (const auto& [name, key] : {std::pair{"Return", Qt::Key_Return}, std::pair{"Enter", Qt::Key_Enter},
                                    std::pair{"Space", Qt::Key_Space}}) {
        QTest::addRow("%s, repeats flagged", name) << key << Repeats::flagged;
        QTest::addRow("%s, repeats unflagged", name) << key << Repeats::unflagged;
        QTest::addRow("%s, repeats as release and press", name) << key << Repeats::releaseAndPress;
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
    void confirmationTakesNoKeyAlreadyDown_data() { addRepeatRows(); }
    void confirmationTakesNoKeyAlreadyDown();
    void doubleClickPressesAnActionOnce();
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

// A confirmation opened by a key press takes none of that key's hold: not its repeats, however they come,
// nor its release. A new press in the confirmation confirms.
void tst_KeyHolds::confirmationTakesNoKeyAlreadyDown()
{
    QFETCH(Qt::Key, key);
    QFETCH(Repeats, repeats);
    SendAndMarkPaid buttons;
    QPointer<QMessageBox> box;
    int confirmed = 0;
    QObject::connect(buttons.send, &GhostButton::clicked, &buttons.window, [&] {
        box = new QMessageBox(&buttons.window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        QPushButton* confirm = box->addButton(QStringLiteral("Send"), QMessageBox::AcceptRole);
        box->addButton(QMessageBox::Cancel);
        box->setDefaultButton(confirm);
        QObject::connect(confirm, &QPushButton::clicked, &buttons.window, [&] { ++confirmed; });
        KeyHolds::instance().keepOutHeldKeys(box);
        box->open();
    });
    QVERIFY(buttons.shown());
    Keyboard keyboard;
    keyboard.press(key);
    QVERIFY(box);
    // The window manager gives an opened dialog the keyboard; the offscreen platform leaves that to us.
    box->activateWindow();
    QTRY_VERIFY(box->isAncestorOf(QApplication::focusWidget()));

    keyboard.repeat(key, repeats, 20);
    keyboard.release(key);
    QCOMPARE(confirmed, 0);
    QVERIFY(box && box->isVisible());

    keyboard.click(key);
    QCOMPARE(confirmed, 1);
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

QTEST_MAIN(tst_KeyHolds)
#include "tst_keyholds.moc"
