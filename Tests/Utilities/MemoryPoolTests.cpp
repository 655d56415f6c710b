#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/PoisonChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<std::string> gPoolLog;

void RecordLog(const char* message, const char*, LogType)
{
    gPoolLog.push_back(message);
}

class MemoryPoolLog : public testing::Test
{
protected:
    void SetUp() override
    {
        gPoolLog.clear();
        m_Previous = GetLogCallback();
        SetLogCallback(RecordLog, false);
    }
    void TearDown() override { SetLogCallback(m_Previous, false); }

    LogEntryCallback m_Previous = nullptr;
};

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Tests of how blocks are carved from bubbles and handed out again, which
// the leak checker's build has not (LeakCheck.h).
class MemoryPoolBubbles : public testing::Test
{
protected:
    void SetUp() override
    {
        if (kPoolsBypassed)
            GTEST_SKIP() << "under the leak checker every block is one of its own";
    }
};
} // namespace

TEST_F(MemoryPoolBubbles, BlocksAreCarvedFromBubblesInAddressOrder)
{
    MemoryPool pool(false, "test", 56, 32768, kMemPoolAlloc);
    // The last 8 bytes of each bubble stay unused.
    ASSERT_EQ(585, pool.GetBlocksPerBubble());

    std::vector<void*> blocks;
    for (int i = 0; i < 585; ++i)
        blocks.push_back(pool.Allocate(56));
    EXPECT_EQ(1, pool.GetBubbleCount());
    EXPECT_EQ(0u, Address(blocks[0]) % 16);
    for (int i = 1; i < 585; ++i)
        ASSERT_EQ(Address(blocks[i - 1]) + 56, Address(blocks[i]));

    void* next = pool.Allocate(1);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(2, pool.GetBubbleCount());
    EXPECT_TRUE(Address(next) < Address(blocks[0]) || Address(next) >= Address(blocks[0]) + 32768);
    // Every block back before the pool goes, as its users must (MemoryPool.h).
    pool.DeallocateAll();
}

TEST_F(MemoryPoolBubbles, TheMostRecentlyFreedBlockComesBackFirst)
{
    MemoryPool pool(false, "test", 24, 16384, kMemPoolAlloc);
    void* blocks[5];
    for (void*& block : blocks)
        block = pool.Allocate(24);

    pool.Deallocate(blocks[2]);
    pool.Deallocate(blocks[0]);
    pool.Deallocate(nullptr);
    pool.Deallocate(blocks[4]);
    EXPECT_EQ(blocks[4], pool.Allocate(24));
    EXPECT_EQ(blocks[0], pool.Allocate(24));
    EXPECT_EQ(blocks[2], pool.Allocate(24));
    EXPECT_EQ(1, pool.GetBubbleCount());
    pool.DeallocateAll();
}

struct PoolShape
{
    int requestedBlockSize;
    int bubbleSize;
    int blockSize;
    int blocksPerBubble;
};

class MemoryPoolShape : public MemoryPoolBubbles, public testing::WithParamInterface<PoolShape>
{
};

// Fills two bubbles' worth of blocks completely, frees them in a scrambled
// order and takes them all again: every block comes back exactly once and no
// block overlaps another or leaves its bubble.
TEST_P(MemoryPoolShape, BlocksNeverOverlapAndAreAllReused)
{
    const PoolShape& shape = GetParam();
    MemoryPool pool(false, "test", shape.requestedBlockSize, shape.bubbleSize, kMemPoolAlloc);
    ASSERT_EQ(shape.blockSize, pool.GetBlockSize());
    ASSERT_EQ(shape.blocksPerBubble, pool.GetBlocksPerBubble());

    const int count = 2 * shape.blocksPerBubble;
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < count; ++i)
    {
        unsigned char* block = static_cast<unsigned char*>(pool.Allocate(shape.blockSize));
        ASSERT_NE(nullptr, block);
        memset(block, i & 0xFF, shape.blockSize);
        blocks.push_back(block);
    }
    EXPECT_EQ(2, pool.GetBubbleCount());
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < shape.blockSize; ++b)
            ASSERT_EQ(i & 0xFF, blocks[i][b]) << "block " << i << " byte " << b;

    for (int i = 0; i < count; i += 2)
        pool.Deallocate(blocks[i]);
    for (int i = count - 1; i > 0; i -= 2)
        pool.Deallocate(blocks[i]);

    std::set<unsigned char*> handedOut(blocks.begin(), blocks.end());
    std::set<unsigned char*> reused;
    for (int i = 0; i < count; ++i)
        reused.insert(static_cast<unsigned char*>(pool.Allocate(1)));
    EXPECT_EQ(handedOut, reused);
    EXPECT_EQ(2, pool.GetBubbleCount());
    pool.DeallocateAll();
}

