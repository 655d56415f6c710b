#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

// Set-up and tear-down of the shader library's process-wide state: the
// global property sheet, the default texture environments of each dimension,
// the maximum shader LOD, and the name, tag and keyword tables. Main thread
// only.

class RenderTexture;
struct BuiltinShaderParams;

namespace Glimmer
{
class BindableTexture;
class PropertySheet;
class TexEnv;

// What a grab pass needs of the camera the render manager is drawing.
struct GrabCameraInfo
{
    // The camera has HDR set and HDR is active for it.
    bool hdr = false;
    // Screen viewport and pixel rectangle: x, y, width, height in pixels.
    float screenViewport[4] = {};
    float pixelRect[4] = {};
    // Column-major.
    Matrix4x4f projection;
    // The intermediate texture the camera renders into, and its target
    // texture; either may be null.
    RenderTexture* intermediate = nullptr;
    RenderTexture* target = nullptr;
};

// Where the library reaches the classes built on top of it: textures, render
// textures, the render manager and the render settings. Empty slots read as
// "nothing there": no texture (0), no current camera, render textures not
// available, no global fog (what a level without fog gives).
struct GlimmerSeams
{
    // The texture ID of the built-in default texture of a dimension (1 to 5).
    TextureID (*getBuiltinDefaultTextureID)(int dimension) = nullptr;

    // The render manager's current camera: false when there is none.
    bool (*getCurrentCamera)(GrabCameraInfo& out) = nullptr;
    // The render settings' global fog mode (FogMode).
    int (*getGlobalFogMode)() = nullptr;

    // Render textures: whether they are available, and how many the device
    // can render into at once.
    bool (*isRenderTextureEnabled)() = nullptr;
    int (*getRenderTextureCount)() = nullptr;
    // A temporary render texture with a depth buffer (colour format 7 the
    // device's default, 9 its default HDR format), or null; its release.
    RenderTexture* (*getTempBuffer)(int width, int height, int colorFormat) = nullptr;
    void (*releaseTempBuffer)(RenderTexture* texture) = nullptr;
    void (*getRenderTextureSize)(RenderTexture* texture, int& width, int& height) = nullptr;
    // Copies a rectangle of the current render target into texture.
    void (*grabPixels)(RenderTexture* texture, int x, int y, int width, int height) = nullptr;
    void (*setFlipOffset)(RenderTexture* texture, bool flip) = nullptr;
    // Texture::SetFilterMode (1 bilinear).
    void (*setFilterMode)(RenderTexture* texture, int mode) = nullptr;
    // The render texture as a texture a property sheet can bind.
    BindableTexture* (*asBindableTexture)(RenderTexture* texture) = nullptr;
};
GlimmerSeams& GetGlimmerSeams();

// Idempotent: maximum shader LOD 2147483647, an empty global sheet and the
// six default environments (dimension and declared dimension 0 to 5, no
// texture); also fills the device seams this library serves.
void InitializeGlimmer();
// Releases the global sheet, deletes the default environments and frees the
// property-name, tag and keyword tables.
void CleanupGlimmer();
bool IsGlimmerInitialized();

// The global sheet (null before InitializeGlimmer).
PropertySheet* GetGlobalProperties();
// The default environment of dimension 0 to 5 (null before InitializeGlimmer
// or outside 0 to 5).
TexEnv* GetDefaultTexEnv(int dimension);
int& GetGlobalMaximumShaderLOD();

// The device's built-in parameter values, or null when no device is
// installed.
BuiltinShaderParams* GetBuiltinParams();

// Fills the device seams this library serves (sheet lookups, texture-unit
// set-up, the global sheet, built-in texture environments) and the engine's
// shader-property start-up step. Idempotent.
void RegisterGlimmer();
} // namespace Glimmer
