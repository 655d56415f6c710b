#include "Runtime/Dynamics/BulletObjectPool.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Dynamics/NovodexAllocator.h"

#include <new>

namespace
{
const int kPoolAlignment = 16;
}

BulletObjectPool::BulletObjectPool(std::size_t blockSize, std::size_t blocksPerBatch)
    : m_BlockSize(blockSize), m_BlocksPerBatch(blocksPerBatch)
{
}

BulletObjectPool::~BulletObjectPool()
{
    for (void* block : m_Blocks)
        NovodexAllocator::Free(block);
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
            if (block == nullptr)
                break;
            m_Blocks.push_back(block);
        }
        for (std::size_t index = m_Blocks.size(); index-- > first;)
            m_FreeBlocks.push_back(m_Blocks[index]);
        if (m_FreeBlocks.empty())
            throw std::bad_alloc();
    }
    void* block = m_FreeBlocks.back();
    m_FreeBlocks.pop_back();
    return block;
}

void BulletObjectPool::Free(void* block)
{
    if (kPoolsBypassed)
        NovodexAllocator::Free(block);
    else if (block != nullptr)
        m_FreeBlocks.push_back(block);
}
