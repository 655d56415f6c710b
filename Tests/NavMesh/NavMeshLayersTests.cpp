/*
 * Checks the table of navigation mesh layers: what a reset fills in, how a layer's edit type shows
 * up in the type tree, and how the table is stored. Each test works on a fresh object, changes
 * layers through it and then looks at the object, its generated type tree or its serialized bytes.
 * The first three layers are built in, and the remaining ones belong to the user.
 */
#include "Runtime/NavMesh/NavMeshLayers.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class NavMeshLayersTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeNavMeshTestClasses(); }

    ObjectHandle<NavMeshLayers> m_Layers = ProduceForTest<NavMeshLayers>();
};

TEST_F(NavMeshLayersTest, ResetFillsTheBuiltInLayersAndKeepsUserNames)
{
    // A fresh object has no names, so the ones found after the reset must come from it.
    for (int index = 0; index < NavMeshLayers::kLayerCount; ++index)
        EXPECT_EQ(m_Layers->GetLayer(index).name, "") << index;
    NavMeshLayerData water;
    water.name = "Water";
    // Set before the reset, to show that a user layer keeps its name while its cost and edit type
    // get the default values.
    m_Layers->SetLayer(5, water);

    m_Layers->Reset();

    const struct
    {
        const char* name;
        float cost;
        // Works as two bits: 1 leaves the name editable and 2 the cost. So 2 fixes the name, 0
        // fixes both and 3 fixes neither.
        int editType;
    } builtIn[] = {{"Default", 1.0F, 2}, {"Not Walkable", 1.0F, 0}, {"Jump", 2.0F, 2}};
    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ(m_Layers->GetLayer(index).name, builtIn[index].name);
        EXPECT_EQ(m_Layers->GetLayer(index).cost, builtIn[index].cost);
        EXPECT_EQ(m_Layers->GetLayer(index).editType, builtIn[index].editType);
    }
    for (int index = 3; index < NavMeshLayers::kLayerCount; ++index)
    {
        EXPECT_EQ(m_Layers->GetLayer(index).name, index == 5 ? "Water" : "") << index;
        EXPECT_EQ(m_Layers->GetLayer(index).cost, 1.0F) << index;
        EXPECT_EQ(m_Layers->GetLayer(index).editType, 3) << index;
    }
}

TEST_F(NavMeshLayersTest, TypeTreeMarksWhatTheEditTypeForbids)
{
    // Flag 16 marks a field that may not be edited. Edit type 2 lacks the name's bit, so the name
    // gets 16 and the cost 0.
    const struct
    {
        int editType;
        int nameFlags;
        int costFlags;
    } cases[] = {{2, 16, 0}, {0, 16, 16}, {3, 0, 0}, {1, 0, 16}};
    for (const auto& entry : cases)
    {
        NavMeshLayerData layer;
        layer.editType = entry.editType;
        m_Layers->SetLayer(0, layer);
        TypeTree tree;
        GenerateTypeTree(*m_Layers, tree);
        const TypeTree* name = FindTypeTreeChild(tree, "Built-in Layer 0.name");
        const TypeTree* cost = FindTypeTreeChild(tree, "Built-in Layer 0.cost");
        const TypeTree* editType = FindTypeTreeChild(tree, "Built-in Layer 0.editType");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(cost, nullptr);
        ASSERT_NE(editType, nullptr);
        // The name is a string, whose aligned characters raise this flag on their parent whatever
        // the edit type, so it is masked out.
        EXPECT_EQ(name->m_MetaFlag & ~kAnyChildUsesAlignBytesFlag, entry.nameFlags) << entry.editType;
        EXPECT_EQ(cost->m_MetaFlag, entry.costFlags) << entry.editType;
        // The edit type's own flags do not depend on its value, and 17 includes the 16.
        EXPECT_EQ(editType->m_MetaFlag, 17) << entry.editType;
    }
}

TEST_F(NavMeshLayersTest, StoredFormNamesEveryLayerAndRoundTripsByteForByte)
{
    m_Layers->Reset();
    NavMeshLayerData last;
    last.name = "Water";
    last.cost = 3.5F;
    last.editType = 1;
    // 31 is the last index, so a loop that ends too early would lose this layer.
    m_Layers->SetLayer(31, last);

    TypeTree tree;
    GenerateTypeTree(*m_Layers, tree);
    ASSERT_EQ(tree.m_Children.size(), size_t(NavMeshLayers::kLayerCount));
    int index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        const std::string expected =
            index < 3 ? "Built-in Layer " + std::to_string(index) : "User Layer " + std::to_string(index - 3);
        EXPECT_EQ(child.m_Name, expected);
        EXPECT_EQ(child.m_Type, "NavMeshLayerData");
        ++index;
    }
    // User numbering starts again at 0 after the three built-in layers: 31 - 3 = 28.
    EXPECT_EQ(tree.m_Children.back().m_Name, "User Layer 28");

    const std::vector<unsigned char> bytes = WriteObjectToBytes(*m_Layers);
    // The first entry: "Default" (length, bytes, alignment), cost 1, edit type 2.
    const std::vector<unsigned char> first = {7,   0, 0, 0, 'D',  'e',  'f', 'a', 'u', 'l',
                                              't', 0, 0, 0, 0x80, 0x3F, 2,   0,   0,   0};
    // Must hold before the iterator below is advanced by the expected length.
    ASSERT_GE(bytes.size(), first.size());
    // Four length bytes and seven characters make 11, and one byte of padding brings the cost to
    // offset 12. The cost 1.0 is 0x3F800000, lowest byte first.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + first.size()), first);

    // Not reset, so the names checked below can come from the bytes alone.
    ObjectHandle<NavMeshLayers> copy = ProduceForTest<NavMeshLayers>();
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_EQ(WriteObjectToBytes(*copy), bytes);
    EXPECT_EQ(copy->GetLayer(31).name, "Water");
    EXPECT_EQ(copy->GetLayer(31).cost, 3.5F);
    EXPECT_EQ(copy->GetLayer(1).name, "Not Walkable");
}
} // namespace
