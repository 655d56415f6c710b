#pragma once

// The set of live block addresses of an allocator: a radix tree over 48-bit
// user addresses at 8-byte granularity (levels in LiveBlockPath.h), so
// membership is five indexed loads and a bit test without touching the block.
// Only exact registered addresses are members: addresses that are not 8-aligned
// or lie above 2^48 never are.
//
// A leaf ends with the count of its live blocks, every inner node with the
// count of its child nodes, so adding or removing a block writes one leaf; the
// inner nodes are written only when a node is made or freed. The last leaves
// found are remembered: blocks allocated together mostly share a few leaves,
// and then the walk down the tree is skipped. A node whose count
// returns to zero is freed, up to and including the root. Node sizes in bytes:
//   root 4104, level 2 2056, level 3 2056, level 4 4104, leaf 264.
// The first block of an empty set therefore costs 12584 bytes of nodes.
//
// Nodes come zero-filled from calloc, never from the engine's own allocators,
// so the set works before main and inside operator new. Not thread-safe: the
// owner locks around every call.

#include "Runtime/Allocator/LiveBlockPath.h"

#include <cstddef>
#include <cstdint>

class LiveBlockSet
{
public:
    LiveBlockSet() = default;
    ~LiveBlockSet();
    LiveBlockSet(const LiveBlockSet&) = delete;
    LiveBlockSet& operator=(const LiveBlockSet&) = delete;

    // False when p cannot be tracked (not 8-aligned, above 2^48) or a node
    // cannot be allocated; the set is then unchanged.
    bool Add(const void* p);
    // False (nothing changed) when p is not a member.
    bool Remove(const void* p);
    bool Contains(const void* p) const;

    // Bytes of all live nodes.
    size_t GetNodeBytes() const { return m_NodeBytes; }
    size_t GetCount() const { return m_Count; }

    static const size_t kRootNodeBytes;
    static const size_t kLevel2NodeBytes;
    static const size_t kLevel3NodeBytes;
    static const size_t kLevel4NodeBytes;
    static const size_t kLeafNodeBytes;

private:
    struct Leaf
    {
        uint64_t words[LiveBlockPath::kLeafWords];
        size_t count;
    };
    template <class Child, int Bits> struct Node
    {
        Child* entries[1u << Bits];
        size_t count;
    };
    typedef Node<Leaf, LiveBlockPath::kLevel4Bits> Level4;
    typedef Node<Level4, LiveBlockPath::kLevel3Bits> Level3;
    typedef Node<Level3, LiveBlockPath::kLevel2Bits> Level2;
    typedef Node<Level2, LiveBlockPath::kRootBits> Root;

    // The leaf covering address (which has a path), or null where the path is
    // missing: from the remembered leaves, else down the tree.
    Leaf* FindLeaf(uintptr_t address) const;
    Leaf* WalkToLeaf(uintptr_t address) const;
    // Makes the missing nodes of the path; null (nothing kept) when one cannot
    // be allocated.
    Leaf* MakeLeaf(uintptr_t address);
    // Frees, bottom-up, every node on the path that has no children left.
    void PruneEmpty(uintptr_t address);
    template <class N> N* MakeNode();
    template <class N> void FreeNode(N* node);

    // The last leaves found, by the low bits of their key; a key that matches
    // names a live leaf.
    static constexpr int kCachedLeaves = 4;
    struct CachedLeaf
    {
        uintptr_t key = UINTPTR_MAX;
        Leaf* leaf = nullptr;
    };

    Root* m_Root = nullptr;
    size_t m_NodeBytes = 0;
    size_t m_Count = 0;
    mutable CachedLeaf m_CachedLeaves[kCachedLeaves];

    friend struct LiveBlockSetSizes;
};

inline LiveBlockSet::Leaf* LiveBlockSet::FindLeaf(uintptr_t address) const
{
    const uintptr_t key = LiveBlockPath::LeafKey(address);
    const CachedLeaf& cached = m_CachedLeaves[key & (kCachedLeaves - 1)];
    if (cached.key == key)
        return cached.leaf;
    return WalkToLeaf(address);
}

inline bool LiveBlockSet::Add(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!LiveBlockPath::HasPath(address))
        return false;
    Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr && (leaf = MakeLeaf(address)) == nullptr)
        return false;
    uint64_t& word = leaf->words[LiveBlockPath::Word(address)];
    const uint64_t bit = LiveBlockPath::Bit(address);
    if ((word & bit) != 0)
        return true;
    word |= bit;
    ++leaf->count;
    ++m_Count;
    return true;
}

inline bool LiveBlockSet::Remove(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!LiveBlockPath::HasPath(address))
        return false;
    Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr)
        return false;
    uint64_t& word = leaf->words[LiveBlockPath::Word(address)];
    const uint64_t bit = LiveBlockPath::Bit(address);
    if ((word & bit) == 0)
        return false;
    word &= ~bit;
    --m_Count;
    if (--leaf->count == 0)
        PruneEmpty(address);
    return true;
}

inline bool LiveBlockSet::Contains(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!LiveBlockPath::HasPath(address))
        return false;
    const Leaf* leaf = FindLeaf(address);
    return leaf != nullptr && (leaf->words[LiveBlockPath::Word(address)] & LiveBlockPath::Bit(address)) != 0;
}
