#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

class GfxDevice;
class Object;
struct Touch;

// The steps of engine start-up, clean-up and level loading whose work belongs
// to subsystems outside the player: rendering, shaders, GUI and text, video,
// particles, physics, the platform layer and the scripting host. Each slot is
// named after its step and stays empty until the subsystem that owns the step
// fills it when it registers; start-up, clean-up and level loading call a
// filled slot at its fixed place and skip an empty one, so their order never
// depends on which subsystems are present. Main thread only, except the three
// scripting-domain slots, which the loading thread calls.
struct EngineSeams
{
    typedef void (*Step)();

    // Start-up.

    // The shell's device factory: makes the window, view, context and
    // surface and the matching graphics device (owned by the shell), or
    // answers null. InitializeGfxDevice calls it.
    GfxDevice* (*createGfxDevice)() = nullptr;
    // Creates the render buffer manager (temporary render textures).
    Step createRenderBufferManager = nullptr;
    // Creates the GUI manager and the GUI clip-stack state.
    Step createGUIManager = nullptr;
    // Builds the global shader property sheet and the built-in property
    // records; once, with the graphics start-up.
    Step initializeShaderPropertySystem = nullptr;
    // Creates the default shader object.
    Step createDefaultShader = nullptr;
    // Creates the hidden shared identity Transform that renderers without a
    // Transform of their own draw with.
    Step createRendererIdentityTransform = nullptr;

    // Clean-up.

    // Deletes every cached text mesh (also part of a level change).
    Step flushTextMeshes = nullptr;
    // Destroys the renderers' identity Transform.
    Step destroyRendererIdentityTransform = nullptr;
    // Releases every temporary render texture of the render buffer manager.
    Step releaseTemporaryRenderTextures = nullptr;
    // Resets the global shader property state.
    Step resetShaderPropertyState = nullptr;
    // Every remaining material releases its shared property data and leaves
    // its list.
    Step releaseMaterials = nullptr;
    // Waits until the screenshot writer thread has exited.
    Step waitForScreenshotWriter = nullptr;
    // Releases the shader property system.
    Step releaseShaderPropertySystem = nullptr;
    // Deletes the render buffer manager.
    Step deleteRenderBufferManager = nullptr;
    // Deletes the GUI manager; the GUI clip-stack state goes after the job
    // scheduler.
    Step deleteGUIManager = nullptr;
    Step deleteGUIClipStack = nullptr;
    // Releases the network transport's process-wide state (after every peer
    // is gone).
    Step cleanupNetworkKit = nullptr;

    // Level loading.

    // Uploads the textures the loading thread prepared.
    Step uploadPendingTextures = nullptr;
    // Hides the on-screen keyboard when one is shown.
    Step hideActiveKeyboard = nullptr;
    // Pauses every video texture.
    Step pauseAllVideoTextures = nullptr;
    // Drops the culler's cached state before the scene is unloaded.
    Step flushCuller = nullptr;
    // The platform input's reset for a new level.
    Step resetPlatformInput = nullptr;
    // Makes the back buffer the render target and releases every render
    // texture (also part of a graphics resource reload).
    Step releaseAllRenderTextures = nullptr;

    // Graphics resource reload (after the device's objects were made
    // again): every loaded texture uploads itself again; every loaded shader
    // rebuilds its GPU programs.
    Step reloadAllTextures = nullptr;
    Step reloadAllShaders = nullptr;
    // A full collection of the managed heap (its highest generation).
    Step collectManagedGarbage = nullptr;
    // The process-wide random generators a replacing load re-seeds, in the
    // order it re-seeds them: the physics unit's, the legacy particle
    // animator's, the ellipsoid particle emitter's, the mesh particle
    // emitter's and the particle emitter base's.
    void (*seedRandomGenerator[5])(UInt32 seed) = {};
    // Lightmaps of an additive load: the number of lightmaps a
    // LightmapSettings holds, appending the loaded one's lightmaps to the
    // current one's, and a renderer's lightmap index (255 and 254 mean none).
    int (*getLightmapCount)(Object& lightmapSettings) = nullptr;
    void (*appendLightmaps)(Object& current, Object& loaded) = nullptr;
    int (*getRendererLightmapIndex)(Object& renderer) = nullptr;
    void (*setRendererLightmapIndex)(Object& renderer, int index) = nullptr;

    // The loading thread and the scripting host: the main thread's current
    // scripting domain is captured before the thread starts; the thread
    // attaches to it first and detaches from the runtime when it ends.
    void* (*getCurrentScriptingDomain)() = nullptr;
    void (*attachThreadToScriptingDomain)(void* domain) = nullptr;
    Step detachThreadFromScriptingRuntime = nullptr;

    // The platform layer's touch table, as the script input bindings read
    // it: the number of slots updated in the current input frame that hold a
    // touch, and a copy of the index-th such slot's record in table order
    // (false when there is none). Empty slots read as no touches.
    unsigned (*getActiveTouchCount)() = nullptr;
    bool (*getTouch)(unsigned index, Touch& touch) = nullptr;
};

// The process-wide slots.
EngineSeams& GetEngineSeams();

// Runs a filled slot; an empty slot is skipped.
inline void RunEngineStep(EngineSeams::Step step)
{
    if (step != nullptr)
        step();
}
