#include "Runtime/Misc/Player.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <map>

const char kMainDataFileName[] = "mainData";

namespace
{
// The main thread's temporary-memory block, in bytes.
const size_t kMainThreadTempBlockSize = 262144;
// The persistent manager of the player: no options, two cached blocks per file.
const int kPersistentManagerOptions = 0;
const int kCachedBlocksPerFile = 2;
// The built-in resources file as the engine names it, and where it lies in the
// data folder (the application folder's "Data" on a device; the player's
// --data option may name a data folder of another name).
const char kBuiltinResourcesPath[] = "library/orvex default resources";
const char kBuiltinResourcesInDataFolder[] = "orvex default resources";

// The settings managers, in the order they are read before graphics.
const int kSettingsManagerSlots[] = {
    ManagerContext::kPlayerSettings, ManagerContext::kInputManager,    ManagerContext::kBuildSettings,
    ManagerContext::kRenderManager,  ManagerContext::kQualitySettings,
};

bool gEngineGraphicsInitialized = false;

GameManager* AsGameManager(Object* object)
{
    if (object == nullptr || !IsDerivedFrom(object, kClassIDGameManager))
        return nullptr;
    return static_cast<GameManager*>(object);
}

// The live objects of a class, looked up afresh for each pass.
std::vector<InstanceID> FindObjectIDs(ClassID classID)
{
    std::vector<InstanceID> ids;
    Object::FindAllDerivedObjects(classID, &ids, false);
    return ids;
}

// Destroys the non-persistent game objects; with skipDontSave those marked
// never-saved stay.
void DestroyGameObjects(bool skipDontSave)
{
    for (InstanceID id : FindObjectIDs(kClassIDGameObject))
    {
        Object* object = Object::LookupInstanceID(id);
        if (object == nullptr || object->IsPersistent())
            continue;
        if (skipDontSave && (object->GetHideFlags() & kDontSave) != 0)
            continue;
        DestroyObjectImmediate(object, false);
    }
}

// Deletes every object of the class, the managers excepted when asked, and
// with skipDontSave those marked never-saved. The caller holds the ID table
// lock.
void DeleteObjects(ClassID classID, bool skipManagers, bool skipDontSave)
{
    for (InstanceID id : FindObjectIDs(classID))
    {
        Object* object = Object::LookupInstanceID(id);
        if (object == nullptr)
            continue;
        if (skipManagers && IsDerivedFrom(object, kClassIDGameManager))
            continue;
        if (skipDontSave && (object->GetHideFlags() & kDontSave) != 0)
            continue;
        DeleteObjectWithLabel(object);
    }
}

void UpdatePreloadingStep()
{
    GetPreloadManager().UpdatePreloading();
}
} // namespace

ClassID GetManagerClassIDInPlayer(int slot)
{
    const ClassID classID = GetManagerContext().m_ManagerClassIDs[slot];
    if (classID == kClassIDNone)
        return kClassIDNone;
    // A class registered by identity only has no factory: its subsystem is
    // not part of this player, so no manager of it can exist.
    const Object::ClassRecord* record = Object::ClassIDToRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return kClassIDNone;
    return classID;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string&)
{
    if (!IsFileCreated(PathJoin(dataFolder, kMainDataFileName)))
    {
        PrintConsole("No mainData file was found, quitting player!\n");
        return false;
    }

    // Installs itself as the process-wide persistent manager; PlayerCleanup
    // deletes it.
    PersistentManager* persistentManager =
        new PathNamePersistentManager(kPersistentManagerOptions, kCachedBlocksPerFile);
    SetCurrentDirectory(dataFolder);
    persistentManager->SetPathRemap(kBuiltinResourcesPath, PathJoin(dataFolder, kBuiltinResourcesInDataFolder));
    // A global manager stored anywhere else (a shared-assets file, a level,
    // a stream) is refused rather than replacing the main data's.
    persistentManager->SetGlobalManagerFile(kMainDataFileName);

    InitializeEngine();

    const std::string error = PreloadSettingsManagers(kMainDataFileName);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool InitializeEngine()
{
    GetMemoryManager().ThreadInitialize(kMainThreadTempBlockSize);
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());

    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetMessageHandler().InitializeMessageIdentifiers();
    GetManagerContext().InitClassIDs();
    TagManager::RegisterDefaultTagsAndLayers();

    EngineSeams& seams = GetEngineSeams();
    RunEngineStep(seams.createRenderBufferManager);
    InitScreenManager();
    RunEngineStep(seams.createGUIManager);
    GetUserAuthorizationManager().Reset();

    // The player's own steps of the frame and of the shutdown.
    PlayerLoopSeams& loop = GetPlayerLoopSeams();
    loop.updatePreloading = &UpdatePreloadingStep;
    loop.stopPreloadManager = &StopPreloadManagerIfExists;
    loop.deletePreloadManager = &DeletePreloadManager;
    loop.cleanupEngine = &CleanupEngine;
    // Broken joints are destroyed at once after their message.
    SetPhysicsDestroyImmediateFunction(&DestroyObjectImmediate);
    return true;
}

