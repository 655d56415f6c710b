#include "Runtime/Threads/JobCostTable.h"

#include <algorithm>

JobCostTable::JobCostTable(uint32_t unknownNanoseconds) : m_UnknownNanoseconds(unknownNanoseconds)
{
}

uint64_t JobCostTable::KeyOf(const void* function, const void* userData)
{
    // Two rounds of a 64-bit mix over both words; 0 is kept for free
    // entries.
    uint64_t key = reinterpret_cast<uintptr_t>(function) * 0x9E3779B97F4A7C15ull;
    key ^= reinterpret_cast<uintptr_t>(userData) + 0x632BE59BD9B4E019ull + (key << 6) + (key >> 2);
    key ^= key >> 31;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 29;
    return key != 0 ? key : 1;
}

int JobCostTable::Find(uint64_t key) const
{
    for (int probe = 0; probe < kProbes; ++probe)
    {
        const int index = int((key + uint64_t(probe)) % kEntries);
        if (m_Entries[index].key.load(std::memory_order_relaxed) == key)
            return index;
    }
    return -1;
}

JobCostTable::Ticket JobCostTable::Submit(const void* function, const void* userData)
{
    Ticket ticket;
    ticket.key = KeyOf(function, userData);
    int index = Find(ticket.key);
    if (index < 0)
    {
        // A free slot, else the one submitted least recently (the stamps wrap
        // after four billion submissions: an eviction then may take a recent
        // entry, which costs only its estimate).
        for (int probe = 0; probe < kProbes; ++probe)
        {
            const int candidate = int((ticket.key + uint64_t(probe)) % kEntries);
            const Entry& entry = m_Entries[candidate];
            if (entry.key.load(std::memory_order_relaxed) == 0)
            {
                index = candidate;
                break;
            }
            if (index < 0 || entry.lastSubmission < m_Entries[index].lastSubmission)
                index = candidate;
        }
        Entry& entry = m_Entries[index];
        // A run of the job that had the entry, recorded after this, reads
        // the new key and is dropped; one recorded in between is wiped here.
        entry.key.store(ticket.key, std::memory_order_relaxed);
        entry.nanoseconds.store(0, std::memory_order_relaxed);
        entry.runs.store(0, std::memory_order_relaxed);
        entry.submissions = 0;
    }
    Entry& entry = m_Entries[index];
    entry.lastSubmission = ++m_Submissions;
    const uint32_t seen = entry.submissions;
    // Past the first runs only the submissions' place among kTimedOneIn
    // counts: wrap before the count overflows.
    entry.submissions =
        uint16_t(seen + 1 >= kFirstRunsTimed + 16 * kTimedOneIn ? seen + 1 - 16 * kTimedOneIn : seen + 1);
    const uint32_t nanoseconds = entry.nanoseconds.load(std::memory_order_relaxed);
    ticket.estimateNanoseconds = nanoseconds != 0 ? nanoseconds : m_UnknownNanoseconds;
    ticket.timed = seen < kFirstRunsTimed || seen % kTimedOneIn == 0;
    ticket.entry = ticket.timed ? index : -1;
    return ticket;
}

void JobCostTable::Record(const Ticket& ticket, uint64_t nanoseconds)
{
    if (ticket.entry < 0 || ticket.entry >= kEntries)
        return;
    Entry& entry = m_Entries[ticket.entry];
    if (entry.key.load(std::memory_order_relaxed) != ticket.key)
        return;
    const uint64_t ran = std::clamp<uint64_t>(nanoseconds, 1, UINT32_MAX / 2);
    // The first runs are averaged; later ones move the estimate a quarter of
    // the way, so that one run slowed by a preemption moves it little.
    const uint32_t runs = entry.runs.load(std::memory_order_relaxed);
    const uint64_t before = entry.nanoseconds.load(std::memory_order_relaxed);
    const uint64_t weight = std::min<uint64_t>(runs + 1, 4);
    const uint64_t after = before == 0 ? ran : (before * (weight - 1) + ran) / weight;
    // Two threads recording at once may lose one of the two runs: an
    // estimate needs no more.
    entry.nanoseconds.store(static_cast<uint32_t>(std::max<uint64_t>(after, 1)), std::memory_order_relaxed);
    if (runs <= kFirstRunsTimed)
        entry.runs.store(uint16_t(runs + 1), std::memory_order_relaxed);
}

uint32_t JobCostTable::Estimate(const void* function, const void* userData) const
{
    const int index = Find(KeyOf(function, userData));
    const uint32_t nanoseconds = index >= 0 ? m_Entries[index].nanoseconds.load(std::memory_order_relaxed) : 0;
    return nanoseconds != 0 ? nanoseconds : m_UnknownNanoseconds;
}
