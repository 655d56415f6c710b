/*
 * Turns level names and indices into file paths, starts the loads, and swaps or extends the
 * running scene once a level's objects have been read. LoadLevelAsync and PlayerLoadFirstLevel
 * create the load operation; IntegrateLoadedLevel, IntegrateAdditiveLevel and IntegrateMainData
 * carry out the final step for the three kinds of load. A replacing load must unload the old scene
 * before it makes the new objects live, because the unload destroys the scene game objects it
 * finds without asking which level they came from. The level record holds the current index and
 * the IDs of objects that outlive such a load.
 */
#include "Runtime/Misc/LevelLoading.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/IDCollectorFunctor.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <iterator>
#include <set>

namespace
{
// The process-wide level record.
struct LevelRecord
{
    // Stays -1 until the first load begins. Streamed levels have no build index either, and
    // GetLevelPathNames reports -1 for them.
    int loadedLevelIndex = -1;
    // IDs, not pointers, so an object destroyed in the meantime simply looks up as null. Entries
    // hold for all later loads; only PlayerLoadFirstLevel empties the set.
    std::set<InstanceID> keep;
};

LevelRecord gLevelRecord;

const char kSharedAssetsFormat[] = "sharedassets%d.assets";
const char kStreamedLevelFormat[] = "BuildPlayer-%s";
const char kStreamedSharedAssetsFormat[] = "BuildPlayer-%s.sharedAssets";
const char kLevelNotInBuildMessage[] =
    "Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\nTo add a level to the "
    "build settings use the menu File->Build Settings...";
// The built-in script whose behaviours hear of shifted lightmap indices.
const char kTerrainScriptName[] = "Terrain";
// Lightmap indices that mean "no lightmap".
const int kNoLightmap = 255;
const int kNoLightmapTemporary = 254;
// Seeds of the random generators a replacing load re-seeds, in seam order.
const UInt32 kLevelRandomSeeds[] = {1, 2, 3, 4, 5};

// Accepts null, so the result of a lookup can be passed in unchecked.
Orvex::GameObject* AsGameObject(Object* object)
{
    if (object == nullptr || !IsDerivedFrom(object, kClassIDGameObject))
        return nullptr;
    return static_cast<Orvex::GameObject*>(object);
}

// Destroys the managers of the level slots.
void DestroyLevelManagers()
{
    // The IDs are collected before anything is destroyed, so the walk over the slots does not
    // depend on what a destruction does to them. Managers of other classes stay for the next
    // level.
    std::vector<InstanceID> managers;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        GameManager* manager = GetGameManagerIfExists(slot);
        if (manager != nullptr && IsDerivedFrom(manager, kClassIDLevelGameManager))
            managers.push_back(manager->GetInstanceID());
    }
    for (InstanceID id : managers)
        DestroyObjectImmediate(Object::LookupInstanceID(id), true);
}

void CallPhysicsManagerAfterLoad()
{
    if (GameManager* physics = GetGameManagerIfExists(ManagerContext::kPhysicsManager))
        physics->AfterLoad(kAfterLoadDefault);
}

// The level's closing steps shared by the replacing and main-data loads.
void FinishSettingsAfterLoad()
{
    CallPhysicsManagerAfterLoad();
    // Gives calls that wait for the end of loading their turn, now that the level's objects and
    // managers are in place.
    if (DelayedCallManager* delayedCalls =
            static_cast<DelayedCallManager*>(GetGameManagerIfExists(ManagerContext::kDelayedCallManager)))
        delayedCalls->Update(kAfterLoadingCompleted);
    if (QualitySettings* quality = GetQualitySettingsIfExists())
        quality->ApplySettings(-1, false);
}

