/*
 * Counts notifications in a generation number guarded by a mutex; a ticket is a copy of that
 * number, and a wait ends once the two differ.
 */
#include "Runtime/Threads/WakeEvent.h"

#include <chrono>

WakeEvent::Ticket WakeEvent::GetTicket()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Generation;
}

bool WakeEvent::WaitFor(Ticket ticket, double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Generation != ticket)
        return true;
    // The negated test makes a NaN timeout return at once too.
    if (!(seconds > 0.0))
        return false;
    // A steady clock: a change of the wall clock neither shortens nor
    // stretches the wait.
    const auto timeout =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    return m_Condition.wait_for(lock, timeout, [&] { return m_Generation != ticket; });
}

void WakeEvent::Notify()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Generation;
    }
    m_Condition.notify_all();
}
