#include "theme/PlainButton.h"

#include "theme/Theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace nomira {

namespace {

// Return and Enter press the focused button, as Space does; a held key presses it once.
class ReturnPresses : public QObject {
public:
    explicit ReturnPresses(QAbstractButton* button) : QObject(button), m_button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !plain || !m_button->isEnabled())
            return false;
        // A held key presses once: its repeats are swallowed, also by the button focus moves to when this
        // one disables itself.
        if (!key->isAutoRepeat())
            m_button->click();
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
    new ReturnPresses(this);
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
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::accent(), 1.0));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

} // namespace nomira