INSTANTIATE_TEST_SUITE_P(MemoryPool, MemoryPoolShape,
                         testing::Values(
                             // Smaller block sizes are raised so that a free block can hold a
                             // pointer.
                             PoolShape{1, 256, int(sizeof(void*)), 256 / int(sizeof(void*))},
                             PoolShape{2, 256, int(sizeof(void*)), 256 / int(sizeof(void*))},
                             PoolShape{4, 256, int(sizeof(void*)), 256 / int(sizeof(void*))}, PoolShape{9, 256, 9, 28},
                             // Links of odd-sized blocks lie off pointer alignment.
                             PoolShape{28, 16384, 28, 585}, PoolShape{236, 65536, 236, 277},
                             PoolShape{56, 32768, 56, 585}));

TEST_F(MemoryPoolLog, ARequestAboveTheBlockSizeIsRefusedAndLogged)
{
    MemoryPool pool(false, "test", 56, 32768, kMemPoolAlloc);
    EXPECT_EQ(nullptr, pool.Allocate(57));
    ASSERT_EQ(1u, gPoolLog.size());
    EXPECT_EQ("requested larger amount than block size! requested: 57, blocksize: 56", gPoolLog[0]);
    // Nothing was taken from the manager, and the pool stays usable.
    EXPECT_EQ(0, pool.GetBubbleCount());
    void* block = pool.Allocate(56);
    EXPECT_NE(nullptr, block);
    pool.Deallocate(block);
}

TEST_F(MemoryPoolLog, ABubbleTooSmallForOneBlockServesNothing)
{
    MemoryPool pool(false, "test", 64, 32, kMemPoolAlloc);
    EXPECT_EQ(0, pool.GetBlocksPerBubble());
    EXPECT_FALSE(gPoolLog.empty());
    EXPECT_EQ(nullptr, pool.Allocate(8));
    EXPECT_EQ(0, pool.GetBubbleCount());
}

TEST_F(MemoryPoolLog, DeallocateAllGivesEveryBubbleBack)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPoolAlloc);
    ASSERT_NE(nullptr, allocator);
    const size_t usedBefore = allocator->GetUsedBytes();
    {
        MemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc);
        for (int i = 0; i < 3 * 256; ++i)
            ASSERT_NE(nullptr, pool.Allocate(16));
        // The leak checker's build has no bubbles, its blocks all the same.
        EXPECT_EQ(kPoolsBypassed ? 0 : 3, pool.GetBubbleCount());
        EXPECT_GE(allocator->GetUsedBytes(), usedBefore + 3 * 4096);

        pool.DeallocateAll();
        EXPECT_EQ(0, pool.GetBubbleCount());
        EXPECT_EQ(usedBefore, allocator->GetUsedBytes());

        // The pool starts over with a fresh bubble.
        void* block = pool.Allocate(16);
        EXPECT_NE(nullptr, block);
        EXPECT_EQ(kPoolsBypassed ? 0 : 1, pool.GetBubbleCount());
        pool.Deallocate(block);
    }
    // With every block back, the destructor releases the rest.
    EXPECT_EQ(usedBefore, allocator->GetUsedBytes());
    EXPECT_TRUE(gPoolLog.empty());
}

