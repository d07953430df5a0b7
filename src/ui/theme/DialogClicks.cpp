#include "theme/DialogClicks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace nomira {

namespace {

class ClickGesture : public QObject {
public:
    explicit ClickGesture(QWidget* dialog) : QObject(qApp), m_dialog(dialog)
    {
        qApp->installEventFilter(this);
        // A dialog deleted on close is gone before the gesture ends: its hiding already marked the close.
        connect(dialog, &QObject::destroyed, this, [this] { closed(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_over)
            return false;
        if (!m_closed) {
            if (event->type() == QEvent::Hide && watched == m_dialog)
                closed();
            else if (isPress(event) && onDialog(watched))
                m_last = Press(static_cast<QMouseEvent*>(event));
            return false;
        }
        // Clicks the window system still addresses to the closed dialog, queued while it closed, go nowhere.
        if (isMouseButton(event) && onDialog(watched))
            return true;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!sameGesture(mouse)) {
                end();
                return false;
            }
            m_last = Press(mouse);
            m_held |= mouse->button();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(m_held & mouse->button()))
                return false;
            m_held &= ~mouse->button();
            return true;
        }
        case QEvent::MouseMove:
            // The pointer moving on after the double-click time: nothing of that gesture comes any more.
            if (!m_held && !sameGesture(static_cast<QMouseEvent*>(event)))
                end();
            return false;
        default:
            return false;
        }
    }

private:
    struct Press {
        explicit Press(const QMouseEvent* event) : time(event->timestamp()), at(event->globalPosition()) {}
        quint64 time;
        QPointF at;
    };

    static bool isPress(const QEvent* event)
    {
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    }

    static bool isMouseButton(const QEvent* event)
    {
        return isPress(event) || event->type() == QEvent::MouseButtonRelease;
    }

    bool onDialog(QObject* watched) const
    {
        if (!m_dialog)
            return false;
        if (watched->isWidgetType())
            return static_cast<QWidget*>(watched)->window() == m_dialog;
        return watched == m_dialog->windowHandle();
    }

    bool sameGesture(const QMouseEvent* event) const
    {
        const QStyleHints* hints = QGuiApplication::styleHints();
        return m_last && event->timestamp() >= m_last->time &&
               event->timestamp() - m_last->time <= quint64(hints->mouseDoubleClickInterval()) &&
               (event->globalPosition() - m_last->at).manhattanLength() <= hints->mouseDoubleClickDistance();
    }

    void closed()
    {
        if (m_closed)
            return;
        m_closed = true;
        // Closed by a key, or before any click: no gesture to finish.
        if (!m_last)
            end();
    }

    void end()
    {
        m_over = true;
        deleteLater();
    }

    QPointer<QWidget> m_dialog;
    // The last press of the gesture: on the dialog, then each one swallowed after it closed.
    std::optional<Press> m_last;
    Qt::MouseButtons m_held;
    bool m_closed = false;
    bool m_over = false;
};

} // namespace

void keepClicksInDialog(QWidget* dialog)
{
    new ClickGesture(dialog);
}

} // namespace nomira
