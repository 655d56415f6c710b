/*
 * Generates the small utility textures that shaders and other engine code fall back on, and
 * publishes them. InitializeBuiltinTextures makes them once through the three CreateBuiltin
 * functions, which hand each pixel to a fill callback and then upload the result. The pointers and
 * default IDs are kept in one static state that the getters read, so before initialization the
 * getters return null or 0. The textures are also bound to the device's built-in texture
 * environments. InstallBuiltinTextureSeams lets the Glimmer library ask for the default IDs, and
 * the test reset destroys everything so that initialization can run again.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
// Hidden from the hierarchy and inspector, never saved, not editable.
constexpr int kBuiltinHideFlags = kHideInHierarchy | kDontSave | kNotEditable;

// Indices of the built-in texture table.
enum
{
    // These values index the device's texEnvs array, so their order must match it. For 0 to 11
    // they are also the offset of the texel-size vector; the dither mask and the random rotation
    // have vectors of their own.
    kBuiltinTexWhite = 0,
    kBuiltinTexBlack = 1,
    kBuiltinTexRed = 2,
    kBuiltinTexGray = 3,
    kBuiltinTexGrey = 4,
    kBuiltinTexGrayscaleRamp = 5,
    kBuiltinTexGreyscaleRamp = 6,
    kBuiltinTexBump = 7,
    kBuiltinTexLightmap = 8,
    kBuiltinTexOrvexLightmap = 9,
    kBuiltinTexOrvexLightmapInd = 10,
    kBuiltinTexOrvexLightmapThird = 11,
    kBuiltinTexDitherMask = 12,
    kBuiltinTexRandomRotation = 13,
};

// Textures without a named field, such as the ramp, are reachable here only through the list of
// everything made. Cube and 3D textures are in that list as pointers to their Texture2D base. A
// default ID of 0 means there is no texture for that dimension.
struct BuiltinTextureState
{
    bool initialized = false;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* attenuation = nullptr;
    Texture2D* circleFalloff = nullptr;
    // Everything made, for the tests' reset.
    std::vector<Texture2D*> all;
    // Indexed by TextureDimension 0 to 5.
    TextureID defaults[kTexDimAny + 1] = {};
};

BuiltinTextureState& GetState()
{
    static BuiltinTextureState state;
    return state;
}

// The random-rotation texture's generator: its own, seeded with 0 when the
// texture is made, so the picture is the same on every run.
Rand gRotationRandom;

// Makes the object but no pixels: the caller still has to call InitTexture, and must destroy the
// object if that fails. Returns null when construction fails.
template <class T> T* CreateHiddenTexture()
{
    T* texture = static_cast<T*>(ConstructObjectWithLabel<T>(kMemTexture, kCreateObjectDefault, __FILE__, __LINE__));
    if (texture == nullptr)
        return nullptr;
    Object::AllocateInstanceIDLocked(texture);
    texture->Reset();
    texture->AfterLoad(kAfterLoadDefault);
    texture->SetHideFlags(kBuiltinHideFlags);
    return texture;
}

void SetBytes(UInt8* pixel, UInt8 r, UInt8 g, UInt8 b, UInt8 a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

// A flat normal when read as value / 255 * 2 - 1: 127 gives about -0.004 for x and y, and 255
// gives 1 for z.
void FillBump(Texture2D*, UInt8* pixel, int, int, int, int)
{
    SetBytes(pixel, 127, 127, 255, 127);
}
void FillWhite(Texture2D*, UInt8* pixel, int, int, int, int)
{
    SetBytes(pixel, 255, 255, 255, 255);
}
void FillBlack(Texture2D*, UInt8* pixel, int, int, int, int)
{
    // Alpha is 0 as well, unlike an opaque black; the same holds for the red texture.
    SetBytes(pixel, 0, 0, 0, 0);
}
void FillRed(Texture2D*, UInt8* pixel, int, int, int, int)
{
    SetBytes(pixel, 255, 0, 0, 0);
}
void FillGray(Texture2D*, UInt8* pixel, int, int, int, int)
{
    SetBytes(pixel, 127, 127, 127, 127);
}
void FillDefault(Texture2D*, UInt8* pixel, int, int, int, int)
{
    // One step brighter than the gray texture's 127, so the two are not interchangeable byte for
    // byte.
    SetBytes(pixel, 128, 128, 128, 128);
}
void FillDefault3D(Texture3D*, UInt8* pixel, int, int, int, int, int, int)
{
    SetBytes(pixel, 128, 128, 128, 128);
}
void FillDefaultCube(Cubemap*, UInt8* pixel, const Vector3f&)
{
    SetBytes(pixel, 128, 128, 128, 128);
}

void FillGrayscaleRamp(Texture2D*, UInt8* pixel, int x, int, int, int)
{
    // Covers 0 to 255 exactly once at a width of 256; a wider texture would wrap around.
    const UInt8 value = UInt8(x);
    SetBytes(pixel, value, value, value, value);
}

// One rotation per pixel, a uniform angle in [0, 2π) encoded as
// (cos, -sin, sin, cos) mapped from [-1, 1] to [0, 1].
void FillRandomRotation(Texture2D*, UInt8* pixel, int, int, int, int)
{
    // The low 23 bits divided by 2^23 give a fraction that a float holds exactly and that stays
    // below 1. For example 0x400000 gives 0.5, hence an angle of π.
    const float angle =
        float(gRotationRandom.Get() & 0x7FFFFFU) * (1.0F / 8388608.0F) * 2.0F * std::numbers::pi_v<float>;
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    // The four channels are a 2 x 2 rotation matrix row by row, which is why the cosine appears
    // twice. An angle of π is stored as the fractions 0, 0.5, 0.5, 0.
    SetBytes(pixel, NormalizedFloatToByte(cosine * 0.5F + 0.5F), NormalizedFloatToByte(0.5F - sine * 0.5F),
             NormalizedFloatToByte(sine * 0.5F + 0.5F), NormalizedFloatToByte(cosine * 0.5F + 0.5F));
}

// Alpha 1 - d at distance² d from the centre (in half-sizes), 0 outside the
// circle.
void FillCircleFalloff(Texture2D*, UInt8* pixel, int x, int y, int width, int height)
{
    // Needs a width and height of at least 2, or the divisions below are by zero. At 64 x 64 the
    // centre is texel (32, 32), and row 0 and column 0 lie at -1, on or outside the circle, so
    // they are 0. Texel (48, 32) has u = 0.5 and distance 0.25, which gives 0.75 * 255 + 0.5, cut
    // to 191.
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const float u = float(x - halfWidth) / float(halfWidth);
    const float v = float(y - halfHeight) / float(halfHeight);
    const float distance = u * u + v * v;
    *pixel = distance > 1.0F ? 0 : UInt8((1.0F - distance) * 255.0F + 0.5F);
}

void FillAttenuation8(Texture2D*, UInt8* pixel, int x, int, int width, int)
{
    *pixel = UInt8(LightAttenuateNormalized(float(x) / float(width)) * 255.0F + 0.5F);
}

void FillAttenuation16(Texture2D*, UInt8* pixel, int x, int, int width, int)
{
    // Writes two bytes per pixel, so it may only be paired with a two-byte format. The copy avoids
    // assuming that the byte pointer is aligned for a 16-bit value.
    const UInt16 value = UInt16(LightAttenuateNormalized(float(x) / float(width)) * 65535.0F + 0.5F);
    std::memcpy(pixel, &value, sizeof(value));
}

// Sixteen alpha slices of 4 × 4 that switch on one more pixel per slice in
// an ordered-dither pattern: slice i (0 to 7) is 255 where the pattern is
// below i, slice 15 - i the opposite.
void FillDitherMask(Texture3D*, UInt8* pixel, int x, int y, int z, int width, int, int)
{
    static const UInt8 kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    // The mask keeps the index inside the table for any size. Pattern entries of 9 are 0 in slices
    // 0 to 7 and 255 in slices 8 to 15. Slice 7 has seven pixels on and slice 8 has nine, so no
    // slice has exactly half of them on.
    const UInt8 value = kPattern[(y * width + x) & 15];
    if (z < 8)
        *pixel = value < z ? 255 : 0;
    else
        *pixel = value < 15 - z ? 0 : 255;
}

// The direction through the centre of texel (x, y) of a cube face, in the
// face order and orientation of GL's cube maps.
Vector3f CubeTexelDirection(int face, int x, int y, int size)
{
    // Maps texel centres to (-1, 1): with size 2 the centres are -0.5 and 0.5. With size 1 both s
    // and t are 0, and the direction is the face's own axis.
    const float s = (float(x) + 0.5F) / float(size) * 2.0F - 1.0F;
    const float t = (float(y) + 0.5F) / float(size) * 2.0F - 1.0F;
    Vector3f direction;
    switch (face)
    {
    case 0:
        direction = Vector3f(1.0F, -t, -s);
        break;
    case 1:
        direction = Vector3f(-1.0F, -t, s);
        break;
    case 2:
        direction = Vector3f(s, 1.0F, t);
        break;
    case 3:
        direction = Vector3f(s, -1.0F, -t);
        break;
    case 4:
        direction = Vector3f(s, -t, 1.0F);
        break;
    // Face 5, the negative z side.
    default:
        direction = Vector3f(-s, -t, -1.0F);
        break;
    }
    return NormalizeVector3(direction);
}

// Skips textures that could not be made, so the list holds no nulls.
void Remember(Texture2D* texture)
{
    if (texture != nullptr)
        GetState().all.push_back(texture);
}

TextureID IDOf(const Texture2D* texture)
{
    return texture != nullptr ? texture->GetTextureID() : 0;
}

// Binds texture to built-in texture environment `index`, writing its texel
// size into the vector. Devices made before the shader library registered
// have no environments: nothing to bind then.
void BindBuiltin(Texture2D* texture, int index, int texelSizeVector)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (texture == nullptr || device == nullptr)
        return;
    // The index must be within texEnvs; it is not checked here.
    Glimmer::TexEnv* env = device->GetBuiltinParamValues().texEnvs[index];
    if (env != nullptr)
        env->SetTexture(texture, nullptr, texelSizeVector);
}
} // namespace

// The fill is called row by row with x running fastest, and a fill that draws random numbers
// depends on that order. Returns null if the object or its storage cannot be made.
Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTexture2DFill fill, bool mipMaps)
{
    Texture2D* texture = CreateHiddenTexture<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mipMaps ? 1 : 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    // Pixels are packed without row padding, so one pointer can advance through the whole image.
    // The fill must write exactly bytesPerPixel bytes each time.
    UInt8* pixel = texture->GetRawImageData();
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
            fill(texture, pixel, x, y, width, height);
    // The loop wrote just the first width x height pixels, the top level, so a mip-mapped texture
    // takes a different update call.
    if (mipMaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, BuiltinTexture3DFill fill)
{
    Texture3D* texture = CreateHiddenTexture<Texture3D>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, 0, depth))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    for (int z = 0; z < depth; ++z)
    {
        // Each slice starts at a multiple of the complete image size, so the pointer is computed
        // anew instead of running on from the previous slice. The product is taken in size_t to
        // keep it from overflowing an int.
        UInt8* pixel = texture->GetRawImageData() + size_t(z) * size_t(texture->GetCompleteImageSize());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
                fill(texture, pixel, x, y, z, width, height, depth);
    }
    texture->UploadTexture(false);
    return texture;
}

// Works like the 3D version with six faces in place of slices, but the fill receives a direction
// instead of texel coordinates.
Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, BuiltinCubemapFill fill)
{
    Cubemap* texture = CreateHiddenTexture<Cubemap>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(size, size, format, 0, 6))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    for (int face = 0; face < 6; ++face)
    {
        UInt8* pixel = texture->GetRawImageData() + size_t(face) * size_t(texture->GetCompleteImageSize());
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, pixel += bytesPerPixel)
                fill(texture, pixel, CubeTexelDirection(face, x, y, size));
    }
    texture->UploadTexture(false);
    return texture;
}

void InitializeBuiltinTextures()
{
    BuiltinTextureState& state = GetState();
    if (state.initialized)
        return;
    // Set before anything is made, so a texture that fails here is not tried again by a later
    // call; its pointer stays null and its ID 0.
    state.initialized = true;
    const GraphicsCaps& caps = GetGraphicsCaps();

    Texture2D* bump = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillBump, false);
    state.white = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillWhite, false);
    state.black = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillBlack, false);
    // Has to come directly before the creation below, which draws one number for each of its 256
    // pixels. Seeding here also gives the same picture after a test reset.
    gRotationRandom.SetSeed(0);
    Texture2D* randomRotation = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, FillRandomRotation, false);
    Texture2D* red = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillRed, true);
    Texture2D* gray = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillGray, false);

    // Sampled at u = x / 256 along its length: clamped, so that the ends do
    // not wrap into each other.
    Texture2D* ramp = CreateBuiltinTexture2D(256, 2, kTexFormatRGBA32, FillGrayscaleRamp, false);
    state.circleFalloff = CreateBuiltinTexture2D(64, 64, kTexFormatAlpha8, FillCircleFalloff, false);
    // Format and fill must be chosen together: the 16-bit fill on one-byte pixels would write past
    // the end of the image.
    const bool sixteenBit = caps.supportsTextureFormat[kTexFormatAlphaLum16];
    state.attenuation = CreateBuiltinTexture2D(1024, 1, sixteenBit ? kTexFormatAlphaLum16 : kTexFormatAlpha8,
                                               sixteenBit ? FillAttenuation16 : FillAttenuation8, false);
    for (Texture2D* clamped : {ramp, state.circleFalloff, state.attenuation})
        if (clamped != nullptr)
            clamped->SetWrapMode(1);

    Texture2D* default2D = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, FillDefault, false);
    state.defaults[kTexDim2D] = IDOf(default2D);
    // The 2D default also answers for a dimension of "any".
    state.defaults[kTexDimAny] = IDOf(default2D);
    Cubemap* defaultCube = nullptr;
    // Without cube map support the default ID for cubes stays 0; the 3D case below works the same
    // way.
    if (caps.hasCubeMaps)
    {
        defaultCube = CreateBuiltinCubemap(1, kTexFormatRGBA32, FillDefaultCube);
        state.defaults[kTexDimCUBE] = IDOf(defaultCube);
    }
    Texture3D* default3D = nullptr;
    Texture3D* ditherMask = nullptr;
    if (caps.has3DTextures)
    {
        default3D = CreateBuiltinTexture3D(1, 1, 1, kTexFormatRGBA32, FillDefault3D);
        state.defaults[kTexDim3D] = IDOf(default3D);
        ditherMask = CreateBuiltinTexture3D(4, 4, 16, kTexFormatAlpha8, FillDitherMask);
    }

    for (Texture2D* texture : {bump, state.white, state.black, randomRotation, red, gray, ramp, state.circleFalloff,
                               state.attenuation, default2D})
        Remember(texture);
    // The casts give the braced list a single element type. Casting a null pointer leaves it null,
    // and Remember drops it.
    for (Texture2D* texture : {static_cast<Texture2D*>(defaultCube), static_cast<Texture2D*>(default3D),
                               static_cast<Texture2D*>(ditherMask)})
        Remember(texture);

    const auto texelSizeVector = [](int index) { return kShaderVecFirstTexelSize + index; };
    BindBuiltin(bump, kBuiltinTexBump, texelSizeVector(kBuiltinTexBump));
    BindBuiltin(state.white, kBuiltinTexWhite, texelSizeVector(kBuiltinTexWhite));
    // One black texture serves as the placeholder for the four lightmap environments too.
    for (int index : {kBuiltinTexBlack, kBuiltinTexLightmap, kBuiltinTexOrvexLightmap, kBuiltinTexOrvexLightmapInd,
                      kBuiltinTexOrvexLightmapThird})
        BindBuiltin(state.black, index, texelSizeVector(index));
    BindBuiltin(randomRotation, kBuiltinTexRandomRotation, kShaderVecRandomRotationTexelSize);
    BindBuiltin(red, kBuiltinTexRed, texelSizeVector(kBuiltinTexRed));
    // The two spellings are separate environments that share one texture, as with the ramp below.
    BindBuiltin(gray, kBuiltinTexGray, texelSizeVector(kBuiltinTexGray));
    BindBuiltin(gray, kBuiltinTexGrey, texelSizeVector(kBuiltinTexGrey));
    BindBuiltin(ramp, kBuiltinTexGrayscaleRamp, texelSizeVector(kBuiltinTexGrayscaleRamp));
    BindBuiltin(ramp, kBuiltinTexGreyscaleRamp, texelSizeVector(kBuiltinTexGreyscaleRamp));
    // Null on devices without 3D textures, in which case nothing is bound.
    BindBuiltin(ditherMask, kBuiltinTexDitherMask, kShaderVecDitherMaskTexelSize);
}

Texture2D* GetWhiteTexture()
{
    return GetState().white;
}

Texture2D* GetAttenuationTexture()
{
    return GetState().attenuation;
}

Texture2D* GetCircleFalloffTexture()
{
    return GetState().circleFalloff;
}

TextureID GetBlackTextureID()
{
    return IDOf(GetState().black);
}

TextureID GetDefaultTextureID(int dimension)
{
    // Keeps the table index in range. The result is also 0 for a valid dimension that has no
    // default texture.
    if (dimension < kTexDimDeprecated1D || dimension > kTexDimAny)
        return 0;
    return GetState().defaults[dimension];
}

void InstallBuiltinTextureSeams()
{
    Glimmer::GetGlimmerSeams().getBuiltinDefaultTextureID = &GetDefaultTextureID;
}

void ResetBuiltinTexturesForTests()
{
    BuiltinTextureState& state = GetState();
    for (Texture2D* texture : state.all)
        DestroySingleObject(texture);
    // Drops the pointers that now dangle and clears the initialized flag, so the next
    // InitializeBuiltinTextures makes and binds a new set.
    state = BuiltinTextureState();
}
