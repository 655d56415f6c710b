/*
 * Tests an intrusive list: each Item carries its own ListNode, and the list links those nodes
 * without copying or owning the items. A node is therefore in one list at a time, and adding it
 * anywhere moves it there. Tests compare the order through Values and then usually call
 * ExpectConsistent, since a broken backward link would not show in a forward walk. Nodes and lists
 * unlink when destroyed, so either may go first.
 */
#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Item
{
    // The node receives the address of the Item around it, which is how GetData leads from a list
    // entry back to its owner.
    explicit Item(int inValue) : value(inValue), node(this) {}
    int value;
    ListNode<Item> node;
};

typedef List<ListNode<Item>> ItemList;

std::vector<int> Values(ItemList& list)
{
    std::vector<int> values;
    // Dereferencing the iterator gives the node, and the node's own arrow operator reaches the
    // Item, hence the star before the arrow.
    for (ItemList::iterator i = list.begin(); i != list.end(); ++i)
        values.push_back((*i)->value);
    return values;
}

// Walks both directions and checks every link pair.
void ExpectConsistent(ItemList& list)
{
    int forward = 0;
    for (ItemList::iterator i = list.begin(); i != list.end(); ++i)
    {
        // For the last node, GetNext must give the list's end node and not null, so this also
        // checks the link that closes the ring.
        EXPECT_EQ(i->GetNext()->GetPrev(), &*i);
        ++forward;
    }
    int backward = 0;
    // Starts at the last node, and stepping back from the first reaches end() again, which stops
    // the loop. In an empty list the step back from end() stays at end(), so the count is 0.
    for (ItemList::iterator i = --list.end(); i != list.end(); --i)
        ++backward;
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward, list.size());
}
} // namespace

class LinkedListTest : public testing::Test
{
protected:
    // The items are fixture members and outlive the lists, which are local to the test bodies.
    Item a{1};
    Item b{2};
    Item c{3};
    Item d{4};
};

TEST_F(LinkedListTest, PushBackAppendsInOrder)
{
    ItemList list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0);
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.front().GetData(), &a);
    EXPECT_EQ(list.back().GetData(), &c);
    ExpectConsistent(list);

    // Pushing a listed node moves it to the end.
    list.push_back(a.node);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 1}));
    ExpectConsistent(list);
}

TEST_F(LinkedListTest, PushingANodeOfAnotherListMovesIt)
{
    ItemList first;
    ItemList second;
    first.push_back(a.node);
    first.push_back(b.node);
    second.push_back(c.node);
    second.push_back(a.node);
    // The first list was not told about the move: the node was unlinked through its own
    // neighbours.
    EXPECT_EQ(Values(first), (std::vector<int>{2}));
    EXPECT_EQ(Values(second), (std::vector<int>{3, 1}));
    ExpectConsistent(first);
    ExpectConsistent(second);
}

TEST_F(LinkedListTest, RemoveFromList)
{
    ItemList list;
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    b.node.RemoveFromList();
    EXPECT_FALSE(b.node.IsInList());
    EXPECT_EQ(b.node.GetPrev(), nullptr);
    EXPECT_EQ(b.node.GetNext(), nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));

    // Harmless on an unlinked node.
    b.node.RemoveFromList();
    // "b" has just been removed and "d" was never in a list; both calls must leave the list alone.
    d.node.RemoveFromList();
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    ExpectConsistent(list);
}

TEST_F(LinkedListTest, InsertBeforeAPosition)
{
    ItemList list;
    list.push_back(a.node);
    list.push_back(c.node);
    // The position is the second node, "c", so "b" lands between "a" and "c".
    list.insert(++list.begin(), b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    list.insert(list.begin(), d.node);
    EXPECT_EQ(Values(list), (std::vector<int>{4, 1, 2, 3}));
    // Moving a listed node; inserting a node before itself does nothing.
    list.insert(list.end(), d.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
    // Unlinking the node first would destroy the very position it is to be inserted at, so this
    // case has to be caught before that.
    b.node.InsertBefore(&b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
    ExpectConsistent(list);
}

TEST_F(LinkedListTest, AppendMovesEveryNode)
{
    ItemList first;
    ItemList second;
    first.push_back(a.node);
    second.push_back(b.node);
    second.push_back(c.node);
    first.append(second);
    EXPECT_EQ(Values(first), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(second.empty());
    // The second list is empty by now, so nothing may change. The next line appends the list to
    // itself, which must not unlink or double its nodes.
    first.append(second);
    first.append(first);
    EXPECT_EQ(Values(first), (std::vector<int>{1, 2, 3}));
    ExpectConsistent(first);
    ExpectConsistent(second);

    // Into an empty list.
    ItemList third;
    third.append(first);
    EXPECT_EQ(Values(third), (std::vector<int>{1, 2, 3}));
    ExpectConsistent(third);
}

TEST_F(LinkedListTest, ClearUnlinksEveryNode)
{
    ItemList list;
    list.push_back(a.node);
    list.push_back(b.node);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_EQ(b.node.GetNext(), nullptr);
    // A cleared node keeps no trace of the old list and can be added again.
    list.push_back(b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{2}));
}

TEST_F(LinkedListTest, SwapKeepsBothHeadsValid)
{
    ItemList full;
    ItemList empty;
    full.push_back(a.node);
    full.push_back(b.node);

    // The outer nodes point at the end node inside their list object, so a swap must redirect them
    // to the new owner. The emptied list must point at itself, or begin() and end() would differ.
    empty.swap(full);
    EXPECT_EQ(Values(empty), (std::vector<int>{1, 2}));
    EXPECT_TRUE(full.empty());
    EXPECT_EQ(full.begin(), full.end());
    ExpectConsistent(empty);
    ExpectConsistent(full);

    // The same swap with the empty list on the other side.
    empty.swap(full);
    EXPECT_EQ(Values(full), (std::vector<int>{1, 2}));
    EXPECT_TRUE(empty.empty());

    ItemList other;
    other.push_back(c.node);
    full.swap(other);
    EXPECT_EQ(Values(full), (std::vector<int>{3}));
    EXPECT_EQ(Values(other), (std::vector<int>{1, 2}));
    ExpectConsistent(full);
    ExpectConsistent(other);

    ItemList none;
    ItemList alsoNone;
    none.swap(alsoNone);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(alsoNone.empty());
    // Pushing after swapping two empty lists shows that the end node still links correctly.
    none.push_back(d.node);
    EXPECT_EQ(Values(none), (std::vector<int>{4}));
}

TEST_F(LinkedListTest, DestroyedNodesAndListsUnlink)
{
    ItemList list;
    list.push_back(a.node);
    {
        // Placed between "a" and "b", so its destructor has to join two real neighbours: 1, 9, 2
        // becomes 1, 2.
        Item temporary(9);
        list.push_back(temporary.node);
        list.push_back(b.node);
        EXPECT_EQ(list.size(), 3);
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
    ExpectConsistent(list);

    {
        // Here the list goes before its node. Without unlinking, "c" would keep pointers into the
        // destroyed list.
        ItemList scoped;
        scoped.push_back(c.node);
    }
    EXPECT_FALSE(c.node.IsInList());
}
