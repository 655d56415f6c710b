/*
 * One atomic result per step, zero from the start as the array is static; relaxed order is enough,
 * because each value stands alone and guards no other data.
 */
#include "Runtime/Audio/Kit/AudioKitFailureInjection.h"

#include <atomic>

namespace
{
std::atomic<int> gInjected[static_cast<int>(AudioKitInjectedStep::Count)];
}

void AudioKitInjectFailure(AudioKitInjectedStep step, int result)
{
    gInjected[static_cast<int>(step)].store(result, std::memory_order_relaxed);
}

void AudioKitClearInjectedFailures()
{
    for (std::atomic<int>& result : gInjected)
        result.store(0, std::memory_order_relaxed);
}

int AudioKitInjectedFailure(AudioKitInjectedStep step)
{
    return gInjected[static_cast<int>(step)].load(std::memory_order_relaxed);
}
