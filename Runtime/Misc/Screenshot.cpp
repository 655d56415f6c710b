#include "Runtime/Misc/Screenshot.h"

#include "Runtime/Misc/PlayerLoopSeams.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kMaximumSuperSize = 16;
// Sides past this are refused before any size arithmetic can overflow.
constexpr long long kMaximumImageSide = 1 << 20;

struct ScreenshotRequest
{
    bool pending = false;
    std::string path;
    int superSize = 0;
};

ScreenshotRequest gRequest;

std::atomic<void (*)(ScreenshotEvent, const std::string&)> gObserver{nullptr};

void Notify(ScreenshotEvent event, const std::string& path)
{
    if (void (*observer)(ScreenshotEvent, const std::string&) = gObserver.load())
        observer(event, path);
}

// Owned by the writer thread from its start.
struct WriteJob
{
    std::string path;
    Image image;
};

Thread& GetWriterThread()
{
    static Thread thread;
    return thread;
}

void* WriteScreenshot(void* userData)
{
    std::unique_ptr<WriteJob> job(static_cast<WriteJob*>(userData));
    Notify(kScreenshotWriteBegins, job->path);
    job->image.ReformatImage(job->image.GetWidth(), job->image.GetHeight(), kTexFormatRGB24);
    if (!job->image.IsValid() || !ConvertImageToPNGFile(job->image, job->path))
        ErrorString("Failed to store screen shot");
    Notify(kScreenshotWriteEnds, job->path);
    return nullptr;
}

void StartWrite(const std::string& path, Image&& image)
{
    WriteJob* job = new WriteJob{path, std::move(image)};
    Thread& writer = GetWriterThread();
    Notify(kScreenshotWaitsForWriter, path);
    writer.WaitForExit();
    if (!writer.Run(&WriteScreenshot, job))
        delete job;
}

// What a supersampled capture changes on a camera and gives back.
struct SavedCamera
{
    PPtr<Camera> camera;
    Rectf normalizedViewport;
    bool implicitProjection = true;
    // The script-set projection when not implicit.
    Matrix4x4f projection;
};

struct SavedTexture
{
    PPtr<Texture> texture;
    float mipBias = 0.0F;
};

// Moves every camera's current projection by the sub-pixel offset (column
// offset j, row offset i, of factor f) of this pass.
void JitterCameras(const std::vector<SavedCamera>& cameras, int i, int j, int f)
{
    for (const SavedCamera& saved : cameras)
    {
        Camera* camera = saved.camera;
        if (camera == nullptr)
            continue;
        Matrix4x4f projection = saved.projection;
        if (saved.implicitProjection)
        {
            camera->ResetProjectionMatrix();
            projection = camera->GetProjectionMatrix();
        }
        const Rectf viewport = camera->GetScreenViewportRect();
        // A camera without pixels draws nothing; its projection is left as
        // the pass found it.
        if (viewport.width <= 0.0F || viewport.height <= 0.0F)
            continue;
        const float dx = (float(j) / float(f) - 0.5F) / (viewport.width * 0.5F);
        const float dy = (float(i) / float(f) - 0.5F) / (viewport.height * 0.5F);
        if (camera->GetOrthographic())
        {
            projection.Get(0, 3) -= dx;
            projection.Get(1, 3) -= dy;
        }
        else
        {
            projection.Get(0, 2) += dx;
            projection.Get(1, 2) += dy;
        }
        camera->SetProjectionMatrix(projection);
    }
}

