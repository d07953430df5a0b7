#pragma once

#include "theme/PlainButton.h"
#include "theme/ShapedText.h"

#include <optional>

namespace nomira {

// One selectable row of a side pane: optional symbol, the title on one line, optional count at the
// right end. The whole row is the click target (clicked() is the tap action). The selection is the
// caller's: clicking never changes it; the caller sets it with setSelected().
class SideItem : public PlainButton {
    Q_OBJECT
public:
    SideItem(const QString& title, const QString& symbol, std::optional<int> count, bool selected,
             QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setCount(std::optional<int> count);
    std::optional<int> count() const { return m_count; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    QString m_symbol;
    std::optional<int> m_count;
    // The title as last drawn, fitted and shaped once: a side pane's items are all drawn again at each
    // switch to their tab. Fitted again only when its text, room or font changed.
    ShapedText m_shapedTitle;
    ShapedText m_shapedCount;
    QString m_fittedFor;
    QString m_fittedTitle;
    int m_fittedRoom = -1;
    QFont m_fittedFont;
};

} // namespace nomira
