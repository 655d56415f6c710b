#include "Runtime/Misc/PlayerLoop.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// True while PlayerLoop runs. A plain flag, not a lock: the loop runs on the
// main thread only.
bool gInsidePlayerLoop = false;
// While true the start of the loop does not present: nothing has been drawn
// for it yet.
bool gFirstFrame = true;
// Kept unsigned so that the count wraps instead of overflowing.
UInt32 gRenderedFrameCount = 0;

// Below this absolute time scale game time counts as stopped, and physics
// gets its paused update instead of fixed steps.
const float kPausedTimeScale = 1e-6F;

const char kRecursionMessage[] = "PlayerLoop called recursively!";
const char kDeviceLostMessage[] = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";

// Calls hook on the manager of the slot, when the slot holds one.
// The rendering of the scene shared by the frame and the extra frame.
void RenderScene(const PlayerLoopSeams& seams)
{
    RunPlayerLoopStep(seams.renderOffscreenCameras);
    RunPlayerLoopStep(seams.renderCameras);
    RunPlayerLoopStep(seams.guiRepaint);
}
} // namespace

void PresentLastFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.PresentFrame();
    device.ResetFrameStats();
}

void UpdateCursorInsideWindow()
{
    ScreenManager& screen = GetScreenManager();
    const Vector2f& mouse = GetInputManager().GetMousePosition();
    const bool inside = mouse.x >= 0.0F && mouse.x <= float(screen.GetWidth()) && mouse.y >= 0.0F &&
                        mouse.y <= float(screen.GetHeight());
    screen.SetCursorInsideWindow(inside);
}

void RenderExtraFrame(bool present)
{
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    if (device.IsValidState())
        RenderScene(GetPlayerLoopSeams());
    device.EndFrame();
    if (present)
        device.PresentFrame();
    gFirstFrame = true;
}

void CallDelayedEndOfFrame()
{
    GetDelayedCallManager().Update(kEndOfFrame);
}

int GetRenderedFrameCount()
{
    return int(gRenderedFrameCount);
}

void ResetPlayerLoop()
{
    gInsidePlayerLoop = false;
    gFirstFrame = true;
    gRenderedFrameCount = 0;
}

