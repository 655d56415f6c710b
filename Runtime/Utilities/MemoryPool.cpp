#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PoolPoisoning.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <new>

namespace
{
// Blocks need not be aligned for a pointer (a 28-byte block size puts every
// other block on a 4-byte boundary): read and write the links bytewise.
void* ReadLink(const void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}

const size_t kBubbleAlignment = 16;

// Bytes for the pool from the manager, recorded by keep (which may throw
// std::bad_alloc); null, and a log line, when either fails.
template <class Keep> void* TakeFromManager(int bytes, MemLabel label, Keep keep)
{
    void* memory = AllocateWithLabel(bytes, kBubbleAlignment, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ErrorString("out of memory!");
        return nullptr;
    }
    try
    {
        keep(memory);
    }
    catch (const std::bad_alloc&)
    {
        FreeWithLabel(memory, label);
        ErrorString("out of memory!");
        return nullptr;
    }
    return memory;
}
} // namespace

MemoryPool::MemoryPool(bool /*threadCheck*/, const char* /*name*/, int blockSize, int bubbleSize, MemLabel label)
    : m_BlockSize(blockSize < static_cast<int>(sizeof(void*)) ? static_cast<int>(sizeof(void*)) : blockSize),
      m_BubbleSize(bubbleSize), m_BlocksPerBubble(bubbleSize > 0 ? bubbleSize / m_BlockSize : 0), m_Bubbles(label),
      m_Label(label)
{
    // A bubble that cannot hold a single block would never serve a request.
    Assert(m_BlocksPerBubble > 0);
}

MemoryPool::~MemoryPool()
{
    if (!HasBlocksOut())
        DeallocateAll();
    // Otherwise nothing is freed (see the header): the loose blocks' set holds
    // no address the leak checker reads, and the bubbles' addresses go with
    // m_Bubbles.
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        ErrorString(Format("requested larger amount than block size! requested: "
                           "%zu, blocksize: %d",
                           size, m_BlockSize));
        return nullptr;
    }

#if ORVEX_LEAK_CHECK
    return AllocateLooseBlock();
#endif
    if (m_HeadOfFreeList == nullptr)
        AllocNewBubble();
    if (m_HeadOfFreeList == nullptr)
        return nullptr;

    char* block = static_cast<char*>(m_HeadOfFreeList);
    UnpoisonPoolBytes(block, m_BlockSize);
    m_HeadOfFreeList = ReadLink(block);
    PoisonPoolBytes(block + size, m_BlockSize - size);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
#if ORVEX_LEAK_CHECK
    m_LooseBlocks.erase(~reinterpret_cast<uintptr_t>(block));
    FreeWithLabel(block, m_Label);
    return;
#endif
    UnpoisonPoolBytes(block, m_BlockSize);
    WriteLink(block, m_HeadOfFreeList);
    PoisonPoolBytes(block, m_BlockSize);
    m_HeadOfFreeList = block;
}

void MemoryPool::DeallocateAll()
{
#if ORVEX_LEAK_CHECK
    for (uintptr_t inverted : m_LooseBlocks)
        FreeWithLabel(reinterpret_cast<void*>(~inverted), m_Label);
    m_LooseBlocks.clear();
#endif
    for (void* bubble : m_Bubbles)
    {
        UnpoisonPoolBytes(bubble, m_BubbleSize);
        FreeWithLabel(bubble, m_Label);
    }
    m_Bubbles.clear();
    m_HeadOfFreeList = nullptr;
}

bool MemoryPool::HasBlocksOut()
{
#if ORVEX_LEAK_CHECK
    return !m_LooseBlocks.empty();
#else
    // Counted here rather than on every allocation and release: every block
    // of every bubble is on the free list unless one is out. The links are
    // read, so the bubbles lose their poison first.
    for (void* bubble : m_Bubbles)
        UnpoisonPoolBytes(bubble, m_BubbleSize);
    size_t freeBlocks = 0;
    for (const void* block = m_HeadOfFreeList; block != nullptr; block = ReadLink(block))
        ++freeBlocks;
    return freeBlocks != m_Bubbles.size() * size_t(m_BlocksPerBubble);
#endif
}

void MemoryPool::AllocNewBubble()
{
    if (m_BlocksPerBubble <= 0)
        return;

    char* bubble = static_cast<char*>(
        TakeFromManager(m_BubbleSize, m_Label, [this](void* memory) { m_Bubbles.push_back(memory); }));
    if (bubble == nullptr)
        return;

    // Thread the blocks in address order, the last one onto the old head.
    char* block = bubble;
    for (int i = 0; i + 1 < m_BlocksPerBubble; ++i, block += m_BlockSize)
        WriteLink(block, block + m_BlockSize);
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble;
    // Every block is free, and the bubble's end past the last one is never
    // used.
    PoisonPoolBytes(bubble, m_BubbleSize);
}

#if ORVEX_LEAK_CHECK
void* MemoryPool::AllocateLooseBlock()
{
    if (m_BlocksPerBubble <= 0)
        return nullptr;
    return TakeFromManager(m_BlockSize, m_Label,
                           [this](void* memory) { m_LooseBlocks.insert(~reinterpret_cast<uintptr_t>(memory)); });
}
#endif
