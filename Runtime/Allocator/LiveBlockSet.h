#pragma once

// The set of live block addresses of an allocator: a radix tree over 48-bit
// user addresses at 8-byte granularity, so membership is five indexed loads and
// a bit test without touching the block. Only exact registered addresses are
// members: addresses that are not 8-aligned or lie above 2^48 never are.
//
// Levels (address bits):   root 39-47 (512 entries), level 2 31-38 (256),
// level 3 23-30 (256), level 4 14-22 (512), leaf 3-13 (2048 bits, 16 KiB of
// addresses). Every node ends with the count of live blocks below it and is
// freed when that count returns to zero. Node sizes in bytes:
//   root 4104, level 2 2056, level 3 2056, level 4 4104, leaf 264.
// The first block of an empty set therefore costs 12584 bytes of nodes.
//
// Nodes come zero-filled from calloc, never from the engine's own allocators,
// so the set works before main and inside operator new. Not thread-safe: the
// owner locks around every call.

#include <cstddef>
#include <cstdint>

class LiveBlockSet
{
public:
    static constexpr int kAddressBits = 48;
    static constexpr int kGranularityBits = 3;
    static constexpr int kRootBits = 9;
    static constexpr int kLevel2Bits = 8;
    static constexpr int kLevel3Bits = 8;
    static constexpr int kLevel4Bits = 9;
    static constexpr int kLeafBits = 11;

    LiveBlockSet() = default;
    ~LiveBlockSet();
    LiveBlockSet(const LiveBlockSet&) = delete;
    LiveBlockSet& operator=(const LiveBlockSet&) = delete;

    // False when p cannot be tracked (not 8-aligned, above 2^48) or a node
    // cannot be allocated; the set is then unchanged.
    bool Add(const void* p);
    // Nothing when p is not a member.
    void Remove(const void* p);
    bool Contains(const void* p) const;

    // Bytes of all live nodes.
    size_t GetNodeBytes() const { return m_NodeBytes; }
    size_t GetCount() const;

    static const size_t kRootNodeBytes;
    static const size_t kLevel2NodeBytes;
    static const size_t kLevel3NodeBytes;
    static const size_t kLevel4NodeBytes;
    static const size_t kLeafNodeBytes;

private:
    struct Leaf
    {
        uint64_t words[(1u << kLeafBits) / 64];
        size_t count;
    };
    template <class Child, int Bits> struct Node
    {
        Child* entries[1u << Bits];
        size_t count;
    };
    typedef Node<Leaf, kLevel4Bits> Level4;
    typedef Node<Level4, kLevel3Bits> Level3;
    typedef Node<Level3, kLevel2Bits> Level2;
    typedef Node<Level2, kRootBits> Root;

    struct Path;
    static bool Split(const void* p, Path& path);
    void Prune(const Path& path);
    template <class N> N* MakeNode();
    template <class N> void FreeNode(N* node);

    Root* m_Root = nullptr;
    size_t m_NodeBytes = 0;

    friend struct LiveBlockSetSizes;
};
