#include "theme/SegmentedControl.h"

#include "theme/ButtonAccessible.h"
#include "theme/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

namespace nomira {

namespace {

constexpr int paddingX = 6;
constexpr int paddingY = 3;
constexpr qreal radius = 6;

// One segment: its label padded inside a 1-pixel border, the outer corners of the first and last
// rounded, filled with the accent while chosen.
class Segment : public QPushButton {
public:
    enum class Place { first, middle, last };

    Segment(const QString& label, Place place, QWidget* parent) : QPushButton(label, parent), m_place(place)
    {}

    QSize sizeHint() const override
    {
        const QSize label = fontMetrics().size(Qt::TextShowMnemonic, text());
        return label + QSize(2 * (paddingX + 1), 2 * (paddingY + 1));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A square segment's fill reaches its edge; a rounded one's stops half a pixel inside, under the
        // border. Colours with 8-bit channels, as every themed fill.
        const auto shown = [](const QColor& color) { return QColor::fromRgba(color.rgba()); };
        painter.setPen(Qt::NoPen);
        painter.setBrush(shown(chosen ? Theme::accent() : Theme::bg()));
        painter.drawPath(outline(m_place == Place::middle ? QRectF(rect()) : edge));
        painter.setPen(QPen(shown(chosen ? Theme::accent() : Theme::line()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline(edge));
        painter.setPen(shown(chosen ? palette().color(QPalette::HighlightedText) : Theme::muted()));
        painter.drawText(rect().adjusted(paddingX + 1, paddingY + 1, -paddingX - 1, -paddingY - 1),
                         int(Qt::AlignCenter | Qt::TextShowMnemonic), text());
    }

private:
    // Rounded on the outer side only: a rounded rectangle joined with a square one over its inner half.
    QPainterPath outline(const QRectF& edge) const
    {
        QPainterPath path;
        if (m_place == Place::middle) {
            path.addRect(edge);
            return path;
        }
        path.addRoundedRect(edge, radius - 0.5, radius - 0.5);
        QPainterPath square;
        const qreal half = edge.width() / 2;
        square.addRect(m_place == Place::first ? edge.adjusted(half, 0, 0, 0)
                                               : edge.adjusted(0, 0, -half, 0));
        return path.united(square).simplified();
    }

    Place m_place;
};

} // namespace

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        const auto place = i == 0 ? Segment::Place::first
                                  : (i == labels.size() - 1 ? Segment::Place::last : Segment::Place::middle);
        auto* button = new Segment(labels.at(i), place, this);
        button->setFont(Theme::font(12));
        button->setAccessibleName(labels.at(i));
        // One choice of a group, heard as a radio button; the arrow keys step to the next choice and pick it.
        makeSelectable(button, QAccessible::RadioButton);
        button->setAutoExclusive(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
