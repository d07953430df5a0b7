#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace nomira::DurableFile {

struct Outcome {
    // The file at the path now holds the new bytes (also when making that last failed afterwards).
    bool replaced = false;
    // The system's error text when the replace failed or may not outlast a power cut.
    std::optional<QString> error;
};

// Who flushes the folder after a replace's rename: the replace itself, or the caller, once with
// flushFolder after several replaces in one folder.
enum class FolderFlush { now, byCaller };

// Replaces the file with the bytes in one rename: readers see the old file or the new one, never a part.
// The data is flushed before the rename and the folder after it, so a crash or power cut after success
// cannot bring the old file back or leave an empty one. The new file gets the permission bits, owner-only
// unless asked otherwise.
Outcome replace(const QString& path, QByteArrayView bytes, unsigned permissions = 0600,
                FolderFlush folderFlush = FolderFlush::now);

// The same replace for bytes made in parts, so a large file is written without being held whole: the parts
// go to a temporary file beside the file, and commit flushes it and renames it over the file. Ended without
// commit, it removes the temporary and the file stays as it was.
class Replacement {
public:
    explicit Replacement(const QString& path, unsigned permissions = 0600);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Appends the bytes; after a failure, nothing more is written and commit reports it.
    void write(QByteArrayView bytes);
    bool failed() const { return m_fd < 0; }
    Outcome commit(FolderFlush folderFlush = FolderFlush::now);

private:
    void abandon(int error);

    QString m_path;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_error = 0;
};

// Flushes the folder, so the renames made in it outlast a power cut. Returns the system's error text when
// that failed.
std::optional<QString> flushFolder(const QString& folder);

// Gives the file at `path` the second name `copy` and flushes the folder, so the copy outlasts a power cut
// before anything replaces the file: a hard link, or a flushed copy where the file system has none.
// Returns the system's error text when that failed.
std::optional<QString> keepCopy(const QString& path, const QString& copy);

// Removes the temporary files that interrupted replaces of the path left behind.
void removeLeftovers(const QString& path);

} // namespace nomira::DurableFile