// Makes the level file's objects (read by the loading thread) live and wakes
// them in after-load order; the level file is closed in between unless it is
// a loaded stream.
void IntegrateLevelFile(const std::string& levelPath)
{
    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager == nullptr)
        return;
    AfterLoadQueue queue;
    persistentManager->BeginIntegrateAllThreadedObjects(queue);
    // A streamed level passes this test just as it does in IsBuildPlayerStream, so its stream
    // stays open, while an ordinary level file is closed.
    if (!persistentManager->IsStreamLoaded(levelPath))
        persistentManager->UnloadStream(levelPath);
    persistentManager->EndIntegrateAllThreadedObjects(queue);
}

void FinishLevelLoad(const std::string& levelPath, const std::vector<InstanceID>& levelManagers)
{
    const EngineSeams& seams = GetEngineSeams();
    RunEngineStep(seams.resetPlatformInput);
    // Set before the level file is integrated, so objects woken there already find the new level's
    // managers.
    SetManagersFromLoaded(levelManagers);
    IntegrateLevelFile(levelPath);
    // Waits until the new level is live: an asset that both levels use is then reached from the
    // new scene and stays loaded, while one that only the old scene used is freed.
    GarbageCollectSharedAssets(true);

    RunEngineStep(seams.flushTextMeshes);
    RunEngineStep(seams.releaseAllRenderTextures);
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateState();
    RunEngineStep(seams.collectManagedGarbage);

    const PlayerLoopSeams& loop = GetPlayerLoopSeams();
    RunPlayerLoopStep(loop.updateAllParticleSystems);
    RunPlayerLoopStep(loop.updateAllParticleEmitters);
    RunPlayerLoopStep(loop.updateAllRenderers);

    FinishSettingsAfterLoad();
}

void ReplaceSceneWithLoadedLevel(LevelRecord& record, int levelIndex, const std::string& levelPath,
                                 const std::vector<InstanceID>& levelManagers)
{
    const EngineSeams& seams = GetEngineSeams();
    RunEngineStep(seams.hideActiveKeyboard);

    // The kept objects with everything their hierarchy links reach.
    std::set<InstanceID> kept;
    // Expands the recorded objects into the full set to protect. The result is kept apart from the
    // record, so objects pulled in by a link are worked out afresh at each load.
    for (InstanceID id : record.keep)
    {
        if (Object* object = Object::LookupInstanceID(id))
            CollectReferencedObjects(*object, kept);
    }

    // Kept objects survive the unload as never-saved objects; active game
    // objects among them are deactivated for the load.
    std::vector<InstanceID> markedNeverSaved;
    std::vector<InstanceID> deactivated;
    for (InstanceID id : kept)
    {
        Object* object = Object::LookupInstanceID(id);
        if (object == nullptr)
            continue;
        // Only objects that lack the flag are noted. One that was DontSave beforehand is not in
        // the list and so keeps its flag when the others lose theirs after the unload.
        if ((object->GetHideFlags() & kDontSave) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | kDontSave);
            markedNeverSaved.push_back(id);
        }
        Orvex::GameObject* gameObject = AsGameObject(object);
        // Game objects that were already inactive are not noted, so the load does not switch them
        // on afterwards.
        if (gameObject != nullptr && gameObject->IsActive())
        {
            deactivated.push_back(id);
            gameObject->Deactivate(Orvex::kDeactivateForLevelLoad);
        }
    }

    RunEngineStep(seams.pauseAllVideoTextures);
    // Spares the kept game objects only because of the DontSave flag set above.
    UnloadSceneObjects();

    // The flag goes before FinishLevelLoad, so the asset collection in there treats kept objects
    // like any others: game objects in the scene are roots, but a kept asset survives only if
    // something still refers to it.
    for (InstanceID id : markedNeverSaved)
    {
        if (Object* object = Object::LookupInstanceID(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSave);
    }

    // Recorded before the new objects wake, so a script that asks GetLoadedLevel while waking gets
    // the new index.
    record.loadedLevelIndex = levelIndex;
    FinishLevelLoad(levelPath, levelManagers);

    // Has to happen before the message below, which goes to active game objects only; otherwise
    // the kept ones would not hear of the new level. The lookup and the second test pass over
    // those destroyed or activated in the meantime.
    for (InstanceID id : deactivated)
    {
        Orvex::GameObject* gameObject = AsGameObject(Object::LookupInstanceID(id));
        if (gameObject != nullptr && !gameObject->IsActive())
            gameObject->Activate();
    }

    SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, MessageData::FromInt(levelIndex));

    // The generator at position 0 gets seed 1, the one at position 4 gets seed 5. Using the same
    // seeds at each replacing load starts every level from the same random state.
    for (size_t index = 0; index < std::size(kLevelRandomSeeds); ++index)
    {
        if (seams.seedRandomGenerator[index] != nullptr)
            seams.seedRandomGenerator[index](kLevelRandomSeeds[index]);
    }

    if (TimeManager* time = GetTimeManagerIfExists())
        time->DidLoadLevel();
}

