/*
 * Checks the single-threaded set of block addresses and the memory its tree of nodes takes.
 * Made-up addresses are added, looked up and removed without being read through. The byte and
 * member counts show whether nodes are built only when needed and given back with the last member.
 */
#include "Runtime/Allocator/LiveBlockSet.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
const void* Address(uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

// Cost of one member alone in the set, with one node on each of the five levels: 4104 + 2056 +
// 2056 + 4104 + 264 = 12584 bytes.
const size_t kFullPathBytes = LiveBlockSet::kRootNodeBytes + LiveBlockSet::kLevel2NodeBytes +
                              LiveBlockSet::kLevel3NodeBytes + LiveBlockSet::kLevel4NodeBytes +
                              LiveBlockSet::kLeafNodeBytes;
} // namespace

TEST(LiveBlockSet, NodeSizesAreTheDocumentedOnes)
{
    EXPECT_EQ(4104u, LiveBlockSet::kRootNodeBytes);
    EXPECT_EQ(2056u, LiveBlockSet::kLevel2NodeBytes);
    EXPECT_EQ(2056u, LiveBlockSet::kLevel3NodeBytes);
    EXPECT_EQ(4104u, LiveBlockSet::kLevel4NodeBytes);
    EXPECT_EQ(264u, LiveBlockSet::kLeafNodeBytes);
}

TEST(LiveBlockSet, OnlyExactMembersAreContained)
{
    LiveBlockSet set;
    const uintptr_t base = 0x7f12345678a0;
    ASSERT_TRUE(set.Add(Address(base)));
    EXPECT_TRUE(set.Contains(Address(base)));
    // base is a multiple of 8, so adding 1 to 7 stays within its 8-byte step; the set must not
    // round such an address down to the member.
    for (uintptr_t offset : {1, 2, 4, 7, 8, 16, 4096})
    {
        EXPECT_FALSE(set.Contains(Address(base + offset))) << offset;
        EXPECT_FALSE(set.Contains(Address(base - offset))) << offset;
    }
    // Same low 48 bits, different high bits: never a member.
    EXPECT_FALSE(set.Contains(Address(base | (uintptr_t(1) << 50))));
    EXPECT_EQ(kFullPathBytes, set.GetNodeBytes());
    EXPECT_EQ(1u, set.GetCount());
}

TEST(LiveBlockSet, UntrackableAddressesAreRefused)
{
    LiveBlockSet set;
    EXPECT_FALSE(set.Add(Address(0x1004)));
    EXPECT_FALSE(set.Add(Address(uintptr_t(1) << 48)));
    // A refused address must be turned away before any node is made for it.
    EXPECT_EQ(0u, set.GetNodeBytes());
    EXPECT_EQ(0u, set.GetCount());
}

TEST(LiveBlockSet, RemovingTheLastMemberFreesEveryNode)
{
    LiveBlockSet set;
    // Addresses that share nodes at different depths.
    const uintptr_t addresses[] = {0x10000, 0x10008, 0x14000, 0x800000, 0x7fff00000000, 0x555500001000};
    for (uintptr_t address : addresses)
        ASSERT_TRUE(set.Add(Address(address)));
    // Add answers true for an address that is already there; the count of 6 below shows that it
    // was not counted again.
    ASSERT_TRUE(set.Add(Address(addresses[0]))); // a second add counts once
    EXPECT_EQ(6u, set.GetCount());
    for (uintptr_t address : addresses)
        EXPECT_TRUE(set.Contains(Address(address)));

    for (uintptr_t address : addresses)
    {
        set.Remove(Address(address));
        EXPECT_FALSE(set.Contains(Address(address)));
    }
    EXPECT_EQ(0u, set.GetCount());
    EXPECT_EQ(0u, set.GetNodeBytes());
    set.Remove(Address(0x10000)); // not a member: nothing
    EXPECT_EQ(0u, set.GetNodeBytes());
}
