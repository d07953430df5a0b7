#pragma once

#include "model/Modules.h"
#include "theme/PlainButton.h"
#include "theme/ShapedText.h"

#include <array>

namespace nomira {

// One tab of the main window's top bar: the module's symbol and title, on a soft accent fill when selected.
// Where room is short a tab shows its title alone, or, shorter still, its symbol alone unless it is the
// selected one; a title that still does not fit ends in "…". The title stays the tooltip and the
// accessible name.
class ModuleTab : public PlainButton {
    Q_OBJECT
public:
    explicit ModuleTab(Module module, QWidget* parent = nullptr);

    Module module() const { return m_module; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    enum class Fit {
        whole,  // symbol and title
        title,  // the title alone
        symbol, // the symbol alone, unless selected
    };
    // The width with the whole title shown, beside the symbol or alone.
    int wholeWidth() const;
    int titleWidth() const;
    void setFit(Fit fit);
    // The title as drawn at the tab's present width: whole, elided, or empty (symbol only).
    QString shownTitle() const;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    bool showsSymbol() const;
    bool showsTitle() const;

    Module m_module;
    Fit m_fit = Fit::whole;
    // Measured once: the bar fits its tabs again at every switch.
    int m_titleWidth;
    // The title as last drawn, fitted and shaped once for each look (left and picked are drawn in other
    // weights): the tabs left and picked are drawn again at every switch. Fitted again when the width or
    // the fit changed.
    struct Drawn {
        QString title;
        int width = -1;
        Fit fit = Fit::whole;
        ShapedText shaped;
    };
    std::array<Drawn, 2> m_drawn;
};

} // namespace nomira
