/*
 * Keeps one process-wide publisher whose running flag stops publishes from overlapping and signals
 * each change of that flag. publish raises the flag, awaits the account sync and lowers the flag
 * again. It then posts a notice only if the state still exists and reports no account error.
 */
#include "modules/booking/BookingPublisher.h"

#include "model/AppState.h"

#include <QPointer>

namespace nomira {

BookingPublisher& BookingPublisher::instance()
{
    static BookingPublisher publisher;
    return publisher;
}

void BookingPublisher::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

QCoro::Task<> BookingPublisher::publish(AppState* state)
{
    if (m_running || !state)
        co_return;
    // The state may be destroyed while the sync is awaited; the QPointer then becomes null, and
    // the check after the await returns before touching it.
    QPointer<AppState> guarded(state);
    setRunning(true);
    co_await guarded->syncAccount(true);
    setRunning(false);
    // With an account error, no notice is posted here; otherwise the profile's flag decides
    // between the update notice and the failure notice.
    if (!guarded || guarded->accountError())
        co_return;
    guarded->notify(guarded->profile().bookingPublished ? QStringLiteral("Booking page updated.")
                                                        : QStringLiteral("Could not publish."));
}

} // namespace nomira
