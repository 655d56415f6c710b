#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The addresses a repeated pass read, in the order it read them, kept from
// one pass to the next. A pass over linked or scattered objects (a linked
// list, a hierarchy, objects behind pointers behind pointers) cannot know
// where the items far ahead of it are until it reaches them; the last pass
// over the same objects can. A pass notes what it reads and loads the
// addresses that many places ahead of its own position in the last pass's
// order. Addresses are only loaded, never read: one whose object is gone
// since costs a wasted load. Both orders keep their capacity.
class LoadAheadOrder
{
public:
    // Starts a pass: the last pass's order is the one loaded from.
    void Begin()
    {
        m_Last.swap(m_Next);
        m_Next.clear();
    }
    // Notes an address this pass reads (null is noted too, to keep places).
    void Note(const void* address) { m_Next.push_back(address); }
    // Notes an object's first and last bytes: the cache lines at both ends
    // of an object of up to three lines (two notes, null or not).
    template <class T> void NoteEnds(const T* object)
    {
        Note(object);
        Note(object != nullptr ? reinterpret_cast<const char*>(object + 1) - 1 : nullptr);
    }
    // Loads the last pass's addresses from distance places past this pass's
    // position, count of them. Always inlined: GCC takes a function doing
    // nothing but prefetches for one without effect and drops its calls.
    [[gnu::always_inline]] void LoadAhead(std::size_t distance, std::size_t count) const
    {
        const std::size_t first = m_Next.size() + distance;
        const std::size_t end = std::min(first + count, m_Last.size());
        const void* const* last = m_Last.data();
        for (std::size_t index = first; index < end; ++index)
            __builtin_prefetch(last[index]);
    }

private:
    std::vector<const void*> m_Last;
    std::vector<const void*> m_Next;
};
