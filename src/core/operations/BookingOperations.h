#pragma once

#include "operations/CredentialCheck.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <optional>

namespace nomira {

class AppState;

// The booking page's settings and the exchange with the vendor service that publishes the page and turns
// the bookings made on it into calendar events, with the state of that exchange.
class BookingOperations : public QObject {
    Q_OBJECT
public:
    explicit BookingOperations(AppState& state);

    // Syncs now and then at every interval of the timings, while the state lives.
    void startAccountSync();
    // One exchange with the vendor service; with `publishBooking`, publishes the booking settings too.
    // Never fails to the caller: a failure ends in `accountError`. Only a publish may ask the user to
    // unlock the keyring; a plain sync behind a locked keyring does nothing.
    QCoro::Task<void> syncAccount(bool publishBooking);
    const std::optional<QString>& accountError() const { return m_accountError; }
    // Whether the last failed call to the vendor service was refused for its credential (401 or 403).
    bool accountKeyRefused() const { return m_accountKeyRefused; }
    // Tries the key the user entered for the vendor service with one exchange; an accepted key is kept in
    // the keyring and the regular sync runs with it.
    QCoro::Task<CredentialCheck> connectServiceKey(QString key);

    // A tapped weekday or call length goes off when on (every occurrence) and on when off (lengths then
    // stay ascending). Hours and the buffer are held to the ranges the page offers: start 0 to 23, end 1 to
    // 24, buffer 0 to 60 minutes.
    void toggleBookingWeekday(int weekday);
    void toggleBookingLength(qint64 minutes);
    void setBookingStartHour(int hour);
    void setBookingEndHour(int hour);
    void setBookingBuffer(int minutes);
    // Publishes the booking page: a sync that sends its settings. One at a time: a call while one runs does
    // nothing. When the service took the call, a notice says whether the page is up.
    QCoro::Task<void> publishBookingPage();
    bool publishingBookingPage() const { return m_publishingBookingPage; }

Q_SIGNALS:
    void accountErrorChanged();
    void publishingBookingPageChanged();

private:
    void setAccountError(std::optional<QString> error);

    AppState& m_state;
    std::optional<QString> m_accountError;
    bool m_accountKeyRefused = false;
    bool m_publishingBookingPage = false;
    // The bookings the last sync could not read, so the next one does not say them again.
    QSet<QString> m_unreadableBookings;
};

} // namespace nomira
