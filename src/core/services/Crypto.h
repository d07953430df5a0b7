#pragma once

#include <QByteArray>

#include <optional>

namespace nomira::Crypto {

constexpr qsizetype keyLength = 32;
constexpr qsizetype nonceLength = 12;
constexpr qsizetype tagLength = 16;

std::optional<QByteArray> randomBytes(qsizetype count);

// AES-256-GCM without associated data, in the combined form: nonce, ciphertext, tag.
std::optional<QByteArray> seal(const QByteArray& key, QByteArrayView plaintext);
// No value when the bytes cannot form a sealed box or do not authenticate under the key.
std::optional<QByteArray> open(const QByteArray& key, QByteArrayView combined);

} // namespace nomira::Crypto
