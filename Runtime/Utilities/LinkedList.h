#pragma once

// Intrusive doubly linked lists: the links live inside the listed objects, so
// putting an object in a list or taking it out never allocates and is constant
// time. A list is circular around its own head element; nodes are not owned by
// the list.

// The two links of a listable element; both null while it is in no list. A
// plain (non-virtual) base of the classes that can be listed. Copies start
// unlinked, and an element unlinks itself when destroyed.
class LinkedListElement
{
public:
    LinkedListElement() = default;
    LinkedListElement(const LinkedListElement&) {}
    LinkedListElement& operator=(const LinkedListElement&) { return *this; }
    ~LinkedListElement() { RemoveFromList(); }

    bool IsInList() const { return m_Prev != nullptr; }

    // Joins the neighbours to each other and clears both links; an unlinked
    // element is left alone.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    // Links this element in front of position, unlinking it from any list
    // first. Inserting an element before itself does nothing.
    void InsertBefore(LinkedListElement* position)
    {
        if (position == this)
            return;
        RemoveFromList();
        m_Prev = position->m_Prev;
        m_Next = position;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }

    LinkedListElement* GetPrev() const { return m_Prev; }
    LinkedListElement* GetNext() const { return m_Next; }

private:
    template <class T> friend class List;

    LinkedListElement* m_Prev = nullptr;
    LinkedListElement* m_Next = nullptr;
};

// A list element that points back to the object owning it. An object that
// must be in several lists at once owns one node per list.
template <class T> class ListNode : public LinkedListElement
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    T& operator*() const { return *m_Data; }
    T* operator->() const { return m_Data; }

private:
    T* m_Data;
};

// Iterates the nodes of a List; removing the current node invalidates it, so
// step first when removing while iterating.
template <class T> class ListIterator
{
public:
    explicit ListIterator(LinkedListElement* element = nullptr) : m_Element(element) {}

    T& operator*() const { return static_cast<T&>(*m_Element); }
    T* operator->() const { return static_cast<T*>(m_Element); }
    ListIterator& operator++()
    {
        m_Element = m_Element->GetNext();
        return *this;
    }
    ListIterator& operator--()
    {
        m_Element = m_Element->GetPrev();
        return *this;
    }
    bool operator==(const ListIterator& other) const { return m_Element == other.m_Element; }
    bool operator!=(const ListIterator& other) const { return m_Element != other.m_Element; }

    LinkedListElement* GetElement() const { return m_Element; }

private:
    LinkedListElement* m_Element;
};

// A circular list of T (a LinkedListElement, usually a ListNode<Owner>). The
// head's next is the first node and its prev the last; an empty list has both
// pointing at the head. Not copyable: nodes point at the head. Destroying a
// list unlinks its nodes.
template <class T> class List
{
public:
    typedef ListIterator<T> iterator;

    List()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() { clear(); }

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }
    bool empty() const { return m_Root.m_Next == &m_Root; }
    T& front() { return static_cast<T&>(*m_Root.m_Next); }
    T& back() { return static_cast<T&>(*m_Root.m_Prev); }

    // Appends node after the last node, unlinking it from any list first.
    void push_back(T& node) { node.InsertBefore(&m_Root); }
    // Inserts node before position, unlinking it first.
    void insert(iterator position, T& node) { node.InsertBefore(position.GetElement()); }

    // Moves every node of other, in order, to the end of this list; other
    // ends empty.
    void append(List& other)
    {
        if (&other == this || other.empty())
            return;
        LinkedListElement* first = other.m_Root.m_Next;
        LinkedListElement* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = &other.m_Root;
        other.m_Root.m_Next = &other.m_Root;
    }

    // Unlinks every node (prev and next set to null) and empties the list.
    void clear()
    {
        LinkedListElement* element = m_Root.m_Next;
        while (element != &m_Root)
        {
            LinkedListElement* next = element->m_Next;
            element->m_Prev = nullptr;
            element->m_Next = nullptr;
            element = next;
        }
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }

    // Counts the nodes by walking the list.
    int size() const
    {
        int count = 0;
        for (const LinkedListElement* element = m_Root.m_Next; element != &m_Root; element = element->m_Next)
            ++count;
        return count;
    }

    // Exchanges the nodes of the two lists; both heads stay valid whether
    // either list is empty or not.
    void swap(List& other)
    {
        if (&other == this)
            return;
        LinkedListElement* first = m_Root.m_Next;
        LinkedListElement* last = m_Root.m_Prev;
        const bool wasEmpty = empty();
        TakeNodes(other);
        if (wasEmpty)
        {
            other.m_Root.m_Prev = &other.m_Root;
            other.m_Root.m_Next = &other.m_Root;
        }
        else
        {
            other.m_Root.m_Next = first;
            other.m_Root.m_Prev = last;
            first->m_Prev = &other.m_Root;
            last->m_Next = &other.m_Root;
        }
    }

private:
    // Replaces this list's links with other's nodes (other's head is left
    // stale; the caller resets it).
    void TakeNodes(List& other)
    {
        if (other.empty())
        {
            m_Root.m_Prev = &m_Root;
            m_Root.m_Next = &m_Root;
            return;
        }
        m_Root.m_Next = other.m_Root.m_Next;
        m_Root.m_Prev = other.m_Root.m_Prev;
        m_Root.m_Next->m_Prev = &m_Root;
        m_Root.m_Prev->m_Next = &m_Root;
    }

    LinkedListElement m_Root;
};