// The loaded level's renderers move past the current lightmaps; terrains are
// told by how much.
void ShiftLightmapIndices(const std::vector<InstanceID>& loadedIDs, int lightmapCount)
{
    // With no current lightmaps the loaded indices are already right.
    if (lightmapCount == 0)
        return;
    const EngineSeams& seams = GetEngineSeams();
    Object* terrainScript = nullptr;
    bool terrainScriptLookedUp = false;
    for (InstanceID id : loadedIDs)
    {
        Object* object = Object::LookupInstanceID(id);
        if (object == nullptr)
            continue;
        if (IsDerivedFrom(object, kClassIDRenderer))
        {
            if (seams.getRendererLightmapIndex == nullptr || seams.setRendererLightmapIndex == nullptr)
                continue;
            const int index = seams.getRendererLightmapIndex(*object);
            // With 3 current lightmaps, a loaded renderer at index 0 moves to 3 and one at index 1
            // to 4; 254 and 255 stay, as they name no lightmap.
            if (index != kNoLightmap && index != kNoLightmapTemporary)
                seams.setRendererLightmapIndex(*object, index + lightmapCount);
        }
        else if (IsDerivedFrom(object, kClassIDMonoBehaviour))
        {
            // The script is fetched at the first behaviour met, and not at all if there is none.
            // The separate flag also remembers a failed fetch, so a null result is not looked up
            // again for each behaviour.
            if (!terrainScriptLookedUp)
            {
                terrainScript = GetBuiltinResourceManager().GetResource(kClassIDMonoScript, kTerrainScriptName);
                terrainScriptLookedUp = true;
            }
            ScriptingHostInterface* host = GetScriptingHost();
            // The message carries the shift, not a new index, so the receiver adds it to the
            // indices it holds.
            if (terrainScript != nullptr && host != nullptr && host->GetBehaviourScript(object) == terrainScript)
                SendMessageToObject(*object, kShiftLightmapIndex, MessageData::FromInt(lightmapCount));
        }
    }
}

// Uses the first lightmap settings among the loaded objects.
void MergeLoadedLightmaps(const std::vector<InstanceID>& loadedIDs)
{
    Object* loadedSettings = nullptr;
    for (InstanceID id : loadedIDs)
    {
        Object* object = Object::LookupInstanceID(id);
        if (object != nullptr && IsDerivedFrom(object, kClassIDLightmapSettings))
        {
            loadedSettings = object;
            break;
        }
    }
    if (loadedSettings == nullptr)
        return;

    const EngineSeams& seams = GetEngineSeams();
    const int loadedCount = seams.getLightmapCount != nullptr ? seams.getLightmapCount(*loadedSettings) : 0;
    if (loadedCount > 0)
    {
        GameManager* current = GetGameManagerIfExists(ManagerContext::kLightmapSettings);
        // Read before the lists are joined, since the loaded lightmaps would otherwise count
        // towards the shift. With 3 current and 2 loaded, the renderers move by 3 to indices 3 and
        // 4, and the joined list holds 5.
        const int currentCount =
            current != nullptr && seams.getLightmapCount != nullptr ? seams.getLightmapCount(*current) : 0;
        ShiftLightmapIndices(loadedIDs, currentCount);
        if (current != nullptr && seams.appendLightmaps != nullptr)
            seams.appendLightmaps(*current, *loadedSettings);
    }
    // Destroyed even when it had no lightmaps to hand over, so the loaded settings do not linger
    // beside the current ones.
    DestroyObjectImmediate(loadedSettings, true);
}
} // namespace

