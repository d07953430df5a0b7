#pragma once

#include "model/Modules.h"
#include "theme/PlainButton.h"

namespace nomira {

// One tab of the main window's top bar: the module's symbol and title, on a soft accent fill when selected.
// When the bar is too narrow for every title, tabs share its width: a title that does not fit ends in "…",
// and one with no room for a letter leaves the symbol alone (the title stays the tooltip and the name).
class ModuleTab : public PlainButton {
    Q_OBJECT
public:
    explicit ModuleTab(Module module, QWidget* parent = nullptr);

    Module module() const { return m_module; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The title as drawn at the tab's present width: whole, elided, or empty (symbol only).
    QString shownTitle() const;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    Module m_module;
};

} // namespace nomira
