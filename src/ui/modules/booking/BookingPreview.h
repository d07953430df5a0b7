#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace nomira {

class AppState;

// The mock-up of the public booking page on a white sheet: the title, the owner, the call lengths, the
// next five days with their first slots, and the page's address. Rebuilt from the profile at each
// refresh.
class BookingPreview : public QWidget {
    Q_OBJECT
public:
    explicit BookingPreview(AppState* state, QWidget* parent = nullptr);

    void refresh();

private:
    AppState* m_state;
    QLabel* m_title;
    QLabel* m_owner;
    QHBoxLayout* m_chips;
    QHBoxLayout* m_days;
    QLabel* m_address;
};

} // namespace nomira
