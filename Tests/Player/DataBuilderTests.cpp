/*
 * Tests the data builder, which turns JSON descriptions into serialized data files, mostly by
 * building text held in the tests and loading the result through the engine's own persistent
 * manager. A successful case typically passes from ParseFileDescription or a DescriptionSet to
 * BuildSerializedFile, then to a file in a temporary folder, and from there by path and local ID
 * to live engine objects whose state is checked. Refused descriptions end in a DataError whose
 * text is compared, mostly through BuildFault and a table of cases. Each test body runs through
 * RunInFreshProcess and calls InitializeClasses first, because the class registry, managers and
 * graphics device are state shared by the whole process.
 */
#include "tools/DataBuilder/DataDescription.h"
#include "tools/DataBuilder/DataError.h"
#include "tools/DataBuilder/DataFileBuilder.h"
#include "tools/DataBuilder/DescriptionSet.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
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
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>

namespace
{
// Brings up as much of the engine as descriptions need. It has to run before a description is
// parsed or built, because descriptions name engine classes as strings and an unknown name is a
// fault, so an empty registry would refuse valid text.
void InitializeClasses()
{
    // Classes are registered before the registry is initialised, and the manager IDs, message
    // identifiers and default tags follow once the classes are known. Keep this order when adding
    // a step.
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    TagManager::RegisterDefaultTagsAndLayers();
}

// A prefab file: a root "Star" (local ID 10, its Transform 11) with a sound
// and a child "Glow" whose renderer anchors at the root; the clip (1) lies
// outside the hierarchy.
const char kPrefabs[] = R"({
    "objects": [ { "id": 1, "class": "AudioClip", "fields": { "m_Name": "Chime" },
                   "notes": { "rate": 8000, "sequence": [ { "frequency": 1000, "seconds": 0.05, "amplitude": 0.5 },
                                                          { "rest": 0.025 },
                                                          { "frequency": 2000, "seconds": 0.0125, "amplitude": 1 } ] } } ],
    "gameObjects": [ { "id": 10, "transformID": 11, "name": "Star", "active": false,
                       "transform": { "m_LocalPosition": [1, 2, 3], "m_LocalScale": [2, 2, 2] },
                       "components": [ { "class": "AudioSource", "fields": { "m_audioClip": 1, "m_Volume": 0.5 } } ],
                       "children": [ { "id": 12, "name": "Glow", "active": false,
                                       "components": [ { "class": "MeshRenderer", "fields": { "m_LightProbeAnchor": 11 } } ] } ] } ]
})";

// The fault message of a description (built beside kPrefabs as
// "prefabs.assets"), empty when it builds.
std::string BuildFault(const std::string& text)
{
    // Only DataError is turned into a return value. Another kind of exception leaves this function
    // and fails the calling test, so it can't be mistaken for a reported fault.
    try
    {
        // Both texts go into one set so that a "copy" in the tested description can name
        // "prefabs.assets". The tested text is known there as "test", its key without ".json",
        // which is the name the CopyOfItself case uses to lead back to itself.
        DescriptionSet set;
        set.AddText("prefabs.assets.json", kPrefabs);
        set.AddText("test.json", text);
        // Fetching the description and building it both happen inside the try block, so a fault
        // comes back the same way whichever of the two steps raises it. The built bytes are
        // dropped.
        BuildSerializedFile(set.Get("test.json"));
    }
    catch (const DataError& error)
    {
        return error.what();
    }
    // The empty string stands for success, so a caller can expect "" where the description must
    // build.
    return std::string();
}

// Covers one file that holds plain objects and a hierarchy together, and the three forms a
// reference can take: a local ID, a file with an ID, and null.
TEST(DataBuilderTest, TheEngineReadsWhatTheDescriptionSays)
{
    // The body gets a process of its own because it fills registries and loads objects that would
    // otherwise still be there for the next test.
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            const std::string folder = MakeTemporaryFolder();
            // Field keys are the names the engine serializes, such as "Fixed Timestep" with its
            // space, not the names of C++ members or getters. The child is given no ID, so the
            // parser has to number it.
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
            // ASSERT macros return from the enclosing function, here the lambda, which therefore
            // has to return void. Stopping here matters because the loads below would otherwise
            // run against a file that is not there.
            ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder + "/built"));

            PathNamePersistentManager manager(0, 2);
            const std::string path = folder + "/built";
            // Loads an object in two steps: path and local ID give an instance ID, and the
            // instance ID gives the object. The callers cast the result with static_cast, which
            // checks nothing, so the class they cast to has to be the one the description gives
            // for that ID.
            auto load = [&](SInt32 localID)
            { return Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, localID)); };

            // The null check comes before the first use because a failed load has to stop the test
            // rather than be dereferenced.
            TimeManager* time = static_cast<TimeManager*>(load(1));
            ASSERT_NE(time, nullptr);
            // 0.05 has no exact binary form, so the comparison allows the few units in the last
            // place that EXPECT_FLOAT_EQ accepts.
            EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.05F);
            BuildSettings* build = static_cast<BuildSettings*>(load(2));
            ASSERT_NE(build, nullptr);
            EXPECT_EQ(build->GetLevelCount(), 2);
            // The level is described as "B/Second.scene", and its name comes back without the
            // folder and the extension.
            EXPECT_EQ(build->GetLevelName(1), "Second");

            PreloadData* preload = static_cast<PreloadData*>(load(3));
            ASSERT_NE(preload, nullptr);
            // The null entry keeps its place in the array, so three entries are expected and the
            // indices below match the order of the description.
            ASSERT_EQ(preload->GetAssets().size(), 3u);
            // A bare number is a local ID of the same file. Here 4 is the root listed under
            // "gameObjects", so an entry of "objects" can refer across to the hierarchy section.
            EXPECT_EQ(preload->GetAssets()[0].GetInstanceID(), manager.GetInstanceIDFromPathAndLocalID(path, 4));
            // A reference with a "file" keeps that file's name. No "other.assets" is written in
            // this test, so the check asks for the path behind the instance ID and does not load
            // the object.
            EXPECT_EQ(manager.GetPathNameOfInstanceID(preload->GetAssets()[1].GetInstanceID()), "other.assets");
            // Null in the description reads back as instance ID 0, the reference to nothing.
            EXPECT_EQ(preload->GetAssets()[2].GetInstanceID(), 0);

            // The hierarchy: ids 4 (root) and after it its Transform, the
            // child and the child's Transform.
            Orvex::GameObject* root = static_cast<Orvex::GameObject*>(load(4));
            ASSERT_NE(root, nullptr);
            EXPECT_STREQ(root->GetName(), "Root");
            EXPECT_EQ(root->GetLayer(), 3u);
            // The description gives the root no "transform", yet a game object still gets a
            // Transform, since the hierarchy is linked through it.
            Transform* rootTransform = root->QueryTransform();
            ASSERT_NE(rootTransform, nullptr);
            ASSERT_EQ(rootTransform->GetChildrenCount(), 1);
            Transform& childTransform = rootTransform->GetChild(0);
            // The description only nests the child inside its father. The link has to be filled in
            // from both ends, so the father's child list and the child's parent pointer are both
            // checked.
            EXPECT_EQ(childTransform.GetParent(), rootTransform);
            EXPECT_STREQ(childTransform.GetGameObject().GetName(), "Child");
            // In a plain description "active": false is stored as it stands. The copies in the
            // next test behave differently.
            EXPECT_FALSE(childTransform.GetGameObject().IsActive());
            EXPECT_EQ(childTransform.GetLocalPosition(), Vector3f(1, 2, 3));
        });
}

