#include "theme/PlainButton.h"

#include "theme/FinishEditing.h"
#include "theme/FocusRing.h"
#include "theme/KeyHolds.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace nomira {

namespace {

// Return, Enter and Space press the focused button once, on the press that began the key's hold there: a
// held key's repeats, however the window system flags them, and a key held down since before the button
// had the focus (the button that took the focus when another disabled itself) press nothing. With a
// modifier (Shift+Space) they press nothing at all: QAbstractButton would click at every release, and X
// sends unflagged releases while a key is held.
class KeyPresses : public QObject {
public:
    explicit KeyPresses(QAbstractButton* button) : QObject(button), m_button(button)
    {
        // Watching from now on: the first key event must already find where its hold began.
        KeyHolds::instance();
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool presses =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (!presses || !m_button->isEnabled())
            return false;
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && event->type() == QEvent::KeyPress && KeyHolds::instance().beganIn(key, m_button)) {
            const QPointer<QAbstractButton> button(m_button);
            finishEditing(button->window());
            if (button)
                button->click();
        }
        return true;
    }

private:
    QAbstractButton* m_button;
};

} // namespace

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent)
{
    // Clicking does not take the focus from a field being edited; Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::paintedByWidget(this);
    new KeyPresses(this);
}

void PlainButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPointer<PlainButton> self(this);
        finishEditing(window());
        if (!self)
            return;
    }
    QAbstractButton::mousePressEvent(event);
}

void PlainButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_actsOncePerGesture)
        event->accept();
    else
        QAbstractButton::mouseDoubleClickEvent(event);
}

qreal PlainButton::contentOpacity() const
{
    qreal opacity = isEnabled() ? 1.0 : 0.45;
    if (isDown())
        opacity *= 0.7;
    return opacity;
}

void PlainButton::paintFocusRing(QPainter& painter, qreal radius) const
{
    if (!hasFocus())
        return;
    FocusRing::paint(painter, rect(), radius);
}

} // namespace nomira
