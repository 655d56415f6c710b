#include "tools/DataBuilder/DataDescription.h"
#include "tools/DataBuilder/DataError.h"
#include "tools/DataBuilder/DataFileBuilder.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

namespace
{
void InitializeClasses()
{
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    TagManager::RegisterDefaultTagsAndLayers();
}

// The fault message of a description, empty when it builds.
std::string BuildFault(const std::string& text)
{
    try
    {
        BuildSerializedFile(ParseFileDescription(text, "test.json"));
    }
    catch (const DataError& error)
    {
        return error.what();
    }
    return std::string();
}

TEST(DataBuilderTest, TheEngineReadsWhatTheDescriptionSays)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            const std::string folder = MakeTemporaryFolder();
            const std::string text = R"({
                "objects": [
                    { "id": 1, "class": "TimeManager", "fields": { "Fixed Timestep": 0.05 } },
                    { "id": 2, "class": "BuildSettings", "fields": { "levels": ["A/First.scene", "B/Second.scene"] } },
                    { "id": 3, "class": "PreloadData", "fields": { "m_Name": "list", "m_Assets": [4, {"file": "other.assets", "id": 7}, null] } }
                ],
                "gameObjects": [
                    { "id": 4, "name": "Root", "layer": 3, "children": [ { "name": "Child", "active": false, "transform": { "m_LocalPosition": [1, 2, 3] } } ] }
                ]
            })";
            const std::vector<UInt8> bytes = BuildSerializedFile(ParseFileDescription(text, "test.json"));
            ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder + "/built"));

            PathNamePersistentManager manager(0, 2);
            const std::string path = folder + "/built";
            auto load = [&](SInt32 localID)
            { return Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, localID)); };

            TimeManager* time = static_cast<TimeManager*>(load(1));
            ASSERT_NE(time, nullptr);
            EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.05F);
            BuildSettings* build = static_cast<BuildSettings*>(load(2));
            ASSERT_NE(build, nullptr);
            EXPECT_EQ(build->GetLevelCount(), 2);
            EXPECT_EQ(build->GetLevelName(1), "Second");

            PreloadData* preload = static_cast<PreloadData*>(load(3));
            ASSERT_NE(preload, nullptr);
            ASSERT_EQ(preload->GetAssets().size(), 3u);
            EXPECT_EQ(preload->GetAssets()[0].GetInstanceID(), manager.GetInstanceIDFromPathAndLocalID(path, 4));
            EXPECT_EQ(manager.GetPathNameOfInstanceID(preload->GetAssets()[1].GetInstanceID()), "other.assets");
            EXPECT_EQ(preload->GetAssets()[2].GetInstanceID(), 0);

            // The hierarchy: ids 4 (root) and after it its Transform, the
            // child and the child's Transform.
            Orvex::GameObject* root = static_cast<Orvex::GameObject*>(load(4));
            ASSERT_NE(root, nullptr);
            EXPECT_STREQ(root->GetName(), "Root");
            EXPECT_EQ(root->GetLayer(), 3u);
            Transform* rootTransform = root->QueryTransform();
            ASSERT_NE(rootTransform, nullptr);
            ASSERT_EQ(rootTransform->GetChildrenCount(), 1);
            Transform& childTransform = rootTransform->GetChild(0);
            EXPECT_EQ(childTransform.GetParent(), rootTransform);
            EXPECT_STREQ(childTransform.GetGameObject().GetName(), "Child");
            EXPECT_FALSE(childTransform.GetGameObject().IsActive());
            EXPECT_EQ(childTransform.GetLocalPosition(), Vector3f(1, 2, 3));
        });
}

struct Fault
{
    const char* name;
    const char* description;
    const char* message;
};

void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

class DataBuilderFaultTest : public testing::TestWithParam<Fault>
{
};

