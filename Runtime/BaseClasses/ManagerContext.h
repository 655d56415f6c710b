#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

class GameManager;

// The process-wide table of manager slots. Slot numbers are fixed: the main
// data file stores global manager n at local ID n + 1. A slot is null while
// its manager is absent; destroying a manager clears every slot holding it.
struct ManagerContext
{
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kMonoManager,
        kRenderManager,
        kTimeManager,
        kAnimationManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kNotificationManager,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        kNavMeshLayers,
        // Slots from here on belong to the loaded level.
        kScene,
        kRenderSettings,
        kHaloManager,
        kLightmapSettings,
        kNavMeshSettings,
        kManagerCount,
        kGlobalManagerCount = kScene,
    };

    ManagerContext();

    // Fills the class IDs by the slots' class names; -1 for a class that is
    // not registered. Runs once after class registration.
    void InitClassIDs();

    GameManager* m_Managers[kManagerCount] = {};
    // -1 until InitClassIDs finds the slot's class.
    ClassID m_ManagerClassIDs[kManagerCount];
};

ManagerContext& GetManagerContext();

// For callers that rely on the manager being present.
GameManager& GetGameManager(int slot);
// Null when the slot is empty.
GameManager* GetGameManagerIfExists(int slot);
// GetGameManagerIfExists for the player loop and level loading's hook calls.
GameManager* GetGameManagerForHooks(int slot);
// Calls a GameManager hook on the slot's manager; nothing when the slot is empty.
void CallGameManagerHook(int slot, void (GameManager::*hook)());
void SetGameManager(int slot, GameManager* manager);

// The player never leaves the world-running state; true for the whole run.
bool IsWorldRunning();
// False in a tool that makes data outside play (the data builder's managed
// runtime): its objects take the edit-time paths, as in the editor.
void SetWorldRunning(bool running);
// Tests only: the edit-time paths the player never takes.
void SetWorldRunningForTests(bool running);
