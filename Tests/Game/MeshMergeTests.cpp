// ChildMeshMerger and MeshMergeTools in the bench: hierarchies of mesh pieces
// merged at start as a table of cases (one material, two, three on two
// sub-meshes, a triangle list among strips, strip joins after odd and even
// lengths, pieces left untouched, empty material slots), the channel blocks
// of parts that lack channels, merged positions, normals and tangents under
// a moved, turned and unevenly scaled piece against the same transformed by
// hand, and a merge past the 16-bit index range.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
struct MergeCase
{
    const char* name;
    // The MergeCases method that builds the hierarchy.
    const char* build;
    // MergeChecks.Describe after the merge.
    const char* result;
};

TEST(MeshMergeTest, TheMergerDrawsEachMaterialsPiecesThroughOneMergedMesh)
{
    const MergeCase cases[] = {
        {"one material: the merger gets a filter and a renderer", "OneMaterial",
         "root filters=1 renderer=on material=A mesh=Merged Mesh:v8 strip=0 1 2 3 3 4 4 5 6 7 | P1=off | P2=off"},
        {"one material over the merger's own filter", "OneMaterialOverOwnFilter",
         "root filters=1 renderer=on material=A mesh=Merged Mesh:v8 strip=0 1 2 3 3 4 4 5 6 7 | P1=off | P2=off"},
        // Groups in the order their materials were first met.
        {"two materials: two children at identity", "TwoMaterials",
         "root filters=0 renderer=none | group material=A at=identity mesh=Merged Mesh:v7 strip=0 1 2 3 3 4 4 5 6 | "
         "group material=B at=identity mesh=Merged Mesh:v4 strip=0 1 2 3 | P1=off | P2=off | P3=off"},
        {"three materials on two sub-meshes: the third draws sub-mesh 1 again", "ThreeMaterialsOnTwoSubMeshes",
         "root filters=0 renderer=none | group material=A at=identity mesh=Merged Mesh:v8 strip=0 1 2 3 | "
         "group material=B at=identity mesh=Merged Mesh:v8 strip=4 5 6 7 | "
         "group material=C at=identity mesh=Merged Mesh:v8 strip=4 5 6 7 | P1=off"},
        {"a part without a strip: the whole mesh is a triangle list", "ListAmongStrips",
         "root filters=1 renderer=on material=A mesh=Merged Mesh:v10 list=0 1 2 3 4 5 5 4 6 7 8 9 | P1=off | P2=off | "
         "P3=off"},
        // After 3 (odd): last, first, first; after 10 (even): last, first.
        {"strip joins after an odd and an even length", "StripJoins",
         "root filters=1 renderer=on material=A mesh=Merged Mesh:v11 strip=0 1 2 2 3 3 3 4 5 6 6 7 7 8 9 10 | P1=off | "
         "P2=off | P3=off"},
        {"strips merged as a triangle list when strips are not wanted", "StripsAsList",
         "root filters=1 renderer=on material=A mesh=Merged Mesh:v11 list=0 1 2 3 4 5 5 4 6 7 8 9 9 8 10 | P1=off | "
         "P2=off | P3=off"},
        // P2 disabled before the start, P3 without a mesh, P4 without a
        // renderer, P5 inactive: none merged, none changed.
        {"pieces the merge leaves untouched", "LeftUntouched",
         "root filters=1 renderer=on material=A mesh=Merged Mesh:v4 strip=0 1 2 3 | P1=off | P2=off | P3=on | "
         "P4=none | P5=on"},
        {"empty material slots: a group of their own", "EmptySlots",
         "root filters=0 renderer=none | group material=A at=identity mesh=Merged Mesh:v8 strip=0 1 2 3 | "
         "group material=none at=identity mesh=Merged Mesh:v11 strip=4 5 6 7 7 8 8 9 10 | P1=off | P2=off"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const MergeCase& merge : cases)
            {
                SCOPED_TRACE(merge.name);
                bench.Call("MergeCases", merge.build);
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("MergeChecks", "Describe"), merge.result);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(MeshMergeTest, APartWithoutAChannelLeavesItsBlockZeroAndTheNextPartsAligned)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(bench.Text("MergeChecks", "ChannelBlocks"),
                      "positions=source,source,source normals=source,zero,source tangents=source,zero,source "
                      "uv=source,zero,source uv2=source,zero,source colors=source,zero,source | "
                      "Merged Mesh:v12 strip=0 1 2 3 3 4 4 5 6 7 7 8 8 9 10 11");
        });
}

TEST(MeshMergeTest, PositionsNormalsAndTangentsOfAMovedTurnedAndUnevenlyScaledPieceMatchTheSameTransformedByHand)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("MergeChecks", "MakeTransformedChild");
            bench.StepFrames(1);
            float positionError = 1.0F;
            float normalError = 1.0F;
            float tangentError = 1.0F;
            char wKept[8] = {};
            const std::string errors = bench.Text("MergeChecks", "TransformedChildErrors");
            ASSERT_EQ(std::sscanf(errors.c_str(), "%f %f %f %7s", &positionError, &normalError, &tangentError, wKept),
                      4)
                << errors;
            EXPECT_LT(positionError, 1e-5F);
            EXPECT_LT(normalError, 1e-5F);
            EXPECT_LT(tangentError, 1e-5F);
            EXPECT_STREQ(wKept, "true");
        });
}

// The engine's meshes keep 16-bit indices: a merge of 80 000 vertices is
// refused by the mesh, vertices and indices alike, each with its error entry,
// and the merged mesh holds no triangle.
TEST(MeshMergeTest, AMergePastSixtyFiveThousandVerticesLeavesAMeshWithoutTrianglesAndSaysWhy)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Log().Expect("Mesh.vertices is too large");
            bench.Log().Expect("is out of bounds. The supplied array needs to be the same size");
            bench.Log().Expect("Some indices are referencing out of bounds vertices");
            EXPECT_EQ(bench.Text("MergeChecks", "MergeTooLarge"), "Merged Mesh:v0 list= triangles=0");
            EXPECT_EQ(bench.Log().CountFailures("Mesh.vertices is too large"), 1);
            EXPECT_EQ(bench.Log().CountFailures("Some indices are referencing out of bounds vertices"), 1);
        });
}
} // namespace
