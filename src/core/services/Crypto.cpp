#include "services/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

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
    QByteArray box(nonceLength + plaintext.size() + tagLength, Qt::Uninitialized);
    box.resize(nonceLength + plaintext.size());
    memcpy(box.data() + nonceLength, plaintext.data(), size_t(plaintext.size()));
    if (!sealInPlace(key, box))
        return std::nullopt;
    return box;
}

bool sealInPlace(const QByteArray& key, QByteArray& box)
{
    const qsizetype length = box.size() - nonceLength;
    if (key.size() != keyLength || length < 0 || length > std::numeric_limits<int>::max() - 64 ||
        RAND_bytes(bytes(box), nonceLength) != 1)
        return false;
    box.resize(box.size() + tagLength);
    CipherContext ctx = newContext();
    unsigned char* text = bytes(box) + nonceLength;
    int written = 0;
    int finalWritten = 0;
    return ctx &&
           EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(QByteArrayView(key)),
                              bytes(box)) == 1 &&
           EVP_EncryptUpdate(ctx.get(), text, &written, text, int(length)) == 1 &&
           EVP_EncryptFinal_ex(ctx.get(), text + written, &finalWritten) == 1 &&
           written + finalWritten == length &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagLength, text + length) == 1;
}

std::optional<QByteArrayView> open(const QByteArray& key, QByteArray& combined)
{
    if (key.size() != keyLength || combined.size() < nonceLength + tagLength ||
        combined.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    const qsizetype cipherLength = combined.size() - nonceLength - tagLength;
    CipherContext ctx = newContext();
    if (!ctx)
        return std::nullopt;
    // Decrypting over the ciphertext spares a second buffer as large as the file.
    unsigned char* text = bytes(combined) + nonceLength;
    QByteArray tag(combined.constData() + nonceLength + cipherLength, tagLength);
    int written = 0;
    int finalWritten = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(QByteArrayView(key)),
                           bytes(QByteArrayView(combined).first(nonceLength))) != 1 ||
        EVP_DecryptUpdate(ctx.get(), text, &written, text, int(cipherLength)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagLength, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), text + written, &finalWritten) != 1)
        return std::nullopt;
    return QByteArrayView(text, written + finalWritten);
}

} // namespace nomira::Crypto
