#pragma once

#include "theme/PlainButton.h"

namespace nomira {

// An icon-only toolbar button, exactly 30 by 26, with an on look (accent symbol on the soft accent fill)
// and an off look (muted symbol, nothing behind it). Its help text is the tooltip and the accessible
// name; without one, the symbol's description names it.
class ToolButton : public PlainButton {
    Q_OBJECT
public:
    ToolButton(const QString& symbol, const QString& help, bool active, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setHelp(const QString& help);

    QSize sizeHint() const override { return {30, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_active = false;
};

// A borderless button that shows one symbol at a text size in one colour (for example a "plus" at 12 in
// the muted colour at the end of a pane header). The accessible name is required: nothing else names it.
class SymbolButton : public PlainButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, qreal fontPixelSize, const QColor& color,
                 const QString& accessibleName, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_color;
};

} // namespace nomira
