#pragma once

#include <atomic>

// Takes one from count when it is above zero; false, leaving it, when it is
// not. Sequentially consistent, as the counts of sleepers and signals it
// serves are read against other counts.
inline bool TakeOneIfAboveZero(std::atomic<int>& count)
{
    int seen = count.load();
    while (seen > 0)
    {
        if (count.compare_exchange_weak(seen, seen - 1))
            return true;
    }
    return false;
}
