/*
 * Runs small records through TypeTreeTransfer and compares the resulting tree of names, types,
 * sizes, flags and offsets with hand-counted values. Describe wraps a record's Transfer in a root
 * node, and the tests walk the tree by position with Child or by dotted path with
 * FindTypeTreeChild. Direct pointers in a tree lead back into the described value, so that value
 * has to outlive their use. The later tests cover copying trees and generating one from a produced
 * object.
 */
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct FixedFields
{
    SInt32 m_Count = 0;
    float m_Scale = 1;
    Vector3f m_Position;
    bool m_Enabled = false;
    UInt8 m_Layer = 0;
    SInt16 m_Order = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Enabled, "m_Enabled", kEditorDisplaysCheckBoxMask);
        transfer.Transfer(m_Layer, "m_Layer");
        // The expected size adds no padding for this: 22 bytes come before m_Order, and the root
        // still counts 24, not 26. The alignment shows up in the flags alone.
        transfer.Align();
        transfer.Transfer(m_Order, "m_Order");
    }
};

struct WithContainers
{
    FixedFields m_Fixed;
    std::vector<PPtr<Object>> m_References;
    std::map<std::string, SInt32> m_Map;
    std::string m_Text;
    SInt32 m_Version = 0;
    std::vector<UInt8> m_Blob;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Versions the node being described, here the root. The m_Version field below is ordinary
        // data: it stays 0 while the root reports 3.
        transfer.SetVersion(3);
        transfer.Transfer(m_Fixed, "m_Fixed");
        transfer.Transfer(m_References, "m_References");
        transfer.Transfer(m_Map, "m_Map");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Version, "m_Version");
        SInt32 size = SInt32(m_Blob.size());
        transfer.TransferTypelessDataHeader(size, "m_Blob");
        transfer.TransferTypelessData(size, m_Blob.data());
    }
};

// Describes value as the root "Base" node, with offsets inside value.
template <class T> TypeTree Describe(T& value, const char* typeName)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, &value, SInt32(sizeof(T)));
    // Opens the root, so that the fields named by value.Transfer become its children. A null
    // active node after EndTransfer shows that the nested begins and ends balanced as well.
    transfer.BeginTransfer("Base", typeName, &value, 0);
    value.Transfer(transfer);
    transfer.EndTransfer();
    EXPECT_EQ(transfer.GetActiveNode(), nullptr);
    return tree;
}

// Steps through the children one by one. The index must be below m_Children.size(), since stepping
// past the end is undefined, and the reference is good only while node lives.
const TypeTree& Child(const TypeTree& node, std::size_t index)
{
    auto child = node.m_Children.begin();
    std::advance(child, index);
    return *child;
}

