#pragma once

// A set of live block addresses that any thread may change and query without a
// lock: the same radix tree as LiveBlockSet (levels in LiveBlockPath.h), with
// atomic entries and leaf words. Adding a block is one atomic bit set, removing
// it one atomic test-and-clear, so of two threads removing the same address
// exactly one succeeds, and a removed address is no longer a member for anyone.
//
// Nodes are made on demand (zero-filled from calloc, never from the engine's own
// allocators, so the set works before main and inside operator new); a thread
// that loses the race to install a node frees its own. Nodes are never freed
// while the set lives: a reader may be on its way through any of them. The
// root is part of the set.
//
// Because a leaf never goes away, each thread remembers the last leaf it found
// (tagged with the set's serial number, never reused) and skips the walk down
// the tree while its blocks stay in that leaf.

#include "Runtime/Allocator/LiveBlockPath.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class ConcurrentLiveBlockSet
{
public:
    ConcurrentLiveBlockSet();
    ~ConcurrentLiveBlockSet();
    ConcurrentLiveBlockSet(const ConcurrentLiveBlockSet&) = delete;
    ConcurrentLiveBlockSet& operator=(const ConcurrentLiveBlockSet&) = delete;

    // False when p cannot be tracked (not 8-aligned, above 2^48) or a node
    // cannot be allocated.
    bool Add(const void* p);
    // True when p was a member and this call took it out.
    bool Remove(const void* p);
    bool Contains(const void* p) const;

private:
    struct Leaf
    {
        std::atomic<uint64_t> words[LiveBlockPath::kLeafWords];
    };
    template <class Child, int Bits> struct Node
    {
        std::atomic<Child*> entries[1u << Bits];
    };
    typedef Node<Leaf, LiveBlockPath::kLevel4Bits> Level4;
    typedef Node<Level4, LiveBlockPath::kLevel3Bits> Level3;
    typedef Node<Level3, LiveBlockPath::kLevel2Bits> Level2;

    // The leaf on p's path, or null where the path is missing.
    Leaf* FindLeaf(const LiveBlockPath& path) const;
    // The leaf on p's path, made where missing; null when a node cannot be
    // allocated.
    Leaf* MakeLeaf(const LiveBlockPath& path);

    struct LeafCache
    {
        uint64_t serial;
        uintptr_t leafKey;
        Leaf* leaf;
    };
    // Serial 0 names no set.
    static inline constinit thread_local LeafCache t_LastLeaf = {0, 0, nullptr};

    const uint64_t m_Serial;
    std::atomic<Level2*> m_Root[1u << LiveBlockPath::kRootBits] = {};
};

inline ConcurrentLiveBlockSet::Leaf* ConcurrentLiveBlockSet::FindLeaf(const LiveBlockPath& path) const
{
    if (t_LastLeaf.leafKey == path.leafKey && t_LastLeaf.serial == m_Serial)
        return t_LastLeaf.leaf;
    const Level2* node2 = m_Root[path.root].load(std::memory_order_acquire);
    if (node2 == nullptr)
        return nullptr;
    const Level3* node3 = node2->entries[path.level2].load(std::memory_order_acquire);
    if (node3 == nullptr)
        return nullptr;
    const Level4* node4 = node3->entries[path.level3].load(std::memory_order_acquire);
    if (node4 == nullptr)
        return nullptr;
    Leaf* leaf = node4->entries[path.level4].load(std::memory_order_acquire);
    if (leaf != nullptr)
        t_LastLeaf = {m_Serial, path.leafKey, leaf};
    return leaf;
}

inline bool ConcurrentLiveBlockSet::Add(const void* p)
{
    LiveBlockPath path;
    if (!LiveBlockPath::Split(p, path))
        return false;
    Leaf* leaf = FindLeaf(path);
    if (leaf == nullptr && (leaf = MakeLeaf(path)) == nullptr)
        return false;
    leaf->words[path.word].fetch_or(path.bit, std::memory_order_acq_rel);
    return true;
}

inline bool ConcurrentLiveBlockSet::Remove(const void* p)
{
    LiveBlockPath path;
    if (!LiveBlockPath::Split(p, path))
        return false;
    Leaf* leaf = FindLeaf(path);
    if (leaf == nullptr)
        return false;
    std::atomic<uint64_t>& word = leaf->words[path.word];
    // A plain load first: a pointer that is not a member costs no write.
    if ((word.load(std::memory_order_acquire) & path.bit) == 0)
        return false;
    return (word.fetch_and(~path.bit, std::memory_order_acq_rel) & path.bit) != 0;
}

inline bool ConcurrentLiveBlockSet::Contains(const void* p) const
{
    LiveBlockPath path;
    if (!LiveBlockPath::Split(p, path))
        return false;
    const Leaf* leaf = FindLeaf(path);
    return leaf != nullptr && (leaf->words[path.word].load(std::memory_order_acquire) & path.bit) != 0;
}
