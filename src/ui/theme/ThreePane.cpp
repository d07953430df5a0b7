/*
 * Builds the three-pane screen skeleton and swaps each pane's content in place. Each pane is a
 * FilledPane created by makePane with an empty, margin-free vertical layout. The ThreePane
 * constructor lays the panes out with dividers between them, then hands the initial contents to
 * the setters. Every setter goes through replaceContent, which relies on the layout that makePane
 * installed.
 */
#include "theme/ThreePane.h"

#include "theme/Divider.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace nomira {

namespace {

// A pane covers all of itself in one opaque fill, so the window is not painted under it first.
class FilledPane : public QWidget {
public:
    // The fill is stored as a plain RGB colour with the same ARGB value as the theme colour passed
    // in.
    FilledPane(const QColor& fill, QWidget* parent) : QWidget(parent), m_fill(QColor::fromRgba(fill.rgba()))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), m_fill);
    }

private:
    QColor m_fill;
};

QWidget* makePane(const char* name, const QColor& fill, QWidget* parent)
{
    auto* pane = new FilledPane(fill, parent);
    pane->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return pane;
}

void replaceContent(QWidget* pane, QWidget* content)
{
    // The static_cast is valid only because makePane gave every pane a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    // Takes items from the front until the layout is empty. If the new content is already in the
    // pane, it is not deleted and is added back below.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget(); old && old != content) {
            // Later, not now: the old content may be sending the signal that led here.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // A null content leaves the pane empty, showing only its fill.
    if (content)
        layout->addWidget(content);
}

} // namespace

ThreePane::ThreePane(int sideWidth, int inspWidth, QWidget* side, QWidget* main, QWidget* inspector,
                     QWidget* parent)
    : QWidget(parent), m_side(makePane("threePaneSide", Theme::panel(), this)),
      m_main(makePane("threePaneMain", Theme::bg(), this)),
      m_inspector(makePane("threePaneInspector", Theme::panel(), this))
{
    m_side->setFixedWidth(sideWidth);
    m_inspector->setFixedWidth(inspWidth);
    m_main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_side);
    layout->addWidget(new Divider(Qt::Vertical, this));
    // Stretch 1 makes the main pane the only one that takes up extra width.
    layout->addWidget(m_main, 1);
    layout->addWidget(new Divider(Qt::Vertical, this));
    layout->addWidget(m_inspector);

    setSide(side);
    setMain(main);
    setInspector(inspector);
}

void ThreePane::setSide(QWidget* content)
{
    replaceContent(m_side, content);
}

void ThreePane::setMain(QWidget* content)
{
    replaceContent(m_main, content);
}

void ThreePane::setInspector(QWidget* content)
{
    replaceContent(m_inspector, content);
}

} // namespace nomira
