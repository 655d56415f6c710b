#pragma once

// Waiting for another thread in a test. A test never asserts on how far a
// thread got by some time: it holds the thread at a gate, or it waits for the
// state it needs. The wait below ends as soon as that state holds; its limit
// only turns a hang (a gate never opened, a lost wake-up) into a failure.

#include <chrono>
#include <functional>
#include <thread>

// Far beyond any delay of a loaded machine, in seconds.
constexpr double kTestHangGuardSeconds = 60.0;

// Calls poll until it answers true, sleeping about a millisecond between
// calls; false when the hang guard passed first.
inline bool WaitUntil(const std::function<bool()>& poll, double hangGuardSeconds = kTestHangGuardSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(hangGuardSeconds);
    while (!poll())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
