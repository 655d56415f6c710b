/*
 * Builds, walks and frees the tree behind the lock-free block set. The inline operations in the
 * header try the thread's remembered leaves first and come to WalkToLeaf on a miss; Add goes on to
 * MakeLeaf when the walk finds nothing. Nodes are published by compare-and-swap and stay until the
 * destructor, which must run after all other use of the set has ended.
 */
#include "Runtime/Allocator/ConcurrentLiveBlockSet.h"

#include <cstdlib>
#include <new>

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<void*>::is_always_lock_free,
              "readers and writers meet in the set without a lock");

namespace
{
// Constant-initialised: sets are built during static initialisation.
std::atomic<uint64_t> gNextSerial{1};

// The child at entry, installed from fresh zero-filled memory when missing. Of
// threads racing to install one, the first wins and the others free theirs.
template <class Child, class Entry> Child* Descend(Entry& entry)
{
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the node's zeroed contents.
    Child* child = entry.load(std::memory_order_acquire);
    if (child != nullptr)
        return child;
    void* memory = calloc(1, sizeof(Child));
    if (memory == nullptr)
        return nullptr;
    Child* made = new (memory) Child();
    // On failure the exchange stores the winner's pointer in child, which is what the last line
    // returns.
    if (entry.compare_exchange_strong(child, made, std::memory_order_acq_rel, std::memory_order_acquire))
        return made;
    free(made);
    return child;
}

template <class N> void FreeChildren(N* node)
{
    for (auto& entry : node->entries)
    {
        auto* child = entry.load(std::memory_order_relaxed);
        if (child == nullptr)
            continue;
        // A leaf has words but no entries, so the recursion ends there.
        if constexpr (requires { child->entries; })
            FreeChildren(child);
        free(child);
    }
}
} // namespace

// The destructor cannot clear other threads' remembered leaves. A fresh serial keeps those stale
// entries from matching a later set built at the same address.
ConcurrentLiveBlockSet::ConcurrentLiveBlockSet() : m_Serial(gNextSerial.fetch_add(1, std::memory_order_relaxed))
{
}

ConcurrentLiveBlockSet::~ConcurrentLiveBlockSet()
{
    for (std::atomic<Level2*>& entry : m_Root)
    {
        Level2* node2 = entry.load(std::memory_order_relaxed);
        if (node2 == nullptr)
            continue;
        FreeChildren(node2);
        free(node2);
    }
}

ConcurrentLiveBlockSet::Leaf* ConcurrentLiveBlockSet::WalkToLeaf(uintptr_t address) const
{
    const LiveBlockPath path = LiveBlockPath::For(address);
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
    // Only a found leaf is remembered, since a missing one may be made later. Keys 6 and 10 both
    // use slot 2 and displace each other.
    if (leaf != nullptr)
        t_CachedLeaves[path.leafKey & (kCachedLeaves - 1)] = {m_Serial, path.leafKey, leaf};
    return leaf;
}

ConcurrentLiveBlockSet::Leaf* ConcurrentLiveBlockSet::MakeLeaf(uintptr_t address)
{
    // When a later level fails, nodes already installed stay for other threads and later calls.
    const LiveBlockPath path = LiveBlockPath::For(address);
    Level2* node2 = Descend<Level2>(m_Root[path.root]);
    if (node2 == nullptr)
        return nullptr;
    Level3* node3 = Descend<Level3>(node2->entries[path.level2]);
    if (node3 == nullptr)
        return nullptr;
    Level4* node4 = Descend<Level4>(node3->entries[path.level3]);
    if (node4 == nullptr)
        return nullptr;
    return Descend<Leaf>(node4->entries[path.level4]);
}
