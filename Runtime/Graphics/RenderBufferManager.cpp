/*
 * Keeps a pool of render textures as two sets of instance IDs: those lent out and those waiting in
 * a free list stamped with the frame of their return. A request first settles format, colour space
 * and size, then searches the free list, and only then builds a new texture. A release moves the
 * ID back, and the per-frame collection ages the free list and destroys what has waited too long.
 * The other engine parts reach the single instance through function slots, whose lambdas do
 * nothing while no instance exists.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/Allocator/AllocatorUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
RenderBufferManager* gRenderBufferManager = nullptr;

// Entries hold IDs, not pointers, so a texture destroyed elsewhere shows up here as null instead
// of a dangling pointer. The dynamic cast also gives null for an object of another type.
RenderTexture* FindTexture(InstanceID instanceID)
{
    return dynamic_cast<RenderTexture*>(Object::IDToPointer(instanceID));
}

void DestroyTexture(InstanceID instanceID)
{
    if (RenderTexture* texture = FindTexture(instanceID))
        DestroySingleObject(texture);
}
} // namespace

RenderBufferManager::~RenderBufferManager() = default;

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cube,
                                                  bool discardHint, int readWriteMode)
{
    GfxDevice& device = GetGfxDevice();
    // The placeholder formats are resolved before the search, because pooled textures are compared
    // by the concrete format they store.
    if (colorFormat == 7)
        colorFormat = device.GetDefaultRTFormat();
    if (colorFormat == 9)
        colorFormat = device.GetDefaultHDRRTFormat();
    bool sRGB = readWriteMode == 2 || (readWriteMode == 0 && GetActiveColorSpace() == kLinearColorSpace);
    // SetSRGBReadWrite also stores false for this format, so searching with true would never match
    // a pooled texture.
    if (colorFormat == device.GetDefaultHDRRTFormat())
        sRGB = false;

    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        const RenderTextureSeams& seams = GetRenderTextureSeams();
        Rectf rect;
        if (seams.getCurrentCameraPixelRect == nullptr || !seams.getCurrentCameraPixelRect(rect))
            return nullptr;
        // Only -1 takes the camera's size, each side on its own. Adding 0.5 before the cut rounds
        // to the nearest pixel: 799.6 becomes 800.
        if (width == -1)
            width = int(rect.width + 0.5F);
        if (height == -1)
            height = int(rect.height + 0.5F);
    }
    // A 64 by 64 cube passes; 48 by 48 and 64 by 32 do not.
    if (width >= 1 && height >= 1 && cube && (!IsPowerOfTwo(size_t(width)) || width != height))
        return nullptr;

    // Releases append at the back, so scanning from the front finds the longest-waiting match
    // first.
    for (auto it = m_FreeList.begin(); it != m_FreeList.end(); ++it)
    {
        RenderTexture* texture = FindTexture(it->texture);
        // A stale entry is only passed over here; GarbageCollect drops it once it has aged.
        if (texture == nullptr)
            continue;
        if (texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetIsCubemap() != cube || texture->GetSRGBReadWrite() != sRGB || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        // The ID must be copied into the taken set first, since erasing the entry invalidates the
        // iterator.
        m_TakenSet.insert(it->texture);
        m_FreeList.erase(it);
        // The settings reach the device at the texture's next ApplySettings.
        texture->GetSettings().Reset();
        texture->GetSettings().m_WrapMode = 1;
        texture->SetDiscardHint(discardHint);
        if (discardHint)
            texture->DiscardContents();
        return texture;
    }

    ++m_TempBufferCounter;
    auto* texture = static_cast<RenderTexture*>(
        ConstructObjectWithLabel<RenderTexture>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    if (texture == nullptr)
        return nullptr;
    Object::AllocateInstanceIDLocked(texture);
    texture->Reset();
    texture->SetHideFlags(kDontSave);
    // The longest result is 11 characters of prefix, 11 for the lowest int and the terminator, 23
    // in all, so 32 is enough.
    char name[32];
    std::snprintf(name, sizeof name, "TempBuffer %d", m_TempBufferCounter);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    // The colour format has to be set before SetSRGBReadWrite, which checks the stored format.
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(cube);
    texture->SetSRGBReadWrite(sRGB);
    texture->AfterLoad(kAfterLoadInstantiateOrCode);
    m_TakenSet.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // A second release of the same texture ends here too, so one texture cannot enter the free
    // list twice and be lent to two users.
    auto found = m_TakenSet.find(texture->GetInstanceID());
    if (found == m_TakenSet.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_TakenSet.erase(found);
    m_FreeList.push_back(FreeEntry{m_FrameCounter, texture->GetInstanceID()});
}

void RenderBufferManager::GarbageCollect()
{
    ++m_FrameCounter;
    for (auto it = m_FreeList.begin(); it != m_FreeList.end();)
    {
        // An entry returned at frame 10 survives frame 25 (difference 15) and goes at frame 26.
        // The second test expires entries stamped later than the current counter, as after a wrap.
        if (m_FrameCounter - it->frame > 15 || m_FrameCounter < it->frame)
        {
            // The ID is saved because the erase frees the entry that holds it.
            const InstanceID texture = it->texture;
            it = m_FreeList.erase(it);
            DestroyTexture(texture);
        }
        else
            ++it;
    }
}

void RenderBufferManager::Cleanup()
{
    // Both containers are emptied into locals first, so no member container is being walked while
    // textures are destroyed.
    std::set<InstanceID, std::less<InstanceID>, PoolNodeAllocator<InstanceID>> taken;
    taken.swap(m_TakenSet);
    for (InstanceID instanceID : taken)
        DestroyTexture(instanceID);
    std::list<FreeEntry, PoolNodeAllocator<FreeEntry>> free;
    free.swap(m_FreeList);
    for (const FreeEntry& entry : free)
        DestroyTexture(entry.texture);
}

void InitializeRenderBufferManager()
{
    if (gRenderBufferManager == nullptr)
        gRenderBufferManager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    delete gRenderBufferManager;
    gRenderBufferManager = nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    // Valid only between InitializeRenderBufferManager and CleanupRenderBufferManager; callers
    // that may run outside that span use the pointer form and test for null.
    return *gRenderBufferManager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return gRenderBufferManager;
}

void InstallRenderBufferManagerSeams()
{
    EngineSeams& seams = GetEngineSeams();
    seams.createRenderBufferManager = &InitializeRenderBufferManager;
    seams.deleteRenderBufferManager = &CleanupRenderBufferManager;
    seams.releaseTemporaryRenderTextures = []
    {
        if (gRenderBufferManager != nullptr)
            gRenderBufferManager->Cleanup();
    };
    GetPlayerLoopSeams().renderBufferGarbageCollect = []
    {
        if (gRenderBufferManager != nullptr)
            gRenderBufferManager->GarbageCollect();
    };
}
