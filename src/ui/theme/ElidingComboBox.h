#pragma once

#include <QComboBox>

namespace nomira {

// A pop-up menu that asks for the width of its longest item but makes do with far less: the shown
// choice ends in "…" when it does not fit, and its whole text is then the tooltip. One long item (a
// client's name) never pushes a form wider than its pane.
class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    // The size the stock menu asks for to show items of `textWidth` without icons (none of these menus has
    // any), found without looking at every item.
    QSize sizeForText(int textWidth) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textRect() const;
    void updateToolTip();
};

} // namespace nomira
