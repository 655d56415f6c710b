/*
 * Checks how native threads attach to the scripting domain through a table with room for four
 * threads. Each attached thread has one entry with a count, so nested attaches need as many
 * detaches, and the entry becomes free at the last one. The tests run the attaching threads in
 * steps set by barriers, collect results in locals and compare them after joining.
 */
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>

namespace
{
TEST(ScriptingThreadAttachTest, AFifthThreadGetsNullWhileFourHoldTheTable)
{
    MonoDomain* domain = GetScriptingRootDomain();
    // Five parties: the four holders and the test thread. Passing the first barrier proves that
    // the table is full, and the second keeps it full until the fifth thread is done.
    std::barrier attached(5);
    std::barrier release(5);
    std::vector<std::thread> holders;
    std::vector<int> results(4, 0);
    for (int index = 0; index < 4; ++index)
    {
        holders.emplace_back(
            [&, index]
            {
                // Each thread writes an element of its own, which is free of data races with int
                // but would not be with the packed bits of std::vector<bool>.
                results[size_t(index)] = AttachToScriptingDomain(domain) != nullptr ? 1 : 0;
                attached.arrive_and_wait();
                release.arrive_and_wait();
                DetachFromScriptingDomain();
            });
    }
    attached.arrive_and_wait();
    // Both values start as the opposite of what is expected, so the checks fail if the thread
    // leaves them untouched.
    void* fifth = reinterpret_cast<void*>(1);
    bool fifthDetached = true;
    std::thread(
        [&]
        {
            fifth = AttachToScriptingDomain(domain);
            fifthDetached = DetachFromScriptingDomain();
        })
        .join();
    // This must come before the joins: the holders wait at this barrier and would otherwise never
    // end.
    release.arrive_and_wait();
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_EQ(results, std::vector<int>(4, 1));
    EXPECT_EQ(fifth, nullptr);
    EXPECT_FALSE(fifthDetached);

    // The table is free again.
    void* later = nullptr;
    std::thread(
        [&]
        {
            later = AttachToScriptingDomain(domain);
            DetachFromScriptingDomain();
        })
        .join();
    EXPECT_NE(later, nullptr);
}

TEST(ScriptingThreadAttachTest, NestedAttachesDetachOnTheLastDetach)
{
    MonoDomain* domain = GetScriptingRootDomain();
    std::vector<int> counts;
    std::string managedResult;
    // A new thread starts without an attach, so the counts do not depend on the state of the test
    // thread.
    std::thread(
        [&]
        {
            AttachToScriptingDomain(domain);
            AttachToScriptingDomain(domain);
            counts.push_back(GetScriptingAttachCount());
            DetachFromScriptingDomain();
            counts.push_back(GetScriptingAttachCount());
            // Still attached: managed code runs.
            managedResult = MonoStringToUTF8(CreateScriptingString("still attached"));
            DetachFromScriptingDomain();
            counts.push_back(GetScriptingAttachCount());
            // One detach too many returns false and leaves the count at 0, which gives the last
            // two zeros.
            counts.push_back(DetachFromScriptingDomain() ? 1 : 0);
        })
        .join();
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(managedResult, "still attached");
}

// A thread whose entry follows a free entry attaches again: it keeps its one
// entry, so its first detach leaves it attached.
TEST(ScriptingThreadAttachTest, AThreadAfterAFreeEntryKeepsOneEntry)
{
    MonoDomain* domain = GetScriptingRootDomain();
    // The threads meet three times: after the first attach, after the second thread's attach, and
    // after the first thread's detach. This fixes which entry each one gets.
    std::barrier step(2);
    std::thread first(
        [&]
        {
            AttachToScriptingDomain(domain);
            step.arrive_and_wait(); // first holds entry 0
            step.arrive_and_wait(); // second holds entry 1
            DetachFromScriptingDomain();
            step.arrive_and_wait(); // entry 0 is free
        });
    std::vector<int> counts;
    std::thread second(
        [&]
        {
            step.arrive_and_wait();
            AttachToScriptingDomain(domain);
            step.arrive_and_wait();
            step.arrive_and_wait();
            // Entry 0 is free and this thread owns entry 1. Taking the first free entry without
            // looking further for its own would give the thread two entries with a count of 1
            // each; the expected 2, 1, 0 shows that entry 1 was counted up.
            AttachToScriptingDomain(domain);
            counts.push_back(GetScriptingAttachCount());
            DetachFromScriptingDomain();
            counts.push_back(GetScriptingAttachCount());
            DetachFromScriptingDomain();
            counts.push_back(GetScriptingAttachCount());
        });
    first.join();
    second.join();
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
}
} // namespace
