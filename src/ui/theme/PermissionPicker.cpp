/*
 * Maps each Permission to a segment by its position in Permissions::all(). The labels are built in
 * that order, setLevel turns a level into an index, and level() and the picked signal turn an
 * index back into a level. The text column takes the stretch, and the control keeps a fixed width
 * at the top right.
 */
#include "theme/PermissionPicker.h"

#include "theme/SegmentedControl.h"
#include "theme/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace nomira {

namespace {

QStringList segmentLabels()
{
    QStringList labels;
    for (Permission level : Permissions::all())
        labels << PermissionPicker::label(level);
    return labels;
}

// A level missing from all() gives levels.size(), one past the last segment.
int indexOf(Permission level)
{
    const auto& levels = Permissions::all();
    return int(std::find(levels.begin(), levels.end(), level) - levels.begin());
}

} // namespace

QString PermissionPicker::label(Permission level)
{
    switch (level) {
    case Permission::off:
        return QStringLiteral("Off");
    case Permission::ask:
        return QStringLiteral("Ask me");
    case Permission::free:
        return QStringLiteral("Free");
    }
    // Reached only for a value outside the three cases, which gives an empty label.
    return {};
}

PermissionPicker::PermissionPicker(const Capability& capability, Permission level, QWidget* parent)
    : QWidget(parent), m_capability(capability), m_control(new SegmentedControl(segmentLabels(), this))
{
    auto* title = new QLabel(capability.title, this);
    title->setFont(Theme::font(13, QFont::Medium));
    auto* detail = new QLabel(capability.detail, this);
    detail->setFont(Theme::font(11));
    detail->setWordWrap(true);
    Theme::setTone(detail, Theme::Tone::muted);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(title);
    text->addWidget(detail);

    m_control->setFixedWidth(260);
    m_control->setAccessibleName(capability.title);
    // A choice heard alone ("Free") does not say what it is for.
    for (auto* segment : m_control->findChildren<QAbstractButton*>())
        segment->setAccessibleName(capability.title + QStringLiteral(": ") + segment->text());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(text, 1);
    layout->addWidget(m_control, 0, Qt::AlignTop);

    // The row as a whole carries the capability's title and detail for accessibility, as well as
    // the control and each of its segments.
    setAccessibleName(capability.title);
    setAccessibleDescription(capability.detail);
    setLevel(level);

    connect(m_control, &SegmentedControl::picked, this,
            [this](int index) { Q_EMIT levelPicked(Permissions::all().at(std::size_t(index))); });
}

Permission PermissionPicker::level() const
{
    return Permissions::all().at(std::size_t(m_control->currentIndex()));
}

void PermissionPicker::setLevel(Permission level)
{
    m_control->setCurrentIndex(indexOf(level));
}

} // namespace nomira