TEST_P(DataBuilderFaultTest, IsReportedWithItsPlace)
{
    const Fault fault = GetParam();
    RunInFreshProcess(
        [&fault]
        {
            InitializeClasses();
            EXPECT_EQ(BuildFault(fault.description), fault.message);
        });
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, DataBuilderFaultTest,
    testing::Values(
        Fault{"UnknownTopLevelKey", R"({ "things": [] })",
              "the top level: unknown key 'things' (allowed: objects, gameObjects)."},
        Fault{"UnknownClass", R"({ "objects": [ { "id": 1, "class": "Spaceship" } ] })",
              "objects[0].class: the engine has no class 'Spaceship'."},
        Fault{"AbstractClass", R"({ "objects": [ { "id": 1, "class": "GameManager" } ] })",
              "objects[0].class: the class 'GameManager' is abstract."},
        Fault{"UnknownField", R"({ "objects": [ { "id": 1, "class": "TimeManager", "fields": { "speed": 2 } } ] })",
              "objects[0].fields: the TimeManager has no field 'speed' (its fields: Fixed Timestep, Maximum Allowed "
              "Timestep, m_TimeScale)."},
        Fault{"WrongKind",
              R"({ "objects": [ { "id": 1, "class": "TimeManager", "fields": { "m_TimeScale": "fast" } } ] })",
              "objects[0].fields.m_TimeScale: expected a number, found a string."},
        Fault{"OutOfRange", R"({ "gameObjects": [ { "name": "A", "tag": 70000 } ] })",
              "gameObjects[0].fields.m_Tag: the value 70000 does not fit the field's type UInt16."},
        Fault{"MissingReference",
              R"({ "objects": [ { "id": 1, "class": "PreloadData", "fields": { "m_Assets": [9] } } ] })",
              "objects[0].fields.m_Assets[0]: the file has no object with the local ID 9."},
        Fault{
            "ExternalPath",
            R"({ "objects": [ { "id": 1, "class": "PreloadData", "fields": { "m_Assets": [ { "file": "../x", "id": 1 } ] } } ] })",
            "objects[0].fields.m_Assets[0]: the file '../x' is not a file name of the data folder."},
        Fault{"DuplicateID",
              R"({ "objects": [ { "id": 1, "class": "TimeManager" }, { "id": 1, "class": "TagManager" } ] })",
              "objects[1].id: the local ID 1 is used twice."},
        Fault{"NotAComponent", R"({ "gameObjects": [ { "components": [ { "class": "TimeManager" } ] } ] })",
              "gameObjects[0].components[0].class: 'TimeManager' is not a component class."},
        Fault{"HierarchyLink", R"({ "gameObjects": [ { "transform": { "m_Father": 3 } } ] })",
              "gameObjects[0].transform.m_Father: this field is filled in from the description's structure and its "
              "own keys; leave it out."},
        Fault{
            "ValueTheEngineChanges",
            R"({ "objects": [ { "id": 1, "class": "InputManager", "fields": { "m_Axes": [ { "positiveButton": "no such key" } ] } } ] })",
            "objects[0].fields: the engine does not read the described fields of 'InputManager' back as given."},
        Fault{
            "ScriptOnAnEngineClass",
            R"({ "objects": [ { "id": 1, "class": "TimeManager", "script": { "assembly": "A.dll", "class": "B" } } ] })",
            "objects[0].script: only a \"MonoBehaviour\" names a script class."},
        Fault{"ScriptWithoutAssembly",
              R"({ "objects": [ { "id": 1, "class": "MonoBehaviour", "script": { "class": "B" } } ] })",
              "objects[0].script: a script class needs its \"assembly\" and its \"class\"."},
        Fault{
            "ScriptUnknownKey",
            R"({ "gameObjects": [ { "components": [ { "class": "MonoBehaviour", "script": { "assembly": "A.dll", "class": "B", "file": "x" } } ] } ] })",
            "gameObjects[0].components[0].script: unknown key 'file' (allowed: assembly, namespace, class)."},
        Fault{
            "MeshIndexPastTheVertices",
            R"({ "objects": [ { "id": 1, "class": "Mesh", "mesh": { "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "subMeshes": [[0, 1, 2], [2, 1, 3]] } } ] })",
            "objects[0].mesh.subMeshes[1][2]: the index 3 is past the mesh's 3 vertices."},
        Fault{
            "MeshPartialTriangle",
            R"({ "objects": [ { "id": 1, "class": "Mesh", "mesh": { "positions": [[0, 0, 0], [1, 0, 0]], "subMeshes": [[0, 1]] } } ] })",
            "objects[0].mesh.subMeshes[0]: expected whole triangles, three indices each; 2 indices are given."},
        Fault{
            "MeshNormalPerPosition",
            R"({ "objects": [ { "id": 1, "class": "Mesh", "mesh": { "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "normals": [[0, 0, 1]], "subMeshes": [] } } ] })",
            "objects[0].mesh.normals: expected one normal per position (3), not 1."},
        Fault{
            "MeshPositionNotAVector",
            R"({ "objects": [ { "id": 1, "class": "Mesh", "mesh": { "positions": [[0, 0, 0], [1, 0]], "subMeshes": [] } } ] })",
            "objects[0].mesh.positions[1]: expected three finite numbers [x, y, z]."},
        Fault{"MeshOnAnotherClass",
              R"({ "objects": [ { "id": 1, "class": "TimeManager", "mesh": { "positions": [], "subMeshes": [] } } ] })",
              "objects[0].mesh: only a \"Mesh\" describes its geometry."},
        Fault{
            "GlyphsOnAnotherClass",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Texture2D", "glyphs": { "texture": 1, "height": 1, "characters": [] } } ] })",
            "objects[1].glyphs: only a \"Font\" describes glyphs."},
        Fault{
            "GlyphsUnknownKey",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "width": 3, "characters": [] } } ] })",
            "objects[1].glyphs: unknown key 'width' (allowed: texture, height, characters)."},
        Fault{
            "GlyphTextureMissing",
            R"({ "objects": [ { "id": 2, "class": "Font", "glyphs": { "texture": 9, "height": 1, "characters": [ { "code": "A", "rows": ["#"] } ] } } ] })",
            "objects[0].glyphs.texture: the file has no object with the local ID 9."},
        Fault{
            "GlyphTextureOfAnotherClass",
            R"({ "objects": [ { "id": 1, "class": "TimeManager" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": "A", "rows": ["#"] } ] } } ] })",
            "objects[1].glyphs.texture: the object 1 is a \"TimeManager\", not a \"Texture2D\"."},
        Fault{
            "GlyphTextureOfTwoFonts",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": "A", "rows": ["#"] } ] } }, { "id": 3, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": "B", "rows": ["#"] } ] } } ] })",
            "objects[2].glyphs.texture: the texture 1 holds the glyphs of another font already."},
        Fault{
            "GlyphHeightOutOfRange",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 65, "characters": [ { "code": "A", "rows": [] } ] } } ] })",
            "objects[1].glyphs.height: expected a height in pixels, a whole number from 1 to 64."},
        Fault{
            "GlyphFieldTheFormFills",
            R"({ "objects": [ { "id": 1, "class": "Texture2D", "fields": { "m_Width": 4 } }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": "A", "rows": ["#"] } ] } } ] })",
            "objects[0].fields.m_Width: the glyph form fills this field; leave it out."},
        Fault{
            "GlyphNoCharacters",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [] } } ] })",
            "objects[1].glyphs.characters: expected a non-empty array of characters."},
        Fault{
            "GlyphCodeNotOneCharacter",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": "AB", "rows": ["#"] } ] } } ] })",
            "objects[1].glyphs.characters[0].code: expected one printable ASCII character (or a code from 0 to "
            "65535)."},
        Fault{
            "GlyphCodeOutOfRange",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": 65536, "rows": ["#"] } ] } } ] })",
            "objects[1].glyphs.characters[0].code: expected a character code, a whole number from 0 to 65535."},
        Fault{
            "GlyphCodeTwice",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": "A", "rows": ["#"] }, { "code": 65, "rows": ["#"] } ] } } ] })",
            "objects[1].glyphs.characters[1].code: the code 65 is given twice."},
        Fault{
            "GlyphCodeBelowTheStartOffset",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "fields": { "m_AsciiStartOffset": 32 }, "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": 9, "rows": ["#"] } ] } } ] })",
            "objects[1].glyphs.characters[0].code: the code 9 lies below the font's m_AsciiStartOffset (32)."},
        Fault{
            "GlyphRowCount",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 3, "characters": [ { "code": "A", "rows": ["#", "#"] } ] } } ] })",
            "objects[1].glyphs.characters[0].rows: expected 3 rows (the font's height) or none; 2 are given."},
        Fault{
            "GlyphRowWidths",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 2, "characters": [ { "code": "A", "rows": ["##", "#"] } ] } } ] })",
            "objects[1].glyphs.characters[0].rows[1]: every row of a character is as wide as its first (2 pixels), not "
            "1."},
        Fault{
            "GlyphPixel",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": "A", "rows": ["#x"] } ] } } ] })",
            "objects[1].glyphs.characters[0].rows[0]: expected only '.' (clear) and '#' (set)."},
        Fault{
            "GlyphAdvance",
            R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": { "texture": 1, "height": 1, "characters": [ { "code": "A", "rows": ["#"], "advance": -1 } ] } } ] })",
            "objects[1].glyphs.characters[0].advance: expected an advance from 0 to 1024."},
        Fault{
            "ScriptWithoutRuntime",
            R"({ "objects": [ { "id": 1, "class": "MonoBehaviour", "script": { "assembly": "A.dll", "class": "B" } } ] })",
            "objects[0].script: script classes need the Managed folder of the data (--managed)."}));

