#pragma once

#include <QWidget>

namespace nomira {

// The skeleton of a module screen: a side pane and an inspector pane of fixed widths on the panel fill,
// and between them, past hairline dividers, the main pane on the window fill; only the main pane
// changes width with the window. Each content fills its pane unless its size policy keeps it smaller,
// in which case it sits in the pane's middle.
class ThreePane : public QWidget {
    Q_OBJECT
public:
    ThreePane(int sideWidth, int inspWidth, QWidget* side, QWidget* main, QWidget* inspector,
              QWidget* parent = nullptr);

    // Replace one pane's content; the previous content is deleted.
    void setSide(QWidget* content);
    void setMain(QWidget* content);
    void setInspector(QWidget* content);

private:
    QWidget* m_side;
    QWidget* m_main;
    QWidget* m_inspector;
};

} // namespace nomira
