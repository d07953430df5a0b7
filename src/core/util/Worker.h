#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

namespace nomira {

// Runs `work` on a thread of `pool` and gives its result as a future; a coroutine awaiting it
// resumes on its own thread, and an exception `work` throws is thrown there. `work` must own what it reads:
// it runs while the caller goes on.
template <class Work> QFuture<std::invoke_result_t<Work&>> onWorker(QThreadPool& pool, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// The same on the global pool.
template <class Work> QFuture<std::invoke_result_t<Work&>> onWorker(Work work)
{
    return onWorker(*QThreadPool::globalInstance(), std::move(work));
}

} // namespace nomira
