// The Mesh and MeshFilter bindings called from C# in a running player,
// against the native meshes, filters and renderers they drive.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using Orvex::GameObject;

// Each element goes to the managed method as it stands: an object as its MonoObject pointer, a
// value such as an int or bool as the address of a variable, which must therefore outlive the
// call. No length is passed along, so the number of elements has to match the parameters of the C#
// method.
MonoObject* CallMeshChecks(const char* method, std::vector<void*> arguments = {})
{
    return CallStaticMethodByName(BindingClass("MeshChecks"), method, arguments.data());
}

// For methods of MeshChecks that return a string. Methods that return a mesh or nothing go through
// CallMeshChecks instead.
std::string CheckMesh(const char* method, std::vector<void*> arguments = {})
{
    return StringOf(CallMeshChecks(method, std::move(arguments)));
}

// The cached pointer is dereferenced unchecked, so the wrapper must still have its native mesh.
// Once a mesh is destroyed, the tests pass its wrapper to C# but no longer call this on it.
Mesh& NativeMesh(MonoObject* wrapper)
{
    return *static_cast<Mesh*>(ScriptingObjectGetCachedPtr(wrapper));
}

// Looks outcomes up by name, which loses the order of the lines, and a repeated name keeps its
// last outcome. Tests that depend on the order or want to visit each line use ParseLines directly.
std::map<std::string, std::string> Lines(const std::string& text)
{
    std::map<std::string, std::string> lines;
    for (const auto& [name, outcome] : ParseLines(text))
        lines[name] = outcome;
    return lines;
}

// A closed box of 8 corners and 12 triangles, with normals and colours.
void MakeBox(Mesh& mesh, float size)
{
    // The bits of i choose the corner: bit 0 the sign of x, bit 1 of y, bit 2 of z. With size 1, i
    // = 5 gives (1, -1, 1). Dividing by size makes each normal component 1 or -1 whatever the size
    // of the box.
    std::vector<Vector3f> corners;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < 8; ++i)
    {
        corners.emplace_back((i & 1) ? size : -size, (i & 2) ? size : -size, (i & 4) ? size : -size);
        normals.push_back(corners.back() * (1.0F / size));
        // Red runs from 0 to 210 in steps of 30 and so fits a byte; together with the falling blue
        // it gives each corner its own colour.
        colors.emplace_back(UInt8(i * 30), 200, UInt8(255 - i), 255);
    }
    mesh.SetVertices(corners.data(), 8);
    mesh.SetNormals(normals.data(), 8);
    mesh.SetColors32(colors.data(), 8);
    // Two triangles per side, 36 indices in all, each between 0 and 7. The vertices are set first
    // because indices beyond the vertex count are refused.
    const UInt32 faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // A failed ASSERT returns from this helper only; the calling test records the failure and goes
    // on.
    ASSERT_TRUE(mesh.SetSubMeshTriangles(faces, 36, 0, false));
}

// The positions as a vector, so that two meshes compare with one EXPECT_EQ.
std::vector<Vector3f> Positions(const Mesh& mesh)
{
    // GetVertices writes through a bare pointer, so the vector needs its full size beforehand.
    std::vector<Vector3f> out(mesh.GetVertexCount());
    if (!out.empty())
        mesh.GetVertices(out.data());
    return out;
}

std::vector<Vector3f> Normals(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    // Normals are read only when the mesh has that channel. Without it the result still has one
    // element per vertex, each left as constructed.
    if (!out.empty() && mesh.GetVertexData().HasChannel(kShaderChannelNormal))
        mesh.GetNormals(out.data());
    return out;
}

// Copied into a std::vector so that two lists compare with ==. The flat list shows no sub-mesh
// borders, so the combine test compares the sub-mesh counts as well.
std::vector<UInt32> AllTriangles(const Mesh& mesh)
{
    TriangleIndices32 out;
    mesh.GetAllTriangles(out);
    return std::vector<UInt32>(out.begin(), out.end());
}

// A different matrix for each i, so that records combined with the wrong matrix move the vertices
// visibly. Pose(2) is the identity with 2 at (0, 3), -2 at (1, 3) and 1 at (2, 1); the last entry
// makes it more than a translation.
Matrix4x4f Pose(int i)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = float(i);
    m.Get(1, 3) = float(-i);
    m.Get(2, 1) = 0.5F * float(i);
    return m;
}

