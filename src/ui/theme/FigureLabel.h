#pragma once

#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QLabel>

namespace nomira {

// A figure (an amount, a count) that is never cut short: it shows in its font where that fits, else in
// the largest smaller size that fits down to `smallestPixels`, and past that over more lines broken at
// its spaces (the currency code above the digits). It asks a layout for no less than its widest word at
// the smallest size, so the layout gives way before the figure would be cut.
class FigureLabel : public QLabel {
    Q_OBJECT
public:
    FigureLabel(qreal pixelSize, QFont::Weight weight, Theme::Tone tone, qreal smallestPixels = 11,
                QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FittedFigure fit(int width) const;

    qreal m_smallestPixels;
};

} // namespace nomira
