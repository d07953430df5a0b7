#include "model/ProfileSaver.h"

#include "services/Keyring.h"
#include "util/Heap.h"
#include "util/Worker.h"

#include <QCoroFuture>
#include <QPointer>

#include <utility>

namespace nomira {

namespace {

// Once saves stop for this long, the buffer they filled is let go.
constexpr int bufferKeptMilliseconds = 5000;
// The text is sealed and written in parts of this size as it is made: a part stays in the processor's cache
// from encoding to writing, and no buffer of the file's size is ever needed.
constexpr qsizetype partLength = 256 * 1024;

template <class T> bool changesEncodable(const T& now, const T&)
{
    return encodable(now);
}

template <class T> bool changesEncodable(const RecordList<T>& now, const RecordList<T>& before)
{
    bool ok = true;
    now.forEachUnshared(before, [&](const T& record) { ok = ok && encodable(record); });
    return ok;
}

// Whether what changed from `before` to `now` can be encoded: only the chunks of the record lists that
// changed are looked at, so a keystroke's check costs a chunk, not the profile.
bool changesEncodable(const Profile& now, const Profile& before)
{
    return std::apply(
        [&](const auto&... fields) {
            return (changesEncodable(now.*(fields.member), before.*(fields.member)) && ...);
        },
        Profile::fields());
}

// The keys of the parts of the profile that differ.
QStringList changedParts(const Profile& now, const Profile& before)
{
    QStringList parts;
    std::apply(
        [&](const auto&... fields) {
            ((now.*(fields.member) == before.*(fields.member) ? void()
                                                              : parts.append(QLatin1String(fields.key))),
             ...);
        },
        Profile::fields());
    return parts;
}

} // namespace

ProfileSaver::ProfileSaver(Profile& profile, int retryMilliseconds, QObject* parent)
    : QObject(parent), m_profile(profile), m_taken(profile), m_written(profile)
{
    m_settling.start();
    m_retry.setInterval(retryMilliseconds);
    connect(&m_retry, &QTimer::timeout, this, &ProfileSaver::retry);
    m_releaseBuffer.setSingleShot(true);
    m_releaseBuffer.setInterval(bufferKeptMilliseconds);
    connect(&m_releaseBuffer, &QTimer::timeout, this, [this] {
        if (m_running)
            return;
        // The allocator keeps freed pages, most of them from the saves (the writer thread's heap keeps
        // the buffers it outgrew): once saves have stopped, the system gets them back.
        giveBackFreePagesApart(std::exchange(m_buffer, QByteArray()));
    });
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        // A write that `flush` or `discard` already waited for is over.
        if (m_running && m_running->isFinished())
            finish(m_running->takeResult(), true);
    });
}

ProfileSaver::~ProfileSaver()
{
    if (m_running)
        m_running->waitForFinished();
    m_settling.finish();
}

ProfileSaver::Batch::Batch(ProfileSaver& saver) : m_saver(saver)
{
    ++m_saver.m_batchDepth;
}

ProfileSaver::Batch::~Batch()
{
    if (--m_saver.m_batchDepth > 0 || !std::exchange(m_saver.m_batchChanged, false))
        return;
    m_saver.take();
}

void ProfileSaver::changed()
{
    if (m_batchDepth > 0) {
        m_batchChanged = true;
        return;
    }
    take();
}

void ProfileSaver::take()
{
    if (m_held) {
        Q_EMIT taken(true);
        return;
    }
    if (!changesEncodable(m_profile, m_taken)) {
        m_profile = m_taken;
        Q_EMIT taken(false);
        Q_EMIT notice(numberNotKept());
        return;
    }
    m_taken = m_profile;
    ++m_takenVersion;
    m_dirty = true;
    startNext();
    Q_EMIT taken(true);
}

void ProfileSaver::startNext()
{
    if (m_running || !m_dirty || m_held)
        return;
    std::optional<Job> job = prepare();
    if (!job)
        return;
    m_releaseBuffer.stop();
    m_running = onWorker([job = std::move(*job)]() mutable { return run(std::move(job)); });
    m_watcher.setFuture(*m_running);
}

std::optional<ProfileSaver::Job> ProfileSaver::prepare()
{
    const auto refuse = [this](const SecureStore::SaveResult& refusal) {
        takeResult(refusal, m_takenVersion);
        return std::nullopt;
    };
    SecureStore::Target target = SecureStore::target();
    if (target.refusal)
        return refuse(*target.refusal);
    if (!m_key) {
        SecureStore::SealingKey key = SecureStore::sealingKey();
        if (!key.key)
            return refuse(key.refusal);
        m_key = std::move(key.key);
    }
    m_dirty = false;
    return Job{m_taken, m_takenVersion, *m_key, std::exchange(m_buffer, QByteArray()), std::move(target)};
}

