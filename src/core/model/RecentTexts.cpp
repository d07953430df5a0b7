/*
 * Keeps 1024 slots, made at first use; each byte sequence hashes to one slot, and keeping a text
 * overwrites whatever that slot held.
 */
#include "model/RecentTexts.h"

#include <QHashFunctions>

namespace nomira {

namespace {

constexpr size_t slotCount = 1024;

} // namespace

RecentTexts::Slot& RecentTexts::slotOf(QByteArrayView bytes)
{
    if (m_slots.empty())
        m_slots.resize(slotCount);
    return m_slots[qHashBits(bytes.data(), size_t(bytes.size())) % slotCount];
}

const QString* RecentTexts::find(QByteArrayView bytes)
{
    const Slot& slot = slotOf(bytes);
    // Only bytes equal to those kept count, since other bytes may hash to the same slot.
    return slot.bytes == bytes ? &slot.text : nullptr;
}

void RecentTexts::keep(QByteArrayView bytes, const QString& text)
{
    slotOf(bytes) = {bytes, text};
}

} // namespace nomira
