#include "Runtime/Dynamics/NovodexAllocator.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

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
    void* memory = AllocateWithLabel(size, align, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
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
    std::size_t size = 0;
    if (BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPhysics))
        size = allocator->GetBlockSize(memory);
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    gLiveBytes.fetch_sub(size, std::memory_order_relaxed);
    FreeWithLabel(memory, kMemPhysics);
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
