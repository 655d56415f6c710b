/*
 * Handles the slow paths of the single-threaded block set: making nodes, walking the tree and
 * freeing what becomes empty. Add reaches MakeLeaf when no leaf covers an address, and Remove
 * reaches PruneEmpty when a leaf loses its last block. Both keep each parent's count equal to its
 * non-null entries, which is what decides when a node can go, and m_NodeBytes follows each node
 * made or pruned.
 */
#include "Runtime/Allocator/LiveBlockSet.h"

#include <cstdlib>

// The node types are private to LiveBlockSet; as its friend, this struct can take their sizes for
// the check and the constants below.
struct LiveBlockSetSizes
{
    static constexpr size_t kRoot = sizeof(LiveBlockSet::Root);
    static constexpr size_t kLevel2 = sizeof(LiveBlockSet::Level2);
    static constexpr size_t kLevel3 = sizeof(LiveBlockSet::Level3);
    static constexpr size_t kLevel4 = sizeof(LiveBlockSet::Level4);
    static constexpr size_t kLeaf = sizeof(LiveBlockSet::Leaf);
};
// With 8-byte pointers the root is 512 * 8 + 8 = 4104 bytes, and a leaf is 32 words * 8 + 8 = 264.
// Other pointer sizes skip the check.
static_assert(sizeof(void*) != 8 || (LiveBlockSetSizes::kRoot == 4104 && LiveBlockSetSizes::kLevel2 == 2056 &&
                                     LiveBlockSetSizes::kLevel3 == 2056 && LiveBlockSetSizes::kLevel4 == 4104 &&
                                     LiveBlockSetSizes::kLeaf == 264),
              "node sizes are documented in the header");

const size_t LiveBlockSet::kRootNodeBytes = LiveBlockSetSizes::kRoot;
const size_t LiveBlockSet::kLevel2NodeBytes = LiveBlockSetSizes::kLevel2;
const size_t LiveBlockSet::kLevel3NodeBytes = LiveBlockSetSizes::kLevel3;
const size_t LiveBlockSet::kLevel4NodeBytes = LiveBlockSetSizes::kLevel4;
const size_t LiveBlockSet::kLeafNodeBytes = LiveBlockSetSizes::kLeaf;

template <class N> N* LiveBlockSet::MakeNode()
{
    // Zero-filled memory is already a valid empty node: null children or clear bits, and a count
    // of 0.
    N* node = static_cast<N*>(calloc(1, sizeof(N)));
    if (node != nullptr)
        m_NodeBytes += sizeof(N);
    return node;
}

template <class N> void LiveBlockSet::FreeNode(N* node)
{
    m_NodeBytes -= sizeof(N);
    free(node);
}

LiveBlockSet::~LiveBlockSet()
{
    // The root is null when nothing was added or the last removal pruned the whole tree.
    if (m_Root == nullptr)
        return;
    for (Level2* node2 : m_Root->entries)
    {
        if (node2 == nullptr)
            continue;
        for (Level3* node3 : node2->entries)
        {
            if (node3 == nullptr)
                continue;
            for (Level4* node4 : node3->entries)
            {
                if (node4 == nullptr)
                    continue;
                // Missing leaves need no test, as free ignores null. The byte count is not kept up
                // here because the set is going away.
                for (Leaf* leaf : node4->entries)
                    free(leaf);
                free(node4);
            }
            free(node3);
        }
        free(node2);
    }
    free(m_Root);
}

namespace
{
// Follows one level of the path, making the child when it is missing; a made
// child counts one up in its parent. Null when the child cannot be made.
template <class Parent, class Child, class Make> Child* DescendOrMake(Parent* parent, unsigned index, Make make)
{
    Child* child = parent->entries[index];
    if (child == nullptr && (child = make()) != nullptr)
    {
        // Entry and count change together and only after the child exists, so a failed allocation
        // leaves the parent as it was.
        parent->entries[index] = child;
        ++parent->count;
    }
    return child;
}
} // namespace

