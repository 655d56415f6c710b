// Additive loads and lightmaps. The lightmap classes and the mesh renderer
// have no code in this player yet, so these tests register small stand-ins
// under their class IDs (a LightmapSettings with a lightmap count, a
// RenderSettings, a MeshRenderer on the engine's renderer base, whose
// lightmap index the renderer's own slots reach), fill the lightmap seams
// with them and write the loaded level file themselves.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
class LightmapSettingsStandIn : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, kClassIDLightmapSettings, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    using LevelGameManager::LevelGameManager;
    SInt32 m_LightmapCount = 0;
};

template <class TransferFunction> void LightmapSettingsStandIn::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightmapCount, "m_LightmapCount");
}
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettingsStandIn)

class RenderSettingsStandIn : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, kClassIDRenderSettings, false)

public:
    using LevelGameManager::LevelGameManager;
};

template <class T> Object* Construct(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<T>(label, mode, __FILE__, __LINE__);
}

// Before engine start-up: the stand-ins take the place of the classes that
// are registered by identity only.
void RegisterStandIns()
{
    LevelGameManager::RegisterClass();
    Orvex::Component::RegisterClass();
    Object::RegisterClass(kClassIDLightmapSettings, kClassIDLevelGameManager, "LightmapSettings",
                          int(sizeof(LightmapSettingsStandIn)), &Construct<LightmapSettingsStandIn>, false);
    Object::RegisterClass(kClassIDRenderSettings, kClassIDLevelGameManager, "RenderSettings",
                          int(sizeof(RenderSettingsStandIn)), &Construct<RenderSettingsStandIn>, false);

    EngineSeams& seams = GetEngineSeams();
    seams.getLightmapCount = [](Object& settings)
    { return int(static_cast<LightmapSettingsStandIn&>(settings).m_LightmapCount); };
    seams.appendLightmaps = [](Object& current, Object& loaded)
    {
        static_cast<LightmapSettingsStandIn&>(current).m_LightmapCount +=
            static_cast<LightmapSettingsStandIn&>(loaded).m_LightmapCount;
    };
}

