// CompositeShapeMesh in the bench (CompositeChecks,
// Managed/CompositeShapeMeshFixtures.cs): the render mesh of placed entries
// (vertex and index offsets, scale then rotation then position, colours per
// placement, bounds, the set's material), the collision mesh of box and mesh
// entries with the windings a mirroring scale picks, objects whose collision
// belongs to another collider or that have nothing to collide, and
// placements the set cannot serve.
//
// The set: 0 a unit quad at the origin with a box of centre (0, 0, 0) and
// half extent (1, 2, 3); 1 the same quad with a mesh of four vertices and
// two triangles; 2 the quad without collision geometry; 3 a box entry with
// its centre only.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace
{
const int kBoxQuad = 0;
const int kWedge = 1;
const int kPlainQuad = 2;
const int kShortBox = 3;

// Four sides around z, two triangles each, as the corners' order numbers
// them (x, y, z low or high by bits 2, 4, 1).
const char kBoxTable[] = "0 1 4 1 5 4 2 6 3 3 6 7 0 2 1 1 2 3 4 5 6 5 7 6";
const char kMirroredBoxTable[] = "0 4 1 1 4 5 2 3 6 3 7 6 0 1 2 1 3 2 4 6 5 5 6 7";

void Place(GameBench& bench, const char* name, int entry, Vector3f scale, float degrees, Vector3f position,
           ColorRGBAf color)
{
    bench.Call("CompositeChecks", "Place", {GameBench::String(name), &entry, &scale, &degrees, &position, &color});
}

void PlaceEntry(GameBench& bench, int entry)
{
    bench.Call("CompositeChecks", "PlaceEntry", {&entry});
}

void PlaceScaled(GameBench& bench, int entry, Vector3f scale)
{
    bench.Call("CompositeChecks", "PlaceScaled", {&entry, &scale});
}

void MakeComposite(GameBench& bench, bool boxFirst = false, bool meshCollider = false)
{
    bench.Call("CompositeChecks", "Make", {&boxFirst, &meshCollider});
}

std::string Collision(GameBench& bench)
{
    return bench.Text("CompositeChecks", "Collision");
}

TEST(CompositeShapeMeshTest, TwoPlacementsOfAQuadOffsetTheSecondsIndicesAndColourOnlyItsVertices)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            Place(bench, "left", kPlainQuad, Vector3f(1, 1, 1), 0.0F, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1));
            Place(bench, "right", kPlainQuad, Vector3f(1, 1, 1), 0.0F, Vector3f(2, 0, 0), ColorRGBAf(1, 0, 0, 1));
            MakeComposite(bench);
            EXPECT_EQ(bench.Text("CompositeChecks", "RenderMesh"),
                      "0,0,0 1,0,0 0,1,0 1,1,0 2,0,0 3,0,0 2,1,0 3,1,0 / "
                      "0,0 0.5,0 0,1 0.5,1 0,0 0.5,0 0,1 0.5,1 / "
                      "1,1,1,1 1,1,1,1 1,1,1,1 1,1,1,1 1,0,0,1 1,0,0,1 1,0,0,1 1,0,0,1 / "
                      "0 2 1 2 3 1 4 6 5 6 7 5");
            EXPECT_EQ(bench.Text("CompositeChecks", "Bounds"), "1.5,0.5,0 3,1,0");
            EXPECT_TRUE(bench.Value<bool>("CompositeChecks", "DrawsTheSetsMaterial"));
            // Nothing to collide: no collision mesh, no collider added.
            EXPECT_EQ(Collision(bench), "none");
            EXPECT_EQ(bench.Text("CompositeChecks", "MeshColliderMesh"), "no mesh collider");
            bench.StepFrames(1);
        });
}

struct PlacedCornerCase
{
    const char* name;
    Vector3f scale;
    float degrees;
    Vector3f position;
    const char* corner;
};

