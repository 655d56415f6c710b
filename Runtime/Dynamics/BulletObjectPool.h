#pragma once

#include <cstddef>
#include <vector>

// Blocks of one size for the Bullet objects a scene makes for its actors
// (bodies, primitive shapes), allocated many at a time: a scene's bodies lie
// side by side in memory, as those a direct Bullet user makes in one loop
// do, whatever the kit allocates between them, and Bullet's passes over them
// touch as few lines and pages. Each block is one of the physics allocator's
// (NovodexAllocator), 16-byte aligned; a freed block is the next one handed
// out, and every block goes back to the allocator with the pool. Under the
// leak checker each block is allocated alone and given back on Free, so that
// one still out is reported with the line that made it (LeakCheck.h); in the
// build that poisons the pools a free block is poisoned (PoolPoisoning.h).
class BulletObjectPool
{
public:
    BulletObjectPool(std::size_t blockSize, std::size_t blocksPerBatch);
    ~BulletObjectPool();
    BulletObjectPool(const BulletObjectPool&) = delete;
    BulletObjectPool& operator=(const BulletObjectPool&) = delete;

    // Uninitialised room for one object of at most the block size; like
    // operator new, throws std::bad_alloc when the allocator has none.
    void* Allocate();
    // The block of an object already destroyed.
    void Free(void* block);

private:
    std::size_t m_BlockSize;
    std::size_t m_BlocksPerBatch;
    std::vector<void*> m_Blocks;
    // Handed out last first; a new batch is pushed in reverse, so that its
    // blocks go out in the order they were allocated.
    std::vector<void*> m_FreeBlocks;
};
