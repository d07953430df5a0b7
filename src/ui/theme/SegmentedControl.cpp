#include "theme/SegmentedControl.h"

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
        button->setCheckable(true);
        button->setFont(Theme::font(12));
        button->setFocusPolicy(Qt::TabFocus);
        button->setAccessibleName(labels.at(i));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const char* position = i == 0 ? "first" : (i == labels.size() - 1 ? "last" : "middle");
        button->setProperty("segment", QString::fromLatin1(position));
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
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
}

int SegmentedControl::count() const
{
    return int(m_group->buttons().size());
}

QWidget* SegmentedControl::segment(int index) const
{
    return m_group->button(index);
}

} // namespace nomira
