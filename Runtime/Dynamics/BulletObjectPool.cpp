/*
 * Hands out fixed-size blocks from a free list that is refilled a batch at a time from the physics
 * allocator. m_Blocks records every batched block for the destructor, while m_FreeBlocks holds
 * those not in use. In bypass mode neither list is touched.
 */
#include "Runtime/Dynamics/BulletObjectPool.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/PoolPoisoning.h"
#include "Runtime/Dynamics/NovodexAllocator.h"

#include <new>

namespace
{
const int kPoolAlignment = 16;

// In the build that poisons the pools a free block is poisoned over what the
// allocator made it with, which is never past its end whatever the pool's
// block size says.
void PoisonFreeBlock(void* block)
{
    if (kPoolsPoisoned)
        PoisonPoolBytes(block, NovodexAllocator::GetBlockSize(block));
}

void UnpoisonFreeBlock(void* block)
{
    if (kPoolsPoisoned)
        UnpoisonPoolBytes(block, NovodexAllocator::GetBlockSize(block));
}
} // namespace

BulletObjectPool::BulletObjectPool(std::size_t blockSize, std::size_t blocksPerBatch)
    : m_BlockSize(blockSize), m_BlocksPerBatch(blocksPerBatch)
{
}

BulletObjectPool::~BulletObjectPool()
{
    for (void* block : m_Blocks)
    {
        // Poison must come off before the allocator gets the block back.
        UnpoisonFreeBlock(block);
        NovodexAllocator::Free(block);
    }
}

void* BulletObjectPool::Allocate()
{
    if (kPoolsBypassed)
    {
        if (void* block = NovodexAllocator::Allocate(m_BlockSize, kPoolAlignment))
            return block;
        throw std::bad_alloc();
    }
    if (m_FreeBlocks.empty())
    {
        const std::size_t first = m_Blocks.size();
        for (std::size_t index = 0; index < m_BlocksPerBatch; ++index)
        {
            void* block = NovodexAllocator::Allocate(m_BlockSize, kPoolAlignment);
            // A partly filled batch still serves; only an empty free list after this loop throws.
            if (block == nullptr)
                break;
            m_Blocks.push_back(block);
        }
        // For a batch of three this pushes blocks 2, 1, 0, so the pops from the back return 0, 1,
        // 2.
        for (std::size_t index = m_Blocks.size(); index-- > first;)
        {
            PoisonFreeBlock(m_Blocks[index]);
            m_FreeBlocks.push_back(m_Blocks[index]);
        }
        if (m_FreeBlocks.empty())
            throw std::bad_alloc();
    }
    void* block = m_FreeBlocks.back();
    m_FreeBlocks.pop_back();
    // The caller constructs an object here next, so the block must be writable again.
    UnpoisonFreeBlock(block);
    return block;
}

void BulletObjectPool::Free(void* block)
{
    if (kPoolsBypassed)
        NovodexAllocator::Free(block);
    else if (block != nullptr)
    {
        PoisonFreeBlock(block);
        m_FreeBlocks.push_back(block);
    }
}
