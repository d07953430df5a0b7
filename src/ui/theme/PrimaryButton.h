#pragma once

#include "theme/PlainButton.h"
#include "theme/ShapedText.h"

namespace nomira {

// The one main action of a place: dark text on the accent fill, at least 148 wide. A disabled button
// (setDisabled) shows faint text on the raised fill and ignores clicks. A double-click presses it once.
class PrimaryButton : public PlainButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);
    PrimaryButton(const QString& title, bool disabled, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The title shaped once, not at every paint.
    ShapedText m_shapedTitle;
};

} // namespace nomira
