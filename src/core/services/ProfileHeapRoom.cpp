#include "services/ProfileHeapRoom.h"

#include "services/SecureStore.h"
#include "util/Heap.h"

#include <QFileInfo>

#include <thread>

namespace nomira {

void makeHeapRoomForProfileAhead()
{
    if (const qint64 size = QFileInfo(SecureStore::documentPath(SecureStore::profileName)).size(); size > 0)
        std::thread([size] { faultInHeapRoom(3 * std::size_t(size)); }).detach();
}

} // namespace nomira
