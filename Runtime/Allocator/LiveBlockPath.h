#pragma once

// Where a block address sits in the live-block radix trees (LiveBlockSet and
// ConcurrentLiveBlockSet): 48-bit user addresses at 8-byte granularity, split
// into the indices of five levels.
//
// Levels (address bits):   root 39-47 (512 entries), level 2 31-38 (256),
// level 3 23-30 (256), level 4 14-22 (512), leaf 3-13 (2048 bits, 16 KiB of
// addresses). Addresses that are not 8-aligned or lie above 2^48 have no path:
// they are never members.

#include <cstddef>
#include <cstdint>

struct LiveBlockPath
{
    static constexpr int kAddressBits = 48;
    static constexpr int kGranularityBits = 3;
    static constexpr int kRootBits = 9;
    static constexpr int kLevel2Bits = 8;
    static constexpr int kLevel3Bits = 8;
    static constexpr int kLevel4Bits = 9;
    static constexpr int kLeafBits = 11;
    static constexpr int kLeafWords = (1 << kLeafBits) / 64;
    // Addresses sharing one leaf share their bits from here up.
    static constexpr int kLeafSpanBits = kGranularityBits + kLeafBits;

    unsigned root;
    unsigned level2;
    unsigned level3;
    unsigned level4;
    // The 64-bit word inside the leaf and the address's bit in it.
    unsigned word;
    uint64_t bit;
    // Names the leaf: equal for every address the leaf covers.
    uintptr_t leafKey;

    // What a lookup that finds its leaf some other way needs: whether the
    // address has a path, its leaf's key, and its word and bit in the leaf.
    static bool HasPath(uintptr_t address)
    {
        return ((address & ((uintptr_t(1) << kGranularityBits) - 1)) | (address >> kAddressBits)) == 0;
    }
    static uintptr_t LeafKey(uintptr_t address) { return address >> kLeafSpanBits; }
    static unsigned Word(uintptr_t address) { return Bits(address, kGranularityBits + 6, kLeafBits - 6); }
    static uint64_t Bit(uintptr_t address) { return uint64_t(1) << Bits(address, kGranularityBits, 6); }

    // The path of an address that has one.
    static LiveBlockPath For(uintptr_t address)
    {
        LiveBlockPath path;
        path.leafKey = LeafKey(address);
        int shift = kGranularityBits;
        const unsigned leafIndex = Bits(address, shift, kLeafBits);
        shift += kLeafBits;
        path.level4 = Bits(address, shift, kLevel4Bits);
        shift += kLevel4Bits;
        path.level3 = Bits(address, shift, kLevel3Bits);
        shift += kLevel3Bits;
        path.level2 = Bits(address, shift, kLevel2Bits);
        shift += kLevel2Bits;
        path.root = Bits(address, shift, kRootBits);
        path.word = leafIndex >> 6;
        path.bit = uint64_t(1) << (leafIndex & 63);
        return path;
    }

private:
    static unsigned Bits(uintptr_t address, int shift, int count)
    {
        return unsigned((address >> shift) & ((uintptr_t(1) << count) - 1));
    }
};

static_assert(LiveBlockPath::kRootBits + LiveBlockPath::kLevel2Bits + LiveBlockPath::kLevel3Bits +
                      LiveBlockPath::kLevel4Bits + LiveBlockPath::kLeafBits + LiveBlockPath::kGranularityBits ==
                  LiveBlockPath::kAddressBits,
              "the levels must cover every address bit");
