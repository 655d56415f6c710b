// Damaged data files: each case applies one damage to the default data by
// object and field (or, where no field can carry it, to the built bytes of
// one object), starts the engine on it, loads level 1 the way a script does,
// runs frames and shuts the player down. Each damage once crashed or hung
// the player; none may now. Each case also shows that its damaged object was
// read, so that a change of the default data cannot turn it into a test of
// nothing.

#include "tools/DataBuilder/DataDescription.h"
#include "tools/DataBuilder/DataFileBuilder.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using Orvex::Component;
using Orvex::GameObject;

namespace
{
// A case that hangs is ended by the alarm signal (a failed test), long before
// the test runner's own timeout; sanitizer builds are slow.
constexpr unsigned kCaseSeconds = 120;
constexpr int kFramesAfterLoad = 10;

// Description helpers. A damage names an object that the default data no
// longer holds: the builder process ends with that fault.
[[noreturn]] void MissingObject(const std::string& what)
{
    throw std::runtime_error("the default data has no " + what);
}

ObjectDescription& FindByLocalID(FileDescription& file, SInt32 localID)
{
    for (ObjectDescription& object : file.objects)
    {
        if (object.localID == localID)
            return object;
    }
    MissingObject("object with local ID " + std::to_string(localID));
}

ObjectDescription& GameObjectNamed(FileDescription& file, const std::string& name)
{
    for (ObjectDescription& object : file.objects)
    {
        if (object.className == "GameObject" && object.fields.value("m_Name", std::string()) == name)
            return object;
    }
    MissingObject("game object \"" + name + "\"");
}

ObjectDescription& ComponentOf(FileDescription& file, const std::string& name, ClassID classID)
{
    for (const nlohmann::json& pair : GameObjectNamed(file, name).fields.at("m_Component"))
    {
        if (pair.at(0).get<int>() == classID)
            return FindByLocalID(file, pair.at(1).get<SInt32>());
    }
    MissingObject(Object::ClassIDToString(classID) + " of \"" + name + "\"");
}

ObjectDescription& TransformOf(FileDescription& file, const std::string& name)
{
    return ComponentOf(file, name, kClassIDTransform);
}

ObjectDescription& ObjectOfClass(FileDescription& file, const std::string& className)
{
    for (ObjectDescription& object : file.objects)
    {
        if (object.className == className)
            return object;
    }
    MissingObject(className);
}

// The built file's object table as this engine's writer lays it out (format
// 9, little-endian, 4-byte local IDs): the offset of localID's entry.
std::size_t TableEntryOffset(const std::vector<UInt8>& bytes, SInt32 localID)
{
    auto readInt = [&bytes](std::size_t offset)
    {
        SInt32 value = 0;
        if (offset + sizeof(value) > bytes.size())
            throw std::runtime_error("the built file ends inside its object table");
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return value;
    };
    const std::size_t kHeaderSize = 20;
    const auto versionEnd = std::find(bytes.begin() + kHeaderSize, bytes.end(), UInt8(0));
    // Version text, target platform, type-tree flag, wide-ID flag, count.
    std::size_t offset = std::size_t(versionEnd - bytes.begin()) + 1 + 8;
    if (readInt(offset) != 0)
        throw std::runtime_error("the built file has 8-byte local IDs");
    const SInt32 count = readInt(offset + 4);
    offset += 8;
    const std::size_t kEntrySize = 20;
    for (SInt32 index = 0; index < count; ++index, offset += kEntrySize)
    {
        if (readInt(offset) == localID)
            return offset;
    }
    throw std::runtime_error("the built file has no entry for local ID " + std::to_string(localID));
}

void WriteInt(std::vector<UInt8>& bytes, std::size_t offset, UInt32 value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

UInt32 ReadUInt(const std::vector<UInt8>& bytes, std::size_t offset)
{
    UInt32 value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Sets the byte size of the object's table entry to 0: its data are read as
// an empty record.
void ReadAsEmpty(std::vector<UInt8>& bytes, SInt32 localID)
{
    WriteInt(bytes, TableEntryOffset(bytes, localID) + 8, 0);
}

// The errors of the case's child process.
ErrorLog* gLog = nullptr;

// The links every load must leave, whatever the file said: each child is a
// live Transform whose father is this one, listed once; each father lists its
// child; every father chain reaches a root; each component of a game object
// points back at it, listed once.
void ExpectConsistentScene()
{
    std::vector<Object*> transforms;
    Object::FindAllDerivedObjectPointers(kClassIDTransform, &transforms, true);
    for (Object* object : transforms)
    {
        Transform& transform = *static_cast<Transform*>(object);
        std::set<Transform*> children;
        for (int index = 0; index < transform.GetChildrenCount(); ++index)
        {
            Transform* child = transform.GetChildPtr(index);
            ASSERT_NE(child, nullptr) << "a child of " << transform.GetInstanceID() << " is not a live Transform";
            ASSERT_TRUE(IsDerivedFrom(child, kClassIDTransform));
            EXPECT_EQ(child->GetParent(), &transform) << "child " << child->GetInstanceID();
            EXPECT_TRUE(children.insert(child).second) << "child " << child->GetInstanceID() << " listed twice";
        }
        if (Transform* father = transform.GetParent())
        {
            const Transform::TransformList& siblings = father->GetChildrenInternal();
            EXPECT_EQ(std::count_if(siblings.begin(), siblings.end(),
                                    [&transform](const auto& sibling) { return sibling == &transform; }),
                      1)
                << "father of " << transform.GetInstanceID() << " does not list it once";
        }
        // No chain is longer than the number of transforms unless it loops.
        std::size_t steps = 0;
        for (Transform* above = transform.GetParent(); above != nullptr && steps <= transforms.size();
             above = above->GetParent())
            ++steps;
        EXPECT_LE(steps, transforms.size()) << "the father chain of " << transform.GetInstanceID() << " loops";
    }

    std::vector<Object*> gameObjects;
    Object::FindAllDerivedObjectPointers(kClassIDGameObject, &gameObjects, true);
    for (Object* object : gameObjects)
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        std::set<Component*> components;
        for (int index = 0; index < gameObject.GetComponentCount(); ++index)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(index);
            ASSERT_NE(component, nullptr) << gameObject.GetName() << " lists a component that is not live";
            EXPECT_EQ(component->GetGameObjectPtr(), &gameObject) << gameObject.GetName();
            EXPECT_TRUE(components.insert(component).second) << gameObject.GetName() << " lists a component twice";
        }
    }
}

// One damage: the file it changes and how, and what shows that the damaged
// object was read once the file's level is in place (level 0 for "mainData",
// level 1 for "level0").
struct Damage
{
    const char* name;
    const char* file;
    // Field changes of the file's description; may be null.
    void (*edit)(FileDescription& description);
    // Changes of the built bytes; may be null.
    void (*patch)(FileDescription& description, std::vector<UInt8>& bytes);
    void (*expectRead)();
};

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

const Damage kDamages[] = {
    {"LevelTransformReadAsEmpty", "level0", nullptr,
     [](FileDescription& level, std::vector<UInt8>& bytes)
     { ReadAsEmpty(bytes, TransformOf(level, "Hedge Segment 1").localID); },
     []
     {
         EXPECT_TRUE(gLog->Contains("is corrupted! Remove it and launch orvex again!")) << gLog->Text();
         EXPECT_NE(FindGameObject("Hedge Segment 1"), nullptr);
     }},
    {"MainDataTransformReadAsEmpty", "mainData", nullptr,
     [](FileDescription& mainData, std::vector<UInt8>& bytes)
     { ReadAsEmpty(bytes, TransformOf(mainData, "Ground").localID); },
     []
     {
         EXPECT_TRUE(gLog->Contains("is corrupted! Remove it and launch orvex again!")) << gLog->Text();
         EXPECT_NE(FindGameObject("Ground"), nullptr);
     }},
    {"ChildListedTwice", "mainData",
     [](FileDescription& mainData)
     {
         nlohmann::json& children = TransformOf(mainData, "Crates").fields.at("m_Children");
         children.insert(children.begin(), children.at(0));
     },
     nullptr,
     []
     {
         GameObject* crates = FindGameObject("Crates");
         ASSERT_NE(crates, nullptr);
         EXPECT_EQ(ChildNames(*crates), (std::vector<std::string>{"Crate A", "Crate B", "Crate C"}));
     }},
    {"ChildIsAGameObject", "level0",
     [](FileDescription& level)
     { TransformOf(level, "Hedge").fields.at("m_Children").at(0) = GameObjectNamed(level, "Hedge Segment 1").localID; },
     nullptr,
     []
     {
         EXPECT_TRUE(gLog->Contains("CheckConsistency: Transform child can't be loaded")) << gLog->Text();
         GameObject* hedge = FindGameObject("Hedge");
         ASSERT_NE(hedge, nullptr);
         std::vector<std::string> children = ChildNames(*hedge);
         std::sort(children.begin(), children.end());
         EXPECT_EQ(children, (std::vector<std::string>{"Hedge Segment 1", "Hedge Segment 2"}));
     }},
    {"FatherListedAsChild", "level0",
     [](FileDescription& level) {
         TransformOf(level, "Player").fields["m_Children"] =
             nlohmann::json::array({TransformOf(level, "Garden").localID});
     },
     nullptr,
     []
     {
         EXPECT_TRUE(gLog->Contains("CheckConsistency: Transform child has another parent")) << gLog->Text();
         GameObject* player = FindGameObject("Player");
         ASSERT_NE(player, nullptr);
         EXPECT_TRUE(ChildNames(*player).empty());
     }},
    {"OwnFatherAndChild", "mainData",
     [](FileDescription& mainData)
     {
         ObjectDescription& camera = TransformOf(mainData, "Main Camera");
         camera.fields["m_Father"] = camera.localID;
         camera.fields["m_Children"] = nlohmann::json::array({camera.localID});
     },
     nullptr,
     []
     {
         EXPECT_FALSE(gLog->Entries().empty()) << "the loop was not repaired";
         GameObject* camera = FindGameObject("Main Camera");
         ASSERT_NE(camera, nullptr);
         ASSERT_NE(camera->QueryTransform(), nullptr);
         EXPECT_EQ(camera->QueryTransform()->GetParent(), nullptr);
         EXPECT_EQ(camera->QueryTransform()->GetChildrenCount(), 0);
     }},
    // The game object reference of Player's Transform names local ID
    // 0x80000000 + its game object's: no object of the file.
    {"ReferenceFarOutsideTheFile", "level0", nullptr,
     [](FileDescription& level, std::vector<UInt8>& bytes)
     {
         const ObjectDescription& transform = TransformOf(level, "Player");
         const std::size_t entry = TableEntryOffset(bytes, transform.localID);
         // The data offset from the header (big-endian), the object's start
         // from its entry; the object starts with its game object's PPtr
         // (file ID, path ID).
         const UInt32 dataOffset =
             UInt32(bytes[12]) << 24 | UInt32(bytes[13]) << 16 | UInt32(bytes[14]) << 8 | bytes[15];
         const std::size_t pathID = dataOffset + ReadUInt(bytes, entry + 4) + 4;
         if (ReadUInt(bytes, pathID) != UInt32(GameObjectNamed(level, "Player").localID))
             throw std::runtime_error("Player's Transform does not start with its game object's reference");
         WriteInt(bytes, pathID, ReadUInt(bytes, pathID) | 0x80000000u);
     },
     []
     {
         EXPECT_TRUE(gLog->Contains("Component (Transform) has a broken GameObject reference. Fixing!"))
             << gLog->Text();
         GameObject* player = FindGameObject("Player");
         ASSERT_NE(player, nullptr);
         ASSERT_NE(player->QueryTransform(), nullptr);
         EXPECT_EQ(player->QueryTransform()->GetGameObjectPtr(), player);
     }},
    {"FixedTimeStepZero", "mainData",
     [](FileDescription& mainData) { ObjectOfClass(mainData, "TimeManager").fields["Fixed Timestep"] = 0.0; }, nullptr,
     [] { EXPECT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), 0.0001F); }},
    // Hedge's game object does not list its Transform, so the Transform's
    // consistency check adds it back, which wakes it before any Transform of
    // the level has been repaired; one of its children lists Hedge as a
    // child. Waking walked round that loop until memory ran out.
    {"UnlistedTransformAboveAChildLoop", "level0",
     [](FileDescription& level)
     {
         const SInt32 hedge = TransformOf(level, "Hedge").localID;
         nlohmann::json& components = GameObjectNamed(level, "Hedge").fields.at("m_Component");
         components.erase(std::remove_if(components.begin(), components.end(),
                                         [](const nlohmann::json& pair)
                                         { return pair.at(0).get<int>() == kClassIDTransform; }),
                          components.end());
         TransformOf(level, "Hedge Segment 1").fields["m_Children"] = nlohmann::json::array({hedge});
     },
     nullptr,
     []
     {
         EXPECT_TRUE(gLog->Contains("CheckConsistency: GameObject does not reference component Transform. Fixing."))
             << gLog->Text();
         GameObject* segment = FindGameObject("Hedge Segment 1");
         ASSERT_NE(segment, nullptr);
         EXPECT_TRUE(ChildNames(*segment).empty());
     }},
    // The main data copied over the level's shared assets: its global
    // managers (the scripting manager's read would reload the assemblies
    // from inside the load) are refused, and the live ones stay.
    {"MainDataAsSharedAssets", "sharedassets1.assets",
     [](FileDescription& shared) { shared = ReadFileDescription(DefaultDataSourceFolder() + "/mainData.json"); },
     nullptr,
     []
     {
         EXPECT_TRUE(gLog->Contains("The MonoManager stored at local ID 6 of 'sharedassets1.assets' is not loaded: "
                                    "global managers are read from 'mainData' only."))
             << gLog->Text();
         EXPECT_EQ(Object::FindAllDerivedObjects(kClassIDMonoManager, nullptr, false), 1);
         for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
         {
             GameManager* manager = GetGameManagerIfExists(slot);
             if (manager != nullptr && manager->IsPersistent())
             {
                 EXPECT_EQ(GetPersistentManager()->GetPathNameOfInstanceID(manager->GetInstanceID()), "mainData")
                     << "slot " << slot;
             }
         }
     }},
    // Stored as 4 261 349 631.
    {"FogModeOutOfRange", "level0",
     [](FileDescription& level) { ObjectOfClass(level, "RenderSettings").fields["m_FogMode"] = -33554433; }, nullptr,
     []
     {
         EXPECT_TRUE(gLog->Contains("CheckConsistency: RenderSettings m_FogMode is -33554433, not in the range "
                                    "[0...3]. Using 3."))
             << gLog->Text();
         ASSERT_NE(GetRenderSettingsPtr(), nullptr);
         EXPECT_EQ(GetRenderSettingsPtr()->GetFogMode(), kFogModeExp2);
         EXPECT_EQ(RenderSettings::GetCurrentFogMode(), kFogModeExp2);
     }},
    {"LightEnumerationsOutOfRange", "level0",
     [](FileDescription& level)
     {
         nlohmann::json& light = ComponentOf(level, "Sun", kClassIDLight).fields;
         light["m_Type"] = 77;
         light["m_RenderMode"] = -2;
         light["m_Lightmapping"] = 3;
         light["m_Shadows"] = {{"m_Type", 9}, {"m_Resolution", 4}};
     },
     nullptr,
     []
     {
         for (const char* field : {"Light m_Type is 77", "Light m_RenderMode is -2", "Light m_Lightmapping is 3",
                                   "Light m_Shadows.m_Type is 9", "Light m_Shadows.m_Resolution is 4"})
             EXPECT_TRUE(gLog->Contains(std::string("CheckConsistency: ") + field)) << field << "\n" << gLog->Text();
         GameObject* sun = FindGameObject("Sun");
         ASSERT_NE(sun, nullptr);
         const Light* light = static_cast<Light*>(sun->FindComponentExactClassID(kClassIDLight));
         ASSERT_NE(light, nullptr);
         EXPECT_EQ(light->GetType(), kLightPoint);
         EXPECT_EQ(light->GetRenderMode(), kLightRenderModeAuto);
         EXPECT_EQ(light->GetLightmapping(), kLightmappingAuto);
         EXPECT_EQ(light->GetShadows().m_Type, kShadowsNone);
         EXPECT_EQ(light->GetShadows().m_Resolution, kShadowResolutionFromQualitySettings);
     }},
    // One changed byte of the level: its renderer's layer would be shifted
    // past the mask's width when its lights are chosen.
    {"LayerOutOfRange", "level0", [](FileDescription& level) { GameObjectNamed(level, "Lawn").fields["m_Layer"] = 32; },
     nullptr,
     []
     {
         EXPECT_TRUE(gLog->Contains("CheckConsistency: the layer 32 of game object \"Lawn\" is not in the range "
                                    "[0...31]. Using layer 0."))
             << gLog->Text();
         GameObject* lawn = FindGameObject("Lawn");
         ASSERT_NE(lawn, nullptr);
         EXPECT_EQ(lawn->GetLayer(), 0u);
     }},
};

