#pragma once

// Types shared by the graphics device interface, both OpenGL ES devices, the
// null device and their callers: the render-state enumerations with their
// stored numbers, the four render-state descriptors, the fog parameters, and
// the small records the device operations take.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Color.h"

#include <tuple>

// Texture IDs come from GfxDevice::CreateTextureID and double as GL names.
typedef int TextureID;

// Numbers are stored in render-state descriptors, shader passes and texture
// records; each device translates them to GL.
enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
};

enum BlendOp
{
    kBlendOpAdd = 0,
    kBlendOpSub = 1,
    kBlendOpRevSub = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
};

enum StencilOp
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

// 2 and 4 have GL targets on these devices; 3 has none; 0, 1 and 5 bind
// nothing. Any int is a value (stored textures carry theirs unchecked; the
// devices refuse the ones they cannot take).
enum TextureDimension : int
{
    kTexDimNone = 0,
    kTexDimDeprecated1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5,
};

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
    kFogModeCount = 4,
};

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// The normalisation a world matrix needs for its normals: the uniform-scale
// (2) and non-uniform-scale (4) bits of the transform type.
enum NormalizationMode
{
    kNormalizationDisabled = 0,
    kNormalizationScale = 2,
    kNormalizationFull = 4,
};

// Program stages, as SetShaders and IsShaderActive name them.
enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderTypeCount = 3,
};

// Primitive of an immediate-mode batch.
enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStripDeprecated = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
};

// Render-state descriptors: plain records compared field by field (Tie gives
// the fields in order). Their default constructors are the defaults every
// device and the shader library start from; the depth and raster records
// start all zero (callers write every field).
struct GfxBlendState
{
    int srcBlend = kBlendOne;
    int dstBlend = kBlendZero;
    int srcBlendAlpha = kBlendOne;
    int dstBlendAlpha = kBlendZero;
    int blendOp = kBlendOpAdd;
    int blendOpAlpha = kBlendOpAdd;
    // Four bits R G B A from high to low; 15 writes all.
    int renderTargetWriteMask = 15;
    int alphaTest = kFuncDisabled;
    UInt8 alphaToMask = 0;

    auto Tie() const
    {
        return std::tie(srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha, blendOp, blendOpAlpha, renderTargetWriteMask,
                        alphaTest, alphaToMask);
    }
};

struct GfxDepthState
{
    UInt8 depthWrite = 0;
    int depthFunc = kFuncDisabled;

    auto Tie() const { return std::tie(depthWrite, depthFunc); }
};

// The reference value is not part of the descriptor: it travels with
// SetStencilState. The three operations of a face are in GL's order:
// stencil fail, depth fail, pass.
struct GfxStencilState
{
    UInt8 stencilEnable = 0;
    UInt8 readMask = 255;
    UInt8 writeMask = 255;
    int stencilFuncFront = kFuncAlways;
    int stencilFailOpFront = kStencilOpKeep;
    int stencilZFailOpFront = kStencilOpKeep;
    int stencilPassOpFront = kStencilOpKeep;
    int stencilFuncBack = kFuncAlways;
    int stencilFailOpBack = kStencilOpKeep;
    int stencilZFailOpBack = kStencilOpKeep;
    int stencilPassOpBack = kStencilOpKeep;

    auto Tie() const
    {
        return std::tie(stencilEnable, readMask, writeMask, stencilFuncFront, stencilFailOpFront, stencilZFailOpFront,
                        stencilPassOpFront, stencilFuncBack, stencilFailOpBack, stencilZFailOpBack, stencilPassOpBack);
    }
};

struct GfxRasterState
{
    int cullMode = kCullOff;
    // Handed to GL as a float.
    int depthBias = 0;
    float slopeScaledDepthBias = 0.0F;

    auto Tie() const { return std::tie(cullMode, depthBias, slopeScaledDepthBias); }
};

template <class Descriptor> bool DescriptorLess(const Descriptor& a, const Descriptor& b)
{
    return a.Tie() < b.Tie();
}

// Immutable state objects made once per distinct descriptor (GfxStateCache).
// Each starts with a copy of its descriptor; a device derives its own state
// type that adds the translated GL values after it.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// Fog as the devices apply it. Invalidate marks every value as never sent
// (mode -1, all seven floats -1.0), so the next comparison always differs.
struct GfxFogParams
{
    int mode = kFogDisabled;
    ColorRGBAf color;
    float start = 0.0F;
    float end = 0.0F;
    float density = 0.0F;

    void Invalidate()
    {
        mode = -1;
        color = ColorRGBAf(-1.0F, -1.0F, -1.0F, -1.0F);
        start = -1.0F;
        end = -1.0F;
        density = -1.0F;
    }
};

// One light handed to SetLight, filled by the render loops.
struct VertexLightParams
{
    // w is 0 for a directional light, whose x, y, z are then its direction.
    float position[4] = {};
    float spotDirection[4] = {};
    float color[4] = {};
    float unusedRange = 0.0F;
    float quadAtten = 0.0F;
    // Degrees; -1 for no spot.
    float spotAngle = -1.0F;
    // 1 directional.
    int type = 0;
};

// The per-renderer property block handed to SetMaterialProperties: entries
// naming a property and where its floats start in the value list.
struct MaterialPropertyEntry
{
    int name;
    // 1 vector, 4 matrix.
    UInt8 kind;
    // Offset into the value list, in floats.
    int offset;
};

struct MaterialPropertyLists
{
    const MaterialPropertyEntry* entries = nullptr;
    int entryCount = 0;
    const float* values = nullptr;
    int valueCount = 0;
};

// A render surface the device made (colour or depth); null is the back
// buffer. The surface record belongs to the device, which may extend it.
struct RenderSurfaceBase
{
    // 0: the surface is not a texture (a renderbuffer, or nothing).
    TextureID textureID = 0;
    int width = 0;
    int height = 0;
    // Colour surface, else depth surface.
    bool colorSurface = false;
};
struct RenderSurfaceHandle
{
    RenderSurfaceBase* object = nullptr;

    bool IsValid() const { return object != nullptr; }
};

// Texture combiners a device made for a fixed-function pass; null when the
// device cannot build them.
struct TextureCombinersBase;
struct TextureCombinersHandle
{
    TextureCombinersBase* object = nullptr;

    bool IsValid() const { return object != nullptr; }
};
