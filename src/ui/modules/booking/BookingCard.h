#pragma once

#include <QWidget>

class QLabel;

namespace nomira {

class AppState;
class BookingOperations;
class GhostButton;
class PrimaryButton;

// The booking page's card: whether the page is published and where, the publish button and the last
// error of the vendor service; without a credential, only what the page needs and the way to connect
// one. Everything it shows is read again at each refresh.
class BookingCard : public QWidget {
    Q_OBJECT
public:
    BookingCard(AppState* state, BookingOperations* booking, QWidget* parent = nullptr);

    void refresh();
    // Opens the credential sheet over the window.
    void connectAccount();

private:
    AppState* m_state;
    BookingOperations* m_booking;
    QLabel* m_statusIcon;
    QLabel* m_status;
    QLabel* m_explanation;
    QLabel* m_link;
    PrimaryButton* m_publish;
    QLabel* m_error;
    GhostButton* m_connect;
    QLabel* m_footer;
};

} // namespace nomira
