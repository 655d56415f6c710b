#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Wakes a thread that waits for some state owned elsewhere to change, without
// polling. The waiter takes a ticket, then looks at the state, and only when
// the state does not let it go on waits with that ticket: a Notify that came
// after the ticket (even one that came before the wait began) ends the wait at
// once, so no change is missed. Every wait is bounded by a timeout, so a
// change whose owner forgot to notify costs at most that long.
//
// The internal lock is a leaf: Notify may be called with any engine lock held,
// and a waiter holds none of its own locks while it waits.
class WakeEvent
{
public:
    typedef std::uint64_t Ticket;

    WakeEvent() = default;
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // Taken before looking at the state the wait depends on.
    Ticket GetTicket();
    // Returns once Notify was called after the ticket was taken (true) or
    // the timeout in seconds has passed (false). A timeout of 0 or less only
    // tells whether a notification came.
    bool WaitFor(Ticket ticket, double seconds);
    // Wakes every waiter whose ticket is older.
    void Notify();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    Ticket m_Generation = 0;
};