// Writes the default data, with the damage applied, into folder. Runs in a
// process of its own: it needs the class registry, which the engine's
// start-up makes once per process.
void BuildDamagedData(const Damage& damage, const std::string& folder)
{
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    TagManager::RegisterDefaultTagsAndLayers();
    // The default data's behaviour describes its script fields.
    std::string runtimeError;
    ASSERT_TRUE(StartDataBuilderRuntime(DefaultDataFolder() + "/Managed", runtimeError)) << runtimeError;
    // As the builder does: the physics kit holds the physics settings.
    InitializeDataBuilderClasses();

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    bool damaged = false;
    for (const auto& entry : std::filesystem::directory_iterator(DefaultDataSourceFolder()))
    {
        if (entry.path().extension() != ".json")
            continue;
        const std::string name = entry.path().stem().string();
        try
        {
            FileDescription description = ReadFileDescription(entry.path().string());
            const bool isDamaged = name == damage.file;
            if (isDamaged && damage.edit != nullptr)
                damage.edit(description);
            std::vector<UInt8> bytes = BuildSerializedFile(description);
            if (isDamaged && damage.patch != nullptr)
                damage.patch(description, bytes);
            damaged = damaged || isDamaged;
            ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder + "/" + name));
        }
        catch (const std::exception& error)
        {
            FAIL() << name << ": " << error.what();
        }
    }
    EXPECT_TRUE(damaged) << "the default data has no " << damage.file;
    CleanupDataBuilderClasses();
}

