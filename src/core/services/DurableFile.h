#pragma once

#include <QByteArray>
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

// Replaces the file with the bytes in one rename: readers see the old file or the new one, never a part.
// The data is flushed before the rename and the folder after it, so a crash or power cut after success
// cannot bring the old file back or leave an empty one. The new file gets the permission bits, owner-only
// unless asked otherwise.
Outcome replace(const QString& path, QByteArrayView bytes, unsigned permissions = 0600);

// replace() in two halves, so the slow one can leave the window's thread: the bytes written beside the file
// and flushed (any thread), then renamed over it (placed). Dropped unplaced, the written file is removed.
class Flushed {
public:
    static Flushed write(const QString& path, QByteArrayView bytes, unsigned permissions = 0600);
    Flushed(Flushed&& other) noexcept;
    Flushed& operator=(Flushed&&) = delete;
    Flushed(const Flushed&) = delete;
    Flushed& operator=(const Flushed&) = delete;
    ~Flushed();

    // The system's error text when writing or flushing failed; placing then replaces nothing.
    const std::optional<QString>& error() const { return m_error; }
    // Renames the written file over the path and flushes the folder, once.
    Outcome place();

private:
    Flushed(QByteArray temporary, QByteArray target, std::optional<QString> error);

    QByteArray m_temporary;
    QByteArray m_target;
    std::optional<QString> m_error;
};

// Removes the temporary files that interrupted replaces of the path left behind.
void removeLeftovers(const QString& path);

} // namespace nomira::DurableFile