// Two copies of one prefab, one under a described object with the prefab's
// fields, one with its own name, position and changed fields: each is a
// hierarchy of its own whose inner references name its own objects, while the
// clip outside the prefab stays a reference into the prefab's file. The clip
// is a sequence of notes and rests.
TEST(DataBuilderTest, PrefabCopiesAndNoteSequencesReadBack)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            const std::string folder = MakeTemporaryFolder();
            DescriptionSet set;
            // AddText returns whether the set took the description, so the result is asserted
            // here, while a later call with a clashing name expects false.
            ASSERT_TRUE(set.AddText(folder + "/prefabs.assets.json", kPrefabs));
            // The first copy sits below "Sky" and changes nothing; the second is a root with
            // overrides. "path" is relative to the copied root, so "" names the root itself and
            // "Glow" its child.
            ASSERT_TRUE(set.AddText(folder + "/level0.json", R"({ "gameObjects": [
                { "name": "Sky", "children": [ { "copy": { "file": "prefabs.assets", "id": 10 } } ] },
                { "copy": { "file": "prefabs.assets", "id": 10 }, "name": "Star 2",
                  "transform": { "m_LocalPosition": [5, 6, 7] },
                  "changes": [ { "path": "", "class": "AudioSource", "fields": { "m_Volume": 0.25 } },
                               { "path": "Glow", "class": "MeshRenderer", "fields": { "m_Enabled": false } } ] } ] })"));
            // The set knows a description by its file name without the folder, because that is
            // what a "copy" or a reference writes. A second "prefabs.assets" in another folder
            // would make the name ambiguous, so it is refused and the first one stays.
            ASSERT_FALSE(set.AddText(folder + "/elsewhere/prefabs.assets.json", "{}"));
            // Both files are written to disk because the copies in "level0" still refer to the
            // clip in "prefabs.assets", and the checks below follow that reference to the loaded
            // clip.
            for (const char* name : {"prefabs.assets", "level0"})
            {
                const std::vector<UInt8> bytes = BuildSerializedFile(set.Get(folder + "/" + name + ".json"));
                ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder + "/" + name));
            }

            PathNamePersistentManager manager(0, 2);
            // The built level names the other file by its bare name, while the file lies in the
            // temporary folder. The remap joins the two, so it has to be set before an object that
            // refers to the clip is loaded.
            manager.SetPathRemap("prefabs.assets", folder + "/prefabs.assets");
            std::map<std::string, Orvex::GameObject*> roots;
            // A copy may not give IDs, so the test can't know them beforehand. It walks the parsed
            // description instead, where the copies are already expanded into ordinary objects
            // with local IDs of this file.
            for (const ObjectDescription& object : set.Get(folder + "/level0.json").objects)
            {
                // Transforms and components are in the same list, and the static_cast below is
                // right only for a game object.
                if (object.className != "GameObject")
                    continue;
                auto* gameObject = static_cast<Orvex::GameObject*>(
                    Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(folder + "/level0", object.localID)));
                ASSERT_NE(gameObject, nullptr);
                // Each copy's root and the described "Sky".
                if (std::string(gameObject->GetName()) != "Glow")
                    roots[gameObject->GetName()] = gameObject;
            }
            // The level holds five game objects: "Sky", "Star", "Star 2" and one "Glow" under each
            // star. Leaving out the two "Glow" objects, which share a name, gives three distinct
            // keys.
            ASSERT_EQ(roots.size(), 3u);
            Transform* sky = roots.at("Sky")->QueryTransform();
            ASSERT_EQ(sky->GetChildrenCount(), 1);
            // Holds what differs between the two copies. What both have in common, such as the
            // scale, the clip and the inner references, is checked directly in the loop.
            struct Expected
            {
                const char* name;
                // Null for the copy that is a root of the level.
                Transform* father;
                Vector3f position;
                float volume;
                bool glowEnabled;
            };
            // The first row holds the prefab's own values, since that copy changes nothing. The
            // second holds the overridden position, the volume 0.25 in place of 0.5, and the
            // renderer switched off by the change at "Glow".
            for (const Expected& expected : {Expected{"Star", sky, Vector3f(1, 2, 3), 0.5F, true},
                                             Expected{"Star 2", nullptr, Vector3f(5, 6, 7), 0.25F, false}})
            {
                // Adds the copy's name to the failures below, which would otherwise read the same
                // for both turns of the loop.
                SCOPED_TRACE(expected.name);
                Orvex::GameObject* star = roots.at(expected.name);
                Transform* root = star->QueryTransform();
                EXPECT_TRUE(star->IsActive());
                EXPECT_EQ(root->GetParent(), expected.father);
                EXPECT_EQ(root->GetLocalPosition(), expected.position);
                // "Star 2" gives a "transform" with a position only. The prefab's scale has to
                // survive, which shows that overrides are merged field by field and do not replace
                // the Transform as a whole.
                EXPECT_EQ(root->GetLocalScale(), Vector3f(2, 2, 2));
                auto* source = static_cast<AudioSource*>(star->FindComponent(kClassIDAudioSource));
                ASSERT_NE(source, nullptr);
                // Exact comparison works here because 0.5 and 0.25 are powers of two and lose
                // nothing as floats.
                EXPECT_EQ(source->GetVolume(), expected.volume);
                ASSERT_NE(source->GetClip(), nullptr);
                // The expected instance ID is asked for by the bare file name, the form in which
                // the built level stores the reference.
                EXPECT_EQ(source->GetClip()->GetInstanceID(),
                          manager.GetInstanceIDFromPathAndLocalID("prefabs.assets", 1));
                ASSERT_EQ(root->GetChildrenCount(), 1);
                // GetChild returns a Transform, so the step to its game object is needed before
                // the name and the components can be read.
                Orvex::GameObject& glow = root->GetChild(0).GetGameObject();
                EXPECT_STREQ(glow.GetName(), "Glow");
                // Stored inactive in the prefab, active in each copy.
                EXPECT_TRUE(glow.IsActive());
                auto* renderer = static_cast<MeshRenderer*>(glow.FindComponent(kClassIDMeshRenderer));
                ASSERT_NE(renderer, nullptr);
                EXPECT_EQ(renderer->GetEnabled(), expected.glowEnabled);
                // The prefab anchors the renderer at its local ID 11, the Transform of its own
                // root. In each copy the reference has to name that copy's root Transform, so the
                // two turns of the loop expect two different instance IDs.
                EXPECT_EQ(renderer->GetLightProbeAnchor().GetInstanceID(), root->GetInstanceID());
            }

            // The clip: 400 frames of a 1000 Hz tone at half the full scale,
            // 200 of silence, 100 of a 2000 Hz tone at full scale; each tone
            // ramps over 32 frames (4 ms) from and to silence.
            const AudioClip* clip =
                static_cast<AudioSource*>(roots.at("Star")->FindComponent(kClassIDAudioSource))->GetClip();
            const dynamic_array<UInt8>& wav = clip->GetAudioData();
            // The rate is 8000 frames a second, so 0.05 s gives 400 frames, 0.025 s gives 200 and
            // 0.0125 s gives 100, 700 together. With 2 bytes for a mono 16-bit frame after a
            // 44-byte header, the clip holds 1444 bytes.
            ASSERT_EQ(wav.size(), 44u + 700u * 2u);
            // A WAVE file starts with "RIFF" and a 4-byte size, so the form name stands at byte 8.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(wav.data()) + 8, 4), "WAVE");
            std::vector<int> samples;
            // Samples are little-endian, low byte first. The cast through UInt16 to SInt16
            // restores the sign: the bytes 0x01 0x80 combine to 0x8001 and become -32767. Reading
            // offset + 1 stays in range because the size asserted above is even.
            for (std::size_t offset = 44; offset < wav.size(); offset += 2)
                samples.push_back(SInt16(UInt16(wav[offset] | (wav[offset + 1] << 8))));
            // Returns the largest magnitude in the frames from first up to but not including last,
            // so neighbouring ranges can share a boundary.
            const auto peak = [&samples](int first, int last)
            {
                int largest = 0;
                for (int frame = first; frame < last; ++frame)
                    largest = std::max(largest, std::abs(samples[std::size_t(frame)]));
                return largest;
            };
            // Frames 400 to 599 are the rest. They have to be exactly zero, with nothing of the
            // tones on either side running into them.
            EXPECT_EQ(peak(400, 600), 0);
            // These are the first and last frames of the two tones, 0 and 399, then 600 and 699.
            // Being silent there, each tone meets its neighbour without a jump.
            for (int edge : {0, 399, 600, 699})
                EXPECT_EQ(samples[std::size_t(edge)], 0) << edge;
            // The range leaves out the 32 ramp frames at each end, 0 to 31 and 368 to 399. A 1000
            // Hz wave takes 8 frames a cycle at this rate, so its crests can fall on whole frames.
            // The product is 16383.5, and the tolerance of 1 accepts rounding either way.
            EXPECT_NEAR(peak(32, 368), 16384, 1); // 0.5 × 32767
            // The second tone covers frames 600 to 699, so without its ramps 632 to 667 remain. At
            // 2000 Hz a cycle takes 4 frames, and full scale can still be met on a frame.
            EXPECT_NEAR(peak(632, 668), 32767, 1);
            // Rising and falling: no frame of a ramp above its share.
            for (int frame = 1; frame < 32; ++frame)
            {
                // The bound grows in a straight line with the frame: at frame 8 it is 16384 * 8 /
                // 32 + 1 = 4097. The added 1 leaves room for rounding. Only the upper bound is
                // checked, since the wave itself may pass through zero anywhere in the ramp.
                EXPECT_LE(std::abs(samples[std::size_t(frame)]), 16384 * frame / 32 + 1) << frame;
                // The same bound mirrored at the end of the tone: frame 1 tests sample 398 and
                // frame 31 tests sample 368, the first of the falling ramp.
                EXPECT_LE(std::abs(samples[std::size_t(399 - frame)]), 16384 * frame / 32 + 1) << frame;
            }
        });
}