ProfileSaver::Done ProfileSaver::run(Job job)
{
    Done done{{}, std::move(job.profile), job.version, std::move(job.buffer), std::move(job.target)};
    if (std::optional<SecureStore::SaveResult> refusal = SecureStore::checkKey(job.key)) {
        done.result = std::move(*refusal);
        return done;
    }
    SecureStore::SealedFile file(done.target, job.key);
    JsonWriter writer(std::move(done.buffer), partLength,
                      [&file](char* part, qsizetype length) { file.write(part, length); });
    const bool encoded = writeJson(writer, done.profile);
    done.buffer = writer.finish();
    if (encoded)
        done.result = file.commit();
    else
        done.result.failure = QStringLiteral("a number in it cannot be stored");
    return done;
}

void ProfileSaver::finish(Done done, bool thenNext)
{
    m_running.reset();
    m_buffer = std::move(done.buffer);
    SecureStore::wrote(done.target, done.result);
    // A failed write leaves its changes pending; one made meanwhile is tried at once, as any change is.
    const bool changedMeanwhile = m_dirty;
    if (done.result.saved) {
        m_written = std::move(done.profile);
        m_writtenVersion = done.version;
    } else {
        m_dirty = true;
    }
    takeResult(done.result, done.version);
    Q_EMIT wrote(done.result.saved);
    if (thenNext && (done.result.saved || changedMeanwhile))
        startNext();
    if (!m_running)
        m_releaseBuffer.start();
}

bool ProfileSaver::flush()
{
    if (m_running)
        finish(m_running->takeResult(), false);
    if (m_dirty && !m_held) {
        if (std::optional<Job> job = prepare())
            finish(run(std::move(*job)), false);
    }
    return !m_failure;
}

QCoro::Task<bool> ProfileSaver::whenWritten()
{
    QPointer<ProfileSaver> self(this);
    const quint64 version = m_takenVersion;
    const quint64 endedBefore = m_ended;
    // A failure that stands is of a write that ended before the call: the answer is the next one's.
    if (m_writtenVersion < version && !m_running && m_failure)
        retry();
    while (self && !self->m_held) {
        if (self->m_writtenVersion >= version)
            co_return true;
        if (self->m_failedAt > endedBefore && self->m_failedVersion >= version)
            co_return false;
        // Dropped before the file was read again or erased: nothing will write it.
        if (!self->m_running && !self->m_dirty)
            co_return false;
        QFuture<void> settled = self->m_settling.future();
        co_await settled;
    }
    co_return false;
}

QStringList ProfileSaver::discard()
{
    if (m_running) {
        Done done = m_running->takeResult();
        m_running.reset();
        m_buffer = std::move(done.buffer);
        if (done.result.saved) {
            m_written = std::move(done.profile);
            m_writtenVersion = done.version;
        }
    }
    const QStringList dropped = changedParts(m_profile, m_written);
    m_dirty = false;
    m_key.reset();
    setFailure(std::nullopt);
    // Whoever waits for a change to be written learns that it never will be.
    ended(false, m_takenVersion);
    return dropped;
}

void ProfileSaver::loaded(std::optional<QByteArray> key)
{
    m_taken = m_profile;
    m_written = m_profile;
    m_writtenVersion = ++m_takenVersion;
    m_dirty = false;
    m_key = std::move(key);
}

QString ProfileSaver::numberNotKept()
{
    return QStringLiteral("That change was not kept: a number in it cannot be stored.");
}

void ProfileSaver::hold(bool held)
{
    m_held = held;
    if (held)
        announceSettled();
}

void ProfileSaver::takeResult(const SecureStore::SaveResult& result, quint64 version)
{
    ended(result.saved, version);
    if (result.keptAside)
        Q_EMIT keptAside(*result.keptAside);
    // The first failure in a row gets a notice; the persistent line stays until a save succeeds.
    if (!result.saved && !m_failure)
        Q_EMIT notice(QStringLiteral("Couldn't save your data: %1.").arg(result.failure));
    setFailure(result.saved ? std::nullopt : std::optional<QString>(result.failure), result.keyringLocked);
}

void ProfileSaver::ended(bool saved, quint64 version)
{
    ++m_ended;
    if (!saved) {
        m_failedAt = m_ended;
        m_failedVersion = version;
    }
    announceSettled();
}

void ProfileSaver::announceSettled()
{
    // Each waiter watches the promise it found and resumes from the event loop, once, however many saves
    // end before then.
    m_settling.finish();
    m_settling = QPromise<void>();
    m_settling.start();
}

void ProfileSaver::retry()
{
    if (m_failure)
        m_dirty = true;
    startNext();
}

void ProfileSaver::unlock()
{
    if (m_unlocking)
        return;
    m_unlocking = true;
    Q_EMIT failureChanged();
    QPointer<ProfileSaver> self(this);
    Keyring::unlock([self](bool) {
        if (!self)
            return;
        self->m_unlocking = false;
        // Also after a dismissed prompt: the save fails again without one and the line says so.
        self->retry();
        Q_EMIT self->failureChanged();
    });
}

void ProfileSaver::setFailure(std::optional<QString> failure, bool needsUnlock)
{
    if (m_failure == failure && m_needsUnlock == needsUnlock)
        return;
    m_failure = std::move(failure);
    m_needsUnlock = needsUnlock;
    if (m_failure)
        m_retry.start();
    else
        m_retry.stop();
    Q_EMIT failureChanged();
}

} // namespace nomira