// A block that the pool hands out again after a marked record was released
// to it is reported when lost, under the line that made it.
TEST(MemoryPool, UnderTheLeakCheckerABlockLostAfterAMarkedRecordIsReportedWhereItWasMade)
{
    if (!LeaksAreChecked())
        GTEST_SKIP() << "no leak checker in this build";
    static MemoryPool pool(false, "test", 40, 4096, kMemPoolAlloc);
    ExpectABlockLostAfterAMarkedRecordReportedWhereItWasMade([] { return pool.Allocate(40); },
                                                             [](void* block) { pool.Deallocate(block); });
}

// In the build that poisons the pools only the requested bytes of the blocks
// out are addressable in a bubble: a block's bytes past the request, the free
// blocks and the bubble's end past its last block are poisoned.
TEST_F(MemoryPoolBubbles, UnderPoisoningOnlyTheRequestedBytesOfTheBlocksOutAreAddressable)
{
    if (!kPoolsPoisoned)
        GTEST_SKIP() << "the pools poison their memory in the address-pools build only";
    // Six blocks of 32 bytes, and 8 bytes past them.
    MemoryPool pool(false, "test", 32, 200, kMemPoolAlloc);
    char* first = static_cast<char*>(pool.Allocate(20));
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(IsNonePoisoned(first, 20));
    EXPECT_TRUE(IsAllPoisoned(first + 20, 200 - 20));

    char* second = static_cast<char*>(pool.Allocate(32));
    ASSERT_EQ(first + 32, second);
    EXPECT_TRUE(IsNonePoisoned(second, 32));
    pool.Deallocate(first);
    EXPECT_TRUE(IsAllPoisoned(first, 32));
    EXPECT_TRUE(IsNonePoisoned(second, 32));
    pool.Deallocate(second);
    EXPECT_TRUE(IsAllPoisoned(second, 32));
}

namespace
{
// The address of the block a child process loses, inverted so that the leak
// checker takes it for no reference.
uintptr_t gLostBlockInverted = 0;
bool gCheckTheLostBlockAfterExit = false;
constexpr int kLostBlockLine = __LINE__ + 7;

// The pool is made at its first use and destroyed by exit, as the engine's
// static pools are.
[[gnu::noinline]] void LoseABlockOfAStaticPool()
{
    static MemoryPool pool(false, "test", 40, 4096, kMemPoolAlloc);
    void* volatile block = pool.Allocate(40);
    gLostBlockInverted = ~reinterpret_cast<uintptr_t>(block);
}

// Runs after exit's handlers, static destructors included (a program's
// destructor functions come after them): ends the child with 0 when the lost
// block's memory is still allocated under its label.
__attribute__((destructor)) void CheckTheLostBlockAfterExit()
{
    if (!gCheckTheLostBlockAfterExit)
        return;
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPoolAlloc);
    _exit(allocator->Contains(reinterpret_cast<void*>(~gLostBlockInverted)) ? 0 : 1);
}

bool ExitedWithAFailure(int status)
{
    return !testing::ExitedWithCode(0)(status);
}
} // namespace

// A static pool destroyed at exit with a block its user lost leaves the
// block allocated: the leak checker reports it at the line that made it, and
// without the checker it stays counted under its label.
TEST(MemoryPool, ABlockLostFromAStaticPoolOutlivesThePoolsDestruction)
{
    const auto loseABlockAndExit = []
    {
        // On a thread of its own, ended when the checker looks: no stale copy
        // of the lost block's address stays on a live stack.
        std::thread(&LoseABlockOfAStaticPool).join();
        gCheckTheLostBlockAfterExit = !LeaksAreChecked();
        std::exit(0);
    };
    if (LeaksAreChecked())
        EXPECT_EXIT(loseABlockAndExit(), ExitedWithAFailure, "MemoryPoolTests\\.cpp:" + std::to_string(kLostBlockLine));
    else
        EXPECT_EXIT(loseABlockAndExit(), testing::ExitedWithCode(0), "");
}
