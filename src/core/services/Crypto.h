#pragma once

#include <QByteArray>

class QIODevice;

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
// Opens the box of `size` bytes that `sealed` reads from where it stands, reading it in pieces into one
// small buffer, so only the plaintext's memory is written fresh. No value when the bytes cannot be read,
// cannot form a sealed box or do not authenticate under the key.
std::optional<QByteArray> open(const QByteArray& key, QIODevice& sealed, qint64 size);

} // namespace nomira::Crypto
