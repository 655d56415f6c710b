// Loads arbitrary bytes as a data file of a data folder, the way the player
// loads its data. The engine starts once per process (as the player tests
// start it) on a temporary copy of the default data. The input's last byte
// chooses how the whole input is loaded (a serialized file ignores bytes past
// the size its header states, so a mutation that appends one byte only
// changes the choice):
//   0: as "level0" (level 1): read by the loading thread with the level's
//      shared assets, made live at once when the level is put in place, one
//      frame, then the scene's destruction;
//   1: as the shared assets of a level, made live a few objects per step by
//      the main thread while the loading thread waits, then the level (an
//      undamaged copy of the default level 1), one frame, the scene's and
//      the assets' destruction;
//   2: as a file whose objects the main thread reads on demand: the global
//      managers' local IDs first (as start-up reads them from "mainData";
//      from any other file they are refused), then every object of the
//      file; then their destruction.
// Any crash, hang, sanitizer report or leak is a fault.
//
// Start-up enters the data folder as the current directory: give libFuzzer
// -artifact_prefix=<folder>/ to keep its crash files. Seed it with
// make-level-load-seeds.sh.

#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
enum LoadMode
{
    kAsLevel = 0,
    kAsSharedAssets = 1,
    kReadOnDemand = 2,
    kLoadModeCount = 3,
};

// File names inside the data folder (the current directory once started).
const char kLevelFile[] = "level0";
const char kDefaultLevelCopy[] = "fuzz-default-level";
const char kSharedAssetsFile[] = "fuzz-shared.assets";
const char kOnDemandFile[] = "fuzz-on-demand";
// Bounds the work per input: a file may list many objects.
constexpr std::size_t kMaxObjectsRead = 256;

std::string gDataFolder;

void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    if (!WriteBytesToFile(data, size, gDataFolder + "/" + name))
        std::abort();
}

// Destroys whatever of the listed objects is still live.
void DestroyLive(const std::vector<InstanceID>& instanceIDs)
{
    for (InstanceID instanceID : instanceIDs)
        DestroyObjectImmediate(Object::LookupInstanceID(instanceID), true);
}

// The IDs of the file's objects (at most kMaxObjectsRead), allocating them;
// empty when the file does not open.
std::vector<InstanceID> ObjectsOfFile(const std::string& path)
{
    PersistentManager& manager = *GetPersistentManager();
    std::vector<SInt32> localIDs;
    manager.Lock();
    if (SerializedFile* file = manager.GetSerializedFileOfPath(path))
        file->ListLiveLocalIDs(localIDs);
    manager.Unlock();
    if (localIDs.size() > kMaxObjectsRead)
        localIDs.resize(kMaxObjectsRead);
    std::vector<InstanceID> instanceIDs;
    for (SInt32 localID : localIDs)
        instanceIDs.push_back(manager.GetInstanceIDFromPathAndLocalID(path, localID));
    return instanceIDs;
}

// Forgets the file: its objects are destroyed and it is closed, so the next
// input under the same name is read afresh.
void UnloadFile(const std::string& path)
{
    DestroyLive(ObjectsOfFile(path));
    GetPersistentManager()->UnloadStream(path);
}

// One level operation through the preload manager, completed within the
// frame after it was queued, then one more frame and the scene's
// destruction. Level objects that are not part of the scene (assets of the
// level file) go with it.
void LoadLevelAndDestroyScene(PreloadLevelOperation* operation)
{
    if (operation == nullptr)
        return;
    PlayerLoop();
    PlayerLoop();
    const std::vector<InstanceID> loaded = operation->GetLoadedIDs();
    operation->Release();
    UnloadSceneObjects();
    DestroyLive(loaded);
}

void LoadAsLevel(const std::uint8_t* data, std::size_t size)
{
    WriteInput(kLevelFile, data, size);
    LoadLevelAndDestroyScene(LoadLevelAsync("", 1, false, true));
}

void LoadAsSharedAssets(const std::uint8_t* data, std::size_t size)
{
    WriteInput(kSharedAssetsFile, data, size);
    LoadLevelAndDestroyScene(PreloadLevelOperation::LoadLevel(kDefaultLevelCopy, kSharedAssetsFile, 1,
                                                              PreloadLevelOperation::kLoadLevel, true));
    UnloadFile(kSharedAssetsFile);
}

void ReadOnDemand(const std::uint8_t* data, std::size_t size)
{
    WriteInput(kOnDemandFile, data, size);
    PersistentManager& manager = *GetPersistentManager();
    std::vector<InstanceID> read;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        read.push_back(manager.GetInstanceIDFromPathAndLocalID(kOnDemandFile, slot + 1));
    for (InstanceID instanceID : ObjectsOfFile(kOnDemandFile))
        read.push_back(instanceID);
    for (InstanceID instanceID : read)
        Object::IDToPointer(instanceID);
    DestroyLive(read);
    manager.UnloadStream(kOnDemandFile);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // OpenAL Soft's null device, before any thread or audio call.
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    // The engine's console writes to standard output; the fuzzer reports on
    // standard error.
    std::freopen("/dev/null", "w", stdout);
    gDataFolder = MakeTemporaryFolder();
    std::error_code error;
    std::filesystem::copy(DefaultDataFolder(), gDataFolder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    std::filesystem::copy_file(DefaultDataFolder() + "/" + kLevelFile, gDataFolder + "/" + kDefaultLevelCopy, error);
    if (gDataFolder.empty() || error || !StartEngine(gDataFolder))
    {
        std::fprintf(stderr, "the engine did not start on a copy of %s\n", DefaultDataFolder().c_str());
        std::abort();
    }
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(gDataFolder, ignored);
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    switch (size > 0 ? data[size - 1] % kLoadModeCount : kAsLevel)
    {
    case kAsLevel:
        LoadAsLevel(data, size);
        break;
    case kAsSharedAssets:
        LoadAsSharedAssets(data, size);
        break;
    default:
        ReadOnDemand(data, size);
        break;
    }
    // The frames' GUI text left measured generators in the text cache, which
    // only a level load or the player's clean-up empties: the next input, or
    // the end of the process, finds none.
    RunEngineStep(GetEngineSeams().flushTextMeshes);
    return 0;
}
