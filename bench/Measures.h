#pragma once

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace nomira::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A median with the spread around it: the 10th and 90th percentiles.
struct Figure {
    double median;
    double low;
    double high;
};

inline Figure figure(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) { return values[size_t(share * double(values.size() - 1))]; };
    return {median(values), at(0.1), at(0.9)};
}

// Lets queued work (refreshes, layout, widgets let go) finish before the next measured step. The app's
// event loop deletes a widget let go in the turn that let it go; outside any loop that takes asking, or the
// next measured step's own loop would do it.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace nomira::bench