std::string PreloadSettingsManagers(const std::string& path)
{
    PersistentManager* persistentManager = GetPersistentManager();
    for (int slot : kSettingsManagerSlots)
    {
        const ClassID classID = GetManagerClassIDInPlayer(slot);
        if (classID == kClassIDNone)
            continue;
        Object* object = nullptr;
        if (persistentManager != nullptr)
            object = Object::IDToPointer(persistentManager->GetInstanceIDFromPathAndLocalID(path, slot + 1));
        GameManager* manager = AsGameManager(object);
        SetGameManager(slot, manager);
        if (manager == nullptr || !IsDerivedFrom(manager, classID))
            return Format("Could not preload global game manager #%i", slot);
    }
    return std::string();
}

bool PlayerInitEngineGraphics()
{
    InitializeEngineGraphics();

    const std::string error = PlayerLoadGlobalManagers(kMainDataFileName);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The render manager was just read from the main data with its default
    // rect: it takes the screen's size, which the device creation set before
    // it existed (only a later resolution change would tell it otherwise).
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->GetWidth() > 0 && screen->GetHeight() > 0)
        SetRenderManagerWindowRect(Rectf(0.0F, 0.0F, float(screen->GetWidth()), float(screen->GetHeight())));

    RunEngineStep(GetEngineSeams().createRendererIdentityTransform);
    return true;
}

bool InitializeEngineGraphics()
{
    if (gEngineGraphicsInitialized)
        return true;

    PrintConsole("Initialize engine version: %s\n", kOrvexReleaseString);
    CreateJobScheduler();
    EngineSeams& seams = GetEngineSeams();
    RunEngineStep(seams.initializeShaderPropertySystem);
    Object::CallClassInitCallbacks();
    BuildMessageHandlerTables();
    GetBuiltinResourceManager().InitializeResources();
    RunEngineStep(seams.createDefaultShader);

    gEngineGraphicsInitialized = true;
    return true;
}

std::string PlayerLoadGlobalManagers(const std::string& path)
{
    PersistentManager* persistentManager = GetPersistentManager();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const SInt32 localID = slot + 1;
        const ClassID fileClassID =
            persistentManager != nullptr ? persistentManager->GetClassIDOfLocalID(path, localID) : kClassIDNone;
        const ClassID slotClassID = GetManagerClassIDInPlayer(slot);
        if (slotClassID == kClassIDNone)
        {
            SetGameManager(slot, nullptr);
        }
        else if (IsDerivedFromClassID(fileClassID, kClassIDGlobalGameManager))
        {
            Object* object = Object::IDToPointer(persistentManager->GetInstanceIDFromPathAndLocalID(path, localID));
            GameManager* manager = AsGameManager(object);
            if (manager == nullptr || !IsDerivedFrom(manager, slotClassID))
                return Format("Could not load global game manager #%i\n", slot);
            SetGameManager(slot, manager);
        }
        else
        {
            SetGameManager(slot, CreateGameManager(slotClassID));
        }
    }

    const std::string error = FindAndSetGlobalManagers();
    if (!error.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", error.c_str());
    // The scripting manager checked the engine assembly's value types as it
    // loaded; native code cannot share them when they differ.
    if (MonoManager* monoManager = GetMonoManagerIfExists();
        monoManager != nullptr && monoManager->HasValueTypeLayoutMismatch())
        return "PlayerLoadGlobalManagers: the engine assembly's value types do not match the engine's\n";

    if (persistentManager != nullptr)
        persistentManager->ReserveLowInstanceIDs();
    return std::string();
}

