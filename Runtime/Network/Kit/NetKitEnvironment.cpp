#include "Runtime/Network/Kit/NetKitEnvironment.h"

#include "Runtime/Network/Kit/NetKitBlockPool.h"
#include "Runtime/Utilities/LogAssert.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

namespace
{
std::mutex g_NetKitMutex;
bool g_NetKitInitialized = false;

// The transport's blocks (packets, their data, queued commands) are small and
// short-lived, made and freed for each message: a peer's come from its own
// pool while it services or sends, the others from the engine's
// thread-cached heap, which takes no lock.
void* NetKitMalloc(size_t size)
{
    return NetKitBlockPool::Allocate(size);
}

void NetKitFree(void* memory)
{
    NetKitBlockPool::Free(memory);
}

void NetKitNoMemory()
{
    FatalErrorString("The network kit ran out of memory.");
    std::abort();
}
} // namespace

bool InitializeNetKit()
{
    std::lock_guard<std::mutex> lock(g_NetKitMutex);
    if (g_NetKitInitialized)
        return true;
    ENetCallbacks callbacks{};
    callbacks.malloc = &NetKitMalloc;
    callbacks.free = &NetKitFree;
    callbacks.no_memory = &NetKitNoMemory;
    if (enet_initialize_with_callbacks(ENET_VERSION, &callbacks) != 0)
    {
        ErrorString("Failed to initialize the network transport.");
        return false;
    }
    g_NetKitInitialized = true;
    return true;
}

void CleanupNetKit()
{
    std::lock_guard<std::mutex> lock(g_NetKitMutex);
    if (!g_NetKitInitialized)
        return;
    enet_deinitialize();
    g_NetKitInitialized = false;
}

