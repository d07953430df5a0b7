/*
 * Seals and opens data with AES-256-GCM through OpenSSL in the combined form: a 12-byte random
 * nonce, the ciphertext, then a 16-byte tag. `seal` copies the plaintext behind room for the nonce
 * and hands it to `sealInPlace`, which drives one `Sealing`. `Sealing` draws the nonce and keys
 * the cipher when built, then encrypts parts in place. Only `tag` finishes the stream, so every
 * part must come before it. `open` reads a box from a device in fixed pieces and decrypts into the
 * caller's buffer, returning it only after the tag authenticates.
 */
#include "services/Crypto.h"

#include <QIODevice>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace nomira::Crypto {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

unsigned char* bytes(QByteArray& array)
{
    return reinterpret_cast<unsigned char*>(array.data());
}

const unsigned char* bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

// Loops because a device may return fewer bytes than asked; a zero or negative read (end of data
// or an error) fails the whole read rather than leaving part of the buffer unfilled.
bool readExactly(QIODevice& device, char* into, qsizetype length)
{
    while (length > 0) {
        const qint64 got = device.read(into, length);
        if (got <= 0)
            return false;
        into += got;
        length -= qsizetype(got);
    }
    return true;
}

} // namespace

std::optional<QByteArray> randomBytes(qsizetype count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(bytes(out), int(count)) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> seal(const QByteArray& key, QByteArrayView plaintext)
{
    // Allocated with room for the tag and then shrunk, so the tag appended later fits the capacity
    // already held; a 100-byte plaintext reserves 128 bytes and starts at size 112.
    QByteArray box(nonceLength + plaintext.size() + tagLength, Qt::Uninitialized);
    box.resize(nonceLength + plaintext.size());
    memcpy(box.data() + nonceLength, plaintext.data(), size_t(plaintext.size()));
    if (!sealInPlace(key, box))
        return std::nullopt;
    return box;
}

bool sealInPlace(const QByteArray& key, QByteArray& box)
{
    // A box shorter than the nonce room fails; a box of exactly that length seals empty text and
    // still gets a tag.
    const qsizetype length = box.size() - nonceLength;
    if (length < 0)
        return false;
    Sealing sealing(key);
    sealing.sealInPlace(box.data() + nonceLength, length);
    const QByteArray tag = sealing.tag();
    if (tag.isEmpty())
        return false;
    // The nonce is written over the caller's room only once the tag has succeeded.
    memcpy(box.data(), sealing.nonce().data(), size_t(nonceLength));
    box.append(tag);
    return true;
}

struct Sealing::Context {
    CipherContext cipher = newContext();
};

Sealing::Sealing(const QByteArray& key) : m_context(std::make_unique<Context>())
{
    // Any failing step, a key other than 32 bytes included, leaves m_ok false, so later parts do
    // nothing and tag returns empty.
    m_ok = key.size() == keyLength && m_context->cipher &&
           RAND_bytes(reinterpret_cast<unsigned char*>(m_nonce), nonceLength) == 1 &&
           EVP_EncryptInit_ex(m_context->cipher.get(), EVP_aes_256_gcm(), nullptr, bytes(QByteArrayView(key)),
                              bytes(nonce())) == 1;
}

Sealing::~Sealing() = default;

void Sealing::sealInPlace(char* part, qsizetype length)
{
    // GCM seals at most 2^36 - 32 bytes under one nonce; an int counts one call's bytes.
    m_sealed += length;
    // The running total is counted before the check, so a part that would pass 2^36 - 32 bytes
    // ends the sealing without any of it being encrypted.
    if (!m_ok || length > std::numeric_limits<int>::max() || m_sealed > (qint64(1) << 36) - 32) {
        m_ok = false;
        return;
    }
    auto* text = reinterpret_cast<unsigned char*>(part);
    int written = 0;
    // Encrypts in place; GCM is a stream mode, so the output count must equal the input count.
    m_ok = EVP_EncryptUpdate(m_context->cipher.get(), text, &written, text, int(length)) == 1 &&
           written == length;
}

QByteArray Sealing::tag()
{
    unsigned char rest[16];
    int finalWritten = 0;
    QByteArray tag(tagLength, Qt::Uninitialized);
    // Finishing writes no bytes in this mode, and the tag is fetched only when every earlier step
    // succeeded.
    m_ok = m_ok && EVP_EncryptFinal_ex(m_context->cipher.get(), rest, &finalWritten) == 1 &&
           finalWritten == 0 &&
           EVP_CIPHER_CTX_ctrl(m_context->cipher.get(), EVP_CTRL_GCM_GET_TAG, tagLength, tag.data()) == 1;
    return m_ok ? tag : QByteArray();
}

std::optional<PageBuffer> open(const QByteArray& key, QIODevice& sealed, qint64 size, PageBuffer text)
{
    // A box smaller than nonce plus tag (28 bytes) cannot be one, and the ciphertext must fit the
    // int that one decrypt call takes.
    if (key.size() != keyLength || size < nonceLength + tagLength ||
        size - nonceLength - tagLength > std::numeric_limits<int>::max())
        return std::nullopt;
    const qsizetype cipherLength = qsizetype(size) - nonceLength - tagLength;
    // A buffer of any other length is replaced by one of exactly the plaintext's length; a
    // 1,028-byte box needs 1,000 bytes.
    if (text.view().size() != cipherLength)
        text = PageBuffer(std::size_t(cipherLength));
    std::array<char, nonceLength> nonce{};
    CipherContext ctx = newContext();
    if (!ctx || !readExactly(sealed, nonce.data(), nonceLength) ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(QByteArrayView(key)),
                           bytes(QByteArrayView(nonce.data(), nonceLength))) != 1)
        return std::nullopt;
    // Reading the file straight into the plaintext's buffer and decrypting it there would have that memory
    // written twice, by the kernel and again by the cipher; a small piece stays warm in the cache.
    constexpr qsizetype pieceLength = 128 * 1024;
    QByteArray piece(std::min(cipherLength, pieceLength), Qt::Uninitialized);
    qsizetype written = 0;
    // Each pass reads up to 128 KiB into the piece and decrypts it into `text` at the running
    // output offset; a 300 KiB ciphertext takes passes of 128, 128 and 44 KiB.
    for (qsizetype done = 0; done < cipherLength;) {
        const qsizetype length = std::min(pieceLength, cipherLength - done);
        int out = 0;
        if (!readExactly(sealed, piece.data(), length) ||
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(text.data()) + written, &out,
                              bytes(QByteArrayView(piece)), int(length)) != 1)
            return std::nullopt;
        written += out;
        done += length;
    }
    std::array<char, tagLength> tag{};
    // The mode writes nothing more at its end.
    std::array<unsigned char, 16> rest{};
    int finalWritten = 0;
    // The tag follows the ciphertext and must be set before DecryptFinal, which is where altered
    // bytes or a wrong key fail.
    if (!readExactly(sealed, tag.data(), tagLength) ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagLength, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), rest.data(), &finalWritten) != 1)
        return std::nullopt;
    if (written != cipherLength || finalWritten != 0)
        return std::nullopt;
    // On any failure above, the decrypted bytes are dropped with `text` and no value is returned.
    return text;
}

} // namespace nomira::Crypto