// The quad's far corner (1, 1, 0) under each placement: scaled per axis,
// then turned about z, then moved.
TEST(CompositeShapeMeshTest, APlacementScalesThenTurnsThenMovesTheEntrysVertices)
{
    const PlacedCornerCase cases[] = {
        {"scale", Vector3f(2, 3, 1), 0.0F, Vector3f(0, 0, 0), "2,3,0"},
        {"quarter turn", Vector3f(1, 1, 1), 90.0F, Vector3f(0, 0, 0), "-1,1,0"},
        {"move", Vector3f(1, 1, 1), 0.0F, Vector3f(1, 2, 3), "2,3,3"},
        {"all three", Vector3f(2, -1, 1), 90.0F, Vector3f(1, 2, 3), "2,4,3"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const PlacedCornerCase& row : cases)
                Place(bench, row.name, kPlainQuad, row.scale, row.degrees, row.position, ColorRGBAf(1, 1, 1, 1));
            MakeComposite(bench);
            for (int index = 0; index < 4; ++index)
            {
                SCOPED_TRACE(cases[index].name);
                int corner = index * 4 + 3;
                EXPECT_EQ(bench.Text("CompositeChecks", "Vertex", {&corner}), cases[index].corner);
            }
        });
}

// An identity placement of the box entry, with a mesh collider added for
// it: the corners in their order and the outward table.
TEST(CompositeShapeMeshTest, ABoxEntryGivesItsEightCornersInOrderToAMeshColliderAddedForIt)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            PlaceEntry(bench, kBoxQuad);
            MakeComposite(bench);
            EXPECT_EQ(Collision(bench),
                      std::string("-1,-2,-3 -1,-2,3 1,-2,-3 1,-2,3 -1,2,-3 -1,2,3 1,2,-3 1,2,3 / ") + kBoxTable);
            EXPECT_EQ(bench.Text("CompositeChecks", "MeshColliderMesh"), "given");
            EXPECT_EQ(bench.Text("CompositeChecks", "BoxWinding"), "outward");
            bench.StepFrames(1);
        });
}

struct WindingCase
{
    const char* name;
    Vector3f scale;
    const char* table;
    const char* winding;
};

// The table follows the sign of the scale's product; either way the placed
// sides face out of the box. A product that is not a number takes the
// mirrored table; a zero one the normal table (the box is flat).
TEST(CompositeShapeMeshTest, AMirroringScaleTakesTheMirroredBoxTableSoTheSidesStillFaceOut)
{
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const WindingCase cases[] = {
        {"no mirror", Vector3f(1, 1, 1), kBoxTable, "outward"},
        {"x mirrored", Vector3f(-1, 1, 1), kMirroredBoxTable, "outward"},
        {"x and y mirrored", Vector3f(-1, -1, 1), kBoxTable, "outward"},
        {"all three mirrored", Vector3f(-1, -1, -1), kMirroredBoxTable, "outward"},
        {"z mirrored and stretched", Vector3f(2, 0.5F, -3), kMirroredBoxTable, "outward"},
        {"x not a number", Vector3f(notANumber, 1, 1), kMirroredBoxTable, nullptr},
        {"y flattened", Vector3f(1, 0, 1), kBoxTable, "flat"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeComposite(bench);
            for (const WindingCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                PlaceScaled(bench, kBoxQuad, row.scale);
                bench.Call("CompositeChecks", "Replace");
                std::string collision = Collision(bench);
                EXPECT_EQ(collision.substr(collision.find(" / ") + 3), row.table);
                if (row.winding != nullptr)
                {
                    EXPECT_EQ(bench.Text("CompositeChecks", "BoxWinding"), row.winding);
                }
            }
        });
}

// After the box (8 corners), the wedge's own vertices placed and its list
// offset by 8: the mirrored list for a mirroring scale.
TEST(CompositeShapeMeshTest, AMeshEntryBringsItsOwnTrianglesOrItsMirroredList)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const std::string box = "-1,-2,-3 -1,-2,3 1,-2,-3 1,-2,3 -1,2,-3 -1,2,3 1,2,-3 1,2,3 ";
            PlaceEntry(bench, kBoxQuad);
            Place(bench, "wedge", kWedge, Vector3f(2, 1, 1), 0.0F, Vector3f(0, 5, 0), ColorRGBAf(1, 1, 1, 1));
            MakeComposite(bench);
            EXPECT_EQ(Collision(bench), box + "0,5,-1 2,5,-1 0,6,-1 0,5,1 / " + kBoxTable + " 8 9 10 8 11 9");

            PlaceEntry(bench, kBoxQuad);
            Place(bench, "wedge", kWedge, Vector3f(-2, 1, 1), 0.0F, Vector3f(0, 5, 0), ColorRGBAf(1, 1, 1, 1));
            bench.Call("CompositeChecks", "Replace");
            EXPECT_EQ(Collision(bench), box + "0,5,-1 -2,5,-1 0,6,-1 0,5,1 / " + kBoxTable + " 8 10 9 8 9 11");
            bench.StepFrames(1);
            EXPECT_TRUE(bench.Value<bool>("CompositeChecks", "FormerCollisionMeshDestroyed"));
            EXPECT_EQ(bench.Text("CompositeChecks", "MeshColliderMesh"), "given");
        });
}

