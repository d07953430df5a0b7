#pragma once

#include "services/Error.h"

#include <QCoroTask>

#include <optional>

namespace nomira::test {

// What a service call ended with: its value or the Error it threw. QCoro::waitFor on a task that throws
// never returns, so tests wait on this instead.
template <class T> struct Outcome {
    std::optional<T> value;
    std::optional<Error> error;
};

template <class T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (const Error& error) {
        outcome.error = error;
    }
    co_return outcome;
}

template <class T> Outcome<T> outcomeOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

} // namespace nomira::test
