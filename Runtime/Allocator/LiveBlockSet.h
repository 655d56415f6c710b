#pragma once

// The set of live block addresses of an allocator: a radix tree over 48-bit
// user addresses at 8-byte granularity (levels in LiveBlockPath.h), so
// membership is five indexed loads and a bit test without touching the block.
// Only exact registered addresses are members: addresses that are not 8-aligned
// or lie above 2^48 never are.
//
// A leaf ends with the count of its live blocks, every inner node with the
// count of its child nodes, so adding or removing a block writes one leaf; the
// inner nodes are written only when a node is made or freed. The last leaf
// found is remembered: blocks allocated together mostly share a leaf, and then
// the walk down the tree is skipped. A node whose count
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

    // The leaf on p's path, or null where the path is missing.
    Leaf* FindLeaf(const LiveBlockPath& path) const;
    // Makes the missing nodes of the path; null (nothing kept) when one cannot
    // be allocated.
    Leaf* MakeLeaf(const LiveBlockPath& path);
    // Frees, bottom-up, every node on the path that has no children left.
    void PruneEmpty(const LiveBlockPath& path);
    template <class N> N* MakeNode();
    template <class N> void FreeNode(N* node);

    Root* m_Root = nullptr;
    size_t m_NodeBytes = 0;
    size_t m_Count = 0;
    // The last leaf found and its key; no key matches while it is null.
    mutable uintptr_t m_CachedLeafKey = UINTPTR_MAX;
    mutable Leaf* m_CachedLeaf = nullptr;

    friend struct LiveBlockSetSizes;
};

inline LiveBlockSet::Leaf* LiveBlockSet::FindLeaf(const LiveBlockPath& path) const
{
    if (path.leafKey == m_CachedLeafKey)
        return m_CachedLeaf;
    if (m_Root == nullptr)
        return nullptr;
    const Level2* node2 = m_Root->entries[path.root];
    if (node2 == nullptr)
        return nullptr;
    const Level3* node3 = node2->entries[path.level2];
    if (node3 == nullptr)
        return nullptr;
    const Level4* node4 = node3->entries[path.level3];
    if (node4 == nullptr)
        return nullptr;
    Leaf* leaf = node4->entries[path.level4];
    if (leaf != nullptr)
    {
        m_CachedLeafKey = path.leafKey;
        m_CachedLeaf = leaf;
    }
    return leaf;
}

inline bool LiveBlockSet::Add(const void* p)
{
    LiveBlockPath path;
    if (!LiveBlockPath::Split(p, path))
        return false;
    Leaf* leaf = FindLeaf(path);
    if (leaf == nullptr && (leaf = MakeLeaf(path)) == nullptr)
        return false;
    uint64_t& word = leaf->words[path.word];
    if ((word & path.bit) != 0)
        return true;
    word |= path.bit;
    ++leaf->count;
    ++m_Count;
    return true;
}

inline bool LiveBlockSet::Remove(const void* p)
{
    LiveBlockPath path;
    if (!LiveBlockPath::Split(p, path))
        return false;
    Leaf* leaf = FindLeaf(path);
    if (leaf == nullptr)
        return false;
    uint64_t& word = leaf->words[path.word];
    if ((word & path.bit) == 0)
        return false;
    word &= ~path.bit;
    --m_Count;
    if (--leaf->count == 0)
        PruneEmpty(path);
    return true;
}

inline bool LiveBlockSet::Contains(const void* p) const
{
    LiveBlockPath path;
    if (!LiveBlockPath::Split(p, path))
        return false;
    const Leaf* leaf = FindLeaf(path);
    return leaf != nullptr && (leaf->words[path.word] & path.bit) != 0;
}
