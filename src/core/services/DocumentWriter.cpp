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
    static WritingThread pool;
    return pool;
}

} // namespace

QCoro::Task<std::optional<QString>> writeFile(QString path, QByteArray bytes)
{
    const QFuture<std::optional<QString>> writing =
        onWorker(writingThread(), [path = std::move(path), bytes = std::move(bytes)] {
            return Documents::writeFile(path, bytes);
        });
    co_return co_await writing;
}

QCoro::Task<std::optional<QString>> writeYearEnd(QString folder, Profile profile, int year, QDateTime now)
{
    const QFuture<std::optional<QString>> writing =
        onWorker(writingThread(), [folder = std::move(folder), profile = std::move(profile), year, now] {
            return YearEndPackage::write(folder, profile, year, now);
        });
    co_return co_await writing;
}

} // namespace nomira::DocumentWriter
