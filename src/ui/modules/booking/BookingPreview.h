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

    QLabel* titleLabel() const { return m_title; }
    QLabel* ownerLabel() const { return m_owner; }
    QLabel* addressLabel() const { return m_address; }
    // The length chips' texts, and per day column its weekday, day of the month and slots.
    QStringList chipTexts() const;
    QList<QStringList> dayTexts() const;

private:
    AppState* m_state;
    QLabel* m_title;
    QLabel* m_owner;
    QHBoxLayout* m_chips;
    QHBoxLayout* m_days;
    QLabel* m_address;
};

} // namespace nomira
