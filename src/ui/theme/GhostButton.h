#pragma once

#include "theme/PlainButton.h"
#include "theme/ShapedText.h"

#include <QColor>

namespace nomira {

// Every labelled action that is not the main one: an optional symbol and the title in the tint colour,
// on the raised fill with a hairline border. Short of room, the title keeps its first word and ends in "…"
// (the whole title is then the tooltip), so a crowded toolbar never widens the window. It acts once per
// gesture: a double-click presses it once.
class GhostButton : public PlainButton {
    Q_OBJECT
public:
    GhostButton(const QString& title, const QString& symbol, const QColor& tint, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentWidth(int textWidth) const;
    QString shownTitle() const;

    QString m_symbol;
    QColor m_tint;
    // The title as last drawn, fitted and shaped once: a screen's buttons are all drawn again at each
    // switch to its tab. Fitted again when the text, the font or the width changed.
    QString m_fittedFor;
    QFont m_fittedFont;
    int m_fittedWidth = -1;
    QString m_fittedTitle;
    int m_fittedAdvance = 0;
    ShapedText m_shapedTitle;
};

} // namespace nomira
