#pragma once

#include <QWidget>

class QLabel;

namespace nomira {

// The placeholder of an empty pane: a large faint symbol, a title and an optional explanation, centred
// in all the space it is given.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& symbol, const QString& title, const QString& detail, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    // An empty detail hides the explanation line.
    void setDetail(const QString& detail);

private:
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_detail;
};

} // namespace nomira