TEST(DataBuilderTest, ADeepHierarchyIsRefused)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            std::string text = R"({ "gameObjects": [ )";
            for (int depth = 0; depth < 300; ++depth)
                text += R"({ "children": [ )";
            for (int depth = 0; depth < 300; ++depth)
                text += " ] }";
            text += " ] }";
            const std::string fault = BuildFault(text);
            EXPECT_NE(fault.find("the hierarchy is nested deeper than 256 game objects."), std::string::npos) << fault;
        });
}

// In "mainData" the global managers keep local IDs slot + 1 and the scene
// hierarchy takes ids from 19 on, so no scene object sits at a manager slot;
// other files number their hierarchies from 1. An "objects" entry keeps the id
// it is given, whatever its class (start-up tests put wrong managers there).
TEST(DataBuilderTest, MainDataHierarchiesStartAboveTheManagerSlots)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            const std::string text = R"({
                "objects": [
                    { "id": 1, "class": "PlayerSettings" },
                    { "id": 6, "class": "MonoManager" },
                    { "id": 8, "class": "TagManager" },
                    { "id": 12, "class": "BuildSettings" }
                ],
                "gameObjects": [ { "name": "Root", "children": [ { "name": "Child" } ] } ]
            })";
            const FileDescription mainData = ParseFileDescription(text, "/data/mainData.json");
            std::map<SInt32, std::string> classes;
            for (const ObjectDescription& object : mainData.objects)
                classes[object.localID] = object.className;
            const std::map<SInt32, std::string> expected = {
                {1, "PlayerSettings"}, {6, "MonoManager"}, {8, "TagManager"},  {12, "BuildSettings"},
                {19, "GameObject"},    {20, "Transform"},  {21, "GameObject"}, {22, "Transform"}};
            EXPECT_EQ(classes, expected);
            EXPECT_NO_THROW(BuildSerializedFile(mainData));

            // Another file numbers its hierarchy from the lowest free id.
            EXPECT_EQ(ParseFileDescription(R"({ "gameObjects": [ { "name": "A" } ] })", "/data/level0.json")
                          .objects.front()
                          .localID,
                      1);

            const std::string explicitLow = R"({ "gameObjects": [ { "name": "A", "id": 7 } ] })";
            try
            {
                ParseFileDescription(explicitLow, "mainData.json");
                ADD_FAILURE() << "an explicit hierarchy id at a manager slot was taken";
            }
            catch (const DataError& error)
            {
                EXPECT_EQ(std::string(error.what()),
                          "gameObjects[0].id: the local ID 7 is below 19, the first local ID of this file's "
                          "hierarchies.");
            }
        });
}

