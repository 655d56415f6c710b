#include "Runtime/Network/Kit/NetKitBlockPool.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PoolPoisoning.h"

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
    for (size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
    {
        for (Block* block : m_Free[sizeClass])
        {
            UnpoisonPoolBytes(block, ClassBytes(sizeClass));
            ORVEX_FREE(kMemNetwork, block);
        }
        m_Free[sizeClass].clear();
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
    Block* block;
    // What the block holds, header included.
    size_t blockBytes;
    if (pool == nullptr || size > kLargestPooledBytes || kPoolsBypassed)
    {
        blockBytes = sizeof(Block) + size;
        block = static_cast<Block*>(ORVEX_MALLOC(kMemNewDelete, blockBytes));
        if (block == nullptr)
            return nullptr;
        block->pool = nullptr;
        block->sizeClass = 0;
    }
    else
    {
        const size_t sizeClass = (sizeof(Block) + size - 1) / kClassBytes;
        blockBytes = ClassBytes(sizeClass);
        std::vector<Block*>& released = pool->m_Free[sizeClass];
        if (!released.empty())
        {
            block = released.back();
            released.pop_back();
            pool->m_FreeBytes -= blockBytes;
            // Blocks are mostly released on another thread (acknowledged
            // sends, on the network thread): one a few allocations ahead is
            // fetched for writing now rather than missed when it is taken.
            if (released.size() >= kPrefetchDistance)
                __builtin_prefetch(released[released.size() - kPrefetchDistance] + 1, 1);
            UnpoisonPoolBytes(block, blockBytes);
        }
        else
        {
            block = static_cast<Block*>(ORVEX_MALLOC(kMemNetwork, blockBytes));
            if (block == nullptr)
                return nullptr;
            block->pool = pool;
            block->sizeClass = sizeClass;
        }
    }
    // In the build that poisons the pools the header of a block out is
    // poisoned, and so are the bytes past the payload.
    PoisonPoolBytes(block, sizeof(Block));
    if (sizeof(Block) + size < blockBytes)
        PoisonPoolBytes(reinterpret_cast<char*>(block + 1) + size, blockBytes - sizeof(Block) - size);
    return block + 1;
}

void NetKitBlockPool::Free(void* memory)
{
    if (memory == nullptr)
        return;
    Block* block = static_cast<Block*>(memory) - 1;
    UnpoisonPoolBytes(block, sizeof(Block));
    NetKitBlockPool* pool = block->pool;
    if (pool == nullptr)
    {
        ORVEX_FREE(kMemNewDelete, block);
        return;
    }
    const size_t sizeClass = block->sizeClass;
    const size_t bytes = ClassBytes(sizeClass);
    if (pool->m_FreeBytes + bytes > kMaximumFreeBytes)
    {
        UnpoisonPoolBytes(block, bytes);
        ORVEX_FREE(kMemNetwork, block);
        return;
    }
    // Kept whole, header included, until it is handed out again.
    PoisonPoolBytes(block, bytes);
    pool->m_Free[sizeClass].push_back(block);
    pool->m_FreeBytes += bytes;
}
