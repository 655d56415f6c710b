#pragma once

#include "Runtime/Allocator/MemoryManager.h"

#include <cstddef>
#include <type_traits>

// A per-update scratch array of trivial entries: inside the object (on the
// caller's stack) while its size plus 15 bytes stays below 2000 bytes, else
// under the temporary animation label; freed when it goes out of scope.
template <class T> class AnimationScratch
{
    static_assert(std::is_trivially_copyable<T>::value, "scratch entries are not constructed");

public:
    static const std::size_t kStackBytes = 2000;

    explicit AnimationScratch(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes + 15 < kStackBytes)
        {
            m_Data = reinterpret_cast<T*>(m_Stack);
        }
        else
        {
            m_Data = static_cast<T*>(ORVEX_MALLOC(kMemAnimationTemp, bytes));
            m_OnHeap = true;
        }
    }
    ~AnimationScratch()
    {
        if (m_OnHeap)
            ORVEX_FREE(kMemAnimationTemp, m_Data);
    }
    AnimationScratch(const AnimationScratch&) = delete;
    AnimationScratch& operator=(const AnimationScratch&) = delete;

    T& operator[](std::size_t index) { return m_Data[index]; }
    T* Data() { return m_Data; }
    bool IsOnHeap() const { return m_OnHeap; }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    T* m_Data = nullptr;
    bool m_OnHeap = false;
};