// The default data's cube, built from its readable form: the engine reads
// the geometry the description gives, and writing what it read gives the
// file's bytes again.
TEST(DataBuilderTest, TheCubeDescriptionRoundTrips)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            GfxDeviceNull device;
            SetGfxDevice(&device);
            const FileDescription assets =
                ReadFileDescription(DefaultDataSourceFolder() + "/sharedassets0.assets.json");
            FileDescription cube;
            cube.descriptionPath = assets.descriptionPath;
            for (const ObjectDescription& object : assets.objects)
                if (object.className == "Mesh")
                    cube.objects.push_back(object);
            ASSERT_EQ(cube.objects.size(), 1u);
            const ObjectDescription& described = cube.objects[0];
            ASSERT_EQ(described.mesh.positions.size(), 24u);
            ASSERT_EQ(described.mesh.subMeshes.size(), 1u);
            ASSERT_EQ(described.mesh.subMeshes[0].size(), 36u);

            const std::vector<UInt8> bytes = BuildSerializedFile(cube);
            const std::string path = MakeTemporaryFolder() + "/cube.assets";
            ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
            PathNamePersistentManager manager(0, 2);
            Mesh* mesh = static_cast<Mesh*>(
                Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, described.localID)));
            ASSERT_NE(mesh, nullptr);
            EXPECT_STREQ(mesh->GetName(), "Cube");
            ASSERT_EQ(mesh->GetVertexCount(), 24u);
            std::vector<Vector3f> positions(24);
            mesh->GetVertices(positions.data());
            EXPECT_EQ(positions, described.mesh.positions);
            std::vector<Vector3f> normals;
            StrideIterator<Vector3f> normal = mesh->GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelNormal);
            for (int index = 0; index < 24; ++index, ++normal)
                normals.push_back(*normal);
            EXPECT_EQ(normals, described.mesh.normals);
            TriangleIndices32 triangles;
            mesh->GetTriangles(triangles, 0);
            EXPECT_EQ(std::vector<UInt32>(triangles.begin(), triangles.end()), described.mesh.subMeshes[0]);
            EXPECT_EQ(mesh->GetLocalAABB(), AABB(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F)));

            dynamic_array<UInt8> again(kMemSerializationTemp);
            WriteObjectToBuffer(*mesh, again, kReadWriteFromSerializedFile);
            SerializedFileWriter writer;
            writer.AddObjectData(described.localID, kClassIDMesh, again.data(), again.size());
            EXPECT_EQ(writer.WriteToMemory(), bytes);
            SetGfxDevice(nullptr);
        });
}