bool PlayerLoop()
{
    if (gInsidePlayerLoop)
    {
        ErrorString(kRecursionMessage);
        return true;
    }
    gInsidePlayerLoop = true;

    // Managers are looked up at each use: the frame's own steps (a level
    // being put in place, a script) may change the manager context.
    const PlayerLoopSeams& seams = GetPlayerLoopSeams();
    GfxDevice& device = GetGfxDevice();

    // Frame start: show the previous frame's picture, open the device frame,
    // wait for this frame's slot and advance game time.
    UpdateCursorInsideWindow();
    if (!gFirstFrame)
        PresentLastFrame();
    device.BeginFrame();
    GetTimeManager().Sync(GetEffectiveTargetFrameRate());
    GetTimeManager().Update();

    // Streaming, loading and per-frame caches.
    UpdateAllWebStreams();
    RunPlayerLoopStep(seams.updatePreloading);
    RunPlayerLoopStep(seams.sceneNotifyBecameInvisible);
    RunPlayerLoopStep(seams.renderBufferGarbageCollect);
    RunPlayerLoopStep(seams.textMeshGarbageCollect);
    RunPlayerLoopStep(seams.releaseCollectedCoroutines);

    // Input and the calls due at frame start.
    GetInputManager().ProcessInput();
    GetDelayedCallManager().Update(kRunStartupFrame);

    // Fixed steps. Physics keeps its scene current while game time stands
    // still; no step becomes due then.
    if (std::fabs(GetTimeManager().GetTimeScale()) < kPausedTimeScale)
        CallGameManagerHook(ManagerContext::kPhysicsManager, &GameManager::UpdateWhilePaused);
    // The number of steps is bounded by the time manager's maximum timestep.
    int fixedStepCount = 0;
    while (GetTimeManager().StepFixedTime())
    {
        // Interpolated bodies go back to their physics poses once, before the
        // frame's first step.
        if (fixedStepCount == 0)
            CallGameManagerHook(ManagerContext::kPhysicsManager, &GameManager::ResetInterpolations);
        RunPlayerLoopStep(seams.audioFixedUpdate);
        GetFixedBehaviourManager().Update();
        RunPlayerLoopStep(seams.animationUpdate);
        CallGameManagerHook(ManagerContext::kPhysicsManager, &GameManager::FixedUpdate);
        GetDelayedCallManager().Update(kRunFixedFrameRate);
        ++fixedStepCount;
    }
    CallGameManagerHook(ManagerContext::kPhysicsManager, &GameManager::Interpolate);

    // Update: GUI input, navigation, the behaviours and the calls after them.
    // Input is reset at the end of the frame when a text field takes the
    // keyboard during it.
    const bool textFieldInputAtUpdate = GetInputManager().GetTextFieldInput();
    RunPlayerLoopStep(seams.dispatchQueuedGUIEvents);
    RunPlayerLoopStep(seams.updateNavMeshAgents);
    GetBehaviourManager().Update();
    GetDelayedCallManager().Update(kRunDynamicFrameRate);

    // Animation, characters, networking, particles, then LateUpdate.
    RunPlayerLoopStep(seams.animationUpdate);
    CallGameManagerHook(ManagerContext::kPhysicsManager, &GameManager::UpdateCharacterControllers);
    CallGameManagerHook(ManagerContext::kNetworkManager, &GameManager::NetworkUpdate);
    CallGameManagerHook(ManagerContext::kMasterServerInterface, &GameManager::NetworkUpdate);
    RunPlayerLoopStep(seams.updateAllParticleSystems);
    GetLateBehaviourManager().Update();
    GetDelayedCallManager().Update(kRunDynamicFrameRate);

    // Audio, legacy particles, cloth, renderers and skinning. The device is
    // asked anew before each step that needs it: it can be lost at any time.
    RunPlayerLoopStep(seams.audioUpdate);
    RunPlayerLoopStep(seams.updateAllParticleEmitters);
    if (device.IsValidState())
        CallGameManagerHook(ManagerContext::kPhysicsManager, &GameManager::UpdateCloth);
    RunPlayerLoopStep(seams.updateAllRenderers);
    if (device.IsValidState() && seams.updateAllSkinnedMeshes != nullptr)
        seams.updateAllSkinnedMeshes(1);

    // Messages from the platform layer and the late Update behaviours.
    RunPlayerLoopStep(seams.processNativeSendMessageQueue);
    GetUpdateManager().Update();
    if (device.IsValidState())
        RunPlayerLoopStep(seams.updateAllVideoTextures);

    // Rendering. On a lost device nothing is drawn and the end-of-frame calls
    // wait for the next drawn frame.
    if (device.IsValidState())
    {
        RenderScene(seams);
        CallDelayedEndOfFrame();
        RunPlayerLoopStep(seams.clearIntermediateRenderers);
    }
    else
    {
        LogString(kDeviceLostMessage);
        device.HandleInvalidState();
    }
    device.EndFrame();

    // The first frame has nothing drawn before it: it presents its own picture
    // now and draws the one the next frame presents at its start.
    if (gFirstFrame)
    {
        device.PresentFrame();
        RenderExtraFrame(false);
        gFirstFrame = false;
    }

    // Frame end.
    GetScreenManager().ApplyPendingRequests();
    GetInputManager().InputEndFrame();
    ++gRenderedFrameCount;
    if (GetInputManager().GetTextFieldInput() && !textFieldInputAtUpdate)
        GetInputManager().ResetInput();
    RunPlayerLoopStep(seams.gameCenterProcessCallbackQueue);

    gInsidePlayerLoop = false;
    return true;
}