TEST(MeshBindingTest, EveryChannelOfSeveralHundredVerticesComesBackEqual)
{
    RunInScriptPlayer(
        []
        {
            // More vertices than a byte can count: a count cut to eight bits would come back as 44
            // instead of 300.
            int count = 300;
            // The comparison itself happens in C#, which reports True per channel. The loop turns
            // an absent line into \"missing\", so a channel the script skipped fails under its own
            // name instead of throwing from at().
            const std::map<std::string, std::string> lines = Lines(CheckMesh("RoundTrips", {&count}));
            for (const char* channel : {"vertices", "normals", "tangents", "uv", "uv2", "colors", "colors32",
                                        "boneWeights", "bindposes", "kept"})
                EXPECT_EQ(lines.count(channel) ? lines.at(channel) : "missing", "True") << channel;
            EXPECT_EQ(lines.at("vertexCount"), "300");
        });
}

TEST(MeshBindingTest, RefusalsLogTheirTextAndLeaveTheMeshAsItWas)
{
    RunInScriptPlayer(
        []
        {
            // Must exist before the C# call, since the entries are matched with the cases
            // afterwards.
            ErrorLog log;
            const std::string outOfBounds =
                " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
            // Keyed by the case names the script reports. The colors32 case expects the text of
            // Mesh.colors, and the four sub-mesh cases share two texts, one for setting and one
            // for getting.
            const std::map<std::string, std::string> expected = {
                {"normals", "Mesh.normals" + outOfBounds},
                {"tangents", "Mesh.tangents" + outOfBounds},
                {"uv", "Mesh.uv" + outOfBounds},
                {"uv2", "Mesh.uv2" + outOfBounds},
                {"colors", "Mesh.colors" + outOfBounds},
                {"colors32", "Mesh.colors" + outOfBounds},
                {"tooSmall", "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                             "referenced by the triangles array."},
                {"boneWeights", "Mesh.boneWeights" + outOfBounds},
                {"notMultipleOf3",
                 "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
                {"beyondVertices", "Failed setting triangles. Some indices are referencing out of bounds vertices."},
                {"subMeshSet", "Failed setting triangles. Submesh index is out of bounds."},
                {"subMeshStrip", "Failed setting triangles. Submesh index is out of bounds."},
                {"subMeshGet", "Failed getting triangles. Submesh index is out of bounds."},
                {"subMeshGetStrip", "Failed getting triangles. Submesh index is out of bounds."},
            };
            // Each case runs on a fresh mesh; its log is taken case by case
            // from the entries in order.
            const std::vector<std::pair<std::string, std::string>> outcomes = ParseLines(CheckMesh("Refusals"));
            // The two size checks come before the loop because it pairs outcome i with log entry
            // i. With 14 outcomes and 14 entries both indexes stay in range, and a case that
            // logged twice or not at all stops the test here instead of shifting the later pairs.
            ASSERT_EQ(outcomes.size(), expected.size());
            ASSERT_EQ(log.Entries().size(), expected.size()) << log.Text();
            for (size_t i = 0; i < outcomes.size(); ++i)
            {
                // The name is looked up with at(), so the script may run the cases in any order,
                // but a name unknown to the table throws.
                const auto& [name, outcome] = outcomes[i];
                EXPECT_EQ(outcome, "unchanged") << name;
                EXPECT_EQ(log.Entries()[i], expected.at(name)) << name;
            }

            // Empties the log of the refusals above, which hold the same multiple-of-3 text, so
            // that the count of 1 below belongs to this call alone.
            log.Clear();
            // The second sub-mesh is dropped first; the first keeps its indices.
            EXPECT_EQ(CheckMesh("FiveTriangleIndices"), "1:0,1,2");
            EXPECT_EQ(log.Count("Failed setting triangles. The number of supplied triangle indices must be a "
                                "multiple of 3."),
                      1)
                << log.Text();
        });
}

TEST(MeshBindingTest, SetVerticesChecksItsOwnLimitBeforeTheMeshIsReached)
{
    RunInScriptPlayer(
        []
        {
            const std::string tooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
            // One mesh stays alive and the other loses its native object while its wrapper lives
            // on; the same calls then go through both.
            MonoObject* mesh = CallMeshChecks("NewMesh");
            MonoObject* doomed = CallMeshChecks("NewMesh");
            DestroyObjectImmediate(&NativeMesh(doomed), false);
            ErrorLog log;
            // Variables rather than literals because the arguments travel by address. The two
            // values stand on either side of the boundary: 65535 is accepted without a log entry,
            // 65536 is refused with the text.
            int below = 65535;
            int limit = 65536;
            EXPECT_EQ(CheckMesh("VertexLimit", {mesh, &below}), "ok:65535");
            EXPECT_EQ(log.Entries().size(), 0U) << log.Text();
            // Depends on the call before it: the refused array leaves the 65535 vertices already
            // set, so the script reports the old count again.
            EXPECT_EQ(CheckMesh("VertexLimit", {mesh, &limit}), "ok:65535");
            EXPECT_EQ(log.Count(tooLarge), 1);
            EXPECT_EQ(NativeMesh(mesh).GetVertexCount(), 65535U);
            // Through a destroyed wrapper: the limit logs, no exception; below
            // it the conversion raises.
            EXPECT_EQ(CheckMesh("VertexLimit", {doomed, &limit}), "NullReferenceException()");
            // The count going from 1 to 2 shows that the limit was checked and logged although the
            // wrapper has no native mesh. The last call stays below the limit, so it gets past
            // that check and fails on the missing mesh.
            EXPECT_EQ(log.Count(tooLarge), 2);
            EXPECT_EQ(CheckMesh("VertexLimit", {doomed, &below}), "NullReferenceException()");
        });
}

TEST(MeshBindingTest, NullArraysActAsEmptyAndGettersNeverReturnNull)
{
    RunInScriptPlayer(
        []
        {
            for (const auto& [name, outcome] : ParseLines(CheckMesh("NullArrays")))
                EXPECT_EQ(outcome, name == "triangles" ? "ok:10" : "ok:0") << name;
            EXPECT_EQ(CheckMesh("EmptyGetters"), "0,0,0,0,0,0,0,0,0,0");
        });
}

TEST(MeshBindingTest, TriangleListsAndStripsPerSubMesh)
{
    RunInScriptPlayer(
        []
        {
            // The script builds the sub-meshes and reports each step as one line; the expectations
            // below follow the same meshes through lists, strips and clearing.
            const std::map<std::string, std::string> lines = Lines(CheckMesh("Triangles"));
            EXPECT_EQ(lines.at("strip"), "0,1,2,3,4");
            // Five strip indices make three triangles: (0,1,2), then (1,2,3) with its first two
            // swapped to (2,1,3), then (2,3,4). Swapping every second triangle keeps the winding
            // the same for all of them.
            EXPECT_EQ(lines.at("stripAsList"), "0,1,2,2,1,3,2,3,4");
            // A sub-mesh held as a plain list gives no strip: the result is empty, not a
            // conversion.
            EXPECT_EQ(lines.at("listStrip"), "");
            // The six list indices come first, followed by the strip in its nine-index list form,
            // so strips are expanded when all triangles are read together.
            EXPECT_EQ(lines.at("all"), "0,1,2,3,4,5,0,1,2,2,1,3,2,3,4");
            EXPECT_EQ(lines.at("replaced"), "1:5,4,3,2,1,0");
            EXPECT_EQ(lines.at("dontRebuildStrip"), "1,2,3,4");
            EXPECT_EQ(lines.at("cleared"), "0:1:0:0");
        });
}

TEST(MeshBindingTest, OnlySetTrianglesMarksTheCollisionDataForRebuilding)
{
    RunInScriptPlayer(
        []
        {
            MonoObject* wrapper = CallMeshChecks("NewMesh");
            Mesh& mesh = NativeMesh(wrapper);
            MakeBox(mesh, 1.0F);
            // Asks for the collision mesh once up front, so that the loop starts from a mesh that
            // already has one.
            ASSERT_NE(mesh.GetTriangleCollisionMesh(), nullptr);
            CollisionMeshData& collision = mesh.GetCollisionMeshData();
            for (bool rebuild : {false, true})
            {
                // Cleared on each pass, since building the box or the pass before may have left
                // the flag set; what IsDirty reports afterwards then comes from this one call.
                collision.ClearDirty();
                CallMeshChecks("SetTriangles", {wrapper, &rebuild});
                EXPECT_EQ(collision.IsDirty(), rebuild);
                // The box had 36 indices, so 3 shows that the triangles were replaced in both
                // passes, also in the one that leaves the collision data unmarked.
                EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 3U);
            }
        });
}

TEST(MeshBindingTest, NormalsAndBoundsAreRecalculatedAndSetBoundsReachTheRenderer)
{
    RunInScriptPlayer(
        []
        {
            // The face normal of a quad wound clockwise seen from -Z; then the
            // box of the moved vertices (centre; extents).
            EXPECT_EQ(CheckMesh("NormalsAndBounds"), "0,0,-1;0,0,-1;0,0,-1;0,0,-1;\n4,1,6;2,1,0");

            GameObject& holder = MakeGameObject("Holder");
            std::string error;
            auto* filter = static_cast<MeshFilter*>(AddComponent(holder, kClassIDMeshFilter, nullptr, &error));
            auto* renderer = static_cast<MeshRenderer*>(AddComponent(holder, kClassIDMeshRenderer, nullptr, &error));
            ASSERT_NE(filter, nullptr) << error;
            ASSERT_NE(renderer, nullptr) << error;
            MonoObject* wrapper = CallMeshChecks("NewMesh");
            Mesh& mesh = NativeMesh(wrapper);
            MakeBox(mesh, 1.0F);
            // The filter gets the mesh before the bounds change, so the renderer has to pick the
            // change up from a mesh it already shows.
            filter->SetSharedMesh(&mesh);
            // The box built above is centred on the origin with corners at 1, so a centre of 7 and
            // extents of 3 can come only from SetBounds. The holder is not moved, which is why the
            // world box is expected to equal the local one.
            float x = 7.0F;
            float extent = 3.0F;
            CallMeshChecks("SetBounds", {wrapper, &x, &extent});
            EXPECT_EQ(mesh.GetLocalAABB().GetCenter(), Vector3f(7.0F, 0.0F, 0.0F));
            const AABB& world = renderer->GetWorldAABB();
            EXPECT_EQ(world.GetCenter(), Vector3f(7.0F, 0.0F, 0.0F));
            EXPECT_EQ(world.GetExtent(), Vector3f(3.0F, 3.0F, 3.0F));
        });
}

TEST(MeshBindingTest, CombineMeshesFromCSharpEqualsTheNativeCombineOfTheSameRecords)
{
    RunInScriptPlayer(
        []
        {
            MonoObject* a = CallMeshChecks("NewMesh");
            MonoObject* b = CallMeshChecks("NewMesh");
            MonoObject* doomed = CallMeshChecks("NewMesh");
            MakeBox(NativeMesh(a), 1.0F);
            MakeBox(NativeMesh(b), 2.5F);
            MakeBox(NativeMesh(doomed), 9.0F);
            // The wrapper of the destroyed mesh is still handed to Combine below, where it has to
            // count like a record without a mesh.
            DestroyObjectImmediate(&NativeMesh(doomed), false);
            for (bool merge : {true, false})
            {
                Mesh& combined = NativeMesh(CallMeshChecks("Combine", {a, doomed, b, &merge}));
                // The records the C# side is expected to build: two meshes with two empty records
                // between them. The empty ones keep their own poses, so a mesh that slipped into a
                // neighbouring record would be placed differently.
                const CombineInstance records[] = {{&NativeMesh(a), 0, Pose(2)},
                                                   {nullptr, 0, Pose(3)},
                                                   {nullptr, 0, Pose(4)},
                                                   {&NativeMesh(b), 0, Pose(5)}};
                Mesh& expected = NativeMesh(CallMeshChecks("NewMesh"));
                CombineMeshes(records, 4, expected, merge, true);
                // 8 vertices from each box and none from the two empty records. An ASSERT, because
                // comparing the contents says little once the counts differ.
                ASSERT_EQ(combined.GetVertexCount(), 16U) << merge;
                EXPECT_EQ(Positions(combined), Positions(expected)) << merge;
                EXPECT_EQ(Normals(combined), Normals(expected)) << merge;
                EXPECT_EQ(combined.GetSubMeshCount(), expected.GetSubMeshCount()) << merge;
                EXPECT_EQ(AllTriangles(combined), AllTriangles(expected)) << merge;
                EXPECT_EQ(combined.GetLocalAABB().GetCenter(), expected.GetLocalAABB().GetCenter()) << merge;
            }
        });
}

TEST(MeshBindingTest, FilterMeshIsOneCopyPerFilterAndNullClearsTheRenderer)
{
    RunInScriptPlayer(
        []
        {
            GameObject& holder = MakeGameObject("Holder");
            std::string error;
            auto* filter = static_cast<MeshFilter*>(AddComponent(holder, kClassIDMeshFilter, nullptr, &error));
            auto* renderer = static_cast<MeshRenderer*>(AddComponent(holder, kClassIDMeshRenderer, nullptr, &error));
            ASSERT_NE(renderer, nullptr) << error;
            MonoObject* shared = CallMeshChecks("NewMesh");
            // The name matters: the copy made by the filter is expected to be called \"Box
            // Instance\".
            NativeMesh(shared).SetName("Box");
            const std::map<std::string, std::string> lines =
                Lines(CheckMesh("FilterMeshes", {ScriptingObjectOf(filter), shared}));
            EXPECT_EQ(lines.at("shared"), "True");
            EXPECT_EQ(lines.at("copy"), "True,Box Instance");
            EXPECT_EQ(lines.at("again"), "True");
            EXPECT_EQ(lines.at("sharedIsCopy"), "True");
            EXPECT_EQ(lines.at("cleared"), "True");
            // Instance ID 0 is the null reference. The renderer is checked too, because clearing
            // the filter has to reach it.
            EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), InstanceID(0));
            EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), InstanceID(0));
        });
}

