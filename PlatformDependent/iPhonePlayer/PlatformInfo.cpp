#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

#include <atomic>
#include <unistd.h>

namespace
{
// 0: no override.
std::atomic<int> gProcessorCountOverride{0};
} // namespace

int GetProcessorCount()
{
    const int overrideCount = gProcessorCountOverride.load();
    if (overrideCount > 0)
        return overrideCount;
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

void SetProcessorCountOverride(int count)
{
    gProcessorCountOverride.store(count > 0 ? count : 0);
}
