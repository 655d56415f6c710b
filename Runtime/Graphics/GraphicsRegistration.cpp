/*
 * Connects the texture classes to the object system, then installs the hooks through which other
 * engine code reaches them. The class callbacks are handed over first, Texture2D before Cubemap,
 * which derives from it, and the seam installers follow. The last hook is a function pointer
 * written straight into the shared engine seams.
 */
#include "Runtime/Graphics/GraphicsRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/EngineSeams.h"

void RegisterGraphicsClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDTexture, &Texture::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDTexture2D, &Texture2D::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDCubemap, &Cubemap::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDRenderTexture, &RenderTexture::RegisterClass, nullptr, nullptr);
    // LightmapSettings is the one class here that also passes an InitializeClass callback; the
    // others pass null in that place.
    Object::RegisterClassIDCallbacks(kClassIDLightmapSettings, &LightmapSettings::RegisterClass,
                                     &LightmapSettings::InitializeClass, nullptr);
    Texture::InstallEngineSeams();
    RenderTexture::InstallEngineSeams();
    RenderTexture::InstallShaderSeams();
    InstallBuiltinTextureSeams();
    InstallRenderBufferManagerSeams();
    BaseVideoTexture::InstallPlayerLoopSeams();
    GetEngineSeams().uploadPendingTextures = &Texture2D::UploadPendingTextures;
}
