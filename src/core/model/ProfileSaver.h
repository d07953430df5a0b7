#pragma once

#include "model/Profile.h"
#include "services/SecureStore.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <optional>

namespace nomira {

// Keeps the profile file up to date with the profile the window changes. A change is taken at once: it is
// checked (a number JSON cannot hold puts the profile back as it was last taken, with a notice), then
// encoded, sealed and written in parts on a worker thread from a copy of the profile as it stood; the copy
// costs a few counts, as the record lists share their records. One save runs at a time, and the changes
// made meanwhile are saved together next, from the newest profile. The key is read once and kept until it
// may have changed (the file read again, erased, or a save that could not read it); before each write the
// worker checks that the keyring still holds it. A failed save is tried again at every change, on a timer,
// after an unlock and at `flush`. Main thread only.
class ProfileSaver : public QObject {
    Q_OBJECT
public:
    // Saves `profile`, which outlives the saver, as the document "profile".
    ProfileSaver(Profile& profile, int retryMilliseconds, QObject* parent = nullptr);
    // Waits for a write in flight.
    ~ProfileSaver() override;

    // The profile has changed: takes the change (or, inside a batch, notes it for the batch's end).
    void changed();
    // Holds back taking changes while alive; the outermost batch takes them once at its end, if any.
    class Batch {
    public:
        explicit Batch(ProfileSaver& saver);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ProfileSaver& m_saver;
    };

    // Before the file is read again or removed: waits for a write in flight and drops what is pending, the
    // failure and the key kept. Gives the names (Profile::fields) of the parts of the profile whose changes
    // were dropped: those the file does not hold.
    QStringList discard();
    // The profile now holds what the file holds (read with `key`), or there was no file: nothing is pending.
    void loaded(std::optional<QByteArray> key);
    // While held, changes are taken and announced but nothing is written: the file has not been read.
    void hold(bool held);

    // Writes what is pending now, on this thread, after a write in flight; for quitting. True when the file
    // holds the profile as last taken.
    bool flush();
    // Ends once the file holds the profile as taken at the call (true), or a write of it, or of a newer
    // one, ended after the call without putting it in place, or nothing may be written (false). A failure
    // that stood at the call is tried again at once.
    QCoro::Task<bool> whenWritten();

    // The notice for a change put back because a number in it cannot be stored.
    static QString numberNotKept();

    // Why the latest save failed; none once a save succeeded.
    const std::optional<QString>& failure() const { return m_failure; }
    // The latest save failed only because the keyring is locked: `unlock` may help.
    bool needsUnlock() const { return m_needsUnlock; }
    // Asks the user once to unlock the keyring (the window keeps working meanwhile), then saves what is
    // pending. A second call while the prompt is open does nothing.
    void unlock();
    bool unlocking() const { return m_unlocking; }

Q_SIGNALS:
    // Once per change taken, or per batch: `kept` is false when the profile was put back.
    void taken(bool kept);
    void notice(const QString& text);
    // A save kept the file it replaced at `path`, the one copy of what the file held before.
    void keptAside(const QString& path);
    void failureChanged();
    // A write ended, well or not.
    void wrote(bool saved);

private:
    // A write off the window's thread: everything it reads is its own.
    struct Job {
        Profile profile;
        quint64 version = 0;
        QByteArray key;
        QByteArray buffer;
        SecureStore::Target target;
    };
    struct Done {
        SecureStore::SaveResult result;
        Profile profile;
        quint64 version = 0;
        QByteArray buffer;
        SecureStore::Target target;
    };
    static Done run(Job job);

    void take();
    void startNext();
    std::optional<Job> prepare();
    void finish(Done done, bool thenNext);
    void takeResult(const SecureStore::SaveResult& result, quint64 version);
    // Notes a save of the profile taken as `version` ended, written or not, and tells the waiters.
    void ended(bool saved, quint64 version);
    void announceSettled();
    void retry();
    void setFailure(std::optional<QString> failure, bool needsUnlock = false);

    Profile& m_profile;
    // The profile as last taken: what the file will hold once the writes under way and pending end.
    Profile m_taken;
    // Counts the profiles taken; each save knows the one it writes.
    quint64 m_takenVersion = 0;
    // What the file holds, as far as this run knows: as read, or as last written.
    Profile m_written;
    quint64 m_writtenVersion = 0;
    // The saves ended so far; the latest that ended without writing: its place among them, and the profile
    // it was of.
    quint64 m_ended = 0;
    quint64 m_failedAt = 0;
    quint64 m_failedVersion = 0;
    // Finished whenever a save ends (written, failed, refused before writing, or dropped), then made anew.
    QPromise<void> m_settling;
    // Changes taken that no write has started on.
    bool m_dirty = false;
    bool m_held = false;
    int m_batchDepth = 0;
    bool m_batchChanged = false;
    std::optional<QByteArray> m_key;
    // The output of the last write, filled again by the next one; let go once saves stop for a while.
    QByteArray m_buffer;
    QTimer m_releaseBuffer;
    std::optional<QFuture<Done>> m_running;
    QFutureWatcher<Done> m_watcher;
    std::optional<QString> m_failure;
    bool m_needsUnlock = false;
    bool m_unlocking = false;
    QTimer m_retry;
};

} // namespace nomira