// A prefab made of a copy, copied twice: references of the innermost prefab
// reach each outer copy's own objects through both copies, and the changes of
// both copies apply, the outer one's last.
TEST(DataBuilderTest, CopiesOfCopiesReachTheirOwnObjects)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            const std::string folder = MakeTemporaryFolder();
            DescriptionSet set;
            // The innermost prefab: the renderer of "Dot" anchors at its own Transform, ID 6, and
            // "Tip" has no ID, so later descriptions can reach it only by its path.
            set.AddText(folder + "/shapes.assets.json", R"({ "gameObjects": [ { "id": 5, "transformID": 6,
                "name": "Dot", "active": false, "components": [ { "class": "MeshRenderer", "fields": { "m_LightProbeAnchor": 6 } } ],
                "children": [ { "name": "Tip" } ] } ] })");
            // The middle prefab renames its copy of "Dot" to "Left" and scales "Tip" to 3. This
            // change belongs to the prefab, so it has to show in the copies made of "Pair".
            set.AddText(folder + "/prefabs.assets.json",
                        R"({ "gameObjects": [ { "id": 20, "name": "Pair", "active": false,
                "children": [ { "copy": { "file": "shapes.assets", "id": 5 }, "name": "Left",
                                "changes": [ { "path": "Tip", "class": "Transform", "fields": { "m_LocalScale": [3, 3, 3] } } ] } ] } ] })");
            // "First" changes nothing, while "Second" scales the same "Tip" to 4. The path starts
            // below the copied root and uses the name the inner copy was given: "Left/Tip", not
            // "Pair/Left/Tip" or "Dot/Tip".
            set.AddText(folder + "/level0.json",
                        R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 20 }, "name": "First" },
                { "copy": { "file": "prefabs.assets", "id": 20 }, "name": "Second",
                  "changes": [ { "path": "Left/Tip", "class": "Transform", "fields": { "m_LocalScale": [4, 4, 4] } } ] } ] })");
            const FileDescription& level = set.Get(folder + "/level0.json");
            // Only the level is built and written. The other two descriptions serve as sources for
            // the copies, and what was copied becomes part of this file, so the loads below need
            // no other file.
            const std::vector<UInt8> bytes = BuildSerializedFile(level);
            ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder + "/level0"));

            PathNamePersistentManager manager(0, 2);
            std::map<std::string, Transform*> pairs;
            for (const ObjectDescription& object : level.objects)
            {
                // Loads each object of the level, not just those examined further down, so a
                // renderer or child that can't be read fails too. The streamed "where" adds the
                // object's place to the message.
                auto* loaded =
                    Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(folder + "/level0", object.localID));
                ASSERT_NE(loaded, nullptr) << object.where;
                // A Transform without a father belongs to a root, so this picks out the two copies
                // of "Pair". They are keyed by the name of the game object, since a Transform is
                // identified here through its owner.
                if (object.className == "Transform" && static_cast<Transform*>(loaded)->GetParent() == nullptr)
                    pairs[static_cast<Transform*>(loaded)->GetGameObject().GetName()] = static_cast<Transform*>(loaded);
            }
            ASSERT_EQ(pairs.size(), 2u);
            // 3 comes from the change inside the middle prefab, which "First" inherits. For
            // "Second" both changes set the same field, and the outer one has to win with 4.
            for (const auto& [name, scale] : {std::pair<std::string, float>{"First", 3.0F}, {"Second", 4.0F}})
            {
                SCOPED_TRACE(name);
                Transform* pair = pairs.at(name);
                ASSERT_EQ(pair->GetChildrenCount(), 1);
                Transform& left = pair->GetChild(0);
                EXPECT_STREQ(left.GetGameObject().GetName(), "Left");
                auto* renderer = static_cast<MeshRenderer*>(left.GetGameObject().FindComponent(kClassIDMeshRenderer));
                ASSERT_NE(renderer, nullptr);
                // The anchor was written as ID 6 of "shapes.assets" and has passed through two
                // copies. It has to end at the Transform of this pair's own "Left", not at the
                // other pair's and not at an object of a prefab file.
                EXPECT_EQ(renderer->GetLightProbeAnchor().GetInstanceID(), left.GetInstanceID());
                ASSERT_EQ(left.GetChildrenCount(), 1);
                EXPECT_EQ(left.GetChild(0).GetLocalScale(), Vector3f(scale, scale, scale));
            }
        });
}