// For a level named "Arena" this asks whether the stream "BuildPlayer-Arena" is loaded.
bool IsBuildPlayerStream(const std::string& levelName)
{
    PersistentManager* persistentManager = GetPersistentManager();
    return persistentManager != nullptr &&
           persistentManager->IsStreamLoaded(Format(kStreamedLevelFormat, levelName.c_str()));
}

// An index other than -1 decides alone, and the name then serves only the error text. With -1 the
// name is tried as a streamed level first and in the build settings second. On failure both paths
// are empty and outLevelIndex is -1.
bool GetLevelPathNames(const std::string& levelName, int levelIndex, std::string& levelPath,
                       std::string& sharedAssetsPath, int& outLevelIndex)
{
    levelPath.clear();
    sharedAssetsPath.clear();
    outLevelIndex = -1;

    const BuildSettings* buildSettings = GetBuildSettingsIfExists();
    std::string path;
    int index = levelIndex;
    if (index != -1)
    {
        if (buildSettings != nullptr)
            path = buildSettings->GetLevelPathName(index);
    }
    else
    {
        // A loaded stream wins over a build level of the same name. It needs no file check, and
        // outLevelIndex keeps its -1.
        if (IsBuildPlayerStream(levelName))
        {
            levelPath = Format(kStreamedLevelFormat, levelName.c_str());
            sharedAssetsPath = Format(kStreamedSharedAssetsFormat, levelName.c_str());
            return true;
        }
        index = buildSettings != nullptr ? buildSettings->GetLevelIndex(levelName) : -1;
        if (buildSettings != nullptr)
            path = buildSettings->GetLevelPathName(index);
    }

    // An empty path and a path without a file end in the same logged error.
    if (path.empty() || !IsFileCreated(path))
    {
        ErrorString(Format(kLevelNotInBuildMessage, levelName.c_str(), index));
        return false;
    }

    levelPath = path;
    outLevelIndex = index;
    // Index 2 gives "sharedassets2.assets".
    sharedAssetsPath = Format(kSharedAssetsFormat, index);
    return true;
}

// Null means the level could not be resolved, and the error has been logged by then. Otherwise the
// operation comes straight from PreloadLevelOperation::LoadLevel, whose result
// PlayerLoadFirstLevel releases when it is done with it.
PreloadLevelOperation* LoadLevelAsync(const std::string& levelName, int levelIndex, bool additive,
                                      bool mustCompleteNextFrame)
{
    std::string levelPath;
    std::string sharedAssetsPath;
    int resolvedIndex = -1;
    if (!GetLevelPathNames(levelName, levelIndex, levelPath, sharedAssetsPath, resolvedIndex))
        return nullptr;
    return PreloadLevelOperation::LoadLevel(levelPath, sharedAssetsPath, resolvedIndex,
                                            additive ? PreloadLevelOperation::kLoadAdditiveLevel
                                                     : PreloadLevelOperation::kLoadLevel,
                                            mustCompleteNextFrame);
}

// Loads the main data as level 0 and blocks until it is finished. The wait covers all pending
// operations, not just this one, and the operation must not be released before it.
void PlayerLoadFirstLevel()
{
    gLevelRecord.keep.clear();
    gLevelRecord.loadedLevelIndex = 0;

    SetManagersFromLoaded(std::vector<InstanceID>());

    PreloadLevelOperation* operation = PreloadLevelOperation::LoadLevel(
        kMainDataFileName, Format(kSharedAssetsFormat, 0), 0, PreloadLevelOperation::kLoadMainData, true);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();

    if (TimeManager* time = GetTimeManagerIfExists())
        time->ResetTime();
}

