#pragma once

#include "model/Modules.h"
#include "theme/PlainButton.h"

namespace nomira {

// One tab of the main window's top bar: the module's symbol and title, on a soft accent fill when selected.
// A compact tab that is not selected shows its symbol alone; a title that still does not fit ends in "…".
// The title stays the tooltip and the accessible name.
class ModuleTab : public PlainButton {
    Q_OBJECT
public:
    explicit ModuleTab(Module module, QWidget* parent = nullptr);

    Module module() const { return m_module; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width with the whole title shown.
    int wholeWidth() const;
    void setCompact(bool compact);
    // The title as drawn at the tab's present width: whole, elided, or empty (symbol only).
    QString shownTitle() const;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    Module m_module;
    bool m_compact = false;
};

} // namespace nomira
