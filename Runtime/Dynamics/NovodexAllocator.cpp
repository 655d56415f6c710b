#include "Runtime/Dynamics/NovodexAllocator.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PoolPoisoning.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace
{
std::once_flag gInstalled;
std::atomic<std::size_t> gLiveBlocks{0};
std::atomic<std::size_t> gLiveBytes{0};
std::atomic<std::size_t> gMisaligned{0};
std::atomic<std::size_t> gAllocations{0};

constexpr std::size_t kKitAlignment = 16;
constexpr std::size_t kTreeNodeSize = sizeof(btDbvtNode);

// Freed blocks of the tree's node size, linked through their first word,
// from any thread (the kit runs on the main thread and cooks meshes on the
// loading thread). None waits under the leak checker (LeakCheck.h); in the
// build that poisons the pools a waiting block is poisoned whole.
class SpareTreeNodes
{
public:
    // A waiting block, or null when none waits.
    void* Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        void* block = m_Head;
        if (block == nullptr)
            return nullptr;
        UnpoisonPoolBytes(block, kTreeNodeSize);
        m_Head = *static_cast<void**>(block);
        --m_Count;
        return block;
    }

    // Keeps a freed block; false when the list is full and the caller
    // releases it.
    bool Keep(void* block)
    {
        if (kPoolsBypassed)
            return false;
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Count >= NovodexAllocator::kMostSpareTreeNodes)
            return false;
        *static_cast<void**>(block) = m_Head;
        PoisonPoolBytes(block, kTreeNodeSize);
        m_Head = block;
        ++m_Count;
        return true;
    }

private:
    std::mutex m_Mutex;
    void* m_Head = nullptr;
    std::size_t m_Count = 0;
};

constinit SpareTreeNodes gSpareTreeNodes;

void* AllocateUnaligned(std::size_t size)
{
    return NovodexAllocator::Allocate(size, int(kKitAlignment));
}

void InstallHooks()
{
    btAlignedAllocSetCustomAligned(&NovodexAllocator::Allocate, &NovodexAllocator::Free);
    btAlignedAllocSetCustom(&AllocateUnaligned, &NovodexAllocator::Free);
}
} // namespace

void NovodexAllocator::Install()
{
    std::call_once(gInstalled, &InstallHooks);
}

void* NovodexAllocator::Allocate(std::size_t size, int alignment)
{
    const std::size_t align = std::size_t(alignment) > kKitAlignment ? std::size_t(alignment) : kKitAlignment;
    // Every engine block is 16-byte aligned, so a spare one serves any
    // request of its size up to that alignment.
    void* memory = size == kTreeNodeSize && align == kKitAlignment ? gSpareTreeNodes.Take() : nullptr;
    if (memory == nullptr)
        memory = AllocateWithLabel(size, align, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    gLiveBytes.fetch_add(size, std::memory_order_relaxed);
    if ((reinterpret_cast<std::uintptr_t>(memory) & (kKitAlignment - 1)) != 0)
        gMisaligned.fetch_add(1, std::memory_order_relaxed);
    return memory;
}

void NovodexAllocator::Free(void* memory)
{
    if (memory == nullptr)
        return;
    const std::size_t size = GetBlockSize(memory);
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    gLiveBytes.fetch_sub(size, std::memory_order_relaxed);
    if (size == kTreeNodeSize && gSpareTreeNodes.Keep(memory))
        return;
    FreeWithLabel(memory, kMemPhysics);
}

std::size_t NovodexAllocator::GetBlockSize(const void* memory)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPhysics);
    return allocator != nullptr ? allocator->GetBlockSize(memory) : 0;
}

std::size_t NovodexAllocator::GetLiveBlockCount()
{
    return gLiveBlocks.load(std::memory_order_relaxed);
}

std::size_t NovodexAllocator::GetLiveBytes()
{
    return gLiveBytes.load(std::memory_order_relaxed);
}

std::size_t NovodexAllocator::GetMisalignedBlockCount()
{
    return gMisaligned.load(std::memory_order_relaxed);
}

std::size_t NovodexAllocator::GetAllocationCount()
{
    return gAllocations.load(std::memory_order_relaxed);
}
