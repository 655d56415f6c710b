/*
 * Keeps entries in arrival order on a circular list around m_Root and, in parallel, by ID in
 * m_Index, so both must change together. PushBack takes a node from the pool and links it at the
 * back. Front and Find hand out pointers into nodes, and Remove turns such a pointer back into its
 * node.
 */
#include "Runtime/Serialize/ThreadedObjectList.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <new>

namespace
{
const int kPoolBubbleSize = 16384;
} // namespace

ThreadedObjectList::ThreadedObjectList()
    : m_Pool(false, "Remapper pool", int(sizeof(Node)), kPoolBubbleSize, kMemSerialization)
{
    // An empty list is the sentinel pointing at itself, so linking and unlinking need no null
    // checks.
    m_Root.next = &m_Root;
    m_Root.prev = &m_Root;
}

ThreadedObjectList::~ThreadedObjectList()
{
    while (!IsEmpty())
        Remove(&m_Root.next->entry);
}

ThreadedObjectList::Node* ThreadedObjectList::NodeOf(ThreadedObjectEntry* entry)
{
    // The entry is the node's first member.
    static_assert(offsetof(Node, entry) == 0);
    return reinterpret_cast<Node*>(entry);
}

ThreadedObjectEntry* ThreadedObjectList::PushBack(InstanceID instanceID)
{
    Assert(m_Index.count(instanceID) == 0);
    void* memory = m_Pool.Allocate(sizeof(Node));
    if (memory == nullptr)
        return nullptr;
    // The pool hands out raw memory, so the node is constructed in place; Remove pairs this with
    // an explicit destructor call.
    Node* node = new (memory) Node();
    node->entry.instanceID = instanceID;
    node->prev = m_Root.prev;
    node->next = &m_Root;
    m_Root.prev->next = node;
    m_Root.prev = node;
    ++m_Count;
    m_Index[instanceID] = node;
    return &node->entry;
}

ThreadedObjectEntry* ThreadedObjectList::Front() const
{
    return IsEmpty() ? nullptr : &m_Root.next->entry;
}

ThreadedObjectEntry* ThreadedObjectList::Find(InstanceID instanceID) const
{
    std::unordered_map<InstanceID, Node*>::const_iterator found = m_Index.find(instanceID);
    return found != m_Index.end() ? &found->second->entry : nullptr;
}

void ThreadedObjectList::Remove(ThreadedObjectEntry* entry)
{
    Node* node = NodeOf(entry);
    std::unordered_map<InstanceID, Node*>::iterator indexed = m_Index.find(entry->instanceID);
    // If an ID was listed twice, the index names the later node, and removing the earlier one must
    // not drop that.
    if (indexed != m_Index.end() && indexed->second == node)
        m_Index.erase(indexed);
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --m_Count;
    node->~Node();
    m_Pool.Deallocate(node);
}