void IntegrateLoadedLevel(int levelIndex, const std::string& levelPath, const std::vector<InstanceID>& levelManagers)
{
    ReplaceSceneWithLoadedLevel(gLevelRecord, levelIndex, levelPath, levelManagers);
}

// Leaves the current scene, the manager slots and the loaded level index as they are. Integration
// comes first because the lightmap merge finds the loaded objects by looking up live ones.
void IntegrateAdditiveLevel(const std::string& levelPath, const std::vector<InstanceID>& loadedIDs)
{
    IntegrateLevelFile(levelPath);
    MergeLoadedLightmaps(loadedIDs);
}

void IntegrateMainData(const std::vector<InstanceID>& levelManagers)
{
    RunEngineStep(GetEngineSeams().resetPlatformInput);
    // Must precede SetManagersFromLoaded: the destruction goes through the manager slots and would
    // otherwise hit the managers just put there.
    DestroyLevelManagers();
    SetManagersFromLoaded(levelManagers);

    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager != nullptr)
    {
        persistentManager->IntegrateAllThreadedObjects();
        if (!persistentManager->IsStreamLoaded(kMainDataFileName))
            persistentManager->UnloadStream(kMainDataFileName);
    }

    FinishSettingsAfterLoad();
}

// Destroys game objects that are neither persistent nor DontSave, then the level's managers.
// Assets the scene used are not touched here; a replacing load leaves them to the collector.
void UnloadSceneObjects()
{
    RunEngineStep(GetEngineSeams().flushCuller);

    std::vector<InstanceID> gameObjects;
    Object::FindAllDerivedObjects(kClassIDGameObject, &gameObjects, false);
    std::vector<InstanceID> sceneObjects;
    for (InstanceID id : gameObjects)
    {
        Object* object = Object::LookupInstanceID(id);
        if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kDontSave) == 0)
            sceneObjects.push_back(id);
    }
    for (InstanceID id : sceneObjects)
    {
        // Destroying a game object takes its whole hierarchy along. If a parent and its child are
        // both listed and the parent goes first, the child looks up as null here.
        if (Object* object = Object::LookupInstanceID(id))
            DestroyObjectImmediate(object, false);
    }

    // Comes after the game objects, so the level's managers still exist while those are torn down.
    DestroyLevelManagers();

    if (GameManager* physics = GetGameManagerForHooks(ManagerContext::kPhysicsManager))
        physics->ResetScene();
}

// A null object is stored as ID 0, so the list from GetDontDestroyOnLoadIDs may contain 0. Adding
// the same object twice has no further effect.
void DontDestroyOnLoad(Object* object)
{
    gLevelRecord.keep.insert(object != nullptr ? object->GetInstanceID() : 0);
}

void DontDestroyOnLoadIfPlaying(Object* object)
{
    if (IsWorldRunning() && object != nullptr)
        DontDestroyOnLoad(object);
}

// A copy in ascending order; it can include IDs of objects that have since been destroyed.
std::vector<InstanceID> GetDontDestroyOnLoadIDs()
{
    return std::vector<InstanceID>(gLevelRecord.keep.begin(), gLevelRecord.keep.end());
}

int GetLoadedLevel()
{
    return gLevelRecord.loadedLevelIndex;
}

std::string GetLoadedLevelName()
{
    const BuildSettings* buildSettings = GetBuildSettingsIfExists();
    return buildSettings != nullptr ? buildSettings->GetLevelName(gLevelRecord.loadedLevelIndex) : std::string();
}

int GetLevelCount()
{
    const BuildSettings* buildSettings = GetBuildSettingsIfExists();
    return buildSettings != nullptr ? buildSettings->GetLevelCount() : 0;
}

// Also true while a load is only queued; without a preload manager nothing can be pending.
bool IsLoadingLevel()
{
    PreloadManager* manager = GetPreloadManagerIfExists();
    return manager != nullptr && manager->IsLoadingOrQueued();
}
