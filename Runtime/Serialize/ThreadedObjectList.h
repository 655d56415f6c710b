#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <atomic>
#include <cstddef>
#include <unordered_map>

class Object;

// One object the loading thread reads or has read: its ID, the object once
// produced (null until then, and for good when the read produced nothing),
// and whether the read and the object's AfterLoadThreaded have finished.
struct ThreadedObjectEntry
{
    InstanceID instanceID = 0;
    Object* object = nullptr;
    // Set last by the loading thread, without a lock; the main thread reads
    // it under the integration mutex.
    std::atomic<bool> completed{false};
};

// The persistent manager's list of objects read by the loading thread and
// waiting to be made live on the main thread, in the order the reads began.
// A doubly linked list whose nodes come from a fixed-size pool ("Remapper
// pool", one node per block, 16384-byte bubbles), with an index by ID so that
// a lookup does not walk the list. Entries stay at the same address until
// they are removed. Not thread-safe: the owner guards it with its integration
// mutex.
class ThreadedObjectList
{
public:
    ThreadedObjectList();
    // Releases the nodes; the objects they name are the owner's business.
    ~ThreadedObjectList();
    ThreadedObjectList(const ThreadedObjectList&) = delete;
    ThreadedObjectList& operator=(const ThreadedObjectList&) = delete;

    // Appends an entry for an ID that is not in the list yet (an ID listed
    // twice would be made live twice) and returns it; null only when the
    // pool cannot grow.
    ThreadedObjectEntry* PushBack(InstanceID instanceID);
    // The oldest entry, null for an empty list.
    ThreadedObjectEntry* Front() const;
    // The entry for the ID, null when it is not listed.
    ThreadedObjectEntry* Find(InstanceID instanceID) const;
    // Unlinks the entry and returns its node to the pool; the entry is
    // invalid afterwards.
    void Remove(ThreadedObjectEntry* entry);

    bool IsEmpty() const { return m_Count == 0; }
    std::size_t GetCount() const { return m_Count; }

    // Calls function(entry) for each entry from the front.
    template <class Function> void ForEach(Function function) const
    {
        for (Node* node = m_Root.next; node != &m_Root; node = node->next)
            function(node->entry);
    }

private:
    struct Node
    {
        ThreadedObjectEntry entry;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    static Node* NodeOf(ThreadedObjectEntry* entry);

    // Sentinel of the circular list: its next is the front, its prev the
    // back.
    Node m_Root;
    std::size_t m_Count = 0;
    MemoryPool m_Pool;
    std::unordered_map<InstanceID, Node*> m_Index;
};
