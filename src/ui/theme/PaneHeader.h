#pragma once

#include <QWidget>

class QHBoxLayout;

namespace nomira {

class ElidedLabel;

// The title bar at the top of a pane: the title in faint capitals, an optional control at the right end,
// in a row exactly 36 high, and a hairline across the pane below it.
class PaneHeader : public QWidget {
    Q_OBJECT
public:
    explicit PaneHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Replaces the control at the right end (null removes it); the previous one is deleted.
    void setTrailing(QWidget* trailing);

private:
    ElidedLabel* m_title;
    QHBoxLayout* m_row;
    QWidget* m_trailing = nullptr;
};

} // namespace nomira