class DamagedDataTest : public testing::TestWithParam<Damage>
{
};

TEST_P(DamagedDataTest, StartsLoadsLevelOneRunsAndShutsDown)
{
    const Damage& damage = GetParam();
    // Both child processes find the folder by the case's name.
    const std::string folder = TestDataFolder(std::string("Damaged-") + damage.name);
    RunInFreshProcess([&] { BuildDamagedData(damage, folder); });
    if (HasFailure())
        return;

    RunInFreshProcess(
        [&]
        {
            alarm(kCaseSeconds);
            ErrorLog log;
            gLog = &log;
            ASSERT_TRUE(StartPlayer(folder));
            ASSERT_EQ(GetLoadedLevel(), 0);
            ASSERT_NE(FindGameObject("World"), nullptr);
            const bool mainDataDamaged = std::strcmp(damage.file, "mainData") == 0;
            if (mainDataDamaged)
                damage.expectRead();
            ExpectConsistentScene();

            // A replacing load destroys level 0's scene.
            log.Clear();
            PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, false);
            ASSERT_NE(operation, nullptr);
            ASSERT_TRUE(RunFramesUntilDone(*operation));
            operation->Release();
            ASSERT_EQ(GetLoadedLevel(), 1);
            ASSERT_NE(FindGameObject("Garden"), nullptr);
            if (!mainDataDamaged)
                damage.expectRead();
            ExpectConsistentScene();

            for (int frame = 0; frame < kFramesAfterLoad; ++frame)
                PlayerLoop();
            // The shutdown destroys the scene and every other object.
            EXPECT_TRUE(PlayerCleanup());
            EXPECT_EQ(Object::FindAllDerivedObjects(kClassIDObject, nullptr, false), 0);
        });
}

INSTANTIATE_TEST_SUITE_P(DefaultData, DamagedDataTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });
} // namespace
