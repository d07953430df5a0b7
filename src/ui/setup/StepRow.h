#pragma once

#include <QWidget>

class QLabel;

namespace nomira {

// One numbered step of a guided setup: a round badge with the number or a checkmark, the title, and the
// step's controls while it is the current step. The row keeps no state of its own; its flow sets the
// state from its step counter.
class StepRow : public QWidget {
    Q_OBJECT
public:
    enum class State { upcoming = 0, current = 1, done = 2 };

    // The row takes ownership of the content.
    StepRow(int n, const QString& title, QWidget* content, QWidget* parent = nullptr);

    int number() const { return m_n; }
    State state() const { return m_state; }
    void setState(State state);
    QWidget* content() const { return m_content; }

    // The state of row `n` when the flow is at `step`: done before it, current at it, upcoming after it.
    static State stateFor(int n, int step);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Badge;

    int m_n;
    State m_state = State::upcoming;
    Badge* m_badge;
    QLabel* m_title;
    QWidget* m_content;
};

} // namespace nomira
