#include "modules/ModuleWidgets.h"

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

QScrollArea* paneScrollArea(QWidget* content, bool alwaysShowBar, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(alwaysShowBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

} // namespace nomira
