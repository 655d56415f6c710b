#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/GameCode/PoolNodeAllocator.h"

#include <functional>
#include <list>
#include <set>

class RenderTexture;

// Lends render textures for short-lived use (a camera's depth texture, the
// targets of image effects): GetTempBuffer hands out a texture of the asked
// description, reusing the oldest given-back one that matches exactly;
// ReleaseTempBuffer takes it back into the free list; GarbageCollect, once a
// frame, destroys free textures nobody asked for during 16 frames. The
// textures are ordinary render textures (hide flags 4, "TempBuffer %d"); their
// surfaces are made when first made active. List and set nodes come from
// fixed-size block pools, so the per-frame get-and-release cycle does not
// reach the general allocator. One process-wide instance; main thread only.
class RenderBufferManager
{
public:
    ~RenderBufferManager();

    // width or height -1: the current camera's pixel size. Colour format 7
    // and 9 are the device's defaults. readWriteMode: 0 sRGB in the linear
    // colour space, 1 linear, 2 sRGB. Null for a cube without a size or not
    // square and a power of two, and for -1 without a current camera.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cube, bool discardHint,
                                 int readWriteMode);
    // Logs an error for a texture that is not lent out; null: nothing.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the frame counter and destroys the expired free textures.
    void GarbageCollect();
    // Destroys every lent and free texture; the counters stay.
    void Cleanup();

    int GetFrameCounter() const { return m_FrameCounter; }
    int GetTempBufferCounter() const { return m_TempBufferCounter; }
    int GetFreeCount() const { return int(m_FreeList.size()); }
    int GetTakenCount() const { return int(m_TakenSet.size()); }

private:
    struct FreeEntry
    {
        int frame;
        InstanceID texture;
    };

    std::list<FreeEntry, PoolNodeAllocator<FreeEntry>> m_FreeList;
    std::set<InstanceID, std::less<InstanceID>, PoolNodeAllocator<InstanceID>> m_TakenSet;
    int m_TempBufferCounter = 0;
    int m_FrameCounter = 0;
};

void InitializeRenderBufferManager();
// Deletes the instance without destroying any texture.
void CleanupRenderBufferManager();
RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
// The start-up, clean-up and per-frame slots.
void InstallRenderBufferManagerSeams();
