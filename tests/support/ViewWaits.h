#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace nomira::test {

// Views refresh after a profile change on the next event-loop turn. Delivers the refreshes waiting now, and
// deletes the widgets they replaced, so a check right after a change sees what the view shows once that turn
// has run (a replaced widget is hidden at once but deleted later, and would still be found among children).
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace nomira::test