// Renders the frame f x f times with sub-pixel camera offsets and
// interleaves the passes into result (f w x f h): pass pixel (c, r) of
// offsets (j, i) lands on (c f + j, r f + i).
void CaptureSupersampled(GfxDevice& device, RenderManager& manager, const RectInt& rect, int f, Image& result)
{
    Image pass(rect.width, rect.height, kTexFormatRGBA32);
    if (!pass.IsValid())
        return;

    std::vector<SavedCamera> cameras;
    for (const PPtr<Camera>& reference : manager.GetOnscreenCameras())
    {
        Camera* camera = reference;
        if (camera == nullptr)
            continue;
        SavedCamera saved;
        saved.camera = reference;
        saved.normalizedViewport = camera->GetNormalizedViewportRect();
        saved.implicitProjection = camera->IsImplicitProjectionMatrix();
        if (!saved.implicitProjection)
            saved.projection = camera->GetProjectionMatrix();
        cameras.push_back(saved);
    }

    // The limits first: a texture takes them when it applies its settings.
    int anisoMinimum = 0;
    int anisoMaximum = 0;
    TextureSettings::GetAnisoLimits(anisoMinimum, anisoMaximum);
    TextureSettings::SetAnisoLimits(16, 16);
    std::vector<Texture*> live;
    Texture::CollectLiveTextures(live);
    std::vector<SavedTexture> textures;
    const float biasShift = -1.0F - std::log2(float(f));
    for (Texture* texture : live)
    {
        textures.push_back(SavedTexture{PPtr<Texture>(texture), texture->GetSettings().m_MipBias});
        if (texture->HasMipMap())
            texture->GetSettings().m_MipBias += biasShift;
        texture->ApplySettings();
    }

    const int bytesPerPixel = 4;
    for (int i = 0; i < f; ++i)
    {
        for (int j = 0; j < f; ++j)
        {
            JitterCameras(cameras, i, j, f);
            manager.RenderCameras();
            RunPlayerLoopStep(GetPlayerLoopSeams().guiRepaint);
            device.CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, pass.GetImageData());
            for (int r = 0; r < rect.height; ++r)
            {
                const UInt8* from = pass.GetRowPtr(r);
                UInt8* to = result.GetRowPtr(r * f + i) + size_t(j) * bytesPerPixel;
                for (int c = 0; c < rect.width; ++c)
                    std::memcpy(to + size_t(c) * f * bytesPerPixel, from + size_t(c) * bytesPerPixel, bytesPerPixel);
            }
        }
    }

    TextureSettings::SetAnisoLimits(anisoMinimum, anisoMaximum);
    for (const SavedTexture& saved : textures)
    {
        Texture* texture = saved.texture;
        if (texture == nullptr)
            continue;
        texture->GetSettings().m_MipBias = saved.mipBias;
        texture->ApplySettings();
    }
    // Explicit projections come back as the script set them; the others
    // follow the camera's settings again.
    for (const SavedCamera& saved : cameras)
    {
        Camera* camera = saved.camera;
        if (camera == nullptr)
            continue;
        camera->SetNormalizedViewportRect(saved.normalizedViewport);
        if (saved.implicitProjection)
            camera->ResetProjectionMatrix();
        else
            camera->SetProjectionMatrix(saved.projection);
    }
}
} // namespace

bool QueueScreenshot(const std::string& fileName, int superSize)
{
    // The name comes from a script: it must stay inside the folder.
    std::string path;
    const std::string documents = GetDocumentsDirectory();
    if (documents.empty() || !PathJoinChecked(documents, fileName, path))
    {
        ErrorString(Format("Screenshot '%s' was not queued: the file name must be a relative name inside the "
                           "Documents folder.",
                           fileName.c_str()));
        return false;
    }
    gRequest.pending = true;
    gRequest.path = path;
    gRequest.superSize = std::clamp(superSize, 0, kMaximumSuperSize);
    return true;
}

bool IsScreenshotRequested()
{
    return gRequest.pending;
}

bool TakeScreenshotRequest(std::string& path, int& superSize)
{
    if (!gRequest.pending)
        return false;
    path = gRequest.path;
    superSize = gRequest.superSize;
    gRequest = ScreenshotRequest();
    return true;
}

void CaptureScreenshotIfRequested()
{
    std::string path;
    int superSize = 0;
    if (!TakeScreenshotRequest(path, superSize))
        return;
    GfxDevice* device = GetGfxDevicePtr();
    RenderManager* manager = GetRenderManagerPtr();
    if (device == nullptr || manager == nullptr)
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    const RectInt rect = RectfToRectInt(manager->GetWindowRect());
    if (superSize < 2)
    {
        Image image(rect.width, rect.height, kTexFormatRGBA32);
        if (!image.IsValid() ||
            !device->CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, image.GetImageData()))
        {
            ErrorString("Failed to capture screen shot");
            return;
        }
        StartWrite(path, std::move(image));
        return;
    }
    // An image too large to hold (a huge window at factor 16) is a failed
    // capture, not a crash.
    const long long width = (long long)rect.width * superSize;
    const long long height = (long long)rect.height * superSize;
    Image result;
    if (rect.width > 0 && rect.height > 0 && width <= kMaximumImageSide && height <= kMaximumImageSide)
        result = Image(int(width), int(height), kTexFormatRGBA32);
    if (!result.IsValid())
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    CaptureSupersampled(*device, *manager, rect, superSize, result);
    StartWrite(path, std::move(result));
}

void WaitForScreenshotThread()
{
    GetWriterThread().WaitForExit();
}

void SetScreenshotObserverForTests(void (*observer)(ScreenshotEvent event, const std::string& path))
{
    gObserver = observer;
}
