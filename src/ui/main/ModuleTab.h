#pragma once

#include "model/Modules.h"
#include "theme/PlainButton.h"

namespace nomira {

// One tab of the main window's top bar: the module's symbol and title, on a soft accent fill when selected.
class ModuleTab : public PlainButton {
    Q_OBJECT
public:
    explicit ModuleTab(Module module, QWidget* parent = nullptr);

    Module module() const { return m_module; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    Module m_module;
    bool m_selected = false;
};

} // namespace nomira
