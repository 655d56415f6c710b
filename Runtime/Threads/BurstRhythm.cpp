#include "Runtime/Threads/BurstRhythm.h"

bool BurstRhythm::NoteWork(int64_t now)
{
    const bool begins = !m_Seen || now - m_LastWork >= kQuietNanoseconds;
    m_LastWork = now;
    if (!begins)
        return false;
    const int64_t interval = now - m_LastBurst;
    const bool steady = m_Period > 0 && interval >= m_Period - m_Period / 8 && interval <= m_Period + m_Period / 8;
    if (steady)
    {
        // The phase moves a quarter of the way from the time the burst was
        // due to the time it came, and the period an eighth of the way to
        // the interval: one burst seen late (its thread woke late) moves the
        // next one's due time little.
        const int64_t due = m_Phase + m_Period;
        m_Phase = due + (now - due) / 4;
        m_Period += (interval - m_Period) / 8;
        m_NextBurst = m_Phase + m_Period;
    }
    else
    {
        m_Period = m_Seen && interval <= kLongestPeriodNanoseconds ? interval : 0;
        m_Phase = now;
        m_NextBurst = 0;
    }
    m_Seen = true;
    m_LastBurst = now;
    return true;
}
