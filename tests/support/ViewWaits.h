#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace nomira::test {

// Views refresh after a profile change on the next event-loop turn. Delivers the refreshes waiting now, so a
// check right after a change sees what the view shows once that turn has run.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace nomira::test
