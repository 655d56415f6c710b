#include "Runtime/Threads/WakeEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A notification that lands between the ticket and the wait is not lost: the
// wait returns at once however long its timeout.
TEST(WakeEvent, NotificationAfterTheTicketEndsTheWaitAtOnce)
{
    WakeEvent event;
    const WakeEvent::Ticket ticket = event.GetTicket();
    event.Notify();
    EXPECT_TRUE(event.WaitFor(ticket, 3600.0));
    // A ticket taken after the notification waits for the next one.
    const WakeEvent::Ticket later = event.GetTicket();
    EXPECT_FALSE(event.WaitFor(later, 0.0));
    EXPECT_FALSE(event.WaitFor(later, -1.0));
    EXPECT_NE(later, ticket);
}

TEST(WakeEvent, WaiterOnAnotherThreadWakesOnNotify)
{
    WakeEvent event;
    std::atomic<bool> stateChanged{false};
    std::atomic<bool> sawChange{false};
    std::atomic<int> wakeUps{0};
    std::thread waiter(
        [&]
        {
            // The waiter's pattern: ticket, look at the state, wait.
            for (;;)
            {
                const WakeEvent::Ticket ticket = event.GetTicket();
                if (stateChanged.load())
                {
                    sawChange = true;
                    return;
                }
                if (event.WaitFor(ticket, 3600.0))
                    ++wakeUps;
            }
        });
    stateChanged = true;
    event.Notify();
    waiter.join();
    EXPECT_TRUE(sawChange.load());
    EXPECT_LE(wakeUps.load(), 1);
}

// Every waiter is woken, not just one.
TEST(WakeEvent, NotifyWakesEveryWaiter)
{
    WakeEvent event;
    const WakeEvent::Ticket ticket = event.GetTicket();
    std::atomic<int> woken{0};
    std::thread first([&] { woken += event.WaitFor(ticket, 3600.0) ? 1 : 0; });
    std::thread second([&] { woken += event.WaitFor(ticket, 3600.0) ? 1 : 0; });
    event.Notify();
    first.join();
    second.join();
    EXPECT_EQ(woken.load(), 2);
}
