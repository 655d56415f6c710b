// Additive loads and lightmaps. The mesh renderer has no code in this player
// yet, so these tests register a small stand-in under its class ID (on the
// engine's renderer base, whose lightmap index the renderer's own slots
// reach); the lightmap and render settings are the engine's own. The tests
// write the loaded level file themselves.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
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
class MeshRendererStandIn : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, kClassIDMeshRenderer, false)

public:
    MeshRendererStandIn(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    void Render(int, const ChannelBinding*) override {}
};

template <class T> Object* Construct(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<T>(label, mode, __FILE__, __LINE__);
}

// Before engine start-up: the stand-in takes the place of the class that is
// registered by identity only.
void RegisterStandIns()
{
    Orvex::Component::RegisterClass();
    Renderer::RegisterClass();
    Object::RegisterClass(kClassIDMeshRenderer, kClassIDRenderer, "MeshRenderer", int(sizeof(MeshRendererStandIn)),
                          &Construct<MeshRendererStandIn>, false);
}

// count empty lightmap slots.
std::vector<LightmapData> Slots(int count)
{
    return std::vector<LightmapData>(size_t(count));
}

int LightmapCount()
{
    return int(GetLightmapSettingsPtr()->GetLightmaps().size());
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
        MeshRendererStandIn* renderer = Make<MeshRendererStandIn>(kClassIDMeshRenderer);
        renderer->SetLightmapIndex(std::string(name) == "Lit" ? 0 : -1);
        gameObject->AddComponentInternal(transform);
        gameObject->AddComponentInternal(renderer);
        add(gameObject);
        add(transform);
        add(renderer);
    }
    add(Make<RenderSettings>(kClassIDRenderSettings));
    LightmapSettings* lightmaps = Make<LightmapSettings>(kClassIDLightmapSettings);
    lightmaps->SetLightmaps(Slots(loadedLightmaps));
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

MeshRendererStandIn& RendererOf(const std::string& gameObjectName)
{
    Orvex::GameObject* gameObject = FindGameObject(gameObjectName);
    return *static_cast<MeshRendererStandIn*>(gameObject->FindComponent(kClassIDMeshRenderer));
}

// Starts the player on the copy, sets the current lightmap count and loads
// level 1 additively.
void LoadLitLevelAdditively(int currentLightmaps, int loadedLightmaps)
{
    RegisterStandIns();
    const std::string folder = CopyOfDefaultData();
    ASSERT_TRUE(StartPlayer(folder));
    WriteLitLevel(folder + "/level0", loadedLightmaps);
    LightmapSettings* current = GetLightmapSettingsPtr();
    ASSERT_NE(current, nullptr);
    current->SetLightmaps(Slots(currentLightmaps));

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
            EXPECT_EQ(LightmapCount(), 5);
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
            EXPECT_EQ(LightmapCount(), 2);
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
            EXPECT_EQ(LightmapCount(), 3);
            EXPECT_EQ(LiveCount(kClassIDLightmapSettings), 1);
        });
}
} // namespace
