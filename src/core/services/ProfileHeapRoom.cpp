#include "services/ProfileHeapRoom.h"

#include "services/Crypto.h"
#include "services/SecureStore.h"

#include <QFileInfo>

#include <future>
#include <thread>

namespace nomira {

namespace {

struct PlaintextRoom {
    std::size_t size = 0;
    std::future<PageBuffer> pages;
};

PlaintextRoom& plaintextRoom()
{
    static PlaintextRoom room;
    return room;
}

} // namespace

void makeHeapRoomForProfileAhead()
{
    const qint64 size = QFileInfo(SecureStore::documentPath(SecureStore::profileName)).size();
    const qint64 plaintext = Crypto::openedLength(size);
    if (plaintext <= 0)
        return;
    std::promise<PageBuffer> pages;
    plaintextRoom() = {std::size_t(plaintext), pages.get_future()};
    // Left to finish alone: a copy that quits at once (another one is running) must not wait for it.
    std::thread([pages = std::move(pages), plaintext]() mutable {
        pages.set_value(PageBuffer(std::size_t(plaintext)));
        // The records and their texts take about the plaintext's size. More room is no faster: the
        // faulting competes with the toolkit coming up on the window's thread.
        faultInHeapRoom(std::size_t(plaintext));
    }).detach();
}

PageBuffer takePlaintextRoom(std::size_t size)
{
    PlaintextRoom& room = plaintextRoom();
    if (room.size != size || !room.pages.valid())
        return {};
    return room.pages.get();
}

void releasePlaintextRoom()
{
    PlaintextRoom& room = plaintextRoom();
    if (room.pages.valid())
        room.pages.get();
}

} // namespace nomira
