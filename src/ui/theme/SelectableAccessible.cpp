/*
 * Gives buttons marked by makeSelectable an accessible interface of their own. makeSelectable
 * installs a factory once, tags the button with a property that holds the role, and drops any
 * interface already cached for it. The factory then builds a SelectableAccessible for each button
 * that carries the property. That interface reports the given role, takes both checked and
 * selected from the button's checked state, falls back to the button's text for its name, and
 * offers a press action that clicks the button.
 */
#include "theme/SelectableAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace nomira {

namespace {

// The dynamic property that marks a button for the factory, holding its accessible role as an int.
constexpr const char* roleProperty = "selectableRole";

class SelectableAccessible : public QAccessibleWidget {
public:
    SelectableAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        // A name set explicitly wins; only an empty one falls back to the button's own text.
        if (t == QAccessible::Name && value.isEmpty())
            value = button()->text();
        return value;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Checked and selected both follow the checked state, so either reading tells the
        // selection.
        s.checkable = true;
        s.checked = button()->isChecked();
        s.selectable = true;
        s.selected = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button offers no press action but keeps the stock actions after it.
        if (button()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* selectableFactory(const QString&, QObject* object)
{
    auto* button = qobject_cast<QAbstractButton*>(object);
    // Returning null for any other object leaves it to another factory or the stock interface.
    if (!button)
        return nullptr;
    const QVariant role = button->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    return new SelectableAccessible(button, QAccessible::Role(role.toInt()));
}

} // namespace

void makeSelectable(QAbstractButton* button, QAccessible::Role role)
{
    // A function-local static is initialised once, so only the first call installs the factory.
    static const bool installed = [] {
        QAccessible::installFactory(selectableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    button->setProperty(roleProperty, int(role));
    button->setCheckable(true);
    // An accessible event sent earlier (setting the name, say) may have cached the stock interface: drop it,
    // so the next query builds this one.
    QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(button);
    if (cached && !dynamic_cast<SelectableAccessible*>(cached))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

} // namespace nomira
