#include "Runtime/Network/Kit/NetKitBlockPool.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/MemoryManager.h"

// Every block starts with this header; the payload follows it, aligned as
// the heap aligns.
struct NetKitBlockPool::Block
{
    // Null for a block of the engine's heap.
    NetKitBlockPool* pool;
    size_t sizeClass;
};

namespace
{
thread_local NetKitBlockPool* t_Pool = nullptr;

// How many allocations of a class ahead a released block is fetched.
constexpr size_t kPrefetchDistance = 4;

constexpr size_t ClassBytes(size_t sizeClass)
{
    return (sizeClass + 1) * NetKitBlockPool::kClassBytes;
}
} // namespace

NetKitBlockPool::~NetKitBlockPool()
{
    for (std::vector<Block*>& blocks : m_Free)
    {
        for (Block* block : blocks)
            ORVEX_FREE(kMemNetwork, block);
        blocks.clear();
    }
    m_FreeBytes = 0;
}

NetKitBlockPool::Scope::Scope(NetKitBlockPool& pool) : m_Previous(t_Pool)
{
    t_Pool = &pool;
}

NetKitBlockPool::Scope::~Scope()
{
    t_Pool = m_Previous;
}

void* NetKitBlockPool::Allocate(size_t size)
{
    static_assert(sizeof(Block) == 16, "payloads keep the heap's 16-byte alignment");
    NetKitBlockPool* pool = t_Pool;
    if (pool == nullptr || size > kLargestPooledBytes || kPoolsBypassed)
    {
        Block* block = static_cast<Block*>(ORVEX_MALLOC(kMemNewDelete, sizeof(Block) + size));
        if (block == nullptr)
            return nullptr;
        block->pool = nullptr;
        block->sizeClass = 0;
        return block + 1;
    }
    const size_t sizeClass = (sizeof(Block) + size - 1) / kClassBytes;
    std::vector<Block*>& released = pool->m_Free[sizeClass];
    if (!released.empty())
    {
        Block* block = released.back();
        released.pop_back();
        pool->m_FreeBytes -= ClassBytes(sizeClass);
        // Blocks are mostly released on another thread (acknowledged sends,
        // on the network thread): one a few allocations ahead is fetched for
        // writing now rather than missed when it is taken.
        if (released.size() >= kPrefetchDistance)
            __builtin_prefetch(released[released.size() - kPrefetchDistance] + 1, 1);
        return block + 1;
    }
    Block* block = static_cast<Block*>(ORVEX_MALLOC(kMemNetwork, ClassBytes(sizeClass)));
    if (block == nullptr)
        return nullptr;
    block->pool = pool;
    block->sizeClass = sizeClass;
    return block + 1;
}

void NetKitBlockPool::Free(void* memory)
{
    if (memory == nullptr)
        return;
    Block* block = static_cast<Block*>(memory) - 1;
    NetKitBlockPool* pool = block->pool;
    if (pool == nullptr)
    {
        ORVEX_FREE(kMemNewDelete, block);
        return;
    }
    const size_t bytes = ClassBytes(block->sizeClass);
    if (pool->m_FreeBytes + bytes > kMaximumFreeBytes)
    {
        ORVEX_FREE(kMemNetwork, block);
        return;
    }
    pool->m_Free[block->sizeClass].push_back(block);
    pool->m_FreeBytes += bytes;
}