// The physics manager's five settings live in the physics kit, which the
// builder starts: values other than a missing kit's round-trip. Older data
// named the bounce threshold "m_BounceTreshold"; written data names it
// "m_BounceThreshold".
TEST(DataBuilderTest, PhysicsSettingsRoundTripThroughTheKit)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            InitializeDataBuilderClasses();
            const std::string text = R"({ "objects": [ { "id": 11, "class": "PhysicsManager", "fields": {
                "m_BounceTreshold": 3, "m_SleepVelocity": 0.25, "m_SleepAngularVelocity": 0.5,
                "m_MaxAngularVelocity": 12, "m_MinPenetrationForPenalty": 0.02 } } ] })";
            const std::vector<UInt8> bytes = BuildSerializedFile(ParseFileDescription(text, "test.json"));
            const std::string path = MakeTemporaryFolder() + "/physics";
            ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
            {
                PathNamePersistentManager manager(0, 2);
                PhysicsManager* physics = static_cast<PhysicsManager*>(
                    Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, 11)));
                ASSERT_NE(physics, nullptr);
                EXPECT_EQ(physics->GetBounceThreshold(), 3.0F);
                EXPECT_EQ(physics->GetSleepVelocity(), 0.25F);
                EXPECT_EQ(physics->GetSleepAngularVelocity(), 0.5F);
                EXPECT_EQ(physics->GetMaxAngularVelocity(), 12.0F);
                EXPECT_EQ(physics->GetMinPenetrationForPenalty(), 0.02F);
                TypeTree tree;
                GenerateTypeTree(*physics, tree);
                std::vector<std::string> names;
                for (const TypeTree& field : tree.m_Children)
                    names.push_back(field.m_Name);
                EXPECT_NE(std::find(names.begin(), names.end(), "m_BounceThreshold"), names.end());
                EXPECT_EQ(std::find(names.begin(), names.end(), "m_BounceTreshold"), names.end());
                DestroySingleObject(physics);
            }
            CleanupDataBuilderClasses();
        });
}