TEST(CompositeShapeMeshTest, AnObjectWhosePrimaryColliderIsABoxGetsNoCollisionMesh)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            PlaceEntry(bench, kBoxQuad);
            MakeComposite(bench, true, true);
            EXPECT_EQ(Collision(bench), "none");
            EXPECT_EQ(bench.Text("CompositeChecks", "MeshColliderMesh"), "no mesh");
            EXPECT_EQ(bench.Text("CompositeChecks", "Bounds"), "0.5,0.5,0 1,1,0");
            bench.StepFrames(1);
        });
}

struct EmptyingCase
{
    const char* name;
    std::function<void(GameBench&)> action;
    const char* renderMesh;
};

// After a collision mesh was made: placements without collision geometry,
// none at all, no set. Each rebuild destroys the collision mesh it found
// (gone after the frame, as the engine destroys objects) and makes none;
// the render mesh follows the placements and is empty without them.
TEST(CompositeShapeMeshTest, NothingToCollideDestroysTheCollisionMesh)
{
    const EmptyingCase cases[] = {
        {"placements without collision geometry",
         [](GameBench& bench)
         {
             PlaceEntry(bench, kPlainQuad);
             bench.Call("CompositeChecks", "Replace");
         },
         "0,0,0 1,0,0 0,1,0 1,1,0 / 0,0 0.5,0 0,1 0.5,1 / 1,1,1,1 1,1,1,1 1,1,1,1 1,1,1,1 / 0 2 1 2 3 1"},
        {"no placements", FixtureCall("CompositeChecks", "Replace"), " /  /  / "},
        {"no set", FixtureCall("CompositeChecks", "DropSet"), " /  /  / "},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeComposite(bench);
            for (const EmptyingCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                PlaceEntry(bench, kBoxQuad);
                bench.Call("CompositeChecks", "Replace");
                ASSERT_NE(Collision(bench), "none");
                row.action(bench);
                EXPECT_EQ(Collision(bench), "none");
                bench.StepFrames(1);
                EXPECT_TRUE(bench.Value<bool>("CompositeChecks", "FormerCollisionMeshDestroyed"));
                EXPECT_EQ(bench.Text("CompositeChecks", "RenderMesh"), row.renderMesh);
            }
        });
}

struct SkippedCase
{
    const char* name;
    int entry;
    const char* line;
};

// The middle placement is left out of both meshes with one error line; the
// others keep their places (8 render vertices, two boxes of collision).
TEST(CompositeShapeMeshTest, APlacementTheSetCannotServeIsLoggedOnceAndLeftOut)
{
    const SkippedCase cases[] = {
        {"an entry past the set", 9, "leaves out placement 1 (\"stray\"): it shows entry 9, outside the 4 entries"},
        {"a negative entry", -1, "leaves out placement 1 (\"stray\"): it shows entry -1, outside the 4 entries"},
        {"a box without its extent", kShortBox,
         "leaves out placement 1 (\"stray\"): it shows the box entry \"short box\" with 1 collision vertices"},
    };
    for (const SkippedCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        RunInGameBench(
            [&](GameBench& bench)
            {
                bench.Log().Expect("leaves out placement");
                PlaceEntry(bench, kBoxQuad);
                Place(bench, "stray", row.entry, Vector3f(1, 1, 1), 0.0F, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1));
                Place(bench, "right", kBoxQuad, Vector3f(1, 1, 1), 0.0F, Vector3f(4, 0, 0), ColorRGBAf(1, 1, 1, 1));
                MakeComposite(bench);
                EXPECT_EQ(bench.Log().CountFailures("leaves out placement"), 1);
                EXPECT_EQ(bench.Log().CountFailures(row.line), 1);
                EXPECT_EQ(bench.Text("CompositeChecks", "Bounds"), "2.5,0.5,0 5,1,0");
                std::string collision = Collision(bench);
                EXPECT_EQ(collision.substr(collision.find(" / ") + 3),
                          std::string(kBoxTable) + " 8 9 12 9 13 12 10 14 11 11 14 15 8 10 9 9 10 11 12 13 14 13 15 14");
                bench.StepFrames(1);
            });
    }
}
} // namespace
