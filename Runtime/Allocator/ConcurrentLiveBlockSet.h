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

    // The leaf covering address (which has a path), or null where the path is
    // missing: from the calling thread's remembered leaves, else down the
    // tree.
    Leaf* FindLeaf(uintptr_t address) const;
    Leaf* WalkToLeaf(uintptr_t address) const;
    // The leaf covering address, made where missing; null when a node cannot
    // be allocated.
    Leaf* MakeLeaf(uintptr_t address);

    // The calling thread's last leaves, by the low bits of their key; serial 0
    // names no set.
    static constexpr int kCachedLeaves = 4;
    struct CachedLeaf
    {
        uint64_t serial;
        uintptr_t key;
        Leaf* leaf;
    };
    static inline constinit thread_local CachedLeaf t_CachedLeaves[kCachedLeaves] = {};

    const uint64_t m_Serial;
    std::atomic<Level2*> m_Root[1u << LiveBlockPath::kRootBits] = {};
};

inline ConcurrentLiveBlockSet::Leaf* ConcurrentLiveBlockSet::FindLeaf(uintptr_t address) const
{
    const uintptr_t key = LiveBlockPath::LeafKey(address);
    const CachedLeaf& cached = t_CachedLeaves[key & (kCachedLeaves - 1)];
    if (cached.key == key && cached.serial == m_Serial)
        return cached.leaf;
    return WalkToLeaf(address);
}

inline bool ConcurrentLiveBlockSet::Add(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!LiveBlockPath::HasPath(address))
        return false;
    Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr && (leaf = MakeLeaf(address)) == nullptr)
        return false;
    leaf->words[LiveBlockPath::Word(address)].fetch_or(LiveBlockPath::Bit(address), std::memory_order_acq_rel);
    return true;
}

inline bool ConcurrentLiveBlockSet::Remove(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!LiveBlockPath::HasPath(address))
        return false;
    Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr)
        return false;
    std::atomic<uint64_t>& word = leaf->words[LiveBlockPath::Word(address)];
    const uint64_t bit = LiveBlockPath::Bit(address);
    // A plain load first: a pointer that is not a member costs no write.
    if ((word.load(std::memory_order_acquire) & bit) == 0)
        return false;
    return (word.fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0;
}

inline bool ConcurrentLiveBlockSet::Contains(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!LiveBlockPath::HasPath(address))
        return false;
    const Leaf* leaf = FindLeaf(address);
    return leaf != nullptr &&
           (leaf->words[LiveBlockPath::Word(address)].load(std::memory_order_acquire) & LiveBlockPath::Bit(address)) !=
               0;
}
