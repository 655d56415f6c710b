// The shape-mesh base in the bench, through a subclass that journals the
// virtual calls it gets: which changes of tint, size and entry refresh what,
// entry lookups by name, the fit to the screen over cameras with and without
// a screen scale, and the colliders the entries' collision data set up on
// atlas sprites.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

namespace
{
// A step of a table on one shape: the call and the journal it leaves.
struct CallCase
{
    // Goes into the trace, so a failing step is told from the others of its table.
    const char* name;
    std::function<void(GameBench&)> call;
    // The exact text the journal must hold after the call. Several virtual calls stand in their
    // order with a space between, as in "Shape.geometry Shape.material".
    const char* journal;
};

// Returns a step that is run later, so the tint is captured by value. The lambda is mutable
// because a captured copy is const otherwise, and its address could then be passed only as a
// pointer to const.
std::function<void(GameBench&)> SetTint(ColorRGBAf tint)
{
    return [tint](GameBench& bench) mutable { bench.Call("ShapeMeshChecks", "SetTint", {&tint}); };
}

std::function<void(GameBench&)> SetSize(Vector3f size)
{
    return [size](GameBench& bench) mutable { bench.Call("ShapeMeshChecks", "SetSize", {&size}); };
}

// Runs the steps from begin up to but not including end on the one shape the bench holds. The
// shape keeps its state between steps, so their order matters. A mismatch is an EXPECT, so the
// later steps still run after a failure.
void RunCalls(GameBench& bench, const CallCase* begin, const CallCase* end)
{
    for (const CallCase* step = begin; step != end; ++step)
    {
        SCOPED_TRACE(step->name);
        step->call(bench);
        EXPECT_EQ(bench.TakeJournal(), step->journal);
    }
}

TEST(ShapeMeshTest, TintAndSizeRefreshOnlyWhenTheyChange)
{
    // Each value is compared with the one the step before left, so steps can't be reordered or
    // dropped alone. From (2, 1, 1) to (-2, 1, 1) only a sign changes, and that still counts as a
    // new size. A tint refreshes the colours alone, a size the geometry alone.
    const CallCase steps[] = {
        {"the default tint", SetTint(ColorRGBAf(1, 1, 1, 1)), ""},
        {"another tint", SetTint(ColorRGBAf(1, 0, 0, 1)), "Shape.colors"},
        {"that tint again", SetTint(ColorRGBAf(1, 0, 0, 1)), ""},
        {"the default size", SetSize(Vector3f(1, 1, 1)), ""},
        {"another size", SetSize(Vector3f(2, 1, 1)), "Shape.geometry"},
        {"that size again", SetSize(Vector3f(2, 1, 1)), ""},
        {"a mirrored size", SetSize(Vector3f(-2, 1, 1)), "Shape.geometry"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.Call("ShapeMeshChecks", "MakeCounter");
            // Drops what making the shape has journaled, so that the first step is judged by its
            // own calls.
            bench.TakeJournal();
            RunCalls(bench, std::begin(steps), std::end(steps));
        });
}

// Like CallCase, but also checks which entry and set the shape ends on, since an index out of
// range is accepted and changed.
struct EntryCase
{
    const char* name;
    std::function<void(GameBench&)> call;
    const char* journal;
    // The index really shown, then the name of the set: "3 Counted Set" after asking for 100.
    const char* shown;
};

std::function<void(GameBench&)> SetEntry(int index)
{
    return [index](GameBench& bench) mutable { bench.Call("ShapeMeshChecks", "SetEntry", {&index}); };
}

std::function<void(GameBench&)> SetShapeSet(bool same, int index)
{
    return [same, index](GameBench& bench) mutable
    {
        // The flag is passed as a byte of 0 or 1. It is a local of the lambda, so it lives until
        // the call has returned.
        uint8_t sameSet = same ? 1 : 0;
        bench.Call("ShapeMeshChecks", "SetShapeSet", {&sameSet, &index});
    };
}

// Entries 0 and 1 are quads with the same triangles, 2 a quad wound the other
// way, 3 a hexagon; the shape starts on entry 0 with four vertices built.
TEST(ShapeMeshTest, EntryChangesRefreshPositionsOnlyForTheSameVertexCountAndTriangles)
{
    // The steps build on each other. Going from entry 0 to 1 keeps the count and triangles, so the
    // geometry is refreshed without a rebuild; entry 2 has four vertices too, but its other
    // winding forces one. The index is clamped before it is compared: 100 becomes 3, and asking
    // for 3 next does nothing. Setting a shape set has no such shortcut and rebuilds even for the
    // set and index already shown.
    const EntryCase steps[] = {
        {"the shown index", SetEntry(0), "", "0 Counted Set"},
        {"same count and triangles", SetEntry(1), "Shape.geometry Shape.material", "1 Counted Set"},
        {"same count, other triangles", SetEntry(2), "Shape.rebuild Shape.material", "2 Counted Set"},
        {"another count", SetEntry(3), "Shape.rebuild Shape.material", "3 Counted Set"},
        {"below the entries", SetEntry(-5), "Shape.rebuild Shape.material", "0 Counted Set"},
        {"beyond the entries", SetEntry(100), "Shape.rebuild Shape.material", "3 Counted Set"},
        {"the shown index clamped", SetEntry(3), "", "3 Counted Set"},
        {"the same set and index", SetShapeSet(true, 3), "Shape.rebuild Shape.material", "3 Counted Set"},
        {"another set", SetShapeSet(false, 2), "Shape.rebuild Shape.material", "0 Other Set"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.Call("ShapeMeshChecks", "MakeCounter");
            bench.TakeJournal();
            for (const EntryCase& step : steps)
            {
                SCOPED_TRACE(step.name);
                step.call(bench);
                EXPECT_EQ(bench.TakeJournal(), step.journal);
                EXPECT_EQ(bench.Text("ShapeMeshChecks", "Shown"), step.shown);
            }
        });
}

TEST(ShapeMeshTest, FindEntryAnswersTheFirstEntryOfTheNameElseZero)
{
    // "dup" gives the lowest index of that name, and "DUP" shows that case matters. A result of 0
    // is ambiguous: "first" is found there, while "missing" falls back to it.
    const std::pair<const char*, int> cases[] = {
        {"first", 0}, {"dup", 1}, {"last", 3}, {"DUP", 0}, {"missing", 0}, {"", 0},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.Call("ShapeMeshChecks", "MakeNamedEntries");
            for (const auto& [name, index] : cases)
                EXPECT_EQ(bench.Value<int>("ShapeMeshChecks", "FindEntry", {GameBench::String(name)}), index) << name;
        });
}

