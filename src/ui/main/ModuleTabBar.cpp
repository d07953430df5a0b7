#include "main/ModuleTabBar.h"

#include "main/ModuleTab.h"

#include <QHBoxLayout>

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
            m_row->insertWidget(m_row->count() - 1, tab);
            m_tabs.append(tab);
        }
    }
    setSelected(selected);
}

void ModuleTabBar::setSelected(Module selected)
{
    for (ModuleTab* tab : m_tabs)
        tab->setSelected(tab->module() == selected);
    fitTitles();
}

void ModuleTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTitles();
}

void ModuleTabBar::fitTitles()
{
    int whole = 0;
    for (const ModuleTab* tab : m_tabs)
        whole += tab->wholeWidth() + spacing;
    const bool compact = whole - spacing > width();
    for (ModuleTab* tab : m_tabs)
        tab->setCompact(compact);
}

} // namespace nomira
