/*
 * Copies what the current camera has rendered into temporary render textures and publishes each
 * through the global property sheet, with a matrix that projects eye-space positions onto it.
 * GrabIntoTexture picks a size, obtains or reuses a texture, copies pixels when needed and then
 * binds the texture. One default texture and a list of named ones live in file-level state between
 * calls, until ReleaseGrabTextures or ForgetGrabTextures clears them. The render texture manager
 * is reached through the optional function pointers of GlimmerSeams, which are tested for null
 * before use.
 */
#include "External/glimmer/Library/GrabTextures.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Glimmer
{
namespace
{
RenderTexture* gDefaultGrabTexture = nullptr;
std::vector<std::pair<int, RenderTexture*>> gNamedGrabTextures;

// Colour formats of GetTempBuffer: the device's default and its HDR one.
const int kDefaultColorFormat = 7;
const int kHDRColorFormat = 9;

// Adding 0.5 and truncating rounds a non-negative size to the nearest integer: 639.6 becomes 640
// and 639.4 becomes 639. The origins of the grab rectangle go through std::lround instead, which
// also rounds negative values to the nearest.
int RoundSize(float value)
{
    return int(value + 0.5F);
}

void Release(RenderTexture* texture)
{
    const GlimmerSeams& seams = GetGlimmerSeams();
    if (texture != nullptr && seams.releaseTempBuffer != nullptr)
        seams.releaseTempBuffer(texture);
}

// B × P, where B maps clip space to texture space: x and z scaled by 0.5, y
// by 0.5 (by -0.5 when the device neither inverts projections nor uses GL's
// texture-coordinate convention), all translated by 0.5.
Matrix4x4f GrabMatrix(const Matrix4x4f& projection)
{
    GfxDevice& device = GetGfxDevice();
    const bool flipY = !device.GetInvertProjectionMatrix() && !device.UsesOpenGLTextureCoords();
    Matrix4x4f bias;
    bias.SetIdentity();
    bias.Get(0, 0) = 0.5F;
    bias.Get(1, 1) = flipY ? -0.5F : 0.5F;
    bias.Get(2, 2) = 0.5F;
    // The translation sits in the fourth column, so it is multiplied by w and survives the later
    // divide: x = -w gives 0, x = w gives w, which is the range 0 to 1 after dividing. With flipY,
    // y = w gives 0 instead of w.
    bias.Get(0, 3) = 0.5F;
    bias.Get(1, 3) = 0.5F;
    bias.Get(2, 3) = 0.5F;
    Matrix4x4f result;
    MultiplyMatrices4x4(&bias, &projection, &result);
    return result;
}
} // namespace

void GrabIntoTexture(int name)
{
    const GlimmerSeams& seams = GetGlimmerSeams();
    GrabCameraInfo camera;
    if (seams.getCurrentCamera == nullptr || !seams.getCurrentCamera(camera) || seams.getTempBuffer == nullptr)
        return;

    int width = 0;
    int height = 0;
    GfxDevice& device = GetGfxDevice();
    // An active render texture decides the size of a new grab texture. Without one, or without a
    // way to ask for its size, the camera's screen viewport width and height are used.
    if (RenderTexture* active = device.GetActiveRenderTexture(); active != nullptr && seams.getRenderTextureSize)
        seams.getRenderTextureSize(active, width, height);
    else
    {
        width = RoundSize(camera.screenViewport[2]);
        height = RoundSize(camera.screenViewport[3]);
    }

    RenderTexture* texture = nullptr;
    bool grabNow = true;
    if (name == -1)
    {
        texture = seams.getTempBuffer(width, height, camera.hdr ? kHDRColorFormat : kDefaultColorFormat);
        if (texture == nullptr)
            return;
        // The old default texture is given back only once a new one has been obtained, so a failed
        // request leaves the previous grab in place.
        Release(gDefaultGrabTexture);
        gDefaultGrabTexture = texture;
    }
    else
    {
        for (const std::pair<int, RenderTexture*>& entry : gNamedGrabTextures)
        {
            // A hit skips the copy but not the binding below, so a reused texture still gets the
            // matrix of the camera that is current now.
            if (entry.first == name && entry.second != nullptr)
            {
                texture = entry.second;
                grabNow = false;
                break;
            }
        }
        if (texture == nullptr)
        {
            texture = seams.getTempBuffer(width, height, camera.hdr ? kHDRColorFormat : kDefaultColorFormat);
            if (texture == nullptr)
                return;
            gNamedGrabTextures.emplace_back(name, texture);
        }
    }

    if (grabNow)
    {
        float rect[4] = {camera.pixelRect[0], camera.pixelRect[1], camera.pixelRect[2], camera.pixelRect[3]};
        // When the camera has an intermediate texture other than its target, the grab covers that
        // whole texture from its origin instead of the camera's pixelRect.
        if (camera.intermediate != nullptr && camera.intermediate != camera.target &&
            seams.getRenderTextureSize != nullptr)
        {
            int intermediateWidth = 0;
            int intermediateHeight = 0;
            seams.getRenderTextureSize(camera.intermediate, intermediateWidth, intermediateHeight);
            rect[0] = 0.0F;
            rect[1] = 0.0F;
            rect[2] = float(intermediateWidth);
            rect[3] = float(intermediateHeight);
        }
        if (seams.grabPixels != nullptr)
            seams.grabPixels(texture, int(std::lround(rect[0])), int(std::lround(rect[1])), RoundSize(rect[2]),
                             RoundSize(rect[3]));
        if (seams.setFlipOffset != nullptr)
            seams.setFlipOffset(texture, false);
    }

    if (seams.setFilterMode != nullptr)
        seams.setFilterMode(texture, 1);
    PropertySheet* global = GetGlobalProperties();
    if (global == nullptr || seams.asBindableTexture == nullptr)
        return;
    FastPropertyName property;
    // A name other than -1 is already a property index and is used as it stands; only the default
    // needs its name looked up.
    property.index = name == -1 ? FastPropertyName("_GrabTexture").index : name;
    TexEnv* env = global->SetTexture(property, seams.asBindableTexture(texture));
    if (env == nullptr)
        return;
    env->SetMatrix(GrabMatrix(camera.projection));
    // Eye-linear generation starts from eye-space positions, which is why the matrix set above
    // contains the camera's projection.
    env->SetTexGen(kTexGenEyeLinear);
}

void ReleaseGrabTextures()
{
    Release(gDefaultGrabTexture);
    gDefaultGrabTexture = nullptr;
    for (const std::pair<int, RenderTexture*>& entry : gNamedGrabTextures)
        Release(entry.second);
    // The pointers must go once their textures are released, or the next grab under the same name
    // would find an entry and bind a texture already given back.
    gNamedGrabTextures.clear();
}

void ForgetGrabTextures()
{
    gDefaultGrabTexture = nullptr;
    gNamedGrabTextures.clear();
}
} // namespace Glimmer
