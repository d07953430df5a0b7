#pragma once

#include <QScrollArea>

namespace nomira {

class AppState;

// The day at a glance: greeting, five figures, the important mail, today's events and overdue invoices.
// It only reads the profile; its buttons switch module.
class HomeView : public QScrollArea {
    Q_OBJECT
public:
    explicit HomeView(AppState* state, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* buildHeader(QWidget* parent) const;
    QWidget* buildFigures(QWidget* parent) const;
    QWidget* buildInboxCard(QWidget* parent);
    QWidget* buildTodayCard(QWidget* parent);
    QWidget* buildMoneyCard(QWidget* parent);

    AppState* m_state;
};

} // namespace nomira
