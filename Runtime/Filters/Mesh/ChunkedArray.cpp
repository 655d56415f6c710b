/*
 * Keeps 32-bit values in a linked chain of chunks and copies them into one buffer on request.
 * Store appends to the last chunk and links a new one when it is full; Collapse walks the chain
 * from the first chunk, so the values come out in the order stored.
 */
#include "Runtime/Filters/Mesh/ChunkedArray.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>

namespace
{
const std::size_t kFirstChunkBytes = 4096;
}

ChunkedArray::~ChunkedArray()
{
    Clear();
}

void ChunkedArray::Clear()
{
    for (Chunk* chunk = m_First; chunk != nullptr;)
    {
        // The link lives inside the block being freed, so it is read first.
        Chunk* next = chunk->next;
        FreeWithLabel(chunk, kMemGeometryTemp);
        chunk = next;
    }
    if (m_Collapsed != nullptr)
        FreeWithLabel(m_Collapsed, kMemGeometryTemp);
    m_First = nullptr;
    m_Last = nullptr;
    m_Collapsed = nullptr;
    m_Count = 0;
}

bool ChunkedArray::Store(UInt32 value)
{
    if (m_Last == nullptr || m_Last->used == m_Last->capacity)
    {
        // The first chunk holds 4096 / 4 = 1024 values, the next 2048, then 4096. The header's
        // size is added on top in the allocation.
        const std::size_t bytes = m_Last == nullptr ? kFirstChunkBytes : m_Last->capacity * sizeof(UInt32) * 2;
        Chunk* chunk = static_cast<Chunk*>(AllocateWithLabel(
            sizeof(Chunk) + bytes, 16, kMemGeometryTemp, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        // Nothing has been linked yet, so a failure leaves the stored values and the count intact.
        if (chunk == nullptr)
            return false;
        chunk->next = nullptr;
        chunk->capacity = bytes / sizeof(UInt32);
        chunk->used = 0;
        if (m_Last == nullptr)
            m_First = chunk;
        else
            m_Last->next = chunk;
        m_Last = chunk;
    }
    m_Last->Values()[m_Last->used++] = value;
    ++m_Count;
    return true;
}

const UInt32* ChunkedArray::Collapse()
{
    // A repeated call frees the buffer handed out before, so pointers from an earlier Collapse end
    // here.
    if (m_Collapsed != nullptr)
        FreeWithLabel(m_Collapsed, kMemGeometryTemp);
    // One spare value so that an empty array still gives a buffer.
    m_Collapsed = static_cast<UInt32*>(AllocateWithLabel((m_Count + 1) * sizeof(UInt32), 16, kMemGeometryTemp,
                                                         kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (m_Collapsed == nullptr)
        return nullptr;
    UInt32* out = m_Collapsed;
    for (Chunk* chunk = m_First; chunk != nullptr; chunk = chunk->next)
    {
        std::memcpy(out, chunk->Values(), chunk->used * sizeof(UInt32));
        out += chunk->used;
    }
    return m_Collapsed;
}
