#include "Runtime/Threads/JobCostTable.h"

#include "Runtime/Threads/CpuRelax.h"

#include <algorithm>

static_assert((JobCostTable::kEntries & (JobCostTable::kEntries - 1)) == 0, "the table's size is a power of two");

JobCostTable::JobCostTable(uint32_t unknownNanoseconds) : m_UnknownNanoseconds(unknownNanoseconds)
{
}

int JobCostTable::Find(uint64_t key) const
{
    for (int probe = 0; probe < kProbes; ++probe)
    {
        const int index = int((key + uint64_t(probe)) & (kEntries - 1));
        if (m_Entries[index].key.load(std::memory_order_relaxed) == key)
            return index;
    }
    return -1;
}

int JobCostTable::Insert(uint64_t key, uint32_t now)
{
    while (m_Inserting.exchange(true, std::memory_order_acquire))
        CpuRelax();
    // Another thread may have given the key its entry meanwhile.
    int index = Find(key);
    if (index < 0)
    {
        uint32_t oldest = 0;
        for (int probe = 0; probe < kProbes; ++probe)
        {
            const int candidate = int((key + uint64_t(probe)) & (kEntries - 1));
            const Entry& entry = m_Entries[candidate];
            if (entry.key.load(std::memory_order_relaxed) == 0)
            {
                index = candidate;
                break;
            }
            // Ages wrap with the submission count: compared as differences.
            const uint32_t age = now - entry.lastUse.load(std::memory_order_relaxed);
            if (age >= kKeptSubmissions && age > oldest)
            {
                index = candidate;
                oldest = age;
            }
        }
        if (index >= 0)
        {
            Entry& entry = m_Entries[index];
            // A run of the job that had the entry, recorded after this, reads
            // the new key and goes elsewhere; one recorded in between is
            // wiped here.
            entry.key.store(key, std::memory_order_relaxed);
            entry.nanoseconds.store(0, std::memory_order_relaxed);
            entry.lastUse.store(now, std::memory_order_relaxed);
        }
    }
    m_Inserting.store(false, std::memory_order_release);
    return index;
}

uint32_t JobCostTable::SubmitFromTable(const void* function, uint64_t key, Ticket& ticket)
{
    ticket.key = key;
    const uint32_t now = m_Submissions.load(std::memory_order_relaxed) + 1;
    m_Submissions.store(now, std::memory_order_relaxed);
    int index = Find(key);
    if (index < 0)
        index = Insert(key, now);
    ticket.own = 0;
    if (index >= 0)
    {
        Entry& entry = m_Entries[index];
        entry.lastUse.store(now, std::memory_order_relaxed);
        ticket.own = entry.nanoseconds.load(std::memory_order_relaxed);
    }
    ticket.entry = int16_t(index);
    ticket.fromTable = true;
    const uint32_t own = EstimateOf(ticket.own, 0);
    return own != 0 ? own : FunctionEstimate(function);
}

void JobCostTable::Tell(const Ticket& ticket, const void* function, uint32_t before, uint64_t nanoseconds)
{
    bool recorded = false;
    if (ticket.entry >= 0 && ticket.entry < kEntries)
    {
        Entry& entry = m_Entries[ticket.entry];
        if (entry.key.load(std::memory_order_relaxed) == ticket.key)
        {
            entry.nanoseconds.store(ticket.own, std::memory_order_relaxed);
            recorded = true;
        }
    }
    // A new job's first run also tells what a job of its function takes, as
    // does every run of a job the table has no entry for.
    if ((before & ~kRiseSeen) == 0 || (ticket.fromTable && !recorded))
        RecordFunction(function, nanoseconds);
}

uint32_t JobCostTable::Estimate(const void* function, const void* identity) const
{
    const int index = Find(KeyOf(function, identity));
    const uint32_t own = index >= 0 ? EstimateOf(m_Entries[index].nanoseconds.load(std::memory_order_relaxed), 0) : 0;
    return own != 0 ? own : FunctionEstimate(function);
}

bool JobCostTable::Holds(const void* function, const void* identity) const
{
    return Find(KeyOf(function, identity)) >= 0;
}

uint32_t JobCostTable::FunctionEstimate(const void* function) const
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(function);
    const uint64_t hash = KeyOf(function, nullptr);
    for (int probe = 0; probe < kFunctionProbes; ++probe)
    {
        const FunctionEntry& entry = m_Functions[(hash + uint64_t(probe)) % kFunctionEntries];
        if (entry.function.load(std::memory_order_relaxed) == value)
        {
            return EstimateOf(entry.nanoseconds.load(std::memory_order_relaxed), m_UnknownNanoseconds);
        }
    }
    return m_UnknownNanoseconds;
}

void JobCostTable::RecordFunction(const void* function, uint64_t nanoseconds)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(function);
    const uint64_t hash = KeyOf(function, nullptr);
    for (int probe = 0; probe < kFunctionProbes; ++probe)
    {
        FunctionEntry& entry = m_Functions[(hash + uint64_t(probe)) % kFunctionEntries];
        uintptr_t held = entry.function.load(std::memory_order_relaxed);
        // A free entry is taken by one thread; another that loses the race
        // reads the winner's function and goes on looking.
        if (held == 0 && entry.function.compare_exchange_strong(held, value, std::memory_order_relaxed))
            held = value;
        if (held == value)
        {
            const uint32_t before = entry.nanoseconds.load(std::memory_order_relaxed);
            entry.nanoseconds.store(Follow(before, nanoseconds), std::memory_order_relaxed);
            return;
        }
    }
    // Every slot the function may take holds another: a program with more
    // than a few dozen job functions. Its new jobs stay at the unknown
    // estimate.
}