// A change names a script behaviour of the copy by its script class: the one
// the behaviour names, or the one of the MonoScript its "m_Script" names (the
// copy is then bound to that class, so the change sets script fields by
// name). The build binds each copied behaviour and checks that the engine
// reads its fields back.
TEST(DataBuilderTest, ChangesNameScriptBehavioursByTheirClass)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            std::string runtimeError;
            // Binding script classes needs the managed runtime, which starts after the engine
            // classes are registered and before a description with scripts is built. On failure
            // runtimeError carries the reason into the test output.
            ASSERT_TRUE(StartDataBuilderRuntime(DefaultDataFolder() + "/Managed", runtimeError)) << runtimeError;
            DescriptionSet set;
            // These MonoScript objects hold the assembly and class names that a behaviour's
            // "m_Script" leads to. They stay a description in the set and are not built here.
            set.AddText("scripts.assets.json", R"({ "objects": [
                { "id": 4, "class": "MonoScript", "fields": { "m_Name": "Heartbeat", "m_ClassName": "Heartbeat", "m_AssemblyName": "DefaultScripts.dll" } },
                { "id": 5, "class": "MonoScript", "fields": { "m_Name": "Turntable", "m_ClassName": "Turntable", "m_AssemblyName": "DefaultScripts.dll" } } ] })");
            // The root has two behaviours with the "Turntable" first, so a change that simply took
            // the first MonoBehaviour would land on the wrong one. The behaviour on "Glow" gives
            // no "script" and can be recognised only through the MonoScript its "m_Script" refers
            // to.
            set.AddText("panels.assets.json", R"({ "gameObjects": [ { "id": 10, "name": "Panel",
                "components": [
                    { "class": "MonoBehaviour", "script": { "assembly": "DefaultScripts.dll", "class": "Turntable" },
                      "fields": { "m_Script": { "file": "scripts.assets", "id": 5 } } },
                    { "class": "MonoBehaviour", "script": { "assembly": "DefaultScripts.dll", "class": "Heartbeat" },
                      "fields": { "m_Script": { "file": "scripts.assets", "id": 4 }, "target": 12, "beats": 3 } } ],
                "children": [ { "id": 12, "name": "Glow", "active": false,
                    "components": [ { "class": "MonoBehaviour", "fields": { "m_Script": { "file": "scripts.assets", "id": 4 } } } ] } ] } ] })");
            // The first change has no "path" and so applies to the copied root. References in a
            // change are IDs of the file that makes the copy: "target": 1 is "Outside" in this
            // level, whereas the prefab's "target": 12 is an ID of the prefab's file.
            set.AddText("level0.json", R"({ "gameObjects": [ { "id": 1, "name": "Outside" },
                { "copy": { "file": "panels.assets", "id": 10 }, "changes": [
                    { "class": "MonoBehaviour", "script": "Heartbeat", "fields": { "greeting": "root" } },
                    { "path": "Glow", "class": "MonoBehaviour", "script": "Heartbeat", "fields": { "beats": 7, "target": 1 } } ] } ] })");
            const FileDescription& level = set.Get("level0.json");
            // Each behaviour of the copy has the prefab's fields as a layer;
            // each Heartbeat its change on top, the Turntable none.
            std::vector<const ObjectDescription*> heartbeats;
            // The copies are looked at in the parsed description, before a build, because the
            // layers show where each field comes from.
            for (const ObjectDescription& object : level.objects)
            {
                if (object.className != "MonoBehaviour")
                    continue;
                // A Heartbeat has the prefab's layer and one change, two in all; the Turntable has
                // the prefab's layer alone. The count for the behaviour on "Glow" holds only if
                // its class name was found through its MonoScript.
                EXPECT_EQ(object.layers.size(), object.script.className == "Heartbeat" ? 2u : 1u)
                    << object.script.className;
                // The pointers lead into level.objects and stay valid while that list is left
                // unchanged.
                if (object.script.className == "Heartbeat")
                    heartbeats.push_back(&object);
            }
            ASSERT_EQ(heartbeats.size(), 2u);
            // The last layer holds just the fields of the change. The prefab's "beats": 3 stays in
            // the layer below and is not merged in. Index 0 is the behaviour of the root, index 1
            // that of its child, following the order of the hierarchy.
            EXPECT_EQ(heartbeats[0]->layers.back().fields, nlohmann::json::parse(R"({ "greeting": "root" })"));
            EXPECT_EQ(heartbeats[1]->layers.back().fields, nlohmann::json::parse(R"({ "beats": 7, "target": 1 })"));
            // The prefab gives the behaviour on "Glow" no "script", so this assembly name can only
            // have come from "m_AssemblyName" of the MonoScript.
            EXPECT_EQ(heartbeats[1]->script.assembly, "DefaultScripts.dll");
            try
            {
                // No lookup of other descriptions is passed. The "target" fields set here refer to
                // objects of this same file, so the builder can check them without one.
                BuildSerializedFile(level);
            }
            catch (const DataError& error)
            {
                // Reports the builder's own message. An exception that left the lambda would not
                // say which description was refused.
                ADD_FAILURE() << error.what();
            }
        });
}

