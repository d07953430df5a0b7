#pragma once

#include "model/Modules.h"

#include <QWidget>

class QHBoxLayout;

namespace nomira {

class ModuleTab;

// The row of module tabs in the top bar. When every title fits beside its symbol, every tab shows both;
// when only the titles fit, every tab shows its title alone; when not even those fit, all tabs but the
// selected one show their symbol alone, so the bar reads the same at every width and the selected
// module is always named.
// The bar is one stop in the Tab order, the selected tab; the arrow keys, Home and End select another
// tab and keep the focus on the bar, as a standard tab bar does.
class ModuleTabBar : public QWidget {
    Q_OBJECT
public:
    explicit ModuleTabBar(QWidget* parent = nullptr);

    // Replaces the tabs when the list differs from the one shown.
    void setModules(const QList<Module>& modules, Module selected);
    void setSelected(Module selected);
    const QList<ModuleTab*>& tabs() const { return m_tabs; }

Q_SIGNALS:
    void picked(Module module);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitTitles();

    QHBoxLayout* m_row;
    QList<ModuleTab*> m_tabs;
};

} // namespace nomira
