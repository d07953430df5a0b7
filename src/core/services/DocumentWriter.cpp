/*
 * Runs document writes on one shared worker thread and lets coroutines await them. Each public
 * call posts its work to a one-thread pool through onWorker and awaits the returned future. Writes
 * therefore run one after another in the order they were submitted.
 */
#include "services/DocumentWriter.h"

#include "services/Documents.h"
#include "services/YearEndPackage.h"
#include "util/Worker.h"

#include <QCoroFuture>
#include <QThreadPool>

namespace nomira::DocumentWriter {

namespace {

// Its destructor, at exit, waits for the write under way.
class WritingThread : public QThreadPool {
public:
    WritingThread() { setMaxThreadCount(1); }
};

QThreadPool& writingThread()
{
    // A function-local static made on first use; with one thread at most, a later write waits in
    // the pool's queue until the earlier one finishes.
    static WritingThread pool;
    return pool;
}

QFuture<std::optional<QString>> writeFileOnThread(QString path, QByteArray bytes)
{
    // The path and bytes are moved into the task, which owns them while it waits its turn on the
    // thread.
    return onWorker(writingThread(), [path = std::move(path), bytes = std::move(bytes)] {
        return Documents::writeFile(path, bytes);
    });
}

QFuture<std::optional<QString>> writeYearEndOnThread(QString folder, Profile profile, int year, QDateTime now)
{
    return onWorker(writingThread(),
                    [folder = std::move(folder), profile = std::move(profile), year, now = std::move(now)] {
                        return YearEndPackage::write(folder, profile, year, now);
                    });
}

} // namespace

QCoro::Task<std::optional<QString>> writeFile(QString path, QByteArray bytes)
{
    const QFuture<std::optional<QString>> writing = writeFileOnThread(std::move(path), std::move(bytes));
    co_return co_await writing;
}

QCoro::Task<std::optional<QString>> writeYearEnd(QString folder, Profile profile, int year, QDateTime now)
{
    const QFuture<std::optional<QString>> writing =
        writeYearEndOnThread(std::move(folder), std::move(profile), year, std::move(now));
    co_return co_await writing;
}

} // namespace nomira::DocumentWriter
