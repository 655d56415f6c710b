#pragma once

// The steps of the frame, of the pause and of the quit whose work belongs to
// subsystems outside the player: streaming, rendering, GUI, audio, animation,
// particles, navigation, the platform layer and the scripting host. Each slot
// is named after its step and stays empty until the subsystem that owns the
// step fills it when it starts up; the player calls a filled slot at its
// fixed place and skips an empty one, so the order of the frame never
// depends on which subsystems are present. Physics and networking are reached
// through the game-manager hooks of their managers instead (GameManager.h).
// Main thread only.
struct PlayerLoopSeams
{
    typedef void (*Step)();

    // Frame steps, in the order the player loop reaches them.

    // Starts the loading thread when needed, integrates loaded objects within
    // the frame's budget and completes finished load operations; waits for
    // all of them when one must complete this frame.
    Step updatePreloading = nullptr;
    // Tells renderers that left the view in the last frame.
    Step sceneNotifyBecameInvisible = nullptr;
    // Frees temporary render textures unused for too many frames.
    Step renderBufferGarbageCollect = nullptr;
    // Frees cached text meshes unused for too many frames.
    Step textMeshGarbageCollect = nullptr;
    // Frees the script coroutine records whose managed wrappers the
    // collector finalized (on its own thread) since the last frame.
    Step releaseCollectedCoroutines = nullptr;
    // Per fixed step: the fixed update of every audio listener and source.
    Step audioFixedUpdate = nullptr;
    // Once per fixed step (the physics-step animations) and once per frame
    // (the per-frame animations): the animation code tells the two apart by
    // the time manager's in-fixed-step state.
    Step animationUpdate = nullptr;
    // Hands the queued GUI input events, in order, to the scripts' GUI code.
    Step dispatchQueuedGUIEvents = nullptr;
    // Steps the navigation crowd by the frame's delta time.
    Step updateNavMeshAgents = nullptr;
    // Updates every particle system by the frame's delta time.
    Step updateAllParticleSystems = nullptr;
    // Per frame: scheduled starts, listeners, sources, reverb zones and the
    // audio kit's own update.
    Step audioUpdate = nullptr;
    // Updates every legacy particle emitter by the frame's delta time.
    Step updateAllParticleEmitters = nullptr;
    // Updates every renderer queued for an update.
    Step updateAllRenderers = nullptr;
    // Skins every skinned mesh that needs it this frame; the loop passes
    // pass selector 1. Only while the device is valid.
    void (*updateAllSkinnedMeshes)(int passSelector) = nullptr;
    // Delivers the script messages queued by the platform layer.
    Step processNativeSendMessageQueue = nullptr;
    // Advances every playing video texture. Only while the device is valid.
    Step updateAllVideoTextures = nullptr;
    // Rendering, only while the device is valid: the cameras with a target
    // texture, then the on-screen cameras, each in depth order, then the GUI
    // repaint event; after the end-of-frame calls the per-frame intermediate
    // renderers are dropped.
    Step renderOffscreenCameras = nullptr;
    Step renderCameras = nullptr;
    Step guiRepaint = nullptr;
    Step clearIntermediateRenderers = nullptr;
    // Delivers at most one queued Game Center completion to the scripts.
    Step gameCenterProcessCallbackQueue = nullptr;

    // Pause, frame rate and quit.

    // true pauses every playing audio source; false resumes the paused ones.
    void (*audioSetPause)(bool paused) = nullptr;
    // The platform input's part of resuming from a pause.
    Step pausePlatformInput = nullptr;
    // The shell re-derives its display pacing from the target frame rate.
    Step updateDisplayLinkFrameInterval = nullptr;
    // Stops every video texture.
    Step stopAllVideoTextures = nullptr;
    // Stops the loading thread when the preload manager exists: finished
    // operations are completed, queued ones dropped without resuming their
    // scripts.
    Step stopPreloadManager = nullptr;
    // Deletes the preload manager when it exists.
    Step deletePreloadManager = nullptr;
    // Shuts the engine's objects and services down.
    Step cleanupEngine = nullptr;
    // Shuts the managed runtime down.
    Step shutdownScriptingRuntime = nullptr;
    // Resets the touch table and stops the motion and orientation input.
    Step shutdownPlatformInput = nullptr;
};

// The process-wide slots.
PlayerLoopSeams& GetPlayerLoopSeams();

// Runs a filled slot; an empty slot is skipped.
inline void RunPlayerLoopStep(PlayerLoopSeams::Step step)
{
    if (step != nullptr)
        step();
}
