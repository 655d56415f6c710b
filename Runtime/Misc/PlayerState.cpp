/*
 * Keeps the pause state and the target frame rate in two plain globals and carries out what
 * follows from changing them. Pausing and resuming go through SetPlayerPause, which
 * SetRunInBackground also calls when it turns background running on. The pacing rate is not stored
 * but computed on request from the target, the current quality level and the screen. Shutdown runs
 * from PlayerCleanup through SendApplicationQuit, then takes the subsystems down with the
 * persistent manager last.
 */
#include "Runtime/Misc/PlayerState.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
int gPlayerPause = kPlayerRunning;
int gTargetFrameRate = -1;

// The fastest pace the player loop waits for, frames per second: without a
// target it still waits for slots of 1 ms, shorter than any display tick.
const int kMaximumFrameRate = 1000;
// Assumed when the screen reports no refresh rate.
const int kDefaultRefreshRate = 60;

} // namespace

int GetPlayerPause()
{
    return gPlayerPause;
}

void SetPlayerPause(int state)
{
    if (state != kPlayerRunning && state != kPlayerPaused)
    {
        AssertString("SetPlayerPause takes kPlayerRunning (0) or kPlayerPaused (2).");
        return;
    }
    if (state == gPlayerPause)
        return;
    // Before start-up there is nothing to pause or tell.
    if (GetGameManagerIfExists(ManagerContext::kBuildSettings) == nullptr)
        return;

    const PlayerLoopSeams& seams = GetPlayerLoopSeams();
    if (seams.audioSetPause != nullptr)
        seams.audioSetPause(state != kPlayerRunning);
    if (TimeManager* time = GetTimeManagerIfExists())
        time->UseDefaultStepOnce();

    if (state == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            // The resume branch does not set these back.
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
        // Stored before the message goes out, so a handler that calls GetPlayerPause sees the new
        // state and one that repeats the request returns early.
        gPlayerPause = kPlayerPaused;
        SendMessageToEveryActiveGameObject(kOnApplicationPause, MessageData::FromBool(true));
    }
    else
    {
        RunPlayerLoopStep(seams.pausePlatformInput);
        gPlayerPause = kPlayerRunning;
        SendMessageToEveryActiveGameObject(kOnApplicationPause, MessageData::FromBool(false));
    }
}

bool GetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr && settings->GetRunInBackground();
}

void SetRunInBackground(bool run)
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    // A value already stored ends here, so passing true again does not resume a player paused in
    // between.
    if (settings == nullptr || settings->GetRunInBackground() == run)
        return;
    settings->SetRunInBackground(run);
    if (run)
        SetPlayerPause(kPlayerRunning);
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int frameRate)
{
    gTargetFrameRate = frameRate;
    RunPlayerLoopStep(GetPlayerLoopSeams().updateDisplayLinkFrameInterval);
}

int CalculateEffectiveTargetFrameRate(int targetFrameRate, int vSyncCount, int refreshRate)
{
    int rate = targetFrameRate;
    // Vertical sync overrides the target: target 50 with vSyncCount 2 on a 60 Hz screen gives 30.
    // The division drops the remainder, so 75 Hz at 2 gives 37.
    if (vSyncCount > 0)
        rate = (refreshRate > 0 ? refreshRate : kDefaultRefreshRate) / vSyncCount;
    // Catches the initial target of -1, and also a vSyncCount above the refresh rate, where the
    // division yields 0.
    if (rate <= 0)
        return kMaximumFrameRate;
    return std::min(rate, kMaximumFrameRate);
}

int GetEffectiveTargetFrameRate()
{
    int vSyncCount = 0;
    int refreshRate = 0;
    if (const QualitySettings* quality = GetQualitySettingsIfExists())
    {
        vSyncCount = quality->GetCurrent().vSyncCount;
        if (vSyncCount > 0)
        {
            // Without a screen manager the 0 stays and counts as 60 Hz.
            if (const ScreenManager* screen = GetScreenManagerPtr())
                refreshRate = screen->GetCurrentResolution().refreshRate;
        }
    }
    return CalculateEffectiveTargetFrameRate(gTargetFrameRate, vSyncCount, refreshRate);
}

bool SendApplicationQuit()
{
    // Before start-up nothing is there to tell.
    if (GetPlayerSettingsIfExists() == nullptr)
        return true;

    // Set before the message, so quit handlers already find the flag in place.
    if (InputManager* input = GetInputManagerIfExists())
        input->SetQuitRequested(true);
    SendMessageToEveryActiveGameObject(kOnApplicationQuit, MessageData());

    const PlayerLoopSeams& seams = GetPlayerLoopSeams();
    // Comes after the message, so the handlers run before video, networking and loading are
    // stopped.
    RunPlayerLoopStep(seams.stopAllVideoTextures);
    CallGameManagerHook(ManagerContext::kNetworkManager, &GameManager::NetworkOnApplicationQuit);
    CallGameManagerHook(ManagerContext::kMasterServerInterface, &GameManager::NetworkOnApplicationQuit);

    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }

    RunPlayerLoopStep(seams.stopPreloadManager);
    return true;
}

// Writes the pause state directly instead of calling SetPlayerPause, so no OnApplicationPause goes
// out before OnApplicationQuit.
bool PlayerCleanup()
{
    // For good: the shell runs no frame from here on.
    gPlayerPause = kPlayerPaused;
    SendApplicationQuit();

    const PlayerLoopSeams& seams = GetPlayerLoopSeams();
    // A load operation keeps a raw pointer to the persistent manager while it performs, so the
    // preload manager has to go before that one is deleted below.
    RunPlayerLoopStep(seams.deletePreloadManager);
    // The last save: a lock another process holds is waited for, up to the
    // store's bound.
    PlayerPrefsSynchronize(StoreFile::kWaitForLock);
    RunPlayerLoopStep(seams.cleanupEngine);
    RunPlayerLoopStep(seams.shutdownScriptingRuntime);
    RunPlayerLoopStep(seams.shutdownPlatformInput);

    // Engine start-up makes the persistent manager with new; its destructor
    // closes the files and uninstalls it.
    delete GetPersistentManager();
    return true;
}
