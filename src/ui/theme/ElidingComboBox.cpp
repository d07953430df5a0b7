#include "theme/ElidingComboBox.h"

#include "theme/TextFit.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace nomira {

namespace {
// Enough for a short choice ("None", "Draft") before it is elided.
constexpr int minimumCharacters = 6;
} // namespace

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent)
{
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
        .expandedTo(QSize(0, QComboBox::minimumSizeHint().height()));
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
