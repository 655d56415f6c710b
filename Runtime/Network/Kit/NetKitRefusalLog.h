#pragma once

// Keeps a remote sender from writing the log at its own pace. The first
// refusal of a kind from a sender is logged as it is; later ones of that kind
// from that sender are counted, and the count is logged as one summary line
// once the interval since the kind was last logged has passed (at the next
// refusal of the kind, or at the next Flush). A kind that stays quiet for a
// whole interval after its last line is forgotten, so that it is logged in
// full when it comes again. The table is bounded: refusals of kinds beyond it
// are counted together. The owner serialises the calls.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <map>
#include <string>
#include <tuple>

// One refusal: who caused it, what it is (the kind: refusals of one kind
// from one sender are counted together) and the log entry it makes.
struct NetKitRefusal
{
    SystemAddress sender;
    std::string kind;
    std::string message;
    // Whom a summary line names: the sender's address when empty.
    std::string from;
    // The entry's source file (a string that outlives the log, such as
    // __FILE__), line, mode word and object.
    const char* file = "";
    int line = 0;
    int mode = 0;
    int instanceID = 0;
};

class NetKitRefusalLog
{
public:
    static constexpr UInt64 kDefaultIntervalMs = 5000;
    static constexpr size_t kDefaultMaximumKinds = 256;

    explicit NetKitRefusalLog(UInt64 intervalMs = kDefaultIntervalMs, size_t maximumKinds = kDefaultMaximumKinds);

    // Logs the refusal, or counts it. nowMs is any millisecond clock that
    // does not run backwards (the kit's).
    void Log(const NetKitRefusal& refusal, UInt64 nowMs);
    // Logs the summaries that are due and forgets quiet kinds.
    void Flush(UInt64 nowMs);
    // Forgets everything, counts not yet summed up among it.
    void Clear();

    // How many kinds from how many senders are being followed.
    size_t GetFollowedKinds() const { return m_Kinds.size(); }

private:
    struct Followed
    {
        NetKitRefusal first;
        // When the kind was last logged (in full or summed up).
        UInt64 loggedAt = 0;
        UInt64 counted = 0;
    };
    typedef std::tuple<UInt32, UInt16, std::string> Key;

    // Logs the kind's first entry afresh.
    static void Start(Followed& followed, const NetKitRefusal& refusal, UInt64 nowMs);
    // Counts one more, and sums the count up when it is due.
    void Count(Followed& followed, const std::string& from, UInt64 nowMs) const;
    // Sums up a due count; false for a kind quiet for a whole interval.
    bool FlushOne(Followed& followed, const std::string& from, UInt64 nowMs) const;
    static void WriteSummary(Followed& followed, const std::string& from, UInt64 nowMs);

    UInt64 m_IntervalMs;
    size_t m_MaximumKinds;
    std::map<Key, Followed> m_Kinds;
    // Refusals of kinds the table had no room for.
    Followed m_Overflow;
    bool m_OverflowStarted = false;
};
