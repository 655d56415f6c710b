/*
 * Limits repeated refusals in the log: the first of a kind from a sender is written in full, and
 * later ones are only counted until a summary line reports them. Log picks the entry by address,
 * port and kind, or one shared overflow entry when the table is full. No timer runs here, so a
 * summary is written only when a later Log or Flush call finds the interval over.
 */
#include "Runtime/Network/Kit/NetKitRefusalLog.h"

#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kOtherSenders[] = "other senders";

std::string From(const NetKitRefusal& refusal)
{
    return refusal.from.empty() ? refusal.sender.ToString() : refusal.from;
}

void WriteRefusal(const NetKitRefusal& refusal, const std::string& message)
{
    LogMessage(message.c_str(), 0, refusal.file, refusal.line, refusal.mode, refusal.instanceID, 0);
}
} // namespace

NetKitRefusalLog::NetKitRefusalLog(UInt64 intervalMs, size_t maximumKinds)
    : m_IntervalMs(intervalMs), m_MaximumKinds(maximumKinds)
{
}

void NetKitRefusalLog::WriteSummary(Followed& followed, const std::string& from, UInt64 nowMs)
{
    // Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
    const unsigned long long seconds = (nowMs - followed.loggedAt + 500) / 1000;
    WriteRefusal(followed.first, Format("%llu more like this from %s in the last %llu s: %s",
                                        static_cast<unsigned long long>(followed.counted), from.c_str(), seconds,
                                        followed.first.message.c_str()));
    followed.counted = 0;
    followed.loggedAt = nowMs;
}

void NetKitRefusalLog::Count(Followed& followed, const std::string& from, UInt64 nowMs) const
{
    ++followed.counted;
    // The refusal that ends the interval is already in the count. The times are unsigned, so nowMs
    // must not lie before loggedAt, or the difference wraps to a huge interval.
    if (nowMs - followed.loggedAt >= m_IntervalMs)
        WriteSummary(followed, from, nowMs);
}

// Returns whether the entry is to be kept. One with a count is summarised and starts a new
// interval, so it goes only after a whole interval without repeats.
bool NetKitRefusalLog::FlushOne(Followed& followed, const std::string& from, UInt64 nowMs) const
{
    if (nowMs - followed.loggedAt < m_IntervalMs)
        return true;
    if (followed.counted == 0)
        return false;
    WriteSummary(followed, from, nowMs);
    return true;
}

void NetKitRefusalLog::Start(Followed& followed, const NetKitRefusal& refusal, UInt64 nowMs)
{
    followed.first = refusal;
    followed.loggedAt = nowMs;
    followed.counted = 0;
    WriteRefusal(refusal, refusal.message);
}

void NetKitRefusalLog::Log(const NetKitRefusal& refusal, UInt64 nowMs)
{
    const Key key(refusal.sender.binaryAddress, refusal.sender.port, refusal.kind);
    auto found = m_Kinds.find(key);
    if (found == m_Kinds.end() && m_Kinds.size() >= m_MaximumKinds)
    {
        // Only a new kind meeting a full table pays for this pass, which may free quiet entries.
        Flush(nowMs);
        found = m_Kinds.find(key);
    }
    if (found != m_Kinds.end())
        Count(found->second, From(found->second.first), nowMs);
    else if (m_Kinds.size() < m_MaximumKinds)
        Start(m_Kinds[key], refusal, nowMs);
    // No room: every kind beyond the table shares one count.
    else if (!m_OverflowStarted)
    {
        m_OverflowStarted = true;
        Start(m_Overflow, refusal, nowMs);
    }
    else
        Count(m_Overflow, kOtherSenders, nowMs);
}

void NetKitRefusalLog::Flush(UInt64 nowMs)
{
    for (auto entry = m_Kinds.begin(); entry != m_Kinds.end();)
    {
        if (FlushOne(entry->second, From(entry->second.first), nowMs))
            ++entry;
        else
            entry = m_Kinds.erase(entry);
    }
    // Once cleared, the next refusal without room is again written in full.
    if (m_OverflowStarted && !FlushOne(m_Overflow, kOtherSenders, nowMs))
        m_OverflowStarted = false;
}

void NetKitRefusalLog::Clear()
{
    // Counts not yet summarised are discarded unwritten.
    m_Kinds.clear();
    m_OverflowStarted = false;
    m_Overflow = Followed();
}
