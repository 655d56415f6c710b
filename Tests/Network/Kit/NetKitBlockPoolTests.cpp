#include "Runtime/Network/Kit/NetKitBlockPool.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/PoisonChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Tests of how released blocks are kept, which the leak checker's build does
// not (LeakCheck.h).
class NetKitBlockPoolReuse : public testing::Test
{
protected:
    void SetUp() override
    {
        if (kPoolsBypassed)
            GTEST_SKIP() << "under the leak checker every block comes from the heap";
    }
};

// Small blocks made in a scope go back to its pool and come out again; large
// ones, and any made outside a scope, go back to the heap whoever frees them.
TEST_F(NetKitBlockPoolReuse, SmallBlocksInAScopeAreReusedAndTheRestGoToTheHeap)
{
    struct Case
    {
        size_t size;
        bool pooled;
    };
    const Case cases[] = {{0, true},
                          {1, true},
                          {48, true},
                          {NetKitBlockPool::kLargestPooledBytes, true},
                          {NetKitBlockPool::kLargestPooledBytes + 1, false},
                          {64 * 1024, false}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.size);
        NetKitBlockPool pool;
        void* outside = NetKitBlockPool::Allocate(test.size);
        ASSERT_NE(outside, nullptr);
        NetKitBlockPool::Scope scope(pool);
        void* first = NetKitBlockPool::Allocate(test.size);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
        std::memset(first, 0xAB, test.size);
        NetKitBlockPool::Free(first);
        EXPECT_EQ(pool.GetFreeBytes() != 0, test.pooled);
        void* second = NetKitBlockPool::Allocate(test.size);
        if (test.pooled)
        {
            EXPECT_EQ(second, first);
        }
        NetKitBlockPool::Free(second);
        const size_t kept = pool.GetFreeBytes();
        NetKitBlockPool::Free(outside);
        EXPECT_EQ(pool.GetFreeBytes(), kept);
    }
    NetKitBlockPool::Free(nullptr);
}

// A nested scope serves its own pool and gives the outer one back; released
// blocks are kept only up to the pool's maximum.
TEST_F(NetKitBlockPoolReuse, ScopesNestAndKeptBytesAreBounded)
{
    NetKitBlockPool outer, inner;
    std::vector<void*> blocks;
    {
        NetKitBlockPool::Scope outerScope(outer);
        {
            NetKitBlockPool::Scope innerScope(inner);
            NetKitBlockPool::Free(NetKitBlockPool::Allocate(100));
        }
        NetKitBlockPool::Free(NetKitBlockPool::Allocate(10));
        EXPECT_EQ(inner.GetFreeBytes(), 128u);
        EXPECT_EQ(outer.GetFreeBytes(), 64u);
        const size_t count = 2 * NetKitBlockPool::kMaximumFreeBytes / 512;
        for (size_t index = 0; index < count; ++index)
            blocks.push_back(NetKitBlockPool::Allocate(NetKitBlockPool::kLargestPooledBytes));
    }
    for (void* block : blocks)
        NetKitBlockPool::Free(block);
    EXPECT_LE(outer.GetFreeBytes(), NetKitBlockPool::kMaximumFreeBytes);
    EXPECT_GE(outer.GetFreeBytes(), NetKitBlockPool::kMaximumFreeBytes - 512);
}

// Each payload size takes the smallest class that holds it with the block's
// header, at the edges of every class: the payload is written whole and the
// released block is kept as one of that class. In the build that poisons the
// pools the header and the bytes past the payload are poisoned while the
// block is out, the whole block once it is kept, and a heap block's header
// too.
TEST_F(NetKitBlockPoolReuse, EachSizeTakesTheSmallestClassThatHoldsItWithItsHeader)
{
    const size_t headerBytes =
        NetKitBlockPool::kClassBytes * NetKitBlockPool::kClassCount - NetKitBlockPool::kLargestPooledBytes;
    std::vector<size_t> sizes = {0, 1};
    for (size_t classes = 1; classes <= NetKitBlockPool::kClassCount; ++classes)
    {
        const size_t largest = classes * NetKitBlockPool::kClassBytes - headerBytes;
        sizes.push_back(largest);
        if (largest < NetKitBlockPool::kLargestPooledBytes)
            sizes.push_back(largest + 1);
    }
    for (const size_t size : sizes)
    {
        SCOPED_TRACE(size);
        const size_t classBytes = (headerBytes + size + NetKitBlockPool::kClassBytes - 1) /
                                  NetKitBlockPool::kClassBytes * NetKitBlockPool::kClassBytes;
        NetKitBlockPool pool;
        NetKitBlockPool::Scope scope(pool);
        char* payload = static_cast<char*>(NetKitBlockPool::Allocate(size));
        ASSERT_NE(payload, nullptr);
        std::memset(payload, 0xAB, size);
        if (kPoolsPoisoned)
        {
            EXPECT_TRUE(IsAllPoisoned(payload - headerBytes, headerBytes));
            EXPECT_TRUE(IsAllPoisoned(payload + size, classBytes - headerBytes - size));
        }
        NetKitBlockPool::Free(payload);
        EXPECT_EQ(pool.GetFreeBytes(), classBytes);
        if (kPoolsPoisoned)
        {
            EXPECT_TRUE(IsAllPoisoned(payload - headerBytes, classBytes));
        }
    }
    void* large = NetKitBlockPool::Allocate(NetKitBlockPool::kLargestPooledBytes + 1);
    ASSERT_NE(large, nullptr);
    if (kPoolsPoisoned)
    {
        EXPECT_TRUE(IsAllPoisoned(static_cast<char*>(large) - headerBytes, headerBytes));
    }
    NetKitBlockPool::Free(large);
}

// A block that a pool hands out again after a marked record was released to
// it is reported when lost, under the line that made it.
TEST(NetKitBlockPoolTests, UnderTheLeakCheckerABlockLostAfterAMarkedRecordIsReportedWhereItWasMade)
{
    if (!LeaksAreChecked())
        GTEST_SKIP() << "no leak checker in this build";
    static NetKitBlockPool pool;
    ExpectABlockLostAfterAMarkedRecordReportedWhereItWasMade(
        []
        {
            NetKitBlockPool::Scope scope(pool);
            return NetKitBlockPool::Allocate(40);
        },
        [](void* block)
        {
            NetKitBlockPool::Scope scope(pool);
            NetKitBlockPool::Free(block);
        });
}
} // namespace
