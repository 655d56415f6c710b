#include "Runtime/Network/Kit/NetKitClock.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdlib>
#include <thread>

UInt64 GetNetKitTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<UInt64>(now.tv_sec) * 1000u + static_cast<UInt64>(now.tv_nsec) / 1000000u;
}

void NetKitSleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void NetKitRandomBytes(void* data, size_t byteCount)
{
    // Challenges and GUIDs must not be guessable; a failing generator is a
    // broken system, not bad input.
    if (RAND_bytes(static_cast<unsigned char*>(data), static_cast<int>(byteCount)) != 1)
        std::abort();
}
