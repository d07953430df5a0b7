#pragma once

#include <QPointer>
#include <QWidget>

namespace nomira {

// The window's room for the module screens: shows one of its child screens at a time, over all of itself.
// It lays them out itself rather than through a layout: a layout would take a screen shown again for a new
// item and ask it for all its size hints anew (every wrapped label measuring its text), and would lay the
// window out again around it, at each switch.
class ScreenSlot : public QWidget {
public:
    explicit ScreenSlot(QWidget* parent = nullptr);

    // Hides the screen shown so far and shows `screen`, a child of this slot, at the slot's size.
    void showScreen(QWidget* screen);
    QWidget* shownScreen() const;

    // The most any of its screens needs, so the window keeps room for each of them and is not laid out
    // again when another one is shown.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followLeastSize();

    QPointer<QWidget> m_shown;
    // The least size the window's layout last had from this slot.
    QSize m_least;
};

} // namespace nomira
