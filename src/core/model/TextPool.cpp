#include "model/TextPool.h"

#include <cstring>
#include <utility>

namespace nomira {

namespace {

// 32 KiB: small next to the records read with it, and a few hundred texts to one allocation.
constexpr qsizetype blockUnits = 16 * 1024;
// Longer texts gain little from sharing, and would keep a block alive after the short ones went.
constexpr qsizetype sharedLimit = 512;

} // namespace

TextPool::~TextPool()
{
    dropOwn();
    release();
}

void TextPool::dropOwn()
{
    // A text reserved and never taken: its reading failed.
    if (m_own)
        Block::deallocate(std::exchange(m_own, nullptr));
}

void TextPool::release()
{
    // The pool's own count: once it goes, the block lives as long as its texts.
    if (m_block && !m_block->deref())
        Block::deallocate(m_block);
    m_block = nullptr;
    m_room = 0;
}

QChar* TextPool::reserve(qsizetype length)
{
    dropOwn();
    // Each text ends in a terminator, as every QString with a heap block does.
    if (length >= sharedLimit) {
        const auto [block, data] = Block::allocate(length + 1);
        m_own = block;
        m_ownData = data;
        return reinterpret_cast<QChar*>(data);
    }
    if (length + 1 > m_room) {
        release();
        const auto [block, data] = Block::allocate(blockUnits);
        m_block = block;
        m_next = data;
        m_room = blockUnits;
    }
    return reinterpret_cast<QChar*>(m_next);
}

QString TextPool::take(qsizetype length)
{
    if (m_own) {
        m_ownData[length] = u'\0';
        return QString(QString::DataPointer(std::exchange(m_own, nullptr), m_ownData, length));
    }
    char16_t* text = m_next;
    text[length] = u'\0';
    m_next += length + 1;
    m_room -= length + 1;
    m_block->ref();
    return QString(QString::DataPointer(m_block, text, length));
}

QString TextPool::copy(QStringView text)
{
    if (text.isEmpty())
        return {};
    QChar* at = reserve(text.size());
    std::memcpy(at, text.data(), size_t(text.size()) * sizeof(QChar));
    return take(text.size());
}

} // namespace nomira
