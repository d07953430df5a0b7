#pragma once

#include "services/Error.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace nomira::test {

// What a task ended with: its value, or the error it threw.
template <typename T> struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::optional<Error> error;

    bool ok() const { return !error.has_value(); }
    // The error's code and text, or "no error", for QCOMPARE messages.
    QString describe() const
    {
        return error
                   ? QStringLiteral("%1 %2: %3").arg(error->domain()).arg(error->code()).arg(error->message())
                   : QStringLiteral("no error");
    }
};

namespace detail {
template <typename T> QCoro::Task<TaskOutcome<T>> capture(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.value.emplace();
        } else {
            outcome.value = co_await std::move(task);
        }
    } catch (const Error& error) {
        outcome.error = error;
    } catch (const std::exception& other) {
        outcome.error = Error(QStringLiteral("Unexpected"), -1, QString::fromUtf8(other.what()));
    }
    co_return outcome;
}
} // namespace detail

// Runs the task to its end on a nested event loop. Unlike QCoro::waitFor alone, an error the task throws
// comes back to the test instead of leaving the loop waiting.
template <typename T> TaskOutcome<T> run(QCoro::Task<T> task)
{
    return QCoro::waitFor(detail::capture(std::move(task)));
}

} // namespace nomira::test