// Which camera a fit case is given. The numbers are passed as they are to the Fit check, so both
// sides must agree on them.
const int kFitNoCamera = 0;
const int kFitOrthographic = 1;
const int kFitPerspective = 2;

// One fit: the scene's camera and scale, the object's depth and size, and the size that must come
// out.
struct FitCase
{
    const char* name;
    int camera;
    bool screenScale;
    float z;
    Vector3f size;
    float pixelScale;
    // The three components as text. The comparison is of strings, so 6.9282 holds only at the
    // precision in which the check prints.
    const char* fitted;
};

// Cameras at z −10: orthographic of half height 5, or perspective of 60°,
// whose half height is tan 30° ≈ 0.57735 per unit of distance.
TEST(ShapeMeshTest, FitToScreenTakesTheHalfHeightAtTheObjectsDepthTimesThePixelScale)
{
    // On the perspective camera an object at z 2 is 12 units away, and 12 × 0.57735 gives 6.9282.
    // The orthographic half height stays 5 at any depth, so a pixel scale of 2 gives 10 and one of
    // 0.5 gives 2.5. Without a camera the pixel scale alone is the result. Only the sign of the
    // old size survives: -2 becomes -5, not -10.
    const FitCase cases[] = {
        {"a screen scale on an orthographic camera", kFitOrthographic, true, 3.0F, Vector3f(1, 1, 1), 2.0F, "10,10,10"},
        {"a screen scale on a perspective camera", kFitPerspective, true, 2.0F, Vector3f(1, 1, 1), 1.0F,
         "6.9282,6.9282,6.9282"},
        {"no screen scale, an orthographic camera", kFitOrthographic, false, 3.0F, Vector3f(1, 1, 1), 0.5F,
         "2.5,2.5,2.5"},
        {"no screen scale, a perspective camera", kFitPerspective, false, 2.0F, Vector3f(1, 1, 1), 1.0F,
         "6.9282,6.9282,6.9282"},
        {"no camera", kFitNoCamera, false, 0.0F, Vector3f(1, 1, 1), 3.0F, "3,3,3"},
        {"negative components keep their sign, zero counts as positive", kFitOrthographic, true, 0.0F,
         Vector3f(-2, 1, 0), 1.0F, "-5,5,5"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const FitCase& fitCase : cases)
            {
                SCOPED_TRACE(fitCase.name);
                // The table is const, so the values are copied into locals whose addresses can be
                // passed as pointers to non-const.
                int camera = fitCase.camera;
                uint8_t screenScale = fitCase.screenScale ? 1 : 0;
                float z = fitCase.z;
                Vector3f size = fitCase.size;
                float pixelScale = fitCase.pixelScale;
                EXPECT_EQ(bench.Text("ShapeMeshChecks", "Fit", {&camera, &screenScale, &z, &size, &pixelScale}),
                          fitCase.fitted);
                // Every case makes its own scene. A camera left from an earlier case would spoil
                // the one that expects none, so the scene is cleared and a frame passes first.
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

// Indices into the collision entries, not values of collisionKind: the box is entry 0 but kind 2,
// and the entry left alone is entry 4 but kind 0.
const int kBoxEntry = 0;
const int kParkedEntry = 1;
const int kConvexMeshEntry = 2;
const int kMeshEntry = 3;
const int kUntouchedEntry = 4;
const int kUnknownKindEntry = 5;

// What the object carries besides the shape before the collision data is applied.
const int kNothingElse = 0;
const int kOwnBox = 1;
const int kBody = 2;
const int kOwnMeshCollider = 3;

// The text by which the log's failures are both declared expected and counted.
const char kCollisionSetupError[] = "sets up no collider";

// One object set up with an entry, a size and an extra, optionally switched to a second entry, and
// the colliders it must have a frame later.
struct ColliderCase
{
    const char* name;
    int entry;
    Vector3f size;
    int extra;
    // An entry shown after waking, or −1.
    int nextEntry;
    // A box is written as its centre and full size, a mesh as vertices, triangles and whether it
    // is convex. A box centred at z -100000 with zero size is a parked one.
    const char* colliders;
    // Whether the case logs the setup error exactly once; otherwise it must not log it at all.
    bool error;
};

// The collision entries (collisionKind): a box (2) of centre (0.5, 0.25, 0)
// and half extent (1, 0.5, 0.25); none of its own (1); a tetrahedron off the
// origin (3), convex and not; left alone (0); an unknown kind (4).
TEST(ShapeMeshTest, TheColliderFollowsTheEntrysCollisionData)
{
    // Size scales the data component by component. The box centre (0.5, 0.25, 0) under (2, -1, 1)
    // becomes (1, -0.25, 0), and twice the half extent becomes (4, -1, 0.5), sign kept. A mirrored
    // mesh also needs its triangles turned round, so 0 2 1 becomes 0 1 2. Where the object's own
    // collider is of the other type, none is added and an error is logged: an own box is parked,
    // an own mesh collider keeps its mesh.
    const ColliderCase cases[] = {
        {"a box under a scaled size", kBoxEntry, Vector3f(2, -1, 1), kNothingElse, -1, "box 1,-0.25,0 4,-1,0.5", false},
        {"no collision geometry after a box: parked", kBoxEntry, Vector3f(2, -1, 1), kNothingElse, kParkedEntry,
         "box 0,0,-100000 0,0,0", false},
        {"no collision geometry with a box of the object's own: parked", kParkedEntry, Vector3f(1, 1, 1), kOwnBox, -1,
         "box 0,0,-100000 0,0,0", false},
        {"no collision geometry alone: nothing", kParkedEntry, Vector3f(1, 1, 1), kNothingElse, -1, "none", false},
        {"a convex mesh on a body", kConvexMeshEntry, Vector3f(1, 1, 1), kBody, -1,
         "mesh 2,2,0 3,2,0 2,3,0 2,2,1 / 0 2 1 0 1 3 0 3 2 1 2 3 / convex; body 0,0,0", false},
        {"a mesh under a size", kMeshEntry, Vector3f(1, 2, 1), kNothingElse, -1,
         "mesh 2,4,0 3,4,0 2,6,0 2,4,1 / 0 2 1 0 1 3 0 3 2 1 2 3 / concave", false},
        {"a mirrored mesh", kMeshEntry, Vector3f(-1, 1, 1), kNothingElse, -1,
         "mesh -2,2,0 -3,2,0 -2,3,0 -2,2,1 / 0 1 2 0 3 1 0 2 3 1 3 2 / concave", false},
        {"mesh data beside a box of the object's own", kMeshEntry, Vector3f(1, 1, 1), kOwnBox, -1,
         "box 0,0,-100000 0,0,0", true},
        {"kind 0 leaves the box where it was", kBoxEntry, Vector3f(1, 1, 1), kNothingElse, kUntouchedEntry,
         "box 0.5,0.25,0 2,1,0.5", false},
        // Kind 0 does not even take the object's collider over.
        {"kind 0 leaves the object's own box", kUntouchedEntry, Vector3f(1, 1, 1), kOwnBox, -1,
         "box 7,0,0 1,1,1 (not the component's)", false},
        {"box data beside a mesh collider of the object's own", kBoxEntry, Vector3f(1, 1, 1), kOwnMeshCollider, -1,
         "mesh of another mesh / concave", true},
        {"an unknown kind", kUnknownKindEntry, Vector3f(1, 1, 1), kNothingElse, -1, "none", true},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // Declared once ahead of the loop, because some of the cases log this error on
            // purpose.
            bench.Log().Expect(kCollisionSetupError);
            for (const ColliderCase& colliderCase : cases)
            {
                SCOPED_TRACE(colliderCase.name);
                // The log runs on through all the cases, so each one is judged by the difference
                // from this count.
                const int errorsBefore = bench.Log().CountFailures(kCollisionSetupError);
                int entry = colliderCase.entry;
                Vector3f size = colliderCase.size;
                int extra = colliderCase.extra;
                bench.Call("ShapeMeshChecks", "MakeColliderScene", {&entry, &size, &extra});
                // Zero is a valid entry, so only a negative number means that the entry stays as
                // it was.
                if (colliderCase.nextEntry >= 0)
                {
                    int next = colliderCase.nextEntry;
                    bench.Call("ShapeMeshChecks", "SetColliderEntry", {&next});
                }
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("ShapeMeshChecks", "Colliders"), colliderCase.colliders);
                EXPECT_EQ(bench.Log().CountFailures(kCollisionSetupError) - errorsBefore, colliderCase.error ? 1 : 0);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}
// What scenes are written against: the serialized fields in the order the
// engine reads them, their types and their defaults, the spare slots
// included. What the components make at run time (meshes, arrays, the
// collision mesh) is not serialized, so a copy of an object makes its own.
TEST(ShapeMeshTest, TheSerializedFieldsKeepTheirOrderTypesAndDefaults)
{
    // Each field reads name:Type=default, and a type's fields are compared as one string, so
    // renaming, moving, retyping or adding a field fails its case. Both mesh components begin with
    // the same seven fields; the borders follow them. An entry that sets no collisionKind gets 1,
    // the kind that parks a box, not 0, which leaves colliders alone. The default triangles 0 2 1
    // and 2 3 1 make a quad of four vertices.
    const std::pair<const char*, const char*> cases[] = {
        {"ShapeSet", "entries:ShapeEntry[]=none spareReference:Object=none materials:Material[]=none "
                     "spareValue0:Int32=0 spareValue1:Int32=0 spareValue2:Int32=0 name:String=\"\" "
                     "spareValue3:Int32=0 premultiplyTint:Boolean=false pixelScale:Single=1 spareValue4:Int32=0"},
        {"ShapeEntry", "name:String=none bounds:Vector3[]=none secondBounds:Vector3[]=none vertices:Vector3[]=none "
                       "uvs:Vector2[]=none triangles:Int32[]=[0 2 1 2 3 1] material:Material=none "
                       "spareReference:Object=none collisionVertices:Vector3[]=none collisionTriangles:Int32[]=none "
                       "mirroredCollisionTriangles:Int32[]=none spareValue0:Int32=0 spareValue1:Int32=0 "
                       "spareValue2:Int32=0 spareValue3:Int32=0 spareValue4:Int32=0 spareValue5:Int32=0 "
                       "spareValue6:Int32=0 spareValue7:Int32=0 collisionKind:Int32=1 convexCollision:Boolean=false"},
        {"NineSliceMesh", "shapeSet:ShapeSet=none boxCollider:BoxCollider=none meshCollider:MeshCollider=none "
                          "tint:Color=1,1,1,1 size:Vector3=1,1,1 entryIndex:Int32=0 fitToScreen:Boolean=false "
                          "topBorder:Single=0.2 bottomBorder:Single=0.2 leftBorder:Single=0.2 rightBorder:Single=0.2"},
        {"AtlasShapeMesh", "shapeSet:ShapeSet=none boxCollider:BoxCollider=none meshCollider:MeshCollider=none "
                           "tint:Color=1,1,1,1 size:Vector3=1,1,1 entryIndex:Int32=0 fitToScreen:Boolean=false"},
        {"ScreenScale", "viewCamera:Camera=none targetPixels:Int32=640 unitScale:Single=1 referencePixels:Single=640 "
                        "depthSlope:Single=0 halfHeightAtZero:Single=0"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const auto& [type, fields] : cases)
                EXPECT_EQ(bench.Text("ShapeMeshChecks", "SerializedFields", {GameBench::String(type)}), fields) << type;
        });
}
} // namespace
