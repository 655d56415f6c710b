#pragma once

#include <cstddef>

// The physics kit's memory: every block Bullet allocates (aligned or not)
// becomes an engine allocation of the requested size with 16-byte alignment
// under kMemPhysics, and is released under the same label.
//
// Blocks of the broadphase tree's node size are the exception: Bullet's
// dynamic tree keeps one spare node, and a proxy moved between its trees (a
// collider without a rigid body that a script moves, every step) frees and
// makes two nodes a move. Such blocks, once freed, wait on a free list of at
// most kMostSpareTreeNodes and are handed out again before the engine is
// asked, so a scene whose objects only move allocates nothing per step. A
// waiting block stays engine memory under kMemPhysics; the kit's live counts
// below leave it out. Under the leak checker no block waits (LeakCheck.h); in
// the build that poisons the pools a waiting block is poisoned.
//
// The hook is process-wide and must be installed before the first Bullet
// object of the process and never swapped while Bullet blocks live: a block
// freed through another allocator than the one that made it corrupts the
// heap. Install runs the installation once (any thread, any number of
// calls); every entry of the kit's glue calls it before touching Bullet, and
// so does any code that makes Bullet objects of its own.
class NovodexAllocator
{
public:
    static constexpr std::size_t kMostSpareTreeNodes = 1024;

    static void Install();

    // Blocks the kit holds now, and their bytes as requested.
    static std::size_t GetLiveBlockCount();
    static std::size_t GetLiveBytes();
    // Blocks handed to the kit at an address that is not a multiple of 16
    // (0 unless the engine allocator breaks its promise).
    static std::size_t GetMisalignedBlockCount();
    // Blocks handed to the kit since the process started, spare ones
    // included.
    static std::size_t GetAllocationCount();

    // The kit's entries: (size, alignment) and release.
    static void* Allocate(std::size_t size, int alignment);
    static void Free(void* memory);
    // The bytes a live block of the kit holds, as the engine's allocator
    // recorded them.
    static std::size_t GetBlockSize(const void* memory);
};
