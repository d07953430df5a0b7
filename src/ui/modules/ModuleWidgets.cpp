#include "modules/ModuleWidgets.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>

namespace nomira {

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Later, not now: the widget may be sending the signal that led here.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

void showFromStart(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field); line && !line->hasFocus())
        line->setCursorPosition(0);
}

namespace {

bool isTabStop(const QWidget* widget)
{
    return !widget->isWindow() && (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// The widget and the widgets inside it that Tab can reach, in tree order (depth first, in the order made).
void collectTabStops(QWidget* widget, QList<QWidget*>& stops)
{
    if (isTabStop(widget))
        stops.append(widget);
    for (QObject* child : widget->children()) {
        if (auto* inner = qobject_cast<QWidget*>(child); inner && !inner->isWindow())
            collectTabStops(inner, stops);
    }
}

// The last Tab stop before `widget` in its window's tree, outside the widget.
QWidget* tabStopBefore(QWidget* widget)
{
    for (QWidget* at = widget; at && !at->isWindow(); at = at->parentWidget()) {
        const QObjectList siblings = at->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(at) - 1; i >= 0; --i) {
            auto* sibling = qobject_cast<QWidget*>(siblings.at(i));
            if (!sibling || sibling->isWindow())
                continue;
            QList<QWidget*> stops;
            collectTabStops(sibling, stops);
            if (!stops.isEmpty())
                return stops.last();
        }
        if (isTabStop(at->parentWidget()))
            return at->parentWidget();
    }
    return nullptr;
}

// Content with wrapping rows keeps the whole pane width when the vertical scroll bar appears, and its
// right edge slides under the bar; held to the viewport's width, it never does.
class ViewportWidthLimit : public QObject {
public:
    ViewportWidthLimit(QWidget* viewport, QWidget* content) : QObject(viewport), m_content(content)
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_content->setMaximumWidth(static_cast<QWidget*>(watched)->width());
        return false;
    }

private:
    QWidget* m_content;
};

} // namespace

QScrollArea* paneScrollArea(QWidget* content, bool alwaysShowBar, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(alwaysShowBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // The pane shows through (an inspector is the panel colour with a record open or not): setWidget()
    // turns the content's fill on, so it is turned off after.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The controls inside take the focus; the area itself would be a stop with nothing to name.
    scroll->setFocusPolicy(Qt::NoFocus);
    new ViewportWidthLimit(scroll->viewport(), content);
    return scroll;
}

void keepTabOrder(QWidget* added, QWidget* previous)
{
    QWidget* before = nullptr;
    if (previous) {
        QList<QWidget*> stops;
        collectTabStops(previous, stops);
        before = stops.isEmpty() ? tabStopBefore(previous) : stops.last();
    } else {
        before = tabStopBefore(added);
    }
    QList<QWidget*> stops;
    collectTabStops(added, stops);
    for (QWidget* stop : stops) {
        if (before)
            QWidget::setTabOrder(before, stop);
        before = stop;
    }
}

void makeLastTabStop(QWidget* stop, QWidget* pane)
{
    // The pane's stops in Tab order, hidden ones too: an action shown later keeps its place before `stop`.
    QWidget* last = nullptr;
    QWidget* at = pane;
    do {
        if (at != stop && pane->isAncestorOf(at) && isTabStop(at))
            last = at;
        at = at->nextInFocusChain();
    } while (at != pane);
    if (!last)
        return;
    // Tab order is a ring, which for a pane not yet in its window runs from the pane round to it: `stop`
    // first in it is also right after `last`, so Qt would take it as in place. The pane taking Tab for the
    // while makes it a stop in between, and `stop` moves.
    const Qt::FocusPolicy policy = pane->focusPolicy();
    pane->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(last, stop);
    pane->setFocusPolicy(policy);
}

void nameParts(std::initializer_list<std::pair<QObject*, const char*>> parts)
{
    for (const auto& [part, name] : parts)
        part->setObjectName(QLatin1String(name));
}

} // namespace nomira
