#pragma once

// The allocator of the kMemNewDelete label (global operator new and delete):
// the platform's C heap. It keeps no statistics and takes no lock of its own:
// the heap is thread-safe, and ownership comes from a lock-free live-block set
// (exact block starts only), never from the heap's internals, so foreign and
// interior pointers are answered safely. A block is in the set from its
// allocation until its release begins.

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/ConcurrentLiveBlockSet.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name = "IOS new_delete");

    // BaseAllocator
    // Alignments up to the heap's own (16) come from malloc; larger ones are
    // honoured with an aligned heap call.
    void* Allocate(size_t size, size_t alignment) override;
    // Null result: p is untouched and still owned.
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    // One atomic test-and-clear decides ownership: of two threads releasing
    // the same block, one frees it.
    bool DeallocateIfOwned(void* p) override;
    // The usable size of a block this allocator owns; 0 for any other pointer.
    size_t GetBlockSize(const void* p) override;

private:
    // A block the live set cannot track stays valid: the memory manager
    // releases unowned pointers with the platform's free and realloc.
    ConcurrentLiveBlockSet m_LiveBlocks;
};