// The builder describes scenes as the editor does: scripts see the editor
// outside play, so a script class whose static constructor makes its
// run-time objects only in play (the game's persistent managers) makes none
// while its behaviours are built.
TEST(DataBuilderTest, ScriptsSeeTheEditorOutsidePlay)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            std::string runtimeError;
            ASSERT_TRUE(StartDataBuilderRuntime(DefaultDataFolder() + "/Managed", runtimeError)) << runtimeError;
            // Looks the class up by assembly, namespace and class name, in that order.
            MonoClass* application =
                GetMonoManager().FindClassInAssembly("OrvexEngine.dll", "OrvexEngine", "Application");
            ASSERT_NE(application, nullptr);
            // Inside the builder scripts have to see the editor, and see it not playing. Both
            // answers matter, since a script may test either property.
            for (const auto& [getter, expected] : {std::pair<const char*, bool>{"get_isEditor", true},
                                                   std::pair<const char*, bool>{"get_isPlaying", false}})
            {
                // A managed property is read through a method named "get_" plus the property's
                // name. The last argument asks for the overload without parameters.
                MonoMethod* method = mono_class_get_method_from_name(application, getter, 0);
                ASSERT_NE(method, nullptr) << getter;
                MonoObject* exception = nullptr;
                // The getters are static, so no object is passed, and the null argument list
                // matches their zero parameters. A managed exception comes back through the last
                // argument, not as a C++ one, so it is checked before the answer is used.
                MonoObject* answer = mono_runtime_invoke(method, nullptr, nullptr, &exception);
                ASSERT_EQ(exception, nullptr) << getter;
                ASSERT_NE(answer, nullptr) << getter;
                // The answer is a boxed bool. Unboxing gives a pointer to its one-byte value,
                // which is read as a byte and compared with zero to get a C++ bool.
                EXPECT_EQ(*static_cast<uint8_t*>(mono_object_unbox(answer)) != 0, expected) << getter;
            }
        });
}

// A behaviour whose description names no script class refers to a script in
// a file the build does not load (the player loads it): outside play that is
// no fault, and the build says nothing of a missing script.
TEST(DataBuilderTest, ABehaviourWhoseScriptLiesInAnotherFileBuildsSilently)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            std::string runtimeError;
            ASSERT_TRUE(StartDataBuilderRuntime(DefaultDataFolder() + "/Managed", runtimeError)) << runtimeError;
            DescriptionSet set;
            // The behaviour gives an "m_Script" but no "script" key, and the set has no
            // description of "sharedassets0.assets", so the builder can't find out the class.
            set.AddText("level0.json", R"({ "gameObjects": [ { "name": "Aim", "components": [
                { "class": "MonoBehaviour", "fields": { "m_Script": { "file": "sharedassets0.assets", "id": 2 } } } ] } ] })");
            // The capture starts after the runtime is up and the description is added, so messages
            // from those steps do not count against the build.
            LogCapture log;
            try
            {
                // Destroying a built object may clear the log's callback.
                BuildSerializedFile(set.Get("level0.json"), [] { SetLogPreprocessCallback(&TestLog::RecordLog); });
            }
            catch (const DataError& error)
            {
                ADD_FAILURE() << error.what();
            }
            // The whole log has to be empty, not just free of one message, so new output from the
            // builder in this situation fails the test too. The captured text is printed on
            // failure.
            EXPECT_TRUE(log.Empty()) << TestLog::LogText();
        });
}

// A script field that refers to an object of another description of the
// build reads back when the build finds that description (the object's
// class makes the field's value); without the other descriptions the field
// reads back as none and the build refuses it.
TEST(DataBuilderTest, ScriptFieldsReferToObjectsOfOtherDescriptions)
{
    RunInFreshProcess(
        []
        {
            InitializeClasses();
            std::string runtimeError;
            ASSERT_TRUE(StartDataBuilderRuntime(DefaultDataFolder() + "/Managed", runtimeError)) << runtimeError;
            DescriptionSet set;
            set.AddText("scripts.assets.json", R"({ "objects": [
                { "id": 4, "class": "MonoScript", "fields": { "m_Name": "Heartbeat", "m_ClassName": "Heartbeat", "m_AssemblyName": "DefaultScripts.dll" } } ] })");
            // The object referred to is a GameObject of another file. The field "target" can take
            // its value only when the builder can learn that class.
            set.AddText("props.assets.json", R"({ "gameObjects": [ { "id": 10, "name": "Crate" } ] })");
            set.AddText("level0.json", R"({ "gameObjects": [ { "name": "Player", "components": [
                { "class": "MonoBehaviour", "script": { "assembly": "DefaultScripts.dll", "class": "Heartbeat" },
                  "fields": { "m_Script": { "file": "scripts.assets", "id": 4 }, "target": { "file": "props.assets", "id": 10 } } } ] } ] })");
            const FileDescription& level = set.Get("level0.json");
            // First build: the lookup lets the builder find "props.assets" in the set, so the
            // reference reads back as described. The null before it leaves out the optional
            // callback, which the previous test uses.
            try
            {
                BuildSerializedFile(level, nullptr, set.Lookup());
            }
            catch (const DataError& error)
            {
                ADD_FAILURE() << error.what();
            }
            try
            {
                // Second build of the same description, now without the lookup. It has to throw,
                // so reaching the next statement is itself the failure.
                BuildSerializedFile(level);
                ADD_FAILURE() << "built without the other descriptions";
            }
            catch (const DataError& error)
            {
                // Only a part of the message is compared: the check that fields read back
                // unchanged is what has to refuse the build, and its place and class may vary.
                EXPECT_NE(std::string(error.what()).find("back as given"), std::string::npos) << error.what();
            }
        });
}

