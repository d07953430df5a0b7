#include "theme/SegmentedControl.h"

#include "theme/SelectableAccessible.h"
#include "theme/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace nomira {

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels.at(i), this);
        button->setFont(Theme::font(12));
        button->setAccessibleName(labels.at(i));
        // One choice of a group, heard as a radio button; the arrow keys step to the next choice and pick it.
        makeSelectable(button, QAccessible::RadioButton);
        button->setAutoExclusive(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const char* position = i == 0 ? "first" : (i == labels.size() - 1 ? "last" : "middle");
        button->setProperty("segment", QString::fromLatin1(position));
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    showTabStop();
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        showTabStop();
        if (index == m_current)
            return;
        m_current = index;
        Q_EMIT picked(index);
    });
}

int SegmentedControl::currentIndex() const
{
    return m_current;
}

void SegmentedControl::setCurrentIndex(int index)
{
    m_current = index;
    if (QAbstractButton* button = m_group->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        // No segment chosen: the group has to let go of exclusivity to clear the one that was.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    showTabStop();
}

void SegmentedControl::showTabStop()
{
    // Tab lands on the chosen segment (the first while none is), as in a group of radio buttons.
    const QList<QAbstractButton*> buttons = m_group->buttons();
    QAbstractButton* stop = m_group->checkedButton();
    if (!stop && !buttons.isEmpty())
        stop = buttons.first();
    for (QAbstractButton* button : buttons)
        button->setFocusPolicy(button == stop ? Qt::TabFocus : Qt::NoFocus);
}

int SegmentedControl::count() const
{
    return int(m_group->buttons().size());
}

} // namespace nomira