template <class T> T* Make(ClassID classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Writes level 1 ("level0") of the data folder: two game objects with a
// renderer each (lightmap indices 0 and 255), a RenderSettings and a
// LightmapSettings with loadedLightmaps lightmaps.
void WriteLitLevel(const std::string& path, int loadedLightmaps)
{
    SerializedFileWriter writer;
    std::vector<Object*> made;
    SInt32 nextLocalID = 1;
    auto add = [&](Object* object)
    {
        writer.MapInstanceID(object->GetInstanceID(), 0, nextLocalID++);
        made.push_back(object);
    };
    for (const char* name : {"Lit", "Unlit"})
    {
        Orvex::GameObject* gameObject = Make<Orvex::GameObject>(kClassIDGameObject);
        gameObject->SetName(name);
        Transform* transform = Make<Transform>(kClassIDTransform);
        MeshRenderer* renderer = Make<MeshRenderer>(kClassIDMeshRenderer);
        renderer->SetLightmapIndex(std::string(name) == "Lit" ? 0 : -1);
        gameObject->AddComponentInternal(transform);
        gameObject->AddComponentInternal(renderer);
        add(gameObject);
        add(transform);
        add(renderer);
    }
    add(Make<RenderSettingsStandIn>(kClassIDRenderSettings));
    LightmapSettingsStandIn* lightmaps = Make<LightmapSettingsStandIn>(kClassIDLightmapSettings);
    lightmaps->m_LightmapCount = loadedLightmaps;
    add(lightmaps);

    SInt32 localID = 1;
    for (Object* object : made)
        writer.AddObject(localID++, *object);
    ASSERT_TRUE(writer.WriteToFile(path));
    // Game objects take their components with them.
    std::vector<InstanceID> ids;
    for (Object* object : made)
        ids.push_back(object->GetInstanceID());
    for (InstanceID id : ids)
    {
        Object* object = Object::LookupInstanceID(id);
        if (object != nullptr && IsDerivedFrom(object, kClassIDGameObject))
            DestroyObjectImmediate(object, true);
        else if (object != nullptr)
            DestroySingleObject(object);
    }
}

// A copy of the default data, so that its level 1 can be replaced.
std::string CopyOfDefaultData()
{
    const std::string folder = MakeTemporaryFolder();
    std::filesystem::copy(DefaultDataFolder(), folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    return folder;
}

int LiveCount(ClassID classID)
{
    return Object::FindAllDerivedObjects(classID, nullptr, false);
}

MeshRenderer& RendererOf(const std::string& gameObjectName)
{
    Orvex::GameObject* gameObject = FindGameObject(gameObjectName);
    return *static_cast<MeshRenderer*>(gameObject->FindComponent(kClassIDMeshRenderer));
}

// Starts the player on the copy, sets the current lightmap count and loads
// level 1 additively.
void LoadLitLevelAdditively(int currentLightmaps, int loadedLightmaps)
{
    RegisterStandIns();
    const std::string folder = CopyOfDefaultData();
    ASSERT_TRUE(StartPlayer(folder));
    WriteLitLevel(folder + "/level0", loadedLightmaps);
    LightmapSettingsStandIn* current =
        static_cast<LightmapSettingsStandIn*>(GetGameManagerIfExists(ManagerContext::kLightmapSettings));
    ASSERT_NE(current, nullptr);
    current->m_LightmapCount = currentLightmaps;

    PreloadLevelOperation* operation = LoadLevelAsync("", 1, true, false);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    operation->Release();
    ASSERT_NE(FindGameObject("Lit"), nullptr);
    ASSERT_NE(FindGameObject("Unlit"), nullptr);
}

TEST(AdditiveLightmapTest, LoadedRenderersMovePastTheCurrentLightmaps)
{
    RunInFreshProcess(
        []
        {
            ASSERT_NO_FATAL_FAILURE(LoadLitLevelAdditively(3, 2));
            EXPECT_EQ(RendererOf("Lit").GetLightmapIndexByte(), 3);
            EXPECT_EQ(RendererOf("Unlit").GetLightmapIndexByte(), 255);
            auto* current =
                static_cast<LightmapSettingsStandIn*>(GetGameManagerIfExists(ManagerContext::kLightmapSettings));
            EXPECT_EQ(current->m_LightmapCount, 5);
            // The loaded LightmapSettings is gone; the RenderSettings was never
            // read: only the current level's managers are live.
            EXPECT_EQ(LiveCount(kClassIDLightmapSettings), 1);
            EXPECT_EQ(LiveCount(kClassIDRenderSettings), 1);
            EXPECT_EQ(GetLoadedLevel(), 0);
        });
}

TEST(AdditiveLightmapTest, WithoutCurrentLightmapsNothingShifts)
{
    RunInFreshProcess(
        []
        {
            ASSERT_NO_FATAL_FAILURE(LoadLitLevelAdditively(0, 2));
            EXPECT_EQ(RendererOf("Lit").GetLightmapIndexByte(), 0);
            auto* current =
                static_cast<LightmapSettingsStandIn*>(GetGameManagerIfExists(ManagerContext::kLightmapSettings));
            EXPECT_EQ(current->m_LightmapCount, 2);
            EXPECT_EQ(LiveCount(kClassIDLightmapSettings), 1);
        });
}

TEST(AdditiveLightmapTest, ALevelWithoutLightmapsShiftsAndAppendsNothing)
{
    RunInFreshProcess(
        []
        {
            ASSERT_NO_FATAL_FAILURE(LoadLitLevelAdditively(3, 0));
            EXPECT_EQ(RendererOf("Lit").GetLightmapIndexByte(), 0);
            auto* current =
                static_cast<LightmapSettingsStandIn*>(GetGameManagerIfExists(ManagerContext::kLightmapSettings));
            EXPECT_EQ(current->m_LightmapCount, 3);
            EXPECT_EQ(LiveCount(kClassIDLightmapSettings), 1);
        });
}
} // namespace
