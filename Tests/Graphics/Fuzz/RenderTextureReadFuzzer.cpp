// Reads arbitrary bytes as a render texture's stored object data, then runs
// what reads the stored description: AfterLoad, Create (sizes halved, formats
// looked up in the capabilities' tables), activation, grabs, the memory
// estimate and release. A crash, an out-of-bounds access or a hang is a
// fault; any stored value must end in a created texture or a logged refusal.

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"

#include <cstdint>
#include <cstdio>

namespace
{
// Hands out surface records so that binding and grabbing run.
class SurfaceFuzzDevice : public GfxDeviceNull
{
public:
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int, UInt32) override
    {
        return RenderSurfaceHandle{new RenderSurfaceBase{texture, width, height, true}};
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int, UInt32) override
    {
        return RenderSurfaceHandle{new RenderSurfaceBase{texture, width, height, false}};
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        if (surface.object == m_Color || surface.object == m_Depth)
            m_Color = m_Depth = nullptr;
        delete surface.object;
        surface.object = nullptr;
    }
    void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int, UInt32) override
    {
        m_Color = count > 0 ? colors[0].object : nullptr;
        m_Depth = depth.object;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return RenderSurfaceHandle{m_Color}; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return RenderSurfaceHandle{m_Depth}; }

private:
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    static SurfaceFuzzDevice device;
    SetGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.hasCubeMaps = true;
    caps.hasRenderToCubemap = true;
    caps.hasDepthTextures = true;
    caps.hasDepthBesideColor = true;
    caps.npotSupport = 2;
    caps.maxRenderTextureSize = 1024;
    caps.supportsRenderTextureFormat[0] = caps.supportsRenderTextureFormat[1] = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<UInt8*>(data), const_cast<UInt8*>(data) + size);
    MemoryCacheReader source(view);
    auto* texture =
        static_cast<RenderTexture*>(Object::Produce(kClassIDRenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    texture->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    texture->CheckConsistency();
    texture->AfterLoad(kAfterLoadFromDisk);
    volatile int bytes = texture->GetRuntimeMemorySize();
    (void)bytes;
    RenderTexture::SetActive(texture, texture->GetIsCubemap() ? 0 : -1);
    texture->GrabPixels(-3, 2, 70, 5000);
    RenderTexture::SetActive(nullptr);
    texture->Create();
    texture->Release();
    DestroySingleObject(texture);
    return 0;
}