GameManager* CreateGameManager(ClassID classID)
{
    GameManager* manager = AsGameManager(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (manager == nullptr)
        return nullptr;
    manager->Reset();
    manager->AfterLoad(kAfterLoadDefault);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}

std::string FindAndSetGlobalManagers()
{
    std::vector<Object*> managers;
    Object::FindAllDerivedObjectPointers(kClassIDGameManager, &managers, true);

    std::string error;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SetGameManager(slot, nullptr);
        const ClassID classID = GetManagerClassIDInPlayer(slot);
        if (classID == kClassIDNone)
            continue;

        GameManager* found = nullptr;
        int count = 0;
        for (Object* object : managers)
        {
            if (IsDerivedFrom(object, classID))
            {
                if (count == 0)
                    found = static_cast<GameManager*>(object);
                ++count;
            }
        }

        const bool globalSlot = slot < ManagerContext::kGlobalManagerCount;
        if (count == 1)
            SetGameManager(slot, found);
        else if (count > 1 && globalSlot)
            error += " Too many instances of " + Object::ClassIDToString(classID);
        else if (count == 0 && globalSlot)
            error += " Missing " + Object::ClassIDToString(classID);
    }
    return error;
}

void SetManagersFromLoaded(const std::vector<InstanceID>& loadedManagers)
{
    for (InstanceID id : loadedManagers)
    {
        if (AsGameManager(Object::IDToPointer(id)) == nullptr)
            ErrorString("manager == NULL");
    }

    // Exact class -> live managers of it, in ascending instance-ID order.
    std::map<ClassID, std::vector<GameManager*>> managersByClass;
    std::vector<Object*> managers;
    Object::FindAllDerivedObjectPointers(kClassIDGameManager, &managers, true);
    for (Object* object : managers)
        managersByClass[object->GetClassID()].push_back(static_cast<GameManager*>(object));

    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SetGameManager(slot, nullptr);
        const ClassID classID = GetManagerClassIDInPlayer(slot);
        if (classID == kClassIDNone)
            continue;

        std::map<ClassID, std::vector<GameManager*>>::const_iterator found = managersByClass.find(classID);
        if (found == managersByClass.end() || found->second.empty())
        {
            SetGameManager(slot, CreateGameManager(classID));
            continue;
        }
        if (found->second.size() > 1)
            ErrorString("Multiple managers are loaded of type: " + Object::ClassIDToString(classID));
        SetGameManager(slot, found->second.front());
    }
}

void CleanupEngine()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
    EngineSeams& seams = GetEngineSeams();
    RunEngineStep(seams.flushTextMeshes);

    CleanupAllObjects();

    // The dispatcher's tables go with the classes they describe.
    GetMessageHandler() = MessageHandler();
    Object::CleanupClassRegistry();
    RunEngineStep(seams.releaseShaderPropertySystem);
    RunEngineStep(seams.deleteRenderBufferManager);
    RunEngineStep(seams.deleteGUIManager);
    DestroyJobScheduler();
    RunEngineStep(seams.deleteGUIClipStack);
    ReleaseScreenManager();
    RunEngineStep(seams.cleanupNetworkKit);
    SetLogCallback(nullptr, false);
}

void CleanupAllObjects()
{
    EngineSeams& seams = GetEngineSeams();

    // Scene objects first, those marked never-saved last: components and
    // children go with their game objects.
    DestroyGameObjects(true);
    DestroyGameObjects(false);

    RunEngineStep(seams.destroyRendererIdentityTransform);
    // Detaching the managers from their files below takes the persistent
    // manager's file mutex, which ranks before the ID table lock: it is taken
    // first and held as long.
    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager != nullptr)
        persistentManager->Lock();
    Object::LockIDTable();
    RunEngineStep(seams.flushTextMeshes);
    RunEngineStep(seams.releaseTemporaryRenderTextures);
    RunEngineStep(seams.resetShaderPropertyState);

    // Assets and whatever else remains, the managers excepted.
    DeleteObjects(kClassIDObject, true, true);
    DeleteObjects(kClassIDObject, true, false);

    // The managers from the last slot down; the player settings (slot 0) stay
    // to the very end.
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetGameManagerIfExists(slot);
        if (manager == nullptr)
            continue;
        if (persistentManager != nullptr)
            persistentManager->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        DeleteObjectWithLabel(manager);
        SetGameManager(slot, nullptr);
    }

    DeleteObjects(kClassIDObject, false, false);
    RunEngineStep(seams.releaseMaterials);

    RunEngineStep(seams.waitForScreenshotWriter);
    Object::UnlockIDTable();
    if (persistentManager != nullptr)
        persistentManager->Unlock();
    GetMemoryManager().ThreadCleanup();
}