TEST(MeshBindingTest, EveryBindingThroughADestroyedMeshOrFilterRaisesAnEmptyNullReference)
{
    RunInScriptPlayer(
        []
        {
            MonoObject* dead = CallMeshChecks("NewMesh");
            MonoObject* live = CallMeshChecks("NewMesh");
            GameObject& holder = MakeGameObject("Holder");
            std::string error;
            auto* filter = static_cast<MeshFilter*>(AddComponent(holder, kClassIDMeshFilter, nullptr, &error));
            ASSERT_NE(filter, nullptr) << error;
            // Fetched while the filter is alive. Destroying the holder takes its components along,
            // after which the filter pointer must not be used.
            MonoObject* deadFilter = ScriptingObjectOf(filter);
            DestroyObjectImmediate(&NativeMesh(dead), false);
            DestroyObjectImmediate(&holder, false);

            std::set<std::string> registered;
            // The trailing colons keep the Mesh prefix from matching names of MeshFilter. Names of
            // Mesh are kept bare and those of MeshFilter get a \"MeshFilter.\" in front, so equal
            // method names of the two classes stay apart.
            const std::pair<std::string, std::string> classes[] = {{"OrvexEngine.Mesh::", ""},
                                                                   {"OrvexEngine.MeshFilter::", "MeshFilter."}};
            for (const std::string& name : CollectScriptBindingNames())
                for (const auto& [prefix, shown] : classes)
                    if (name.compare(0, prefix.size(), prefix) == 0)
                        registered.insert(shown + name.substr(prefix.size()));
            // Left out of the comparison, so the script need not report a call to it.
            registered.erase("Internal_Create");
            // Pins the number of bindings: adding or removing one fails here until the count is
            // updated, and a new one also needs a call in DeadCalls.
            EXPECT_EQ(registered.size(), 38U);

            std::set<std::string> covered;
            for (const auto& [call, outcome] : ParseLines(CheckMesh("DeadCalls", {dead, deadFilter, live})))
            {
                EXPECT_EQ(outcome, "NullReferenceException()") << call;
                covered.insert(call);
            }
            // Goes from the registered names to the calls, so a binding nobody calls is named in
            // the failure. Calls reported beyond the registered names do no harm.
            for (const std::string& name : registered)
                EXPECT_EQ(covered.count(name), 1U) << "not called: " << name;
        });
}
} // namespace
