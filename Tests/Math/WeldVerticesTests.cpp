/*
 * Checks WeldVertices, which merges equal vertices in place, compacts the skin with them, rewrites
 * the indices and fills remap with the new index of each old vertex. It returns true only when
 * something was merged, so false covers both nothing to do and refused input. The tests therefore
 * look at the arrays as well as the result. An empty skin means that positions alone decide.
 */
#include "Runtime/Math/WeldVertices.h"

#include <gtest/gtest.h>

TEST(WeldVertices, MergesRepeatedPositionsKeepingFirstAppearanceOrder)
{
    std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                      Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0)};
    std::vector<BoneInfluence> skin;
    std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5, 5, 4, 3};
    std::vector<int> remap;
    ASSERT_TRUE(WeldVertices(vertices, skin, indices, remap));
    EXPECT_EQ(vertices,
              (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)}));
    // Old vertex 3 repeats 2, and 4 repeats 1, so they take those indices. Vertex 5 is new and
    // gets the next free slot, 3. The indices below are the old ones looked up here: 5, 5, 4, 3 at
    // the end become 3, 3, 1, 2.
    EXPECT_EQ(remap, (std::vector<int>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 3, 1, 2}));
    EXPECT_TRUE(skin.empty());
}

TEST(WeldVertices, NothingToMergeLeavesEverythingAsItWas)
{
    const std::vector<Vector3f> original = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    std::vector<Vector3f> vertices = original;
    std::vector<BoneInfluence> skin;
    std::vector<uint16_t> indices = {2, 1, 0};
    std::vector<int> remap;
    EXPECT_FALSE(WeldVertices(vertices, skin, indices, remap));
    EXPECT_EQ(vertices, original);
    EXPECT_EQ(indices, (std::vector<uint16_t>{2, 1, 0}));
    // Without a merge remap is still filled, with each vertex mapped to itself.
    EXPECT_EQ(remap, (std::vector<int>{0, 1, 2}));

    vertices.clear();
    indices.clear();
    EXPECT_FALSE(WeldVertices(vertices, skin, indices, remap));
    // The three entries left by the previous call must be gone.
    EXPECT_TRUE(remap.empty());
}

TEST(WeldVertices, SkinKeepsVerticesWithDifferentInfluencesApart)
{
    auto influence = [](int bone, float weight)
    {
        BoneInfluence result;
        result.boneIndex[0] = bone;
        result.weight[0] = weight;
        result.boneIndex[1] = bone + 1;
        result.weight[1] = 1.0F - weight;
        return result;
    };
    // All positions are equal, so only the skin can keep these vertices apart.
    std::vector<Vector3f> vertices(4, Vector3f(1, 2, 3));
    std::vector<BoneInfluence> skin = {influence(0, 0.5F), influence(1, 0.5F), influence(0, 0.5000005F),
                                       influence(0, 0.6F)};
    std::vector<uint16_t> indices = {0, 1, 2, 3};
    std::vector<int> remap;
    ASSERT_TRUE(WeldVertices(vertices, skin, indices, remap));
    // Vertex 1 differs in its bones and vertex 3 in its weight. Vertex 2 differs from vertex 0 by
    // only 0.0000005, which counts as equal, so influences are compared with a tolerance.
    EXPECT_EQ(remap, (std::vector<int>{0, 1, 0, 2}));
    ASSERT_EQ(vertices.size(), 3U);
    ASSERT_EQ(skin.size(), 3U);
    EXPECT_EQ(skin[1].boneIndex[0], 1);
    // Old entry 3 has moved to slot 2, in step with its vertex.
    EXPECT_EQ(skin[2].weight[0], 0.6F);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 0, 2}));
}

TEST(WeldVertices, SignedZerosShareABucketAndMerge)
{
    // The hash drops the sign bit of a lone zero, so the two land in one
    // bucket, where the float comparison finds them equal.
    std::vector<Vector3f> vertices = {Vector3f(0.0F, 1.0F, 0.0F), Vector3f(-0.0F, 1.0F, 0.0F)};
    std::vector<BoneInfluence> skin;
    std::vector<uint16_t> indices = {0, 1};
    std::vector<int> remap;
    EXPECT_TRUE(WeldVertices(vertices, skin, indices, remap));
    EXPECT_EQ(remap, (std::vector<int>{0, 0}));
}

TEST(WeldVertices, ManyVerticesAcrossBuckets)
{
    // A grid of 40 x 40 positions, each repeated three times in turn.
    std::vector<Vector3f> vertices;
    for (int copy = 0; copy < 3; ++copy)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                vertices.push_back(Vector3f(x * 0.25F, y * -0.5F, 0.125F));
    std::vector<BoneInfluence> skin;
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < vertices.size(); ++i)
        indices.push_back(static_cast<uint16_t>(i));
    std::vector<int> remap;
    ASSERT_TRUE(WeldVertices(vertices, skin, indices, remap));
    ASSERT_EQ(vertices.size(), 1600U);
    // Copies follow one another in blocks of 1600, so old vertex 1605 must map to 5. All 4800
    // indices fit in 16 bits.
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(indices[i], i % 1600);
}

TEST(WeldVertices, RefusesIndicesAndSkinThatDoNotMatchTheVertices)
{
    std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    std::vector<BoneInfluence> skin;
    // Index 2 is one past the last vertex. The two positions are equal, so a merge would be
    // possible, and the unchanged size below shows that the refusal comes before any edit.
    std::vector<uint16_t> indices = {0, 1, 2};
    std::vector<int> remap = {7};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WeldVertices(vertices, skin, indices, remap));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("out of range"), std::string::npos);
    EXPECT_EQ(vertices.size(), 2U);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_TRUE(remap.empty());

    indices = {0, 1};
    // One skin entry for two vertices is neither empty nor a match.
    skin.resize(1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WeldVertices(vertices, skin, indices, remap));
    // The text is ignored here, but the call is needed to end the capture.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vertices.size(), 2U);
}
