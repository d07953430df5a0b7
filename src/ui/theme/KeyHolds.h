#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QKeyEvent;
class QWidget;

namespace nomira {

// Which keys are down and where each hold began, for the whole application. A hold lasts from the press
// that began it to its release, whatever the auto-repeat flag of the presses in between says: X delivers
// some repeats of a held key unflagged, and delivers a repeat as a release and a press with one time
// stamp, which stays one hold. The widget a hold began in is the one its first press was delivered to.
// A key that types or acts (not Tab, the arrows, paging or a modifier) does nothing in a widget its hold
// did not begin in: held on a button, it types nothing into the field clicked mid-hold; held on a step's
// Continue, it does nothing on the next step's first control.
class KeyHolds : public QObject {
    Q_OBJECT
public:
    // The application's one instance; it watches every key event from its first use on.
    static KeyHolds& instance();

    // Whether `event`, being delivered to `widget`, is the press that began a hold in that very widget.
    bool beganIn(const QKeyEvent* event, const QWidget* widget) const;

    // Keys reach `window` (a dialog) only when their hold began inside it: a key already down when it
    // opened, or pressed before the focus came to it, does nothing there until released and pressed again.
    void keepOutHeldKeys(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyHolds(QObject* parent);

    struct Hold {
        QPointer<QWidget> origin;
    };
    struct Release {
        Hold hold;
        quint64 timestamp = 0;
    };

    void classify(const QKeyEvent* event, QWidget* receiver);
    bool keptOut(const QWidget* receiver) const;
    bool strayHold(const QKeyEvent* event, const QWidget* receiver) const;

    QHash<quint64, Hold> m_down;
    // The last release of each key with a time stamp, so the press X pairs with it continues the hold.
    QHash<quint64, Release> m_released;
    QSet<const QWidget*> m_closedToOutsideHolds;

    // The key event being delivered: one event travels from the focus widget up to its parents.
    const QKeyEvent* m_event = nullptr;
    QEvent::Type m_eventType = QEvent::None;
    quint64 m_eventTimestamp = 0;
    QPointer<QWidget> m_receiver;
    bool m_eventBegins = false;
    QPointer<QWidget> m_eventOrigin;
};

} // namespace nomira