LiveBlockSet::Leaf* LiveBlockSet::WalkToLeaf(uintptr_t address) const
{
    // The address must have passed HasPath: For masks off the bits above 48, so a higher address
    // would land on another block's path.
    const LiveBlockPath path = LiveBlockPath::For(address);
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
    // A miss is not remembered, which lets FindLeaf treat a matching key as a live leaf without a
    // null check.
    if (leaf != nullptr)
        m_CachedLeaves[path.leafKey & (kCachedLeaves - 1)] = {path.leafKey, leaf};
    return leaf;
}

LiveBlockSet::Leaf* LiveBlockSet::MakeLeaf(uintptr_t address)
{
    const LiveBlockPath path = LiveBlockPath::For(address);
    if (m_Root == nullptr && (m_Root = MakeNode<Root>()) == nullptr)
        return nullptr;
    // Stays null if any level fails. If the level 4 node cannot be made in an empty set,
    // PruneEmpty gives back level 3, level 2 and the root, 8216 bytes in all.
    Leaf* leaf = nullptr;
    if (Level2* node2 = DescendOrMake<Root, Level2>(m_Root, path.root, [this] { return MakeNode<Level2>(); }))
    {
        if (Level3* node3 = DescendOrMake<Level2, Level3>(node2, path.level2, [this] { return MakeNode<Level3>(); }))
        {
            if (Level4* node4 =
                    DescendOrMake<Level3, Level4>(node3, path.level3, [this] { return MakeNode<Level4>(); }))
                leaf = DescendOrMake<Level4, Leaf>(node4, path.level4, [this] { return MakeNode<Leaf>(); });
        }
    }
    // Nodes made on the way stay childless when a later one failed.
    if (leaf == nullptr)
        PruneEmpty(address);
    return leaf;
}

void LiveBlockSet::PruneEmpty(uintptr_t address)
{
    if (m_Root == nullptr)
        return;
    const LiveBlockPath path = LiveBlockPath::For(address);
    // The path may break off at any level after a failed MakeLeaf, so each lookup depends on the
    // one above it.
    Level2* node2 = m_Root->entries[path.root];
    Level3* node3 = node2 != nullptr ? node2->entries[path.level2] : nullptr;
    Level4* node4 = node3 != nullptr ? node3->entries[path.level3] : nullptr;
    Leaf* leaf = node4 != nullptr ? node4->entries[path.level4] : nullptr;

    if (leaf != nullptr && leaf->count == 0)
    {
        // The slot may by now hold another leaf with the same low key bits, so it is cleared only
        // if it names this one. Left in place, it would hand FindLeaf a freed leaf.
        CachedLeaf& cached = m_CachedLeaves[path.leafKey & (kCachedLeaves - 1)];
        if (cached.leaf == leaf)
            cached = CachedLeaf();
        FreeNode(leaf);
        node4->entries[path.level4] = nullptr;
        --node4->count;
    }
    // Freeing a child lowers its parent's count, so the order must run from leaf to root. Removing
    // the only block of a set empties every level in turn; a level with another child keeps its
    // count above 0, and so do those above it.
    if (node4 != nullptr && node4->count == 0)
    {
        FreeNode(node4);
        node3->entries[path.level3] = nullptr;
        --node3->count;
    }
    if (node3 != nullptr && node3->count == 0)
    {
        FreeNode(node3);
        node2->entries[path.level2] = nullptr;
        --node2->count;
    }
    if (node2 != nullptr && node2->count == 0)
    {
        FreeNode(node2);
        m_Root->entries[path.root] = nullptr;
        --m_Root->count;
    }
    // A null root returns the set to its initial state, and the next MakeLeaf makes a new one.
    if (m_Root->count == 0)
    {
        FreeNode(m_Root);
        m_Root = nullptr;
    }
}
