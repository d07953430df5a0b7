#pragma once

#include <QScrollArea>

namespace nomira {

class AppState;
struct HomeFigures;

// The day at a glance: greeting, five figures, the important mail, today's events and overdue invoices.
// It only reads the profile; its buttons switch module.
class HomeView : public QScrollArea {
    Q_OBJECT
public:
    explicit HomeView(AppState* state, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* buildHeader(const HomeFigures& figures, QWidget* parent) const;
    QWidget* buildFigures(const HomeFigures& figures, QWidget* parent) const;
    QWidget* buildInboxCard(const HomeFigures& figures, QWidget* parent);
    QWidget* buildTodayCard(const HomeFigures& figures, QWidget* parent);
    QWidget* buildMoneyCard(const HomeFigures& figures, QWidget* parent);

    AppState* m_state;
};

} // namespace nomira
