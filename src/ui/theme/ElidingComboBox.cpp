#include "theme/ElidingComboBox.h"

#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QtMath>

#include <algorithm>

namespace nomira {

namespace {
// Enough for a short choice ("None", "Draft") before it is elided.
constexpr int minimumCharacters = 6;

// Heard by its label ("Stage"), with the choice as its value: the stock interface on Linux names a pop-up
// menu by its current choice, so the label was never read.
class LabelledComboAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboAccessible(QComboBox* menu) : QAccessibleWidget(menu, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return menu()->currentText();
        const QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name && text.isEmpty() ? menu()->currentText() : text;
    }
    // The list of choices, as the stock interface has it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(menu()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == menu()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            menu()->showPopup();
    }

private:
    QComboBox* menu() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* labelledComboFactory(const QString&, QObject* object)
{
    auto* menu = qobject_cast<ElidingComboBox*>(object);
    return menu ? new LabelledComboAccessible(menu) : nullptr;
}

} // namespace

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(labelledComboFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    // The drop-down button and the pop-up list keep the style sheet's drawing; a sheet on this control alone
    // costs its own few widgets, not every widget of the window.
    setStyleSheet(Theme::styleSheet());
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(minimumCharacters);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QComboBox::currentTextChanged, this, &ElidingComboBox::updateToolTip);
}

QSize ElidingComboBox::minimumSizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize text(fontMetrics().horizontalAdvance(QLatin1Char('x')) * minimumCharacters,
                     fontMetrics().height());
    return style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, text, this)
        .expandedTo(QSize(0, sizeForText(0).height()));
}

QSize ElidingComboBox::sizeForText(int textWidth) const
{
    const QFontMetrics metrics = fontMetrics();
    const QSize text(
        std::max(textWidth, minimumContentsLength() * metrics.horizontalAdvance(QLatin1Char('X'))),
        std::max(qCeil(QFontMetricsF(metrics).height()), 14) + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

QRect ElidingComboBox::textRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

void ElidingComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = fittedText(fontMetrics(), option.currentText, textRect().width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    updateToolTip();
}

void ElidingComboBox::updateToolTip()
{
    const QString text = currentText();
    setToolTip(fontMetrics().horizontalAdvance(text) > textRect().width() ? text : QString());
}

} // namespace nomira
