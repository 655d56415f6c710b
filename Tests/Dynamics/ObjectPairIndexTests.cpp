#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/ObjectPairIndex.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace
{
// Things whose addresses make the keys, aligned as the kit's actors and
// shapes are.
struct alignas(16) Thing
{
    char bytes[16];
};

// Eight pairs stay while a million others come and go one at a time, each
// under two objects never paired before: the index keeps the room of the
// nine pairs it holds at most, so it neither grows nor allocates.
TEST(ObjectPairIndexTest, PairsThatComeAndGoUnderEverNewKeysDoNotGrowIt)
{
    const int kSide = 1000;
    const int kLive = 8;
    std::vector<Thing> left(kSide);
    std::vector<Thing> right(kSide);
    std::vector<Thing> still(kLive + 1);
    ObjectPairIndex index;
    for (int live = 0; live < kLive; ++live)
        index.Insert({&still[live], &still[live + 1]}, UInt32(live));

    const std::int64_t heap = HeapBytesInUse();
    const unsigned long allocations = GetThreadEngineAllocationCount();
    std::size_t mostBuckets = index.BucketCount();
    int wrong = 0;
    for (int pair = 0; pair < kSide * kSide; ++pair)
    {
        const ObjectPairKey key{&left[pair % kSide], &right[pair / kSide]};
        index.Insert(key, UInt32(kLive));
        wrong += index.Find(key) != UInt32(kLive) ? 1 : 0;
        index.Erase(key);
        wrong += index.Find(key) != ObjectPairIndex::kNone ? 1 : 0;
        mostBuckets = std::max(mostBuckets, index.BucketCount());
    }
    const unsigned long made = GetThreadEngineAllocationCount() - allocations;
    const std::int64_t grown = HeapBytesInUse() - heap;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(made, 0u);
    EXPECT_LT(grown, 64 * 1024);
    EXPECT_LE(mostBuckets, 32u);
    EXPECT_EQ(index.Size(), std::size_t(kLive));
    for (int live = 0; live < kLive; ++live)
        EXPECT_EQ(index.Find({&still[live], &still[live + 1]}), UInt32(live)) << live;
}

// Pairs of a dozen objects (both orders) go in and out at random, up to forty
// at once: after every step each pair in is found with its value and no pair
// out is found, whichever neighbours an erase leaves behind.
TEST(ObjectPairIndexTest, FindsExactlyThePairsInItThroughAnyOrderOfInsertsAndErases)
{
    const int kObjects = 12;
    std::vector<Thing> objects(kObjects);
    const auto keyOf = [&](int a, int b) { return ObjectPairKey{&objects[std::size_t(a)], &objects[std::size_t(b)]}; };
    std::mt19937 random(170);
    ObjectPairIndex index;
    std::map<std::pair<int, int>, UInt32> in;
    for (UInt32 step = 0; step < 20000; ++step)
    {
        const int a = int(random() % kObjects);
        const int b = int(random() % kObjects);
        const auto found = in.find({a, b});
        if (found != in.end())
        {
            index.Erase(keyOf(a, b));
            in.erase(found);
        }
        else if (in.size() < 40)
        {
            index.Insert(keyOf(a, b), step);
            in[{a, b}] = step;
        }
        ASSERT_EQ(index.Size(), in.size()) << "step " << step;
        for (int x = 0; x < kObjects; ++x)
            for (int y = 0; y < kObjects; ++y)
            {
                const auto expected = in.find({x, y});
                ASSERT_EQ(index.Find(keyOf(x, y)), expected != in.end() ? expected->second : ObjectPairIndex::kNone)
                    << "step " << step << ", pair " << x << " " << y;
            }
    }
}

// Room made for a count of pairs takes that many without allocating.
TEST(ObjectPairIndexTest, RoomMadeForPairsTakesThemWithoutAllocating)
{
    std::vector<Thing> objects(101);
    ObjectPairIndex index;
    index.Reserve(100);
    const unsigned long allocations = GetThreadEngineAllocationCount();
    for (std::size_t pair = 0; pair < 100; ++pair)
        index.Insert({&objects[pair], &objects[pair + 1]}, UInt32(pair));
    EXPECT_EQ(GetThreadEngineAllocationCount() - allocations, 0u);
    EXPECT_EQ(index.Find({&objects[99], &objects[100]}), 99u);
}
} // namespace
