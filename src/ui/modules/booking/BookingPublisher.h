#pragma once

#include <QCoroTask>
#include <QObject>

namespace nomira {

class AppState;

// Publishes the booking page through the account sync and says whether a publish is running, so no
// screen starts a second one meanwhile. It outlives the booking screen: a publish keeps running and
// raises its notice after the user left the tab.
class BookingPublisher : public QObject {
    Q_OBJECT
public:
    static BookingPublisher& instance();

    bool isRunning() const { return m_running; }
    // Sends the settings once; afterwards, when the service took the call, says whether the page is up.
    // Does nothing while a publish runs.
    QCoro::Task<> publish(AppState* state);

Q_SIGNALS:
    void runningChanged();

private:
    void setRunning(bool running);

    bool m_running = false;
};

} // namespace nomira
