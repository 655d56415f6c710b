#include "Runtime/Allocator/LiveBlockSet.h"

#include <cstdlib>

static_assert(LiveBlockSet::kRootBits + LiveBlockSet::kLevel2Bits + LiveBlockSet::kLevel3Bits +
                      LiveBlockSet::kLevel4Bits + LiveBlockSet::kLeafBits + LiveBlockSet::kGranularityBits ==
                  LiveBlockSet::kAddressBits,
              "the levels must cover every address bit");

struct LiveBlockSetSizes
{
    static constexpr size_t kRoot = sizeof(LiveBlockSet::Root);
    static constexpr size_t kLevel2 = sizeof(LiveBlockSet::Level2);
    static constexpr size_t kLevel3 = sizeof(LiveBlockSet::Level3);
    static constexpr size_t kLevel4 = sizeof(LiveBlockSet::Level4);
    static constexpr size_t kLeaf = sizeof(LiveBlockSet::Leaf);
};
static_assert(sizeof(void*) != 8 || (LiveBlockSetSizes::kRoot == 4104 && LiveBlockSetSizes::kLevel2 == 2056 &&
                                     LiveBlockSetSizes::kLevel3 == 2056 && LiveBlockSetSizes::kLevel4 == 4104 &&
                                     LiveBlockSetSizes::kLeaf == 264),
              "node sizes are documented in the header");

const size_t LiveBlockSet::kRootNodeBytes = LiveBlockSetSizes::kRoot;
const size_t LiveBlockSet::kLevel2NodeBytes = LiveBlockSetSizes::kLevel2;
const size_t LiveBlockSet::kLevel3NodeBytes = LiveBlockSetSizes::kLevel3;
const size_t LiveBlockSet::kLevel4NodeBytes = LiveBlockSetSizes::kLevel4;
const size_t LiveBlockSet::kLeafNodeBytes = LiveBlockSetSizes::kLeaf;

// Indices of one address on its way down the tree.
struct LiveBlockSet::Path
{
    unsigned root;
    unsigned level2;
    unsigned level3;
    unsigned level4;
    unsigned word;
    uint64_t bit;
    // Filled by Prune's callers: the nodes met on the way, null where missing.
    Level2* node2 = nullptr;
    Level3* node3 = nullptr;
    Level4* node4 = nullptr;
    Leaf* leaf = nullptr;
};

namespace
{
inline unsigned Bits(uintptr_t address, int shift, int count)
{
    return unsigned((address >> shift) & ((uintptr_t(1) << count) - 1));
}
} // namespace

bool LiveBlockSet::Split(const void* p, Path& path)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address & ((uintptr_t(1) << kGranularityBits) - 1)) != 0)
        return false;
    if ((address >> kAddressBits) != 0)
        return false;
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
    return true;
}

template <class N> N* LiveBlockSet::MakeNode()
{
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

// Frees, bottom-up, every node on the path whose count is zero.
void LiveBlockSet::Prune(const Path& path)
{
    if (path.leaf != nullptr && path.leaf->count == 0)
    {
        FreeNode(path.leaf);
        path.node4->entries[path.level4] = nullptr;
    }
    if (path.node4 != nullptr && path.node4->count == 0)
    {
        FreeNode(path.node4);
        path.node3->entries[path.level3] = nullptr;
    }
    if (path.node3 != nullptr && path.node3->count == 0)
    {
        FreeNode(path.node3);
        path.node2->entries[path.level2] = nullptr;
    }
    if (path.node2 != nullptr && path.node2->count == 0)
    {
        FreeNode(path.node2);
        m_Root->entries[path.root] = nullptr;
    }
    if (m_Root != nullptr && m_Root->count == 0)
    {
        FreeNode(m_Root);
        m_Root = nullptr;
    }
}

bool LiveBlockSet::Add(const void* p)
{
    Path path;
    if (!Split(p, path))
        return false;

    if (m_Root == nullptr && (m_Root = MakeNode<Root>()) == nullptr)
        return false;
    path.node2 = m_Root->entries[path.root];
    if (path.node2 == nullptr && (path.node2 = m_Root->entries[path.root] = MakeNode<Level2>()) == nullptr)
    {
        Prune(path);
        return false;
    }
    path.node3 = path.node2->entries[path.level2];
    if (path.node3 == nullptr && (path.node3 = path.node2->entries[path.level2] = MakeNode<Level3>()) == nullptr)
    {
        Prune(path);
        return false;
    }
    path.node4 = path.node3->entries[path.level3];
    if (path.node4 == nullptr && (path.node4 = path.node3->entries[path.level3] = MakeNode<Level4>()) == nullptr)
    {
        Prune(path);
        return false;
    }
    path.leaf = path.node4->entries[path.level4];
    if (path.leaf == nullptr && (path.leaf = path.node4->entries[path.level4] = MakeNode<Leaf>()) == nullptr)
    {
        Prune(path);
        return false;
    }

    uint64_t& word = path.leaf->words[path.word];
    if ((word & path.bit) != 0)
        return true;
    word |= path.bit;
    ++path.leaf->count;
    ++path.node4->count;
    ++path.node3->count;
    ++path.node2->count;
    ++m_Root->count;
    return true;
}

void LiveBlockSet::Remove(const void* p)
{
    Path path;
    if (!Split(p, path) || m_Root == nullptr)
        return;
    if ((path.node2 = m_Root->entries[path.root]) == nullptr)
        return;
    if ((path.node3 = path.node2->entries[path.level2]) == nullptr)
        return;
    if ((path.node4 = path.node3->entries[path.level3]) == nullptr)
        return;
    if ((path.leaf = path.node4->entries[path.level4]) == nullptr)
        return;
    uint64_t& word = path.leaf->words[path.word];
    if ((word & path.bit) == 0)
        return;
    word &= ~path.bit;
    --path.leaf->count;
    --path.node4->count;
    --path.node3->count;
    --path.node2->count;
    --m_Root->count;
    Prune(path);
}

bool LiveBlockSet::Contains(const void* p) const
{
    Path path;
    if (!Split(p, path) || m_Root == nullptr)
        return false;
    const Level2* node2 = m_Root->entries[path.root];
    if (node2 == nullptr)
        return false;
    const Level3* node3 = node2->entries[path.level2];
    if (node3 == nullptr)
        return false;
    const Level4* node4 = node3->entries[path.level3];
    if (node4 == nullptr)
        return false;
    const Leaf* leaf = node4->entries[path.level4];
    if (leaf == nullptr)
        return false;
    return (leaf->words[path.word] & path.bit) != 0;
}

size_t LiveBlockSet::GetCount() const
{
    return m_Root != nullptr ? m_Root->count : 0;
}
