#include "theme/ButtonAccessible.h"

#include "theme/FinishEditing.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QPointer>

namespace nomira {

namespace {

constexpr const char* roleProperty = "selectableRole";
constexpr const char* clicksAtOnceProperty = "pressClicksAtOnce";

// Press is a click, done before the action returns.
class ClickingAccessible : public QAccessibleWidget {
public:
    ClickingAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            value = button()->text();
        return value;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            if (!button()->isEnabled())
                return;
            // As a mouse or key press does: the press leaves the focus where it is, so what the focused field
            // holds is stored before the button acts on it.
            const QPointer<QAbstractButton> pressed(button());
            finishEditing(pressed->window());
            if (pressed && pressed->isEnabled())
                pressed->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

protected:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A push button as the stock one is heard: pressed while down, controlling what its click reaches.
class PushButtonAccessible : public ClickingAccessible {
public:
    explicit PushButtonAccessible(QAbstractButton* button) : ClickingAccessible(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ClickingAccessible::state();
        s.pressed = button()->isDown();
        return s;
    }
};

class SelectableAccessible : public ClickingAccessible {
public:
    using ClickingAccessible::ClickingAccessible;

    QAccessible::State state() const override
    {
        QAccessible::State s = ClickingAccessible::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.selectable = true;
        s.selected = button()->isChecked();
        return s;
    }
};

QAccessibleInterface* buttonFactory(const QString&, QObject* object)
{
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button)
        return nullptr;
    const QVariant role = button->property(roleProperty);
    if (role.isValid())
        return new SelectableAccessible(button, QAccessible::Role(role.toInt()));
    if (button->property(clicksAtOnceProperty).toBool())
        return new PushButtonAccessible(button);
    return nullptr;
}

void installButtonFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(buttonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void makeSelectable(QAbstractButton* button, QAccessible::Role role)
{
    installButtonFactory();
    button->setProperty(roleProperty, int(role));
    button->setCheckable(true);
    // An accessible event sent earlier (setting the name, say) may have cached the stock interface: drop it,
    // so the next query builds this one.
    QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(button);
    if (cached && !dynamic_cast<SelectableAccessible*>(cached))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

void makePressClickAtOnce(QAbstractButton* button)
{
    installButtonFactory();
    button->setProperty(clicksAtOnceProperty, true);
}

} // namespace nomira
