#pragma once

#include "util/Heap.h"

#include <QByteArray>

class QIODevice;

#include <memory>
#include <optional>

namespace nomira::Crypto {

constexpr qsizetype keyLength = 32;
constexpr qsizetype nonceLength = 12;
constexpr qsizetype tagLength = 16;

std::optional<QByteArray> randomBytes(qsizetype count);

// AES-256-GCM without associated data, in the combined form: nonce, ciphertext, tag.
std::optional<QByteArray> seal(const QByteArray& key, QByteArrayView plaintext);
// The same where it lies: `box` holds `nonceLength` bytes of room, then the plaintext; it becomes the
// combined form (the tag is appended). False, with `box` left unusable, when sealing failed.
bool sealInPlace(const QByteArray& key, QByteArray& box);
// Seals a text given in parts, for one written as it is made: the nonce comes first, then each part
// sealed where it lies, then the tag. Together they are the combined form `seal` gives.
class Sealing {
public:
    explicit Sealing(const QByteArray& key);
    ~Sealing();
    Sealing(const Sealing&) = delete;
    Sealing& operator=(const Sealing&) = delete;

    // False once anything failed; nothing sealed after that counts.
    bool ok() const { return m_ok; }
    QByteArrayView nonce() const { return QByteArrayView(m_nonce, nonceLength); }
    void sealInPlace(char* part, qsizetype length);
    // The tag, after the last part; empty when sealing failed.
    QByteArray tag();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    char m_nonce[nonceLength] = {};
    qint64 m_sealed = 0;
    bool m_ok = false;
};

// The plaintext's length in a box of `size` bytes.
constexpr qint64 openedLength(qint64 size)
{
    return size - nonceLength - tagLength;
}
// Opens the box of `size` bytes that `sealed` reads from where it stands, reading it in pieces into one
// small buffer, so only the plaintext's memory is written fresh, in `text` when that is the plaintext's
// length (pages made ahead), else in new pages. No value when the bytes cannot be read, cannot form a
// sealed box or do not authenticate under the key.
std::optional<PageBuffer> open(const QByteArray& key, QIODevice& sealed, qint64 size, PageBuffer text = {});

} // namespace nomira::Crypto
