/*
 * Keeps one process-wide table of manager pointers, addressed by slot number, and a flag for
 * whether the world runs. SetGameManager fills or clears a slot; GetGameManager expects it filled,
 * while the other getters and CallGameManagerHook accept null. InitClassIDs looks up class IDs by
 * name, so the classes must be registered first.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LogAssert.h"

static ManagerContext gManagerContext;
static UInt8 gWorldRunning = 1;

// The class of each slot, by registry name, in slot order.
static const char* const kManagerClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",        "InputManager",       "TagManager",      "AudioManager",
    "ScriptMapper",          "MonoManager",        "RenderManager",   "TimeManager",
    "AnimationManager",      "DelayedCallManager", "PhysicsManager",  "BuildSettings",
    "NotificationManager",   "QualitySettings",    "ResourceManager", "NetworkManager",
    "MasterServerInterface", "NavMeshLayers",      "Scene",           "RenderSettings",
    "HaloManager",           "LightmapSettings",   "NavMeshSettings",
};

ManagerContext::ManagerContext()
{
    // Only the IDs need a start value: gManagerContext has static storage, so its pointers begin
    // as null.
    for (int slot = 0; slot < kManagerCount; ++slot)
        m_ManagerClassIDs[slot] = kClassIDNone;
}

void ManagerContext::InitClassIDs()
{
    // The name table's order is the slot numbering: entry 2, "TagManager", supplies the ID of slot
    // 2.
    for (int slot = 0; slot < kManagerCount; ++slot)
        m_ManagerClassIDs[slot] = Object::StringToClassID(kManagerClassNames[slot]);
}

ManagerContext& GetManagerContext()
{
    return gManagerContext;
}

GameManager& GetGameManager(int slot)
{
    GameManager* manager = gManagerContext.m_Managers[slot];
    Assert(manager != nullptr);
    return *manager;
}

GameManager* GetGameManagerIfExists(int slot)
{
    return gManagerContext.m_Managers[slot];
}

GameManager* GetGameManagerForHooks(int slot)
{
    return gManagerContext.m_Managers[slot];
}

void CallGameManagerHook(int slot, void (GameManager::*hook)())
{
    // An empty slot skips the hook silently.
    if (GameManager* manager = GetGameManagerForHooks(slot))
        (manager->*hook)();
}

void SetGameManager(int slot, GameManager* manager)
{
    Assert(slot >= 0 && slot < ManagerContext::kManagerCount);
    // Repeats the asserted range so that a bad slot writes nothing even when execution continues
    // past the Assert.
    if (slot < 0 || slot >= ManagerContext::kManagerCount)
        return;
    gManagerContext.m_Managers[slot] = manager;
}

bool IsWorldRunning()
{
    return gWorldRunning != 0;
}

void SetWorldRunning(bool running)
{
    gWorldRunning = running ? 1 : 0;
}

void SetWorldRunningForTests(bool running)
{
    SetWorldRunning(running);
}
