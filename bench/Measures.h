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

// Lets queued work (refreshes, layout) finish before the next measured step.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace nomira::bench
