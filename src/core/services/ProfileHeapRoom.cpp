#include "services/ProfileHeapRoom.h"

#include "services/Crypto.h"
#include "services/SecureStore.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace nomira {

namespace {

// Larger profiles find this much of their records' room ready.
constexpr std::size_t mostHeapRoom = std::size_t(512) << 20;

struct PlaintextRoom {
    std::size_t size = 0;
    std::future<PageBuffer> pages;
};

// The profile may be read on a thread of its own: the room is handed over under a lock.
std::mutex plaintextRoomMutex;

PlaintextRoom& plaintextRoom()
{
    static PlaintextRoom room;
    return room;
}

// Cleared when the profile is not read now: its records' room would only be held.
std::atomic<bool> recordsRoomWanted = true;

} // namespace

void makeHeapRoomForProfileAhead()
{
    const qint64 size = QFileInfo(SecureStore::documentPath(SecureStore::profileName)).size();
    const qint64 plaintext = Crypto::openedLength(size);
    // Nothing ahead for a file that cannot be opened anyway.
    if (plaintext <= 0 || plaintext > std::numeric_limits<int>::max())
        return;
    std::promise<PageBuffer> pages;
    {
        const std::lock_guard lock(plaintextRoomMutex);
        plaintextRoom() = {std::size_t(plaintext), pages.get_future()};
    }
    // Left to finish alone: a copy that quits at once (another one is running) must not wait for it.
    std::thread([pages = std::move(pages), plaintext]() mutable {
        try {
            pages.set_value(PageBuffer(std::size_t(plaintext)));
        } catch (const std::bad_alloc&) {
            // The read makes its own pages, and says if it cannot.
            pages.set_value(PageBuffer());
            return;
        }
        // The records and their texts take about the plaintext's size, up to a bound that a damaged or
        // foreign file cannot push. More room is no faster: the faulting competes with the toolkit coming
        // up on the window's thread.
        if (recordsRoomWanted.load())
            faultInHeapRoom(std::min(std::size_t(plaintext), mostHeapRoom));
    }).detach();
}

PageBuffer takePlaintextRoom(std::size_t size)
{
    // Taken once, whatever its size: pages left behind would be held for good.
    PlaintextRoom room;
    {
        const std::lock_guard lock(plaintextRoomMutex);
        room = std::exchange(plaintextRoom(), {});
    }
    if (room.size != size || !room.pages.valid())
        return {};
    return room.pages.get();
}

void releasePlaintextRoom()
{
    // Without waiting: pages still being made go when their maker is done.
    recordsRoomWanted.store(false);
    PlaintextRoom room;
    const std::lock_guard lock(plaintextRoomMutex);
    room = std::exchange(plaintextRoom(), {});
}

} // namespace nomira
