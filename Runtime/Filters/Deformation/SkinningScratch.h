#pragma once

#include "Runtime/Allocator/MemoryManager.h"

#include <cstddef>
#include <new>

// Heap blocks taken by every SkinningScratch since start-up (a statistic for
// profiling and tests; main thread).
inline int gSkinningScratchHeapBlocks = 0;

// Scratch room for count elements of T for one skinning step: inside the
// object (on the caller's stack) up to kStackCount elements, else one heap
// block under the "Skinning" label, freed with the object. The skinning
// passes run every frame, so the usual counts must not touch the heap.
// Elements are not constructed: T must be trivially destructible and the
// caller writes each one before reading it.
template <class T, int kStackCount, std::size_t kAlignment = alignof(T)> class SkinningScratch
{
public:
    explicit SkinningScratch(int count)
    {
        m_Data = reinterpret_cast<T*>(m_Stack);
        if (count > kStackCount)
        {
            m_Data = static_cast<T*>(ORVEX_MALLOC_ALIGNED(kMemSkinning, std::size_t(count) * sizeof(T), kAlignment));
            m_OnHeap = true;
            ++gSkinningScratchHeapBlocks;
        }
    }
    ~SkinningScratch()
    {
        if (m_OnHeap)
            ORVEX_FREE(kMemSkinning, m_Data);
    }
    SkinningScratch(const SkinningScratch&) = delete;
    SkinningScratch& operator=(const SkinningScratch&) = delete;

    T* Get() const { return m_Data; }
    bool IsOnHeap() const { return m_OnHeap; }

private:
    alignas(kAlignment) unsigned char m_Stack[sizeof(T) * kStackCount];
    T* m_Data = nullptr;
    bool m_OnHeap = false;
};
