/*
 * Connects this area's classes and two services to the engine. Each class ID is paired with the
 * class's RegisterClass callback, and two engine seams are filled with functions from here, so
 * that code elsewhere can seed the process-wide random generator or wait for the screenshot writer
 * without calling either directly. The seams are plain assignments, so a later assignment to the
 * same slot replaces these.
 */
#include "Runtime/Misc/MiscRegistration.h"

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Misc/TextAsset.h"

void RegisterMiscClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDNotificationManager, &NotificationManager::RegisterClass, nullptr,
                                     nullptr);
    // PlayerSettings alone also passes InitializeClass; the other classes leave that argument
    // null.
    Object::RegisterClassIDCallbacks(kClassIDPlayerSettings, &PlayerSettings::RegisterClass,
                                     &PlayerSettings::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDBuildSettings, &BuildSettings::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDQualitySettings, &QualitySettings::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDAssetBundle, &AssetBundle::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDResourceManager, &ResourceManager::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDTextAsset, &TextAsset::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDScriptMapper, &ScriptMapper::RegisterClass, nullptr, nullptr);
    // CleanupAllObjects runs the wait hook set below after deleting the managers, before it
    // releases the ID table lock.
    Object::RegisterClassIDCallbacks(kClassIDPreloadData, &PreloadData::RegisterClass, nullptr, nullptr);
    // The process-wide generator is the first a replacing level load seeds.
    GetEngineSeams().seedRandomGenerator[0] = [](UInt32 seed) { GetGlobalRand().SetSeed(seed); };
    // Engine clean-up waits for a screenshot still being written.
    GetEngineSeams().waitForScreenshotWriter = &WaitForScreenshotThread;
}
