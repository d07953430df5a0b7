/*
 * Holds an int within [minimum, maximum], moved by the step through the − and + buttons and shown
 * in a centred label through the caller's format function. setValue() and stepBy() both clamp into
 * the range and then call showValue(), which also disables the button at whichever end the value
 * sits. Only stepBy() emits edited().
 */
#include "modules/booking/Stepper.h"

#include "modules/TextButton.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace nomira {

Stepper::Stepper(int minimum, int maximum, int step, Format format, const QString& name, QWidget* parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_step(step), m_format(std::move(format)),
      m_value(minimum), m_label(Theme::label(QString(), 12, QFont::Normal, Theme::Tone::text)),
      m_down(new TextButton(QStringLiteral("−"), Theme::font(14, QFont::DemiBold), Theme::muted())),
      m_up(new TextButton(QStringLiteral("+"), Theme::font(14, QFont::DemiBold), Theme::muted()))
{
    setAccessibleName(name);
    m_down->setAccessibleName(name + QStringLiteral(" down"));
    m_up->setAccessibleName(name + QStringLiteral(" up"));
    // The label is at least as wide as the formatted maximum plus 4 pixels, so values no wider
    // than that never resize the row.
    m_label->setMinimumWidth(QFontMetrics(m_label->font()).horizontalAdvance(m_format(maximum)) + 4);
    m_label->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_down);
    row->addWidget(m_label);
    row->addWidget(m_up);
    connect(m_down, &TextButton::clicked, this, &Stepper::stepDown);
    connect(m_up, &TextButton::clicked, this, &Stepper::stepUp);
    showValue();
}

void Stepper::setValue(int value)
{
    // Out-of-range values are clamped rather than rejected.
    m_value = qBound(m_minimum, value, m_maximum);
    showValue();
}

QString Stepper::text() const
{
    return m_label->text();
}

void Stepper::stepBy(int delta)
{
    // A step past an end lands on that end. With range 0–10 and step 3, value 9 steps up to 10;
    // the next step gives 10 again and returns without emitting.
    const int next = qBound(m_minimum, m_value + delta, m_maximum);
    if (next == m_value)
        return;
    m_value = next;
    showValue();
    Q_EMIT edited(m_value);
}

void Stepper::showValue()
{
    m_label->setText(m_format(m_value));
    m_down->setEnabled(m_value > m_minimum);
    m_up->setEnabled(m_value < m_maximum);
}

} // namespace nomira
