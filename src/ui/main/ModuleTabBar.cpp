#include "main/ModuleTabBar.h"

#include "main/ModuleTab.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace nomira {

namespace {
constexpr int spacing = 2;
} // namespace

ModuleTabBar::ModuleTabBar(QWidget* parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(spacing);
    m_row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModuleTabBar::setModules(const QList<Module>& modules, Module selected)
{
    QList<Module> shown;
    for (const ModuleTab* tab : m_tabs)
        shown.append(tab->module());
    if (shown != modules) {
        qDeleteAll(m_tabs);
        m_tabs.clear();
        for (Module module : modules) {
            auto* tab = new ModuleTab(module, this);
            tab->setObjectName(QStringLiteral("tab-") + Modules::rawValue(module));
            connect(tab, &ModuleTab::clicked, this, [this, module] { Q_EMIT picked(module); });
            tab->installEventFilter(this);
            m_row->insertWidget(m_row->count() - 1, tab);
            m_tabs.append(tab);
        }
    }
    setSelected(selected);
}

void ModuleTabBar::setSelected(Module selected)
{
    // The bar is one stop on the selected tab. A tab losing its stop while it has the keyboard would pass it
    // to the next control of the window, so the keyboard moves to the new stop first.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    for (ModuleTab* tab : m_tabs) {
        if (tab->module() != selected)
            continue;
        tab->setSelected(true);
        tab->setFocusPolicy(Qt::TabFocus);
        if (hadFocus)
            tab->setFocus(Qt::TabFocusReason);
    }
    for (ModuleTab* tab : m_tabs) {
        if (tab->module() != selected) {
            tab->setSelected(false);
            tab->setFocusPolicy(Qt::NoFocus);
        }
    }
    fitTitles();
}

void ModuleTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTitles();
}

bool ModuleTabBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const qsizetype at = m_tabs.indexOf(static_cast<ModuleTab*>(watched));
    if (at < 0 || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool forward = (key->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
    qsizetype next = at;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        next = (at + (forward ? 1 : -1) + m_tabs.size()) % m_tabs.size();
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = m_tabs.size() - 1;
        break;
    default:
        return false;
    }
    // Selecting the tab moves the keyboard onto it.
    Q_EMIT picked(m_tabs[next]->module());
    return true;
}

void ModuleTabBar::fitTitles()
{
    int whole = 0;
    int titles = 0;
    for (const ModuleTab* tab : m_tabs) {
        whole += tab->wholeWidth() + spacing;
        titles += tab->titleWidth() + spacing;
    }
    // Titles say where a tab goes; symbols only add to them. They go first when room is short.
    const ModuleTab::Fit fit = whole - spacing <= width()    ? ModuleTab::Fit::whole
                               : titles - spacing <= width() ? ModuleTab::Fit::title
                                                             : ModuleTab::Fit::symbol;
    for (ModuleTab* tab : m_tabs)
        tab->setFit(fit);
}

} // namespace nomira
