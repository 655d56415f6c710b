// AtlasShapeMesh in the bench: the mesh it copies from an entry (positions
// scaled, normals towards the camera, the tint), switching between entries of
// six and four vertices both ways (the engine's mesh refuses triangles past
// its vertices and vertices fewer than its triangles need: the log guard sees
// any such refusal), an entry of the same vertices with other triangles, the
// bounds a size change sets, a set given after waking, and the mesh's end.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const int kHexagon = 0;
const int kQuad = 1;
const int kOtherDiagonal = 2;

// Tinted (1, 0.5, 0.25, 1), stored as bytes.
const char kHexagonAtSize[] = "-2,0,0 -1,-1,0 1,-1,0 2,0,0 1,1,0 -1,1,0 / -1,0 -0.5,1 0.5,1 1,0 0.5,-1 -0.5,-1 / "
                              "0 1 2 0 2 3 0 3 4 0 4 5 / 0,0,-1 0,0,-1 0,0,-1 0,0,-1 0,0,-1 0,0,-1 / "
                              "255,128,64,255 255,128,64,255 255,128,64,255 255,128,64,255 255,128,64,255 "
                              "255,128,64,255";
const char kQuadAtSize[] = "-1,0.5,0 1,0.5,0 -1,-1.5,0 1,-1.5,0 / 0.5,0 1,0 0.5,1 1,1 / 0 2 1 2 3 1 / "
                           "0,0,-1 0,0,-1 0,0,-1 0,0,-1 / 255,128,64,255 255,128,64,255 255,128,64,255 255,128,64,255";
const char kOtherDiagonalAtSize[] = "-1,0.5,0 1,0.5,0 -1,-1.5,0 1,-1.5,0 / 0.5,0 1,0 0.5,1 1,1 / 0 3 1 0 2 3 / "
                                    "0,0,-1 0,0,-1 0,0,-1 0,0,-1 / 255,128,64,255 255,128,64,255 255,128,64,255 "
                                    "255,128,64,255";

void MakeAtlasSprite(GameBench& bench, int entry)
{
    Vector3f size(2, -1, 1);
    ColorRGBAf tint(1.0F, 0.5F, 0.25F, 1.0F);
    bench.Call("AtlasChecks", "MakeSprite", {&entry, &size, &tint});
}

void ShowAtlasEntry(GameBench& bench, int entry)
{
    bench.Call("AtlasChecks", "SetEntry", {&entry});
}

TEST(AtlasShapeMeshTest, CopiesTheEntryScaledWithNormalsTowardsTheCamera)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeAtlasSprite(bench, kHexagon);
            EXPECT_EQ(bench.Text("AtlasChecks", "Shown"), kHexagonAtSize);
            EXPECT_TRUE(bench.Value<bool>("AtlasChecks", "ArraysFitTheEntry"));
            EXPECT_TRUE(bench.Value<bool>("AtlasChecks", "DrawsEntryMaterial"));
            bench.StepFrames(1);
        });
}

struct SwitchCase
{
    const char* name;
    int entry;
    const char* shown;
};

TEST(AtlasShapeMeshTest, SwitchesBetweenEntriesOfOtherVertexCountsAndTrianglesBothWays)
{
    const SwitchCase steps[] = {
        {"six to four vertices", kQuad, kQuadAtSize},
        {"four to six vertices", kHexagon, kHexagonAtSize},
        {"six to four again", kQuad, kQuadAtSize},
        {"the same vertices with other triangles", kOtherDiagonal, kOtherDiagonalAtSize},
        {"and back", kQuad, kQuadAtSize},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeAtlasSprite(bench, kHexagon);
            for (const SwitchCase& step : steps)
            {
                SCOPED_TRACE(step.name);
                ShowAtlasEntry(bench, step.entry);
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("AtlasChecks", "Shown"), step.shown);
                EXPECT_TRUE(bench.Value<bool>("AtlasChecks", "ArraysFitTheEntry"));
            }
        });
}

// The quad's box is (0, 0.5, 0) of size (2, 3, 1), larger than its vertices':
// the bounds come from the box, not from the positions.
TEST(AtlasShapeMeshTest, ASizeChangeSetsTheEntrysBoxScaledAsTheMeshBounds)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeAtlasSprite(bench, kQuad);
            Vector3f size(3, 2, 1);
            bench.Call("AtlasChecks", "SetSize", {&size});
            EXPECT_EQ(bench.Text("AtlasChecks", "Bounds"), "0,1,0 6,6,1 / 0,1,0 6,6,1");
            // The entry's box again after a switch to another vertex count
            // and back.
            ShowAtlasEntry(bench, kHexagon);
            ShowAtlasEntry(bench, kQuad);
            EXPECT_EQ(bench.Text("AtlasChecks", "Bounds"), "0,1,0 6,6,1 / 0,1,0 6,6,1");
            bench.StepFrames(1);
        });
}

TEST(AtlasShapeMeshTest, WithoutASetItShowsNothingUntilGivenOneAndDestroysItsMeshWithItself)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(bench.Text("AtlasChecks", "MakeSpriteWithoutSet"), "own mesh 0");
            bench.StepFrames(1);
            bench.Call("AtlasChecks", "GiveSet");
            EXPECT_EQ(bench.Text("AtlasChecks", "Shown"),
                      "-0.5,-0.5,0 0.5,-0.5,0 -0.5,1.5,0 0.5,1.5,0 / 0.5,0 1,0 0.5,1 1,1 / 0 2 1 2 3 1 / "
                      "0,0,-1 0,0,-1 0,0,-1 0,0,-1 / 255,255,255,255 255,255,255,255 255,255,255,255 "
                      "255,255,255,255");
            EXPECT_TRUE(bench.Value<bool>("AtlasChecks", "DrawsEntryMaterial"));
            bench.Call("AtlasChecks", "DestroySprite");
            bench.StepFrames(1);
            EXPECT_TRUE(bench.Value<bool>("AtlasChecks", "MeshDestroyed"));
        });
}
} // namespace
