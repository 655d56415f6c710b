#pragma once

#include <cstddef>

// The physics kit's memory: every block Bullet allocates (aligned or not)
// becomes an engine allocation of the requested size with 16-byte alignment
// under kMemPhysics, and is released under the same label.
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
    static void Install();

    // Blocks the kit holds now, and their bytes as requested.
    static std::size_t GetLiveBlockCount();
    static std::size_t GetLiveBytes();
    // Blocks handed to the kit at an address that is not a multiple of 16
    // (0 unless the engine allocator breaks its promise).
    static std::size_t GetMisalignedBlockCount();
    // Blocks handed to the kit since the process started.
    static std::size_t GetAllocationCount();

    // The kit's entries: (size, alignment) and release.
    static void* Allocate(std::size_t size, int alignment);
    static void Free(void* memory);
};