TEST(TypeTree, FixedFieldsSumToTheRootSizeWithOffsetsAndFlags)
{
    FixedFields value;
    const TypeTree tree = Describe(value, "FixedFields");
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "FixedFields");
    EXPECT_EQ(tree.m_Index, 0);
    EXPECT_EQ(tree.m_ByteSize, 4 + 4 + 12 + 1 + 1 + 2);
    ASSERT_EQ(tree.m_Children.size(), 6u);

    const TypeTree& count = Child(tree, 0);
    EXPECT_EQ(count.m_Type, "SInt32");
    EXPECT_EQ(count.m_ByteOffset, 0);
    EXPECT_EQ(count.m_Index, 1);

    const TypeTree& position = Child(tree, 2);
    EXPECT_EQ(position.m_Type, "Vector3f");
    EXPECT_EQ(position.m_ByteSize, 12);
    EXPECT_EQ(position.m_MetaFlag, 0x200000);
    EXPECT_EQ(position.m_ByteOffset, SInt32(offsetof(FixedFields, m_Position)));
    ASSERT_EQ(position.m_Children.size(), 3u);
    EXPECT_EQ(Child(position, 2).m_Name, "z");
    EXPECT_EQ(Child(position, 2).m_Type, "float");
    // Children inherit the father's metaflags.
    EXPECT_EQ(Child(position, 2).m_MetaFlag, 0x200000);
    // x and y take four bytes each, so z lies 8 past m_Position.
    EXPECT_EQ(Child(position, 2).m_ByteOffset, SInt32(offsetof(FixedFields, m_Position) + 8));

    EXPECT_EQ(Child(tree, 3).m_Type, "bool");
    EXPECT_EQ(Child(tree, 3).m_MetaFlag, kEditorDisplaysCheckBoxMask);
    // Align marks the last child and the node being described.
    EXPECT_EQ(Child(tree, 4).m_Type, "UInt8");
    EXPECT_EQ(Child(tree, 4).m_MetaFlag, kAlignBytesFlag);
    EXPECT_TRUE(tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    // Align reaches back only: m_Order is transferred after it and gets no flag.
    EXPECT_EQ(Child(tree, 5).m_MetaFlag, 0);

    const TypeTree* z = FindTypeTreeChild(tree, "m_Position.z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->m_DirectPtr, &value.m_Position.z);
    // Each of these paths is wrong in one step, the first by a single missing letter. Both give
    // null, so a near match does not count.
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Positio.z"), nullptr);
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Position.w"), nullptr);
}

TEST(TypeTree, ContainersDescribeOneElementAndAreVariable)
{
    WithContainers value;
    // Five elements, yet the tree holds a single data node: it describes the element type, not the
    // contents. The empty map and blob are described all the same.
    value.m_References.resize(5);
    const TypeTree tree = Describe(value, "WithContainers");
    // Children of variable size make the parent variable, written as -1, while m_Fixed inside it
    // keeps its own 24.
    EXPECT_EQ(tree.m_ByteSize, -1);
    EXPECT_EQ(tree.m_Version, 3);
    // A record without GetTypeString() is named after its C++ type.
    EXPECT_EQ(Child(tree, 0).m_Type, "FixedFields");
    EXPECT_EQ(Child(tree, 0).m_ByteSize, 24);

    const TypeTree& references = Child(tree, 1);
    EXPECT_EQ(references.m_Type, "vector");
    EXPECT_EQ(references.m_ByteSize, -1);
    ASSERT_EQ(references.m_Children.size(), 1u);
    const TypeTree& array = Child(references, 0);
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_Type, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    EXPECT_EQ(array.m_DirectPtr, nullptr);
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(Child(array, 0).m_Name, "size");
    EXPECT_EQ(Child(array, 0).m_Type, "SInt32");
    const TypeTree& data = Child(array, 1);
    EXPECT_EQ(data.m_Name, "data");
    EXPECT_EQ(data.m_Type, "PPtr<Object>");
    EXPECT_EQ(data.m_ByteSize, 8);
    // The element lives outside the object: no offset.
    EXPECT_EQ(data.m_ByteOffset, -1);
    ASSERT_EQ(data.m_Children.size(), 2u);
    EXPECT_EQ(Child(data, 0).m_Name, "m_FileID");
    EXPECT_EQ(Child(data, 1).m_Name, "m_PathID");
    EXPECT_EQ(Child(data, 1).m_MetaFlag, kHideInEditorMask);

    const TypeTree* pair = FindTypeTreeChild(tree, "m_Map.Array.data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    EXPECT_EQ(Child(*pair, 0).m_Type, "string");
    EXPECT_EQ(Child(*pair, 1).m_Name, "second");

    const TypeTree& text = Child(tree, 3);
    EXPECT_EQ(text.m_Type, "string");
    // The alignment flag sits on the string's Array node; the string itself records that a child
    // is aligned.
    EXPECT_TRUE(text.m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    EXPECT_TRUE(Child(text, 0).m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ(Child(Child(text, 0), 1).m_Type, "char");

    // Typeless data is itself the array node, aligned after it.
    const TypeTree& blob = Child(tree, 5);
    EXPECT_EQ(blob.m_Name, "m_Blob");
    EXPECT_EQ(blob.m_Type, "TypelessData");
    EXPECT_EQ(blob.m_IsArray, 1);
    EXPECT_TRUE(blob.m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ(Child(blob, 1).m_Type, "UInt8");
    EXPECT_TRUE(tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag);
}

TEST(TypeTree, AssignmentKeepsOffsetAndDirectPointerCopyKeepsAll)
{
    FixedFields value;
    TypeTree source = Describe(value, "FixedFields");
    // 12, 40 and the address of marker differ from one another and from the source's pointer, so
    // the checks can tell a kept value from a copied one.
    source.m_ByteOffset = 12;
    int marker = 0;
    TypeTree target;
    target.m_ByteOffset = 40;
    target.m_DirectPtr = &marker;
    target = source;
    EXPECT_EQ(target.m_ByteOffset, 40);
    EXPECT_EQ(target.m_DirectPtr, &marker);
    EXPECT_EQ(target.m_Type, "FixedFields");
    ASSERT_EQ(target.m_Children.size(), 6u);
    // Copied children must name their new parent; left pointing into source, m_Father would dangle
    // once source is gone. The next check shows that deeper levels are linked anew too.
    EXPECT_EQ(Child(target, 2).m_Father, &target);
    EXPECT_EQ(Child(Child(target, 2), 0).m_Father, &Child(target, 2));

    const TypeTree copy(source);
    EXPECT_EQ(copy.m_ByteOffset, 12);
    EXPECT_EQ(copy.m_DirectPtr, source.m_DirectPtr);
    EXPECT_EQ(Child(copy, 0).m_Father, &copy);
}

TEST(TypeTree, GeneratedFromAnObjectStartsAtBase)
{
    Object* object = ProduceTestObject(kTestClassSerializable, 0);
    ASSERT_NE(object, nullptr);
    TypeTree tree;
    GenerateTypeTree(*object, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "SerializeTestObject");
    EXPECT_EQ(tree.m_Father, nullptr);
    ASSERT_EQ(tree.m_Children.size(), 4u);
    const TypeTree& value = Child(tree, 0);
    EXPECT_EQ(value.m_Name, "m_Value");
    // Offsets count from the Object pointer, so the subtraction starts there as well; the cast
    // serves only to reach m_Value.
    EXPECT_EQ(value.m_ByteOffset, SInt32(reinterpret_cast<char*>(&static_cast<SerializeTestObject*>(object)->m_Value) -
                                         reinterpret_cast<char*>(object)));
    EXPECT_EQ(Child(tree, 3).m_Type, "vector");
    DestroySingleObject(object);
}
} // namespace
