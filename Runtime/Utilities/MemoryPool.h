#pragma once

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#if ORVEX_LEAK_CHECK
#include <cstdint>
#include <unordered_set>
#endif

// Hands out fixed-size blocks from large chunks ("bubbles") taken from the
// memory manager, with the free list threaded through the free blocks
// themselves: allocation and release are a pointer pop and push. Memory goes
// back to the manager only in DeallocateAll and the destructor.
// A pool belongs to one thread (or is used under its owner's lock).
// Under the leak checker every block is one of its own from the manager,
// given back on release, and there are no bubbles (LeakCheck.h). In the build
// that poisons the pools, free blocks, a bubble's unused end and a block's
// bytes past the request are poisoned (PoolPoisoning.h).
//
// A pool outlives the blocks it serves: one still out when the pool is
// destroyed (a static pool at exit, as a rule) is lost to its user. The
// destructor then leaves the pool's memory allocated rather than free it
// under the lost block: the leak checker reports the block at the line that
// made it, and elsewhere the bubbles stay counted under the pool's label.
class MemoryPool
{
public:
    // threadCheck and name are accepted for the callers' sake and not kept.
    // The block size is raised to the size of a pointer, so that a free block
    // can hold the link to the next one. A bubble holds bubbleSize / blockSize
    // blocks; the remainder of a bubble is never used.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemLabel label);
    // Releases every bubble when no block is out (see above).
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block for up to GetBlockSize() bytes; null (and a log line) for a
    // larger request or when no bubble can be had. Blocks are aligned only as
    // far as the block size and the 16-byte bubble alignment give.
    void* Allocate(size_t size);
    // Returns a block to the pool; it is the next one handed out. Null is
    // ignored.
    void Deallocate(void* block);
    // Releases every bubble. Blocks handed out before become invalid.
    void DeallocateAll();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    int GetBubbleCount() const { return static_cast<int>(m_Bubbles.size()); }

private:
    void AllocNewBubble();
    // Whether a block handed out has not come back; reads the whole free
    // list (for the destructor).
    bool HasBlocksOut();
#if ORVEX_LEAK_CHECK
    void* AllocateLooseBlock();
#endif

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    // Head of the free list; each free block's first bytes hold the next.
    void* m_HeadOfFreeList = nullptr;
    MemLabel m_Label;
#if ORVEX_LEAK_CHECK
    // The blocks handed out, for DeallocateAll, as their addresses inverted:
    // the leak checker takes no inverted address for a reference, so a block
    // its user loses is reported.
    std::unordered_set<uintptr_t> m_LooseBlocks;
#endif
};
