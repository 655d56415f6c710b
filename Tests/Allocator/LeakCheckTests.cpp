#include "Runtime/Allocator/LeakCheck.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
struct PoolCase
{
    const char* name;
    std::function<void*()> make;
    std::function<void(void*)> release;
};

// Every path of the memory manager that keeps memory for reuse: the thread
// block cache behind operator new and behind the default heap, and a thread's
// temporary block.
const PoolCase kPoolCases[] = {
    {"operator new", [] { return static_cast<void*>(new char[40]); },
     [](void* block) { delete[] static_cast<char*>(block); }},
    {"the default heap", [] { return ORVEX_MALLOC(kMemDefault, 40); },
     [](void* block) { ORVEX_FREE(kMemDefault, block); }},
    {"a temporary block",
     []
     {
         GetMemoryManager().ThreadInitialize(4096);
         return ORVEX_MALLOC(kMemDefaultTemp, 40);
     },
     [](void* block) { ORVEX_FREE(kMemDefaultTemp, block); }},
};
} // namespace

// A block that the engine's memory hands out again after a marked record was
// released to it is reported when lost, under the line that made it, not
// under the record's.
TEST(LeakCheck, ABlockLostAfterAMarkedRecordIsReportedWhereItWasMade)
{
    if (!LeaksAreChecked())
        GTEST_SKIP() << "no leak checker in this build";
    for (const PoolCase& pool : kPoolCases)
    {
        SCOPED_TRACE(pool.name);
        ExpectABlockLostAfterAMarkedRecordReportedWhereItWasMade(pool.make, pool.release);
    }
}