// One row of the fault table. The members point to string literals, which last for the whole run,
// so a row can be copied freely.
struct Fault
{
    // Labels the case in the test output through PrintTo. It takes no part in the comparison.
    const char* name;
    // Handed to BuildFault, which builds it as "test.json" beside kPrefabs.
    const char* description;
    // The complete message, compared from its first character to its last, so a changed wording,
    // index or full stop in the builder has to be repeated here.
    const char* message;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as Fault. The table gives no name generator and its cases are numbered, so this is
// what shows a readable name.
void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

// Needs no members: the parameter carries the whole case.
class DataBuilderFaultTest : public testing::TestWithParam<Fault>
{
};

TEST_P(DataBuilderFaultTest, IsReportedWithItsPlace)
{
    // The local copy outlives the call below, so the lambda may hold it by reference.
    const Fault fault = GetParam();
    RunInFreshProcess(
        [&fault]
        {
            InitializeClasses();
            // BuildFault returns a std::string, so this compares characters and not pointers. A
            // description that builds gives "" and fails against the expected message.
            EXPECT_EQ(BuildFault(fault.description), fault.message);
        });
}

// Messages begin with the place in the description, counting array entries from 0, as in
// "objects[0].fields.m_Assets[0]". Several limits follow from the input: at 22050 frames a second
// a note must stay below half of that, 11025 excluded; 40 s and a rest of 20.5 s make 60.5 s, past
// the limit of 60 at element 1; a rest of 0.0001 s at 8000 frames a second is 0.8 of a frame. Copy
// cases use IDs 10, 12 and 1 of kPrefabs. The last case relies on the script runtime not having
// been started.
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
            "ToneAtHalfTheRate",
            R"({ "objects": [ { "id": 1, "class": "AudioClip", "tone": { "frequency": 4000, "seconds": 1, "rate": 8000, "amplitude": 1 } } ] })",
            "objects[0].tone.frequency: expected a number from 0 (excluded) to 4000 (excluded)."},
        Fault{
            "NoteAtZeroHertz",
            R"({ "objects": [ { "id": 1, "class": "AudioClip", "notes": { "rate": 22050, "sequence": [ { "frequency": 0, "seconds": 1, "amplitude": 1 } ] } } ] })",
            "objects[0].notes.sequence[0].frequency: expected a number from 0 (excluded) to 11025 (excluded)."},
        Fault{
            "NoteAtHalfTheRate",
            R"({ "objects": [ { "id": 1, "class": "AudioClip", "notes": { "rate": 22050, "sequence": [ { "rest": 1 }, { "frequency": 11025, "seconds": 1, "amplitude": 1 } ] } } ] })",
            "objects[0].notes.sequence[1].frequency: expected a number from 0 (excluded) to 11025 (excluded)."},
        Fault{
            "NotesBeyondTheLimit",
            R"({ "objects": [ { "id": 1, "class": "AudioClip", "notes": { "rate": 8000, "sequence": [ { "frequency": 440, "seconds": 40, "amplitude": 1 }, { "rest": 20.5 } ] } } ] })",
            "objects[0].notes.sequence: the sequence lasts more than 60 seconds by its element 1."},
        Fault{
            "NoteToneAndRestAtOnce",
            R"({ "objects": [ { "id": 1, "class": "AudioClip", "notes": { "rate": 8000, "sequence": [ { "frequency": 440, "seconds": 1, "amplitude": 1, "rest": 1 } ] } } ] })",
            "objects[0].notes.sequence[0]: unknown key 'amplitude' (allowed: rest)."},
        Fault{
            "NoteShorterThanAFrame",
            R"({ "objects": [ { "id": 1, "class": "AudioClip", "notes": { "rate": 8000, "sequence": [ { "rest": 0.0001 } ] } } ] })",
            "objects[0].notes.sequence[0].rest: lasts less than one frame at 8000 frames a second."},
        Fault{
            "NotesBesideATone",
            R"({ "objects": [ { "id": 1, "class": "AudioClip", "tone": { "frequency": 440, "seconds": 1, "rate": 8000, "amplitude": 1 }, "notes": { "rate": 8000, "sequence": [ { "rest": 1 } ] } } ] })",
            "objects[0].notes: a clip gives its sound as a \"tone\" or as \"notes\", not both."},
        Fault{"CopyOfAMissingFile", R"({ "gameObjects": [ { "copy": { "file": "other.assets", "id": 10 } } ] })",
              "gameObjects[0].copy.file: no description of the file 'other.assets' is built with this one."},
        Fault{"CopyOfAMissingID", R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 99 } } ] })",
              "gameObjects[0].copy.id: 'prefabs.assets' has no object with the local ID 99."},
        Fault{"CopyOfANonHierarchy", R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 1 } } ] })",
              "gameObjects[0].copy.id: the object 1 of 'prefabs.assets' is a \"AudioClip\", not a game object: a copy "
              "names the root of a hierarchy."},
        Fault{
            "CopyOfAChild",
            R"({ "gameObjects": [ { "name": "Sky", "children": [ { "copy": { "file": "prefabs.assets", "id": 12 } } ] } ] })",
            "gameObjects[0].children[0].copy.id: the game object 12 of 'prefabs.assets' has a father: a copy names "
            "the root of a hierarchy."},
        Fault{"CopyOfItself", R"({ "gameObjects": [ { "name": "A" }, { "copy": { "file": "test", "id": 1 } } ] })",
              "gameObjects[1].copy.file: the copy of 'test' leads back to a description that copies from it."},
        Fault{"CopyWithOwnIDs", R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 10 }, "id": 3 } ] })",
              "gameObjects[0]: unknown key 'id' (allowed: copy, name, active, transform, changes)."},
        Fault{
            "ChangeOfAMissingChild",
            R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 10 }, "changes": [ { "path": "Glow/Spark", "class": "MeshRenderer", "fields": {} } ] } ] })",
            "gameObjects[0].changes[0].path: the copy has no game object 'Glow/Spark'."},
        Fault{
            "ChangeOfAMissingComponent",
            R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 10 }, "changes": [ { "path": "Glow", "class": "AudioSource", "fields": {} } ] } ] })",
            "gameObjects[0].changes[0].class: the game object 'Glow' of the copy has no \"AudioSource\"."},
        Fault{
            "ChangeOfAMissingScript",
            R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 10 }, "changes": [ { "class": "MonoBehaviour", "script": "Heartbeat", "fields": {} } ] } ] })",
            "gameObjects[0].changes[0].script: the copy's root has no \"Heartbeat\"."},
        Fault{
            "ChangeOfAHierarchyLink",
            R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 10 }, "changes": [ { "class": "AudioSource", "fields": { "m_GameObject": 3 } } ] } ] })",
            "gameObjects[0].changes[0].fields.m_GameObject: this field is filled in from the description's structure "
            "and its own keys; leave it out."},
        Fault{
            "ChangedFieldOfTheWrongKind",
            R"({ "gameObjects": [ { "copy": { "file": "prefabs.assets", "id": 10 }, "changes": [ { "class": "AudioSource", "fields": { "m_Volume": "loud" } } ] } ] })",
            "gameObjects[0].changes[0].fields.m_Volume: expected a number, found a string."},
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
            // The text is put together from openings and closings because 300 levels could not be
            // written out by hand. Each level is a game object with nothing but "children", which
            // is enough for a valid entry.
            std::string text = R"({ "gameObjects": [ )";
            for (int depth = 0; depth < 300; ++depth)
                text += R"({ "children": [ )";
            // Closes as many levels as were opened, so the text is well-formed JSON and the
            // nesting limit is the fault reported, not a syntax error.
            for (int depth = 0; depth < 300; ++depth)
                text += " ] }";
            text += " ] }";
            const std::string fault = BuildFault(text);
            // Only the end of the message is searched for, since it would start with a place made
            // of a long chain of children. The 300 levels lie clearly above the limit of 256.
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
            // The IDs leave gaps among the low numbers. A hierarchy numbered from the lowest free
            // ID would take 2 and 3, so the test can tell the two ways of numbering apart.
            const std::string text = R"({
                "objects": [
                    { "id": 1, "class": "PlayerSettings" },
                    { "id": 6, "class": "MonoManager" },
                    { "id": 8, "class": "TagManager" },
                    { "id": 12, "class": "BuildSettings" }
                ],
                "gameObjects": [ { "name": "Root", "children": [ { "name": "Child" } ] } ]
            })";
            // The text is passed in directly and the path only supplies the name. The last part,
            // "mainData", selects the numbering, whatever folder stands before it.
            const FileDescription mainData = ParseFileDescription(text, "/data/mainData.json");
            // Keyed by local ID, so one comparison checks both the numbers and the classes,
            // independent of the order in which the parser lists the objects.
            std::map<SInt32, std::string> classes;
            for (const ObjectDescription& object : mainData.objects)
                classes[object.localID] = object.className;
            // A game object takes two IDs, itself and then its Transform, and children follow
            // their father: "Root" gets 19 and 20, "Child" 21 and 22.
            const std::map<SInt32, std::string> expected = {
                {1, "PlayerSettings"}, {6, "MonoManager"}, {8, "TagManager"},  {12, "BuildSettings"},
                {19, "GameObject"},    {20, "Transform"},  {21, "GameObject"}, {22, "Transform"}};
            EXPECT_EQ(classes, expected);
            // Parsing alone does not show that the mix of managers and hierarchy can be written,
            // so the same description is built as well.
            EXPECT_NO_THROW(BuildSerializedFile(mainData));

            // Another file numbers its hierarchy from the lowest free id.
            EXPECT_EQ(ParseFileDescription(R"({ "gameObjects": [ { "name": "A" } ] })", "/data/level0.json")
                          .objects.front()
                          .localID,
                      1);

            // An ID of 7 is free in this file, so a refusal can only come from the limit for
            // hierarchies and not from a duplicate.
            const std::string explicitLow = R"({ "gameObjects": [ { "name": "A", "id": 7 } ] })";
            try
            {
                ParseFileDescription(explicitLow, "mainData.json");
                // Reached only when no exception was thrown, so it marks the missing refusal.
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
            // The device is a local object that the engine reaches through a global pointer. It
            // has to be set before the mesh is loaded, and the pointer is cleared at the end of
            // the body, before the object goes out of scope.
            GfxDeviceNull device;
            SetGfxDevice(&device);
            const FileDescription assets =
                ReadFileDescription(DefaultDataSourceFolder() + "/sharedassets0.assets.json");
            // A reduced description with the mesh alone, so that the built file holds one object
            // and can be compared byte for byte further down. The path is carried over from the
            // description it was taken from.
            FileDescription cube;
            cube.descriptionPath = assets.descriptionPath;
            for (const ObjectDescription& object : assets.objects)
                if (object.className == "Mesh")
                    cube.objects.push_back(object);
            ASSERT_EQ(cube.objects.size(), 1u);
            const ObjectDescription& described = cube.objects[0];
            // A cube has 8 corners but needs 24 vertices: each of its 6 faces has 4 of its own,
            // because a corner shared by three faces needs three different normals. Two triangles
            // a face give 6 * 2 * 3 = 36 indices.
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
            // GetVertices writes through a bare pointer, so the buffer needs its full size
            // beforehand. The vertex count asserted just above guarantees that 24 entries are
            // enough.
            std::vector<Vector3f> positions(24);
            mesh->GetVertices(positions.data());
            EXPECT_EQ(positions, described.mesh.positions);
            std::vector<Vector3f> normals;
            // Normals are read in place from the vertex data, where they may lie between other
            // channels. The iterator advances by the stride of the data, not by the size of a
            // Vector3f.
            StrideIterator<Vector3f> normal = mesh->GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelNormal);
            for (int index = 0; index < 24; ++index, ++normal)
                normals.push_back(*normal);
            EXPECT_EQ(normals, described.mesh.normals);
            TriangleIndices32 triangles;
            mesh->GetTriangles(triangles, 0);
            // The engine's index container is turned into a vector of the description's type, so
            // that the order of the indices is compared too. That order decides which side of a
            // triangle is the front.
            EXPECT_EQ(std::vector<UInt32>(triangles.begin(), triangles.end()), described.mesh.subMeshes[0]);
            EXPECT_EQ(mesh->GetLocalAABB(), AABB(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F)));

            dynamic_array<UInt8> again(kMemSerializationTemp);
            // Serializes the loaded mesh again. If loading had dropped, reordered or recalculated
            // a stored value, the bytes would differ from those the builder wrote.
            WriteObjectToBuffer(*mesh, again, kReadWriteFromSerializedFile);
            SerializedFileWriter writer;
            // The local ID and the class have to be the ones the builder used, since both are
            // recorded in the file and the comparison covers the whole file, not only the mesh's
            // data.
            writer.AddObjectData(described.localID, kClassIDMesh, again.data(), again.size());
            EXPECT_EQ(writer.WriteToMemory(), bytes);
            // Clears the global pointer while the device still exists.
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
            // Has to come before the build, since the physics settings are kept in the kit and not
            // in the manager object. It is paired with CleanupDataBuilderClasses at the end of the
            // body.
            InitializeDataBuilderClasses();
            // The text uses the older spelling of the bounce threshold on purpose: the value 3
            // must still arrive under the current name.
            const std::string text = R"({ "objects": [ { "id": 11, "class": "PhysicsManager", "fields": {
                "m_BounceTreshold": 3, "m_SleepVelocity": 0.25, "m_SleepAngularVelocity": 0.5,
                "m_MaxAngularVelocity": 12, "m_MinPenetrationForPenalty": 0.02 } } ] })";
            const std::vector<UInt8> bytes = BuildSerializedFile(ParseFileDescription(text, "test.json"));
            const std::string path = MakeTemporaryFolder() + "/physics";
            ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
            {
                // The inner scope ends the life of the persistent manager before the builder's
                // classes are cleaned up.
                PathNamePersistentManager manager(0, 2);
                PhysicsManager* physics = static_cast<PhysicsManager*>(
                    Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, 11)));
                ASSERT_NE(physics, nullptr);
                EXPECT_EQ(physics->GetBounceThreshold(), 3.0F);
                EXPECT_EQ(physics->GetSleepVelocity(), 0.25F);
                EXPECT_EQ(physics->GetSleepAngularVelocity(), 0.5F);
                EXPECT_EQ(physics->GetMaxAngularVelocity(), 12.0F);
                // 0.02 has no exact float. The comparison holds when the value was stored and read
                // as the same nearest float that the literal 0.02F gives; the other four values
                // are exact in binary.
                EXPECT_EQ(physics->GetMinPenetrationForPenalty(), 0.02F);
                TypeTree tree;
                // The type tree lists the fields the manager would write now, so it shows the
                // written names without decoding a file. Only its direct children are searched,
                // which is where a manager's own fields stand.
                GenerateTypeTree(*physics, tree);
                std::vector<std::string> names;
                for (const TypeTree& field : tree.m_Children)
                    names.push_back(field.m_Name);
                // Both halves are needed: the new name has to be present, and the old one must be
                // accepted when reading without being written again.
                EXPECT_NE(std::find(names.begin(), names.end(), "m_BounceThreshold"), names.end());
                EXPECT_EQ(std::find(names.begin(), names.end(), "m_BounceTreshold"), names.end());
                // The physics manager goes while the kit it keeps its settings in is still
                // running; the cleanup below comes after it.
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
            // Not const, because the script objects are taken out of it further down.
            FileDescription resources =
                ReadFileDescription(DefaultDataSourceFolder() + "/orvex default resources.json");
            // Collected before the script objects are removed, so the GUI skin at 11000 is still
            // checked for its place and class although it isn't built here.
            std::map<SInt32, std::string> classes;
            for (const ObjectDescription& object : resources.objects)
                classes[object.localID] = object.className;
            const std::map<SInt32, std::string> expected = {
                {7, "Shader"},        {10202, "Mesh"},      {10206, "Mesh"},          {10207, "Mesh"},
                {10208, "Mesh"},      {10209, "Mesh"},      {10302, "Material"},      {10100, "Material"},
                {10101, "Shader"},    {10102, "Font"},      {10103, "Texture2D"},     {10300, "Texture2D"},
                {203, "Shader"},      {10301, "Material"},  {11000, "MonoBehaviour"}, {12001, "MonoScript"},
                {11001, "Texture2D"}, {11026, "Texture2D"},
            };
            // Checks the listed IDs only, so the description may hold more objects. For an ID that
            // is absent, operator[] adds an empty class name, and the comparison fails with the ID
            // printed instead of throwing.
            for (const auto& [localID, className] : expected)
                EXPECT_EQ(classes[localID], className) << localID;
            // The GUI skin is a script object: only a build with the managed
            // runtime (the data folder's own build step) can bind it, so this
            // in-process build leaves it out and builds everything else.
            std::erase_if(resources.objects,
                          [](const ObjectDescription& object) { return !object.script.className.empty(); });
            // Declared outside the try block so that it can be examined afterwards. ADD_FAILURE
            // does not leave the lambda, so after a fault the emptiness check and the reset of the
            // device still run.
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
            // Makes a font with count characters, each a solid block of 64 by 64 pixels, so the
            // texture height needed depends on count alone.
            const auto description = [](int count)
            {
                // One glyph's picture as 64 JSON strings of 64 '#' each. The separator is left out
                // before the first row, because JSON allows no trailing or leading comma.
                std::string rows;
                for (int row = 0; row < 64; ++row)
                    rows += std::string(row == 0 ? "" : ", ") + "\"" + std::string(64, '#') + "\"";
                std::string characters;
                // Codes run upwards from 65, so none is given twice. With 16 characters the last
                // code is 80.
                for (int code = 0; code < count; ++code)
                    characters += std::string(code == 0 ? "" : ", ") + "{ \"code\": " + std::to_string(65 + code) +
                                  ", \"rows\": [" + rows + "] }";
                return R"({ "objects": [ { "id": 1, "class": "Texture2D" }, { "id": 2, "class": "Font", "glyphs": )"
                       R"({ "texture": 1, "height": 64, "characters": [)" +
                       characters + "] } } ] }";
            };
            // One 64-pixel glyph a row of the 128-pixel texture, 65 rows each.
            EXPECT_EQ(BuildFault(description(15)), "");
            // Two glyphs side by side with a pixel between them would need 129 pixels, so each
            // takes its own line. Sixteen need 16 * 64 rows and 15 single rows between them, 1039
            // in all, past the limit of 1024. The fifteen glyphs above need 15 * 64 + 14 = 974 and
            // fit.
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
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the message begins with this text. Whatever follows the bracket comes from the JSON
            // library and is left unchecked.
            EXPECT_EQ(BuildFault("{ \"objects\": [").rfind("not valid JSON (", 0), 0u);
            // A number beyond what the reader can hold is invalid JSON too.
            EXPECT_EQ(BuildFault("[1e4444444444]").rfind("not valid JSON (", 0), 0u);
        });
}
} // namespace
