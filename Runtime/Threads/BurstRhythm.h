#pragma once

#include <cstdint>

// Learns when bursts of work come from the times work is seen, to tell when
// the next burst is due: a game's frame submits its jobs at about the same
// point of every frame, one frame period apart. Work seen within a quiet spell
// of the work before belongs to the same burst. A burst is due only while the
// bursts keep a steady period: an interval that differs from the period by
// more than an eighth of it (a frame skipped or late, a pause) starts the
// learning over. Times are nanoseconds of one monotonic clock. Not
// thread-safe.
class BurstRhythm
{
public:
    // The gap after which work begins a new burst.
    static constexpr int64_t kQuietNanoseconds = 2000000;
    // The longest period followed (4 bursts a second).
    static constexpr int64_t kLongestPeriodNanoseconds = 250000000;

    // Notes work seen at `now`; returns whether it begins a burst.
    bool NoteWork(int64_t now);
    // When the next burst is due; 0 while the bursts have no steady period.
    int64_t NextBurst() const { return m_NextBurst; }
    int64_t Period() const { return m_Period; }

private:
    bool m_Seen = false;
    int64_t m_LastWork = 0;
    int64_t m_LastBurst = 0;
    // The smoothed interval between bursts; 0 when unknown.
    int64_t m_Period = 0;
    // The smoothed time of the last burst, from which the next is due.
    int64_t m_Phase = 0;
    int64_t m_NextBurst = 0;
};
