#include "Runtime/Network/Kit/NetKitBlockPool.h"

#include "Runtime/Allocator/MemoryManager.h"

// Every block starts with this header; the payload follows it, aligned as
// the heap aligns. A released pooled block links to the next one of its
// class through its payload.
struct NetKitBlockPool::Block
{
    // Null for a block of the engine's heap.
    NetKitBlockPool* pool;
    size_t sizeClass;
};

namespace
{
thread_local NetKitBlockPool* t_Pool = nullptr;

constexpr size_t ClassBytes(size_t sizeClass)
{
    return (sizeClass + 1) * NetKitBlockPool::kClassBytes;
}
} // namespace

NetKitBlockPool::~NetKitBlockPool()
{
    for (Block*& head : m_Free)
    {
        while (head != nullptr)
        {
            Block* next = *reinterpret_cast<Block**>(head + 1);
            ORVEX_FREE(kMemNetwork, head);
            head = next;
        }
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
    if (pool == nullptr || size > kLargestPooledBytes)
    {
        Block* block = static_cast<Block*>(ORVEX_MALLOC(kMemNewDelete, sizeof(Block) + size));
        if (block == nullptr)
            return nullptr;
        block->pool = nullptr;
        block->sizeClass = 0;
        return block + 1;
    }
    const size_t sizeClass = (sizeof(Block) + size - 1) / kClassBytes;
    Block* block = pool->m_Free[sizeClass];
    if (block != nullptr)
    {
        Block* next = *reinterpret_cast<Block**>(block + 1);
        pool->m_Free[sizeClass] = next;
        pool->m_FreeBytes -= ClassBytes(sizeClass);
        // Blocks are mostly released on another thread (acknowledged sends,
        // on the network thread): the next one's line is fetched for writing
        // now rather than missed at the next allocation.
        if (next != nullptr)
            __builtin_prefetch(next, 1);
        return block + 1;
    }
    block = static_cast<Block*>(ORVEX_MALLOC(kMemNetwork, ClassBytes(sizeClass)));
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
    *reinterpret_cast<Block**>(block + 1) = pool->m_Free[block->sizeClass];
    pool->m_Free[block->sizeClass] = block;
    pool->m_FreeBytes += bytes;
}
