/*
 * Checks the label-driven memory manager: which allocator a label leads to, who owns a block, what
 * the counters and printed reports say, and how this holds across threads, a fork and static
 * initialisation. The tests share one manager for the whole process, so heap usage is compared
 * with a figure taken shortly before, not with a fixed number. Tests that need a thread's
 * temporary block do their work on helper threads, which leaves the test thread without one.
 * Expected overview texts are rebuilt from the allocators' current figures.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LeakCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Turns a missing allocator into a text, so that a label without one can be compared like the
// others.
const char* AllocatorName(MemLabel label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    return allocator != nullptr ? allocator->GetName() : "(none)";
}

// Runs body on a new thread that has a temporary block of blockSize bytes
// (none for 0).
template <class Body> void OnThread(size_t blockSize, Body body)
{
    // The temporary block belongs to the thread that set it up, so a new thread gives body a known
    // start. Joining before the return lets body use the caller's locals.
    std::thread thread(
        [&]
        {
            if (blockSize != 0)
                GetMemoryManager().ThreadInitialize(blockSize);
            // A failed ASSERT inside body returns from body alone, so the cleanup after it still
            // runs.
            body();
            GetMemoryManager().ThreadCleanup();
        });
    thread.join();
}

std::string Overview(MemLabel label)
{
    std::string text;
    GetMemoryManager().PrintMemoryOverview(text, label);
    return text;
}

// Builds the overview from the same getters a caller can use. The strings made here live on the
// new/delete heap, which keeps no statistics, so building the expected text does not shift the
// figures in the printed one.
std::string ExpectedOverview(MemLabel label)
{
    MemoryManager& manager = GetMemoryManager();
    std::string text = "Memory overview\n\n";
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocatorAt(i);
        char line[256];
        snprintf(line, sizeof(line), "\n[ %s ] used: %uB | peak: %uB | reserved: %uB \n", allocator->GetName(),
                 unsigned(allocator->GetUsedBytes()), unsigned(allocator->GetPeakUsedBytes()),
                 unsigned(allocator->GetReservedBytes()));
        text += line;
        // The heading of the size table follows only the allocator that serves the label. A label
        // without an allocator gives null here, matches none and leaves the heading out.
        if (allocator == manager.GetAllocator(label))
            text += "Size           |  Num Used|  Num Free|\n";
    }
    return text;
}
} // namespace

TEST(MemoryLabels, NumbersAndNames)
{
    EXPECT_EQ(0, kMemDefault);
    EXPECT_EQ(2, kMemNewDelete);
    EXPECT_EQ(29, kMemBaseObject);
    EXPECT_EQ(34, kMemTempOverflow);
    EXPECT_EQ(43, kMemSTL);
    EXPECT_EQ(44, kMemDynamicArray);
    EXPECT_EQ(47, kMemPoolAlloc);
    EXPECT_EQ(50, kMemTypeTree);
    // A temporary label is its plain label plus 74: kMemSTL is 43 and kMemSTLTemp 117, and the
    // last plain label, 72, gives 146.
    EXPECT_EQ(74, kMemDefaultTemp);
    EXPECT_EQ(113, kMemMemoryProfilerStringTemp);
    EXPECT_EQ(117, kMemSTLTemp);
    EXPECT_EQ(146, kMemPS3RSXBuffersTemp);

    EXPECT_STREQ("Default", GetMemLabelName(kMemDefault));
    EXPECT_STREQ("MemLabelSeperator", GetMemLabelName(73));
    EXPECT_STREQ("PS3RSXBuffers", GetMemLabelName(72));
    // Covers the 73 plain labels, 0 to 72. Label 73 is the separator and has no temporary twin.
    for (MemLabel label = 0; label < 73; ++label)
        EXPECT_EQ(std::string(GetMemLabelName(label)) + "Temp", GetMemLabelName(label + kMemTempLabelOffset));
    // 147 is the first number past the last label. Numbers beyond either end share one name, so a
    // report can print any label.
    EXPECT_STREQ("Custom", GetMemLabelName(147));
    EXPECT_STREQ("Custom", GetMemLabelName(1000));
    EXPECT_STREQ("Custom", GetMemLabelName(-1));
}

TEST(MemoryManager, RegistersItsAllocatorsInOrder)
{
    MemoryManager& manager = GetMemoryManager();
    const char* expected[] = {"ALLOC_TEMP_THREAD", "ALLOC_DEFAULT", "IOS new_delete",
                              "ALLOC_GAMEOBJECT",  "ALLOC_GFX",     "ALLOC_PROFILER"};
    // An ASSERT, because the loop below would otherwise index allocators that are not there. The
    // order matters beyond this test: the overview lists the allocators by index.
    ASSERT_EQ(6, manager.GetAllocatorCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(expected[i], manager.GetAllocatorAt(i)->GetName());
    EXPECT_FALSE(manager.GetAllocatorAt(0)->IsGlobalAllocator());
}

TEST(MemoryManager, MapsLabelsToAllocators)
{
    struct Case
    {
        MemLabel label;
        const char* allocator;
    };
    // Plain labels and numbers outside the label range. kMemTempOverflow is a plain label despite
    // its name (34, below the separator), so it leads to the default heap whether or not the
    // thread has a temporary block.
    const Case cases[] = {
        {kMemDefault, "ALLOC_DEFAULT"},
        {kMemPermanent, "ALLOC_DEFAULT"},
        {kMemNewDelete, "IOS new_delete"},
        {kMemMallocFree, "ALLOC_DEFAULT"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemDynamicGeometry, "ALLOC_GFX"},
        {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"},
        {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemTexture, "ALLOC_GFX"},
        {kMemParticles, "ALLOC_DEFAULT"},
        {kMemTextureCache, "ALLOC_DEFAULT"},
        {kMemProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemPS3RSXBuffers, "ALLOC_DEFAULT"},
        {147, "(none)"},
        {5000, "(none)"},
        {-1, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.allocator, AllocatorName(c.label)) << c.label;
}

TEST(MemoryManager, TempLabelsWithoutAThreadBlockUseTheDefaultHeap)
{
    OnThread(
        0,
        []
        {
            MemoryManager& manager = GetMemoryManager();
            EXPECT_EQ(0u, manager.GetThreadTempUsedBytes());
            // The separator label is looked up along with the temporary ones and, without a block,
            // ends at the default heap as they do.
            for (MemLabel label : {kMemMemLabelSeperator, kMemDefaultTemp, kMemBaseObjectTemp, kMemPS3RSXBuffersTemp})
                EXPECT_STREQ("ALLOC_DEFAULT", AllocatorName(label)) << label;

            BaseAllocator* heap = manager.GetAllocator(kMemDefault);
            const size_t used = heap->GetUsedBytes();
            void* p = AllocateWithLabel(200, 16, kMemSTLTemp, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(heap, manager.FindAllocatorContaining(p));
            // Usage grows by exactly the 200 bytes asked for; headers and padding are not part of
            // the figure.
            EXPECT_EQ(used + 200, heap->GetUsedBytes());
            FreeWithLabel(p, kMemSTLTemp);
            EXPECT_EQ(used, heap->GetUsedBytes());
        });
}

TEST(MemoryManager, TempLabelsWithAThreadBlockUseIt)
{
    if (kPoolsBypassed)
        GTEST_SKIP() << "under the leak checker no thread has a temporary block";
    OnThread(4096,
             []
             {
                 MemoryManager& manager = GetMemoryManager();
                 EXPECT_STREQ("ALLOC_TEMP_THREAD", AllocatorName(kMemDefaultTemp));
                 BaseAllocator* temp = manager.GetAllocator(kMemDefaultTemp);
                 // The allocator is shared by name, but its figures are those of the calling
                 // thread's block.
                 EXPECT_EQ(4096u, temp->GetReservedBytes());

                 void* p = AllocateWithLabel(100, 16, kMemDefaultTemp, kAllocateOptionNone, __FILE__, __LINE__);
                 ASSERT_NE(nullptr, p);
                 EXPECT_EQ(100u, manager.GetThreadTempUsedBytes());
                 EXPECT_EQ(temp, manager.FindAllocatorContaining(p));

                 // A second initialisation keeps the block.
                 manager.ThreadInitialize(65536);
                 EXPECT_EQ(4096u, temp->GetReservedBytes());

                 // p is the newest temporary allocation and the block has room behind it, so it
                 // grows where it stands: the address stays and usage goes from 100 to 300.
                 void* q = ReallocateWithLabel(p, 300, 16, kMemDefaultTemp, kAllocateOptionNone, __FILE__, __LINE__);
                 EXPECT_EQ(p, q);
                 EXPECT_EQ(300u, manager.GetThreadTempUsedBytes());
                 FreeWithLabel(q, kMemDefaultTemp);
                 EXPECT_EQ(0u, manager.GetThreadTempUsedBytes());
             });
    // The test thread itself has no block.
    EXPECT_EQ(0u, GetMemoryManager().GetThreadTempUsedBytes());
}

TEST(MemoryManager, ThreadCleanupReturnsTempLabelsToTheDefaultHeap)
{
    if (kPoolsBypassed)
        GTEST_SKIP() << "under the leak checker no thread has a temporary block";
    // Starts without a block because the body sets up and cleans up its own. The cleanup that
    // OnThread adds at the end then finds nothing to do either.
    OnThread(0,
             []
             {
                 MemoryManager& manager = GetMemoryManager();
                 manager.ThreadInitialize(8192);
                 EXPECT_STREQ("ALLOC_TEMP_THREAD", AllocatorName(kMemIOTemp));
                 manager.ThreadCleanup();
                 EXPECT_STREQ("ALLOC_DEFAULT", AllocatorName(kMemIOTemp));
                 manager.ThreadCleanup(); // without a block: nothing
             });
}

TEST(MemoryManager, WrongLabelFreesReachTheOwner)
{
    struct Case
    {
        MemLabel allocateLabel;
        MemLabel freeLabel;
    };
    // Pairs of labels that lead to different allocators, crossing the heaps, the new/delete heap
    // and temporary memory in both directions.
    const Case cases[] = {
        {kMemBaseObject, kMemTexture}, {kMemTexture, kMemDefault},  {kMemDefault, kMemNewDelete},
        {kMemNewDelete, kMemDefault},  {kMemProfiler, kMemSTLTemp}, {kMemDefaultTemp, kMemBaseObject},
        {kMemSTLTemp, kMemDefault},    {kMemDefault, kMemIOTemp},
    };
    for (const Case& c : cases)
    {
        // A thread of its own for each case, so that every one starts with an empty temporary
        // block.
        OnThread(4096,
                 [&]
                 {
                     MemoryManager& manager = GetMemoryManager();
                     void* p = AllocateWithLabel(48, 16, c.allocateLabel, kAllocateOptionNone, __FILE__, __LINE__);
                     ASSERT_NE(nullptr, p);
                     BaseAllocator* owner = manager.FindAllocatorContaining(p);
                     // Compared with what the label leads to at this moment, not with a fixed
                     // name, so the case also holds when pools are bypassed and temporary labels
                     // use the default heap.
                     ASSERT_EQ(manager.GetAllocator(c.allocateLabel), owner);
                     const size_t used = owner->GetUsedBytes();
                     // The label names the wrong allocator here; the checks below show that the
                     // block still went back to the one that owns its address.
                     FreeWithLabel(p, c.freeLabel);
                     // The new/delete heap keeps no statistics.
                     if (owner != manager.GetAllocator(kMemNewDelete))
                     {
                         EXPECT_EQ(used - 48, owner->GetUsedBytes()) << c.allocateLabel << " freed as " << c.freeLabel;
                     }
                     // Checked for the new/delete heap too, where no usage figure could show the
                     // release.
                     EXPECT_EQ(nullptr, manager.FindAllocatorContaining(p));
                 });
    }
}

TEST(MemoryManager, UnownedPointersGoToThePlatformHeap)
{
    // Comes from the C heap directly, so no allocator knows it. Reallocation must keep it there,
    // because its block cannot be handed to an allocator that did not make it.
    void* p = malloc(64);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, GetMemoryManager().FindAllocatorContaining(p));
    void* q = ReallocateWithLabel(p, 4096, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(nullptr, GetMemoryManager().FindAllocatorContaining(q));
    FreeWithLabel(q, kMemTexture);
    // Freeing null does nothing.
    FreeWithLabel(nullptr, kMemDefault);
}

TEST(MemoryManager, ZeroSizeAndMayFailRequestsReturnNullSilently)
{
    testing::internal::CaptureStdout();
    // A zero size is not a failure, so it stays silent even without the may-fail option.
    EXPECT_EQ(nullptr, AllocateWithLabel(0, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
    EXPECT_EQ(nullptr, AllocateWithLabel(size_t(1) << 31, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory,
                                         __FILE__, __LINE__));
    // No allocator stands behind label 200, so even 16 bytes cannot be served. The option
    // suppresses the report for this cause as it does for the 2 GiB request above.
    EXPECT_EQ(nullptr, AllocateWithLabel(16, 16, 200, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(MemoryManager, LabelledAllocationsCountOnTheirAllocator)
{
    BaseAllocator* gfx = GetMemoryManager().GetAllocator(kMemVertexData);
    const size_t used = gfx->GetUsedBytes();
    void* p = ORVEX_MALLOC(kMemVertexData, 1000);
    void* q = ORVEX_MALLOC_ALIGNED(kMemVertexData, 24, 64);
    ASSERT_TRUE(p && q);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % 64);
    // 1000 + 24 = 1024: the padding needed for the 64-byte alignment is not counted.
    EXPECT_EQ(used + 1024, gfx->GetUsedBytes());
    // At least, not equal: earlier tests may have pushed the peak higher.
    EXPECT_GE(gfx->GetPeakUsedBytes(), used + 1024);
    ORVEX_FREE(kMemVertexData, q);
    ORVEX_FREE(kMemVertexData, p);
    EXPECT_EQ(used, gfx->GetUsedBytes());
}

TEST(MemoryManager, EachThreadCountsItsOwnEngineAllocations)
{
    // Every call that asks for memory counts, temporary and failing ones too;
    // a zero size and a release do not.
    const unsigned long before = GetThreadEngineAllocationCount();
    void* p = AllocateWithLabel(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    void* q = ReallocateWithLabel(p, 256, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    void* none = AllocateWithLabel(0, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    void* refused = AllocateWithLabel(16, 16, 200, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    FreeWithLabel(q, kMemDefault);
    ::operator delete(::operator new(8));
    // Read before the checks, since anything they allocate on this thread would be counted too.
    const unsigned long after = GetThreadEngineAllocationCount();
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(nullptr, refused);
    // The four are the first allocation, the reallocation, the refused request and the operator
    // new.
    EXPECT_EQ(before + 4, after);

    // A thread's allocations, temporary-block ones included, stay on its own
    // count: the main thread's does not move while the other allocates.
    std::atomic<int> stage{0};
    unsigned long otherCount = 0;
    std::thread other(
        [&]
        {
            GetMemoryManager().ThreadInitialize(4096);
            // Waits until the main thread has read its count. Yielding allocates nothing, so the
            // wait itself leaves no mark on this thread's figure.
            while (stage.load() != 1)
                std::this_thread::yield();
            const unsigned long start = GetThreadEngineAllocationCount();
            FreeWithLabel(AllocateWithLabel(100, 16, kMemDefaultTemp, kAllocateOptionNone, __FILE__, __LINE__),
                          kMemDefaultTemp);
            FreeWithLabel(AllocateWithLabel(100, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__),
                          kMemDefault);
            // Written before stage becomes 2 and read by the main thread only after the join, so a
            // plain variable is enough.
            otherCount = GetThreadEngineAllocationCount() - start;
            stage.store(2);
            GetMemoryManager().ThreadCleanup();
        });
    // Read after the thread object was made, because starting a thread may allocate on this
    // thread.
    const unsigned long mainBefore = GetThreadEngineAllocationCount();
    stage.store(1);
    while (stage.load() != 2)
        std::this_thread::yield();
    const unsigned long mainAfter = GetThreadEngineAllocationCount();
    other.join();
    // One allocation from the temporary block and one from the default heap; the two releases add
    // nothing.
    EXPECT_EQ(2u, otherCount);
    EXPECT_EQ(mainBefore, mainAfter);
}

// Every thread's allocations reach the process's count, a live thread's
// listed under its name, an ended thread's kept; a fork's child lists only
// the forking thread.
TEST(MemoryManager, EveryThreadsEngineAllocationsAreCounted)
{
    // Stage 1 says that the other thread has made its five allocations; stage 2 lets it end. In
    // between it stays alive, so it can be listed and is running at the fork.
    std::atomic<int> stage{0};
    std::thread other(
        [&]
        {
            // Linux keeps at most 15 characters of a thread name; these 13 fit, so the comparison
            // below can be exact.
            pthread_setname_np(pthread_self(), "CountedThread");
            for (int i = 0; i < 5; ++i)
                ::operator delete(::operator new(32));
            stage.store(1);
            while (stage.load() != 2)
                std::this_thread::yield();
        });
    while (stage.load() != 1)
        std::this_thread::yield();
    ThreadEngineAllocations threads[64];
    const size_t listed = GetEngineAllocationsByThread(threads, 64);
    // Keeps the loop below within the array.
    ASSERT_LE(listed, 64u);
    unsigned long named = 0;
    for (size_t i = 0; i < listed; ++i)
        if (std::string(threads[i].name) == "CountedThread")
            named = threads[i].count;
    EXPECT_EQ(named, 5u);

    // A plain fork while the other thread runs: the child lists itself only.
    const pid_t child = fork();
    if (child == 0)
    {
        ThreadEngineAllocations own[64];
        // Only the forking thread exists in the child, and it has a new thread ID there. The entry
        // must carry that ID, not the one from the parent.
        const bool alone = GetEngineAllocationsByThread(own, 64) == 1 && own[0].threadID == gettid();
        // Leaves without running exit handlers or static destructors, so the child does not repeat
        // the parent's shutdown or print test results. The exit status carries the answer back.
        std::_Exit(alone ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // An ended thread's count stays in the process's count.
    const unsigned long mainBefore = GetThreadEngineAllocationCount();
    const unsigned long before = GetEngineAllocationCount();
    stage.store(2);
    other.join();
    // Makes one allocation on a thread that has ended before the counts are read again.
    std::thread([] { ::operator delete(::operator new(16)); }).join();
    const unsigned long mainAfter = GetThreadEngineAllocationCount();
    // What starting the thread allocates here shows in both differences, so the process's count
    // may exceed the main thread's by just the one operator new.
    EXPECT_EQ(GetEngineAllocationCount() - before, mainAfter - mainBefore + 1);
}

namespace
{
// Counts its live instances, so a test can see that constructor and destructor ran. The destructor
// is virtual because the object is deleted through this type.
struct Counted
{
    explicit Counted(int value) : m_Value(value) { ++s_Live; }
    virtual ~Counted() { --s_Live; }
    int m_Value;
    static int s_Live;
};
int Counted::s_Live = 0;

struct Padding
{
    char bytes[40];
};
struct Derived : Padding, Counted
{
    explicit Derived(int value) : Counted(value) {}
};
} // namespace

TEST(MemoryManager, OrvexNewAndDeleteUseTheLabel)
{
    BaseAllocator* gameObjects = GetMemoryManager().GetAllocator(kMemBaseObject);
    const size_t used = gameObjects->GetUsedBytes();
    Counted* counted = OrvexNew<Derived>(kMemBaseObject, 7);
    ASSERT_NE(nullptr, counted);
    EXPECT_EQ(7, counted->m_Value);
    EXPECT_EQ(1, Counted::s_Live);
    // The label's heap is charged for the whole Derived, although the pointer is held as a
    // Counted.
    EXPECT_EQ(used + sizeof(Derived), gameObjects->GetUsedBytes());
    // Deleted through a base that does not start the object.
    OrvexDelete(counted, kMemBaseObject);
    EXPECT_EQ(0, Counted::s_Live);
    // All of sizeof(Derived) must come back, not only the part that the pointer's type describes.
    EXPECT_EQ(used, gameObjects->GetUsedBytes());
}

TEST(MemoryManager, OverviewListsEveryAllocator)
{
    // The heading moves with the label: behind ALLOC_GFX for the first, behind the new/delete heap
    // for the second, and nowhere for 2000, which has no allocator.
    EXPECT_EQ(ExpectedOverview(kMemTexture), Overview(kMemTexture));
    EXPECT_EQ(ExpectedOverview(kMemNewDelete), Overview(kMemNewDelete));
    EXPECT_EQ(ExpectedOverview(2000), Overview(2000));

    const std::string text = Overview(kMemBaseObject);
    // The test thread has no temporary block, so the first allocator's figures are all 0 and can
    // be written out in full.
    EXPECT_EQ(0u, text.find("Memory overview\n\n\n[ ALLOC_TEMP_THREAD ] used: 0B | peak: 0B | reserved: 0B \n"
                            "\n[ ALLOC_DEFAULT ] used: "));
    // kMemBaseObject is served by ALLOC_GAMEOBJECT, so the heading stands between its line and
    // that of ALLOC_GFX.
    EXPECT_NE(std::string::npos, text.find("reserved: 0B \nSize           |  Num Used|  Num Free|\n\n[ ALLOC_GFX ]"));
}

TEST(MemoryManager, OutOfMemoryReport)
{
    // Taken before the capture starts and before the request fails. A refused request does not
    // change the figures, so the report must contain this very text.
    const std::string overview = ExpectedOverview(kMemTexture);
    testing::internal::CaptureStdout();
    // 1 << 31 is the 2147483648 bytes in the report. The file and line are passed as fixed values
    // so that the expected text does not depend on where this call stands.
    void* p = AllocateWithLabel(size_t(1) << 31, 16, kMemTexture, kAllocateOptionNone, "Some/File.cpp", 12);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, p);

    const std::string report = "Could not allocate memory: System out of memory!\n"
                               "Trying to allocate: 2147483648B with 16 alignment. MemoryLabel: Texture\n"
                               "Allocation happend at: Line:12 in Some/File.cpp\n" +
                               overview;
    // Printed, then logged as a fatal error.
    EXPECT_EQ(report + report + "\n \n(Filename: Some/File.cpp Line: 12)\n\n", output);
}

TEST(MemoryManager, OutOfMemoryReportNamesCustomLabelsAndReallocations)
{
    void* p = AllocateWithLabel(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    testing::internal::CaptureStdout();
    // 3 << 31 is 6442450944, but the report prints sizes as 32-bit numbers, so the text expected
    // below shows the low 32 bits, 2147483648.
    EXPECT_EQ(nullptr, ReallocateWithLabel(p, size_t(3) << 31, 32, kMemDefault, kAllocateOptionNone, "f", 3));
    // Fails for want of an allocator, not of memory: no label 300 exists, so the report calls it
    // Custom.
    EXPECT_EQ(nullptr, AllocateWithLabel(8, 16, 300, kAllocateOptionNone, "g", 4));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("Trying to allocate: 2147483648B with 32 alignment. MemoryLabel: "
                                             "Default\nAllocation happend at: Line:3 in f\n"));
    EXPECT_NE(std::string::npos,
              output.find("Trying to allocate: 8B with 16 alignment. MemoryLabel: Custom\nAllocation happend at: "
                          "Line:4 in g\n"));
    // The failed reallocation left p with its owner, so it is still there to be freed.
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemDefault), GetMemoryManager().FindAllocatorContaining(p));
    FreeWithLabel(p, kMemDefault);
}

namespace
{
// Allocated during static initialisation, before main and before most other
// statics: the first allocations of the process build the manager.
void* gAllocatedBeforeMain = AllocateWithLabel(32, 16, kMemPermanent, kAllocateOptionNone, __FILE__, __LINE__);
// Takes the other way in, through the global operator new, also before main.
int* gNewBeforeMain = new int(11);
} // namespace

TEST(MemoryManager, WorksDuringStaticInitialisation)
{
    MemoryManager& manager = GetMemoryManager();
    ASSERT_NE(nullptr, gAllocatedBeforeMain);
    // Both blocks must belong to the same allocators that the labels lead to now: the manager
    // built for the first allocation is the one still in use.
    EXPECT_EQ(manager.GetAllocator(kMemPermanent), manager.FindAllocatorContaining(gAllocatedBeforeMain));
    EXPECT_EQ(manager.GetAllocator(kMemNewDelete), manager.FindAllocatorContaining(gNewBeforeMain));
    EXPECT_EQ(11, *gNewBeforeMain);
}

TEST(MemoryManager, ConcurrentThreadsKeepOwnershipApart)
{
    const MemLabel labels[] = {kMemDefault, kMemNewDelete, kMemBaseObject, kMemTexture, kMemDefaultTemp};
    std::vector<std::thread> threads;
    // Threads only count their mismatches; the single check after the joins reports them.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                MemoryManager& manager = GetMemoryManager();
                // Threads 0 and 2 get a temporary block and threads 1 and 3 do not, so temporary
                // labels use thread memory and the default heap side by side.
                if (t % 2 == 0)
                    manager.ThreadInitialize(16384);
                std::vector<std::pair<void*, MemLabel>> live;
                unsigned seed = 1234u + unsigned(t);
                for (int i = 0; i < 20000; ++i)
                {
                    // A small generator with a fixed seed for each thread, so every run makes the
                    // same requests per thread and only their interleaving varies. Unsigned
                    // overflow wraps, which the formula relies on.
                    seed = seed * 1103515245u + 12345u;
                    // About two steps in three allocate while fewer than 64 blocks are live; the
                    // others free one. The list therefore climbs to the limit and then hovers just
                    // below it.
                    if (live.size() < 64 && (seed >> 16) % 3 != 0)
                    {
                        const MemLabel label = labels[(seed >> 8) % 5];
                        // Sizes run from 8 to 307 bytes.
                        void* p = AllocateWithLabel(8 + (seed >> 20) % 300, 16, label, kAllocateOptionNone, __FILE__,
                                                    __LINE__);
                        // The owner found by address must be the allocator that the label leads to
                        // on this thread, even while other threads change the same heaps.
                        if (manager.FindAllocatorContaining(p) != manager.GetAllocator(label))
                            ++failures;
                        live.emplace_back(p, label);
                    }
                    else if (!live.empty())
                    {
                        // Newest first, so temporary memory unwinds in order.
                        FreeWithLabel(live.back().first, labels[(seed >> 4) % 5]);
                        live.pop_back();
                    }
                }
                // Everything must be given back before ThreadCleanup, which ends the thread's
                // temporary block. This time each block is freed under the label it was made with.
                while (!live.empty())
                {
                    FreeWithLabel(live.back().first, live.back().second);
                    live.pop_back();
                }
                manager.ThreadCleanup();
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}