// The built-in resources description builds, with the diffuse shader, the
// default material, the five primitive meshes, the built-in font with its
// material, shader and texture, and the GUI skin with its script and images,
// at their local IDs.
TEST(DataBuilderTest, TheBuiltinResourcesDescriptionBuilds)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            GfxDeviceNull device;
            SetGfxDevice(&device);
            FileDescription resources =
                ReadFileDescription(DefaultDataSourceFolder() + "/orvex default resources.json");
            std::map<SInt32, std::string> classes;
            for (const ObjectDescription& object : resources.objects)
                classes[object.localID] = object.className;
            const std::map<SInt32, std::string> expected = {
                {7, "Shader"},     {10202, "Mesh"}, {10206, "Mesh"},      {10207, "Mesh"},
                {10208, "Mesh"},   {10209, "Mesh"}, {10302, "Material"},  {10100, "Material"},
                {10101, "Shader"}, {10102, "Font"}, {10103, "Texture2D"},
                {10300, "Texture2D"}, {203, "Shader"}, {10301, "Material"},
                {11000, "MonoBehaviour"}, {12001, "MonoScript"}, {11001, "Texture2D"}, {11026, "Texture2D"},
            };
            for (const auto& [localID, className] : expected)
                EXPECT_EQ(classes[localID], className) << localID;
            // The GUI skin is a script object: only a build with the managed
            // runtime (the data folder's own build step) can bind it, so this
            // in-process build leaves it out and builds everything else.
            std::erase_if(resources.objects,
                          [](const ObjectDescription& object) { return !object.script.className.empty(); });
            std::vector<UInt8> bytes;
            try
            {
                bytes = BuildSerializedFile(resources);
            }
            catch (const DataError& error)
            {
                ADD_FAILURE() << error.what();
            }
            EXPECT_FALSE(bytes.empty());
            SetGfxDevice(nullptr);
        });
}

// Glyph pictures that need a texture taller than the builder makes are
// refused with the rows they need.
TEST(DataBuilderTest, GlyphsBeyondTheLargestFontTextureAreRefused)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            const auto description = [](int count)
            {
                std::string rows;
                for (int row = 0; row < 64; ++row)
                    rows += std::string(row == 0 ? "" : ", ") + "\"" + std::string(64, '#') + "\"";
                std::string characters;
                for (int code = 0; code < count; ++code)
                    characters += std::string(code == 0 ? "" : ", ") + "{ \"code\": " + std::to_string(65 + code) +
                                  ", \"rows\": [" + rows + "] }";
                return R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": )"
                       R"({ "texture": 1, "height": 64, "characters": [)" +
                       characters + "] } } ] }";
            };
            // One 64-pixel glyph a row of the 128-pixel texture, 65 rows each.
            EXPECT_EQ(BuildFault(description(15)), "");
            EXPECT_EQ(BuildFault(description(16)), "objects[1].glyphs.characters: the glyphs need 1039 rows of a "
                                                   "128-pixel texture; at most 1024 are possible.");
        });
}

// Invalid JSON is reported by the JSON reader with the position; only the
// start of the message is ours.
TEST(DataBuilderTest, InvalidJSONIsReportedAsSuch)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            EXPECT_EQ(BuildFault("{ \"objects\": [").rfind("not valid JSON (", 0), 0u);
            // A number beyond what the reader can hold is invalid JSON too.
            EXPECT_EQ(BuildFault("[1e4444444444]").rfind("not valid JSON (", 0), 0u);
        });
}
} // namespace
