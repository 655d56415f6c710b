/*
 * Implements the OpenGL ES 2.0 device: setters mostly record state in m_State and in the built-in
 * vector table, and the draw turns that record into a program and its uniforms. BeforeDrawCall is
 * where the two meet: it picks the active GLSL program or a generated fixed-function one, binds it
 * and uploads matrices and per-draw properties. Blend state, textures and program binds do reach
 * GL at once, filtered by cached values. Those caches hold only while GL is changed through the
 * device; ResetState makes them unknown again, and ReloadResources does so after a context loss.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/ImmediateDrawGLES.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"
#include "Runtime/GfxDevice/opengles20/StageTexEnvGLES.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// ApplyBlendState looks factors and equations up by the engine's numbers, so the order of the
// entries in this table and the next is the mapping itself.
const uint32_t kBlendModes[] = {
    GL_ZERO,
    GL_ONE,
    GL_DST_COLOR,
    GL_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
    GL_ONE_MINUS_SRC_ALPHA,
};
const uint32_t kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT, GL_MAX_EXT};
const uint32_t kCompareFunctions[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const uint32_t kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// Never switches the depth test off, as Disabled does.
const DepthStencilTablesGLES kDepthStencilTables{kCompareFunctions, kStencilOps, GL_NEVER};
// An immediate batch is drawn once it holds more than this many vertices.
constexpr size_t kImmediateFlushAbove = 2043;

// Indices of the GL-state matrices in a program's built-in matrix table.
enum
{
    kMatMVP = 0,
    kMatModelView = 1,
    kMatObject2World = 2,
    kMatProjection = 3,
    kMatWorld2Object = 4,
    kMatTransposeModelView = 5,
    kMatInvTransModelView = 6,
    // Texture matrices are reached as kMatTexture0 + unit and fill slots 7 to 14 for eight units,
    // which is why the normal matrix comes at 15.
    kMatTexture0 = 7,
    kMatNormal = 15,
};

// Indices of the built-in vectors the device writes.
struct BuiltinVectorIndices
{
    int lightColor[kGLES20Lights];
    int lightPosition[kGLES20Lights];
    int spotDirection[kGLES20Lights];
    int lightAtten[kGLES20Lights];
    int lightModelAmbient;
    int ffColor;
    int texEnvColor[kGLES20TextureUnits];
    int materialEmission, materialAmbient, materialDiffuse, materialSpecular, materialShininess;
    int alphaTestReference, fogColor, fogParams;
    int scale;

    BuiltinVectorIndices()
    {
        char name[64];
        for (int light = 0; light < kGLES20Lights; ++light)
        {
            snprintf(name, sizeof name, "orvex_LightColor%d", light);
            lightColor[light] = Find(name);
            snprintf(name, sizeof name, "orvex_LightPosition%d", light);
            lightPosition[light] = Find(name);
            snprintf(name, sizeof name, "glstate_light%d_spotDirection", light);
            spotDirection[light] = Find(name);
            snprintf(name, sizeof name, "orvex_LightAtten%d", light);
            lightAtten[light] = Find(name);
        }
        lightModelAmbient = Find("glstate_lightmodel_ambient");
        ffColor = Find("_glesFFColor");
        for (int unit = 0; unit < kGLES20TextureUnits; ++unit)
        {
            snprintf(name, sizeof name, "_glesTextureEnvColor%d", unit);
            texEnvColor[unit] = Find(name);
        }
        materialEmission = Find("_glesFrontMaterial.emission");
        materialAmbient = Find("_glesFrontMaterial.ambient");
        materialDiffuse = Find("_glesFrontMaterial.diffuse");
        materialSpecular = Find("_glesFrontMaterial.specular");
        materialShininess = Find("_glesFrontMaterial.shininess");
        alphaTestReference = Find("_glesAlphaTestReference");
        fogColor = Find("_glesFogColor");
        fogParams = Find("_glesFogParams");
        scale = Find("orvex_Scale");
    }

    // A name looked up here must exist in the built-in table, because the index is later used
    // unchecked as a subscript of the vector array.
    static int Find(const char* name)
    {
        int index = -1;
        const bool found = IsBuiltinVectorParamName(name, &index);
        assert(found);
        (void)found;
        return index;
    }
};

const BuiltinVectorIndices& GetBuiltinVectorIndices()
{
    // Built on the first call and kept, so the lookups by name happen once and draws work with
    // plain indices.
    static const BuiltinVectorIndices indices;
    return indices;
}

GfxDeviceGLES20& GetGLES20Device()
{
    // The cast is unchecked: the free functions that come through here may be called only while
    // the real device is this class.
    return static_cast<GfxDeviceGLES20&>(GetRealGfxDevice());
}

void CopyVector(float destination[4], const float source[4])
{
    std::memcpy(destination, source, sizeof(float) * 4);
}

Vector4f ToVector(const float values[4])
{
    return Vector4f(values[0], values[1], values[2], values[3]);
}

// The world-view product, recomputed when the world or view matrix changed.
void UpdateWorldView(const DeviceStateGLES20& state)
{
    // Bit 1 marks a changed world matrix, bit 2 a changed view matrix and bit 4 a changed
    // projection. Only the first two feed this product, so a mask of 7 becomes 4 afterwards.
    if (state.matrixDirty & 3)
    {
        MultiplyMatrices4x4(&state.viewMatrix, &state.worldMatrix, &state.worldViewMatrix);
        state.matrixDirty &= ~3;
    }
}

void ScaleUpper3x3(Matrix4x4f& matrix, float scale)
{
    // The translation column is left alone, so this changes the scale of the axes but not the
    // position.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            matrix.Get(row, column) *= scale;
}

float ColumnLength(const Matrix4x4f& matrix, int column)
{
    const float x = matrix.Get(0, column);
    const float y = matrix.Get(1, column);
    const float z = matrix.Get(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

// The matrix the texture coordinates of a unit in use are transformed with,
// by its texgen mode. An unknown mode logs its error and gets the identity.
void ComputeTextureMatrix(const DeviceStateGLES20& state, const TextureUnitStateGLES20& unit, Matrix4x4f& out)
{
    // This reads the cached product, so UpdateWorldView must have run since the last world or view
    // change; BeforeDrawCall sees to that.
    const Matrix4x4f& worldView = state.worldViewMatrix;
    switch (unit.texGen)
    {
    case -1: // no texgen set since the unit was reset: none
    case 0:
    case 2:
        if (unit.identityMatrix)
            out.SetIdentity();
        else
            out = unit.matrix;
        break;
    case 1:
        ComputeSphereMapMatrixGLES(worldView, unit.matrix, out);
        break;
    case 3:
        // Eye-linear coordinates start from the eye-space position, so the vertex goes through the
        // world-view matrix first and the unit's own matrix second.
        MultiplyMatrices4x4(&unit.matrix, &worldView, &out);
        break;
    case 4:
    case 5:
    {
        // The length of the first world axis stands for the scale of the whole object, which holds
        // for even scaling. An object scaled by 2 has a first column of length 2, and dividing the
        // world-view axes by 2 takes that scale out again. The unit's own matrix plays no part in
        // these two modes.
        const float length = ColumnLength(state.worldMatrix, 0);
        out = worldView;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 4; ++row)
                out.Get(row, column) /= length;
        // Reflection and normal vectors are directions, so the object's position must not shift
        // them.
        out.Get(0, 3) = out.Get(1, 3) = out.Get(2, 3) = 0.0F;
        break;
    }
    default:
    {
        char message[64];
        std::snprintf(message, sizeof message, "Unknown TexGen mode %d", unit.texGen);
        ErrorString(message);
        out.SetIdentity();
        break;
    }
    }
}

// The combiners of a fixed-function pass: the stage count and the stages
// (owned by the caller).
struct TextureCombinersGLES20
{
    int count = 0;
    const Glimmer::TextureBinding* stages = nullptr;
};
} // namespace

// What a TextureCombinersHandle points to; CreateTextureCombiners allocates it and
// DeleteTextureCombiners frees it.
struct TextureCombinersBase
{
    TextureCombinersGLES20 combiners;
};

GfxDeviceGLES20::GfxDeviceGLES20() : GfxDeviceGLESBase(m_State, kDepthStencilTables, kGfxRendererOpenGLES20Mobile)
{
    for (TextureUnitStateGLES20& unit : m_State.textures)
        unit.texture = 0;
    PrintConsole("Creating OpenGLES2.0 graphics device\n");
    ResetRenderSurfaceBindingGLES20();
    RegisterGlslGpuProgramsGLES20();
    m_State.immediate.quadIndices = MakeQuadIndicesGLES(ImmediateModeGLES20::kQuadIndexCount);
    // Comes last because it issues GL calls and fills the built-in vectors, bringing the fresh
    // device to the same known start as a later invalidation. The quad index data made above is
    // not touched by it.
    InvalidateState();
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    // The name is 0 until the first quad batch is drawn, and again after a reset.
    if (m_State.immediate.quadIndexBuffer != 0)
        GetGlesApi().DeleteBuffers(1, &m_State.immediate.quadIndexBuffer);
}

VBO* GfxDeviceGLES20::CreateVBO()
{
    VBO* vbo = new GLES2VBO();
    RegisterVBO(*vbo);
    return vbo;
}

std::unique_ptr<DynamicVBO> GfxDeviceGLES20::CreateDynamicVBO()
{
    return std::make_unique<DynamicGLES2VBO>();
}

bool GfxDeviceGLES20::SupportsShaders() const
{
    return true;
}

// Render surfaces: RenderTextureGLES20.cpp.
void GfxDeviceGLES20::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeGLES20& immediate = m_State.immediate;
    // Flush before a batch outgrows one draw, at a primitive boundary.
    if (immediate.IsFull(kImmediateFlushAbove))
    {
        // ImmediateEnd draws the batch and empties the vertex list, so the same primitive type is
        // begun again and the new vertex opens the next batch.
        const int type = immediate.type;
        ImmediateEnd();
        ImmediateBegin(static_cast<GfxPrimitiveType>(type));
    }
    immediate.Append(x, y, z);
}

void GfxDeviceGLES20::ImmediateNormal(float x, float y, float z)
{
    m_State.immediate.SetNormal(x, y, z);
}

void GfxDeviceGLES20::ImmediateColor(float r, float g, float b, float a)
{
    m_State.immediate.SetColor(r, g, b, a);
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float x, float y, float z)
{
    // Bounded both by what the hardware offers and by the size of the array; units past the
    // smaller of the two keep their previous coordinates.
    const int units = std::min(GetGraphicsCaps().maxTexCoords, static_cast<int>(kGLES20TextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        float* coords = m_State.immediate.current.texCoords[unit];
        coords[0] = x;
        coords[1] = y;
        coords[2] = z;
    }
}

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= kGLES20TextureUnits)
    {
        LogMessageString("Invalid unit for texcoord", 0, "Runtime/GfxDevice/opengles20/GfxDeviceGLES20", 0,
                         kLogEngineError, 0, 0);
        return;
    }
    float* coords = m_State.immediate.current.texCoords[unit];
    coords[0] = x;
    coords[1] = y;
    coords[2] = z;
}

void GfxDeviceGLES20::ImmediateBegin(GfxPrimitiveType type)
{
    m_State.immediate.Begin(type);
}

void GfxDeviceGLES20::ImmediateEnd()
{
    // Draws the collected vertices in a fixed order: copy them into dynamic memory, commit it,
    // point the attributes at it, let BeforeDrawCall bind program and uniforms, then draw and undo
    // the bindings. With no vertices it returns before touching GL.
    ImmediateModeGLES20& immediate = m_State.immediate;
    const int count = static_cast<int>(immediate.vertices.size());
    if (count == 0)
        return;
    const GlesApi& gl = GetGlesApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // An array left enabled by an earlier draw would still be fetched from its old pointer, so the
    // batch starts with none enabled.
    DisableAllVertexAttributes();

    const size_t bytes = static_cast<size_t>(count) * sizeof(ImmediateVertexGLES20);
    void* memory = GetDynamicWriteBuffer(GL_ARRAY_BUFFER, bytes);
    std::memcpy(memory, immediate.vertices.data(), bytes);

    const bool quads = immediate.type == kPrimitiveQuads;
    // The index buffer is made when quads are first drawn and then reused, since the indices do
    // not depend on the vertices. ResetState sets the name to 0, which brings the code back here.
    if (quads && immediate.quadIndexBuffer == 0)
    {
        gl.GenBuffers(1, &immediate.quadIndexBuffer);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, immediate.quadIndexBuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, ImmediateModeGLES20::kQuadIndexCount, immediate.quadIndices.data(),
                      GL_STATIC_DRAW);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The attribute pointers below capture whatever is bound to GL_ARRAY_BUFFER at the time of the
    // call, so the committed buffer has to be bound before them.
    gl.BindBuffer(GL_ARRAY_BUFFER, CommitDynamicWriteBuffer());
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads ? immediate.quadIndexBuffer : 0);

    // Client memory: the pointers are addresses in the memory just written;
    // otherwise offsets into the bound buffer.
    const char* base =
        static_cast<DynamicGLES2VBO&>(GetDynamicVBO()).IsInClientMemory() ? static_cast<const char*>(memory) : nullptr;
    const int stride = static_cast<int>(sizeof(ImmediateVertexGLES20));
    // Attribute 0 is the position, 1 the colour, 2 the normal and 3 onwards the texture
    // coordinates. DisableAllVertexAttributes uses the same numbering, so a change here has to be
    // made there too.
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES20, position));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES20, normal));
    gl.EnableVertexAttribArray(1);
    // The colour is four bytes, and GL_TRUE makes GL map 0 to 255 onto 0.0 to 1.0.
    gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ImmediateVertexGLES20, color));
    for (int unit = 0; unit < caps.maxTexUnits && unit < kGLES20TextureUnits && 3 + unit < caps.gles2.maxAttributes;
         ++unit)
    {
        const uint32_t attribute = static_cast<uint32_t>(3 + unit);
        gl.EnableVertexAttribArray(attribute);
        // A unit's coordinates are three floats, 12 bytes, so unit 2 starts 24 bytes into
        // texCoords.
        gl.VertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, stride,
                               base + offsetof(ImmediateVertexGLES20, texCoords) + 12 * unit);
    }

    BeforeDrawCall(true);

    DrawImmediateGLES(immediate.type, count, nullptr, GetFrameStats());

    // With a buffer still bound, a later draw from client memory would have its addresses taken as
    // offsets into that buffer.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    DisableAllVertexAttributes();
    immediate.vertices.clear();
}

void BuildFixedFunctionState(const DeviceStateGLES20& state, int fogMode, FixedFunctionStateGLES20& out)
{
    // Starting from the defaults gives states that draw alike the same key. With lighting off, for
    // instance, the light count and material flags keep their default values, so leftovers from an
    // earlier lit draw do not create another program.
    out = FixedFunctionStateGLES20();
    if (state.lighting)
    {
        out.lighting = 1;
        const int lights = std::clamp(state.vertexLightCount, 0, static_cast<int>(std::size(state.lightTypes)));
        const bool allDirectional =
            std::all_of(state.lightTypes, state.lightTypes + lights, [](int type) { return type == 1; });
        out.allDirectional = allDirectional ? 1 : 0;
        // Directional lights keep their exact number, while a mix of types is rounded up to a
        // multiple of 4 so that fewer programs are generated: 3 lights give 4, and 5 give 8. The
        // surplus slots add no light as long as DisableLights has blackened them. With no lights
        // the all_of test is true and the count is 0.
        out.lightCount = static_cast<uint8_t>(allDirectional ? lights : (lights + 3) / 4 * 4);
        out.specular = state.separateSpecular ? 1 : 0;
        if (state.colorMaterial == 1)
            out.colourMaterialEmission = 1;
        else if (state.colorMaterial == 2)
            out.colourMaterialAmbientDiffuse = 1;
        else if (state.colorMaterial != 0)
            ErrorString("Unsupported color material mode");
    }
    // Without vertex colours the program reads the colour from the ffColor vector, which
    // BeforeDrawCall fills from SetColor.
    out.useFixedColour = state.vertexColorsPresent ? 0 : 1;
    out.unitCount = std::clamp(state.textureCount, 0, static_cast<int>(kGLES20TextureUnits));
    for (int unit = 0; unit < out.unitCount; ++unit)
    {
        const TextureUnitStateGLES20& record = state.textures[unit];
        out.isCube[unit] = record.dimension == kTexDimCUBE ? 1 : 0;
        out.colourCombiner[unit] = record.colorCombiner;
        out.alphaCombiner[unit] = record.alphaCombiner;
        out.texGen[unit] = record.texGen;
    }
    // A negative mode counts as no fog; the cast alone would turn -1 into 255.
    out.fogMode = static_cast<uint8_t>(std::max(fogMode, 0));
    const int alpha = state.alphaFunc;
    // These four values produce no test in the shader, so they share key value 0 and with it one
    // fragment shader. Only the function is part of the key: the reference value is a uniform and
    // can change without a new program.
    out.alphaTest = alpha == -1 || alpha == kFuncDisabled || alpha == kFuncNever || alpha == kFuncAlways
                        ? 0
                        : static_cast<uint8_t>(alpha);
}

void GfxDeviceGLES20::BeforeDrawCall(bool)
{
    // Turns the recorded state into a bound program with its uniforms, right before a draw.
    // Vectors are written to the table first, because the upload that goes with binding the
    // program takes its values from there; matrices and per-draw properties follow, since
    // glUniform calls act on the program in use.
    DeviceStateGLES20& s = m_State;
    const BuiltinVectorIndices& indices = GetBuiltinVectorIndices();
    Vector4f* vectors = m_BuiltinParamValues.vectors;
    UpdateWorldView(s);

    // The material vectors are read by lit programs, so an unlit draw leaves the old values in
    // place.
    if (s.lighting)
    {
        vectors[indices.materialEmission] = ToVector(s.matEmissive);
        vectors[indices.materialAmbient] = ToVector(s.matAmbient);
        vectors[indices.materialDiffuse] = ToVector(s.matDiffuse);
        vectors[indices.materialSpecular] = ToVector(s.matSpecular);
        vectors[indices.materialShininess] = Vector4f(s.matShininess, s.matShininess, s.matShininess, s.matShininess);
    }
    const GfxFogParams& fog = GetFogParams();
    if (fog.mode >= kFogLinear)
    {
        vectors[indices.fogColor] = Vector4f(fog.color.r, fog.color.g, fog.color.b, fog.color.a);
        float params[4];
        ComputeFogParams(fog, params);
        vectors[indices.fogParams] = ToVector(params);
    }
    vectors[indices.alphaTestReference] = Vector4f(s.alphaValue, s.alphaValue, s.alphaValue, s.alphaValue);

    const BuiltinMatrixParam* table = GetDefaultBuiltinMatrixTable();
    GpuProgramParameters* glslParams = nullptr;
    if (s.activeProgram != nullptr)
    {
        // The cast relies on SetShaders, which stores a program as active only when its kind is
        // GLSL.
        auto& program = static_cast<GlslGpuProgramGLES20&>(*s.activeProgram->GetGpuProgram());
        // A program that never built has no parameter records.
        if (program.GetGLProgram(0) != 0)
        {
            // A negative answer falls back to variant 0, so the parameter record is always taken
            // from a valid index.
            const int variant = std::max(ApplyGlslProgram(program, s.activeSheet), 0);
            glslParams = &s.activeProgram->GetParams(variant);
            table = glslParams->GetBuiltinMatrixParams();
        }
    }
    else
    {
        vectors[indices.ffColor] = ToVector(s.color);
        for (int unit = 0; unit < s.textureCount && unit < kGLES20TextureUnits; ++unit)
            vectors[indices.texEnvColor[unit]] = ToVector(s.textures[unit].constantColor);
        FixedFunctionStateGLES20 key;
        BuildFixedFunctionState(s, fog.mode, key);
        FixedFunctionProgramGLES20& program = GetFixedFunctionProgram(key);
        const Glimmer::PropertySheet* sheet = s.activeSheet;
        // A sheet given to SetShaders wins; the global one steps in when there is none and the
        // hook is installed.
        if (sheet == nullptr && GetGfxDeviceSeams().getGlobalSheet != nullptr)
            sheet = GetGfxDeviceSeams().getGlobalSheet();
        ApplyFixedFunctionProgram(program, sheet);
        // Uniform locations belong to one linked program, so the matrix table has to come from the
        // very program just bound.
        table = program.GetParams().GetBuiltinMatrixParams();
    }
    SetBuiltinMatrixBindings(kShaderVertex, table);
    UploadBuiltinMatrices(table);
    // Runs after the program's ordinary values were uploaded, so a per-draw property overrides the
    // sheet's value of the same name.
    if (glslParams != nullptr)
        UploadMaterialProperties(*glslParams);
    // The properties hold for a single draw. They are dropped on the fixed-function path as well,
    // so they cannot leak into a later GLSL draw.
    s.propertyEntries.clear();
    s.propertyValues.clear();
}

void GfxDeviceGLES20::UploadBuiltinMatrices(const BuiltinMatrixParam* table)
{
    const DeviceStateGLES20& s = m_State;
    const GlesApi& gl = GetGlesApi();
    const Matrix4x4f& worldView = s.worldViewMatrix;
    const bool scaled = s.normalization == kNormalizationScale;
    const float inverseScale = m_BuiltinParamValues.vectors[GetBuiltinVectorIndices().scale].w;

    for (int index : {kMatMVP, kMatModelView, kMatProjection, kMatTransposeModelView, kMatInvTransModelView,
                      kMatObject2World, kMatWorld2Object, kMatNormal})
    {
        const int location = table[index].location;
        // A negative location means the program does not use this matrix, so the product or
        // inverse is not computed at all.
        if (location < 0)
            continue;
        Matrix4x4f value;
        switch (index)
        {
        case kMatMVP:
            MultiplyMatrices4x4(&s.projectionMatrix, &worldView, &value);
            break;
        case kMatModelView:
            value = worldView;
            break;
        case kMatProjection:
            value = s.projectionMatrix;
            break;
        case kMatTransposeModelView:
            TransposeMatrix4x4(&worldView, &value);
            break;
        case kMatInvTransModelView:
        {
            // The inverse transpose keeps normals perpendicular to their surface when the
            // world-view matrix scales the axes unevenly.
            Matrix4x4f inverse;
            InvertAffineMatrix(worldView, inverse);
            TransposeMatrix4x4(&inverse, &value);
            break;
        }
        case kMatObject2World:
            value = s.worldMatrix;
            break;
        case kMatWorld2Object:
        {
            Matrix4x4f world = s.worldMatrix;
            // The object's scale is taken out before inverting. If the object is scaled by 2 and
            // the w of the scale vector is 0.5, the axes return to length 1 and the inverse holds
            // rotation and translation alone.
            if (scaled)
                ScaleUpper3x3(world, inverseScale);
            InvertAffineMatrix(world, value);
            break;
        }
        case kMatNormal:
        {
            float normal[9];
            // Laid out column by column, as GL expects: row 2 of column 1 lands in normal[5]. ES
            // 2.0 accepts no transpose flag other than GL_FALSE, so the order has to be right
            // here.
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    normal[column * 3 + row] = worldView.Get(row, column) * (scaled ? inverseScale : 1.0F);
            gl.UniformMatrix3fv(location, 1, GL_FALSE, normal);
            // The 3x3 upload is already done; falling through would send a 4x4 matrix to the same
            // location.
            continue;
        }
        default:
            break;
        }
        gl.UniformMatrix4fv(location, 1, GL_FALSE, value.GetPtr());
    }

    for (int unit = 0; unit < kGLES20TextureUnits; ++unit)
    {
        const int location = table[kMatTexture0 + unit].location;
        if (location < 0)
            continue;
        Matrix4x4f value;
        if (unit < s.textureCount)
            ComputeTextureMatrix(s, s.textures[unit], value);
        gl.UniformMatrix4fv(location, 1, GL_FALSE, value.GetPtr());
    }
}

void GfxDeviceGLES20::UploadMaterialProperties(GpuProgramParameters& params)
{
    const GlesApi& gl = GetGlesApi();
    // The entries share one flat float array, with an offset counted in floats. Kind 1 is a vector
    // and kind 4 a matrix; other kinds are passed over.
    const std::vector<float>& values = m_State.propertyValues;
    for (const MaterialPropertyEntry& entry : m_State.propertyEntries)
    {
        FastPropertyName name;
        name.index = entry.name;
        const float* value = values.data() + entry.offset;
        if (entry.kind == 1)
        {
            // A property the program does not declare is skipped quietly, since the same property
            // list may serve programs with different uniforms.
            const GpuProgramParameters::ValueParameter* parameter = params.FindVectorParam(name);
            // The parameter's width, not the entry, decides how many floats are read. With 8
            // values, a four-component parameter at offset 4 ends exactly at 8 and is accepted,
            // while one at offset 6 would end at 10 and is skipped.
            if (parameter == nullptr || entry.offset < 0 ||
                static_cast<size_t>(entry.offset) + parameter->m_ColCount > values.size())
                continue;
            switch (parameter->m_ColCount)
            {
            case 1:
                gl.Uniform1fv(parameter->m_Index, 1, value);
                break;
            case 2:
                gl.Uniform2fv(parameter->m_Index, 1, value);
                break;
            case 3:
                gl.Uniform3fv(parameter->m_Index, 1, value);
                break;
            case 4:
                gl.Uniform4fv(parameter->m_Index, 1, value);
                break;
            default:
                break;
            }
        }
        else if (entry.kind == 4)
        {
            const GpuProgramParameters::ValueParameter* parameter = params.FindMatrixParam(name);
            if (parameter == nullptr || entry.offset < 0 || static_cast<size_t>(entry.offset) + 16 > values.size())
                continue;
            gl.UniformMatrix4fv(parameter->m_Index, 1, GL_FALSE, value);
        }
    }
}

void GfxDeviceGLES20::InvalidateState()
{
    // The context is still alive here, so GL objects may be deleted as usual.
    ResetState(false);
}

void GfxDeviceGLES20::ResetState(bool contextLost)
{
    GetFogParamsForWrite().Invalidate();

    DeviceStateGLES20& s = m_State;
    // Every cached value, the backface modes, matrices and rectangles too.
    s.ForgetSharedState();
    // No GL equation has the value -1, so the next blended draw state sends its equation wherever
    // ApplyBlendState sets one.
    s.blendOp = s.blendOpAlpha = -1;
    s.lighting = false;
    s.separateSpecular = false;
    for (float* vector : {s.matDiffuse, s.matAmbient, s.matSpecular, s.matEmissive, s.ambient, s.color})
        std::fill(vector, vector + 4, -1.0F);
    for (TextureUnitStateGLES20& unit : s.textures)
        unit = TextureUnitStateGLES20();
    s.textureCount = 0;
    s.vertexLightCount = 0;
    std::fill(std::begin(s.lightTypes), std::end(s.lightTypes), 1);
    s.projectionMatrixCopy.SetIdentity();
    s.worldViewMatrix.SetIdentity();
    // All three matrices count as changed, so the identity put into the world-view matrix above is
    // replaced at its next use.
    s.matrixDirty = 1 | 2 | 4;
    ApplyFrontFace();
    // No program name compares equal to -1, so the next UseProgram reaches GL, even for program 0.
    s.boundProgram = -1;
    s.vertexColorsPresent = true;
    s.activeProgram = nullptr;
    s.activeSheet = nullptr;
    DisableAllVertexAttributes();

    const BuiltinVectorIndices& indices = GetBuiltinVectorIndices();
    Vector4f* vectors = m_BuiltinParamValues.vectors;
    const Vector4f one(1.0F, 1.0F, 1.0F, 1.0F);
    const Vector4f zero(0.0F, 0.0F, 0.0F, 0.0F);
    for (int index : {indices.materialEmission, indices.materialAmbient, indices.materialDiffuse,
                      indices.materialSpecular, indices.materialShininess, indices.ffColor})
        vectors[index] = one;
    vectors[indices.fogColor] = zero;
    vectors[indices.fogParams] = zero;
    vectors[indices.alphaTestReference] = zero;
    for (int index : indices.texEnvColor)
        vectors[index] = zero;

    ImmediateModeGLES20& immediate = s.immediate;
    immediate.vertices.clear();
    immediate.current = ImmediateVertexGLES20{};
    // After a context loss the old name is dead and may already belong to a new object, so it is
    // dropped without a delete. In either case 0 makes ImmediateEnd build the buffer again.
    if (immediate.quadIndexBuffer != 0 && !contextLost)
        GetGlesApi().DeleteBuffers(1, &immediate.quadIndexBuffer);
    immediate.quadIndexBuffer = 0;
}

void GfxDeviceGLES20::ForgetCachedCombiners()
{
}

void GfxDeviceGLES20::Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    ColorRGBAf cleared = color;
    if ((clearFlags & kGfxClearColor) && IsColorWriteAllowed() && GetGraphicsCaps().gles2.clearAlphaWorkaround)
    {
        int framebuffer = 0;
        GetGlesApi().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        // The forced alpha applies to the default framebuffer, so render textures keep the alpha
        // the caller asked for. A gDefaultFBO of -1 matches whichever framebuffer is bound.
        if (framebuffer == gDefaultFBO || gDefaultFBO == -1)
            cleared.a = 1.0F;
    }
    GfxDeviceGLESBase::Clear(clearFlags, cleared, depth, stencil);
}

void GfxDeviceGLES20::ApplyBlendState(const DeviceBlendStateGLES& state, float alphaRef)
{
    const GlesApi& gl = GetGlesApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GfxBlendState& d = state.sourceState;
    const int src = static_cast<int>(TranslateGLES(kBlendModes, d.srcBlend));
    const int dst = static_cast<int>(TranslateGLES(kBlendModes, d.dstBlend));
    const int srcAlpha = static_cast<int>(TranslateGLES(kBlendModes, d.srcBlendAlpha));
    const int dstAlpha = static_cast<int>(TranslateGLES(kBlendModes, d.dstBlendAlpha));
    const int op = static_cast<int>(TranslateGLES(kBlendOps, d.blendOp));
    const int opAlpha = static_cast<int>(TranslateGLES(kBlendOps, d.blendOpAlpha));
    // One and Zero for both colour and alpha simply replace the destination, so blending can be
    // switched off without changing the result.
    const bool blendingOff = src == GL_ONE && srcAlpha == GL_ONE && dst == GL_ZERO && dstAlpha == GL_ZERO;

    int mask = IsColorWriteAllowed() ? d.renderTargetWriteMask : 0;
    // With the workaround, a partial mask is widened to all four channels when blending is on and
    // the target can be resolved from MSAA. Mask 7 then becomes 15, but stays 7 with One/Zero
    // factors; mask 0 is kept, so disabled colour writes remain disabled.
    if (caps.gles2.colorMaskWorkaround && mask != 0 && mask != 15 && !blendingOff &&
        CanResolveMSAAIntoFramebuffer(GetRenderTargetFramebuffer()))
        mask = 15;
    m_State.ApplyColorMask(mask);

    if (!blendingOff)
    {
        // Factors and equations are sent only while blending is on. A pass without blending leaves
        // the cached values untouched, and they still match GL when blending returns.
        if (m_State.ChangeBlendFactors(src, dst, srcAlpha, dstAlpha))
            gl.BlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
        if (caps.hasBlendMinMax && (op != m_State.blendOp || opAlpha != m_State.blendOpAlpha))
        {
            gl.BlendEquationSeparate(op, opAlpha);
            m_State.blendOp = op;
            m_State.blendOpAlpha = opAlpha;
        }
    }
    m_State.ApplyBlending(!blendingOff);

    int alphaFunc = d.alphaTest;
    // On these GPUs a Greater test against a tiny reference is dropped, which spares the shader
    // its discard: 0.005 turns the test off, 0.5 keeps it.
    if (caps.gles2.isPowerVROrAdreno && alphaFunc == kFuncGreater && alphaRef <= 0.01F)
        alphaFunc = kFuncDisabled;
    // ES 2.0 has no alpha test of its own, so nothing is sent to GL. The function goes into the
    // key of the generated program and the value into a built-in vector, both at the next draw.
    m_State.alphaFunc = alphaFunc;
    m_State.alphaValue = alphaRef;
}

void GfxDeviceGLES20::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    m_State.normalization = mode;
    SetAppBackfaceMode(backface);
}

void GfxDeviceGLES20::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_State.worldMatrix.GetPtr(), matrix, sizeof(float) * 16);
    m_State.matrixDirty |= 1;
}

void GfxDeviceGLES20::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_State.viewMatrix.GetPtr(), matrix, sizeof(float) * 16);
    m_State.matrixDirty |= 2;
    // A new view starts with an identity world matrix, so callers must set the world matrix after
    // the view matrix, not before.
    SetWorldMatrix(Matrix4x4f::identity.GetPtr());
}

void GfxDeviceGLES20::SetProjectionMatrix(const float matrix[16], bool)
{
    std::memcpy(m_State.projectionMatrix.GetPtr(), matrix, sizeof(float) * 16);
    // The copy is what GetProjectionMatrix hands out, while the draw multiplies with
    // projectionMatrix; both have to be written together.
    std::memcpy(m_State.projectionMatrixCopy.GetPtr(), matrix, sizeof(float) * 16);
    m_State.matrixDirty |= 4;
}

void GfxDeviceGLES20::GetWorldViewMatrix(float outMatrix[16]) const
{
    // The product is refreshed on demand, so the answer is current even between a matrix change
    // and the next draw.
    UpdateWorldView(m_State);
    std::memcpy(outMatrix, m_State.worldViewMatrix.GetPtr(), sizeof(float) * 16);
}

const float* GfxDeviceGLES20::GetProjectionMatrix() const
{
    return m_State.projectionMatrixCopy.GetPtr();
}

void GfxDeviceGLES20::SetFFLighting(bool on, bool separateSpecular, int colorMaterialMode)
{
    // Nothing reaches GL here: lighting is part of the generated program, and
    // BuildFixedFunctionState reads these fields at the next draw.
    m_State.lighting = on;
    m_State.separateSpecular = separateSpecular;
    m_State.colorMaterial = colorMaterialMode;
}

void GfxDeviceGLES20::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    DeviceStateGLES20& s = m_State;
    CopyVector(s.matAmbient, ambient);
    // Ambient, specular and emissive get alpha 1, whatever the caller passed; only the diffuse
    // alpha is kept from the input.
    s.matAmbient[3] = 1.0F;
    CopyVector(s.matDiffuse, diffuse);
    CopyVector(s.matSpecular, specular);
    s.matSpecular[3] = 1.0F;
    CopyVector(s.matEmissive, emissive);
    s.matEmissive[3] = 1.0F;
    // Shininess comes in as 0 to 1 and is stored as an exponent from 0 to 128: 0.5 gives 64, and 2
    // is clamped and gives 128.
    s.matShininess = std::clamp(shininess, 0.0F, 1.0F) * 128.0F;
}

void GfxDeviceGLES20::SetColor(const float color[4])
{
    CopyVector(m_State.color, color);
    // Immediate vertices carry their own colour, so it is set along with the one used for geometry
    // without vertex colours.
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

TextureCombinersHandle GfxDeviceGLES20::CreateTextureCombiners(int count, const Glimmer::TextureBinding* stages,
                                                               const Glimmer::PropertySheet*, bool, bool)
{
    TextureCombinersHandle handle;
    // Three attributes go to position, colour and normal before any texture coordinates. With 8
    // attributes, four stages pass (4 + 3 = 7) and five are refused (8). The caller then gets an
    // invalid handle, which SetTextureCombiners ignores.
    if (count + 3 >= GetGraphicsCaps().gles2.maxAttributes)
        return handle;
    // Only the pointer to the stages is stored, so the array must outlive the handle.
    handle.object = new TextureCombinersBase{TextureCombinersGLES20{count, stages}};
    return handle;
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    delete combiners.object;
    // Clearing the caller's handle makes a second delete harmless, since deleting null does
    // nothing.
    combiners.object = nullptr;
}

void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle combiners, const Glimmer::PropertySheet* sheet)
{
    // An invalid handle leaves the previous combiners, texture count and active program as they
    // were.
    if (!combiners.IsValid())
        return;
    const TextureCombinersGLES20& record = combiners.object->combiners;
    const int maxUnits = std::min(GetGraphicsCaps().maxTexUnits, static_cast<int>(kGLES20TextureUnits));
    // Only the stages that have a unit record are applied: the combiners may
    // hold more stages than there are units.
    const int count = std::min(record.count, maxUnits);
    m_State.textureCount = count;
    for (int unit = 0; unit < count; ++unit)
    {
        const Glimmer::TextureBinding& stage = record.stages[unit];
        ApplyStageTexEnvGLES(unit, stage, sheet);
        TextureUnitStateGLES20& unitState = m_State.textures[unit];
        const Vector4f color = ResolveVector(stage.constantColor, sheet);
        const float constant[4] = {color.x, color.y, color.z, color.w};
        CopyVector(unitState.constantColor, constant);
        unitState.colorCombiner = static_cast<int>(stage.combColor);
        unitState.alphaCombiner = static_cast<int>(stage.combAlpha);
    }
    for (int unit = count; unit < maxUnits; ++unit)
    {
        // Units past the last stage must stop asking for positions or normals, or the any-unit
        // queries would still report needs of the previous combiners.
        m_State.SetTexGenNeeds(unit, false, false);
    }
    // Combiners mean a fixed-function draw, so an active GLSL program is dropped. SetShaders has
    // to come after this call when a GLSL program is wanted.
    m_State.activeProgram = nullptr;
    ActivateTextureUnit(0);
}

void GfxDeviceGLES20::SetTexture(int unit, TextureID texture, TextureDimension dimension)
{
    assert(unit >= 0 && unit < kGLES20TextureUnits);
    if (unit < 0 || unit >= kGLES20TextureUnits)
        return;
    TextureUnitStateGLES20& record = m_State.textures[unit];
    // The unit is made active even when the bind below is skipped, because callers such as
    // SetTextureParams go on to act on the active unit.
    ActivateTextureUnit(unit);
    // The recorded texture is trusted only for units already in use; a unit at or above
    // textureCount is bound again even if the name matches.
    if (unit < m_State.textureCount && record.texture == texture)
        return;
    if (dimension == kTexDim2D)
        GetGlesApi().BindTexture(GL_TEXTURE_2D, static_cast<uint32_t>(texture));
    else if (dimension == kTexDimCUBE)
        GetGlesApi().BindTexture(GL_TEXTURE_CUBE_MAP, static_cast<uint32_t>(texture));
    // The count covers the highest unit set so far: binding unit 3 when the count is 1 raises it
    // to 4. It never shrinks here; SetTextureCombiners and ResetState set it anew.
    m_State.textureCount = std::max(m_State.textureCount, unit + 1);
    record.texture = texture;
    record.dimension = dimension;
    if (record.texGen == -1)
        record.texGen = 0;
    m_State.SetTexGenNeeds(unit, record.texGenNeedsPosition, record.texGenNeedsNormal);
}

void GfxDeviceGLES20::SetTextureParams(TextureID texture, TextureDimension dimension, int filter, int wrap,
                                       int anisoLevel, bool hasMipMap, bool)
{
    // GL sampling parameters belong to the bound texture, so it is bound on unit 0 first. That
    // replaces whatever unit 0 held, and the record follows.
    SetTexture(0, texture, dimension);
    ApplyTextureSamplingGLES(dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, filter, wrap, anisoLevel,
                             hasMipMap);
}

void GfxDeviceGLES20::SetTextureBias(int unit, float bias)
{
    assert(unit >= 0 && unit < kGLES20TextureUnits);
    if (unit < 0 || unit >= kGLES20TextureUnits)
        return;
    m_State.textures[unit].bias = bias;
}

void GfxDeviceGLES20::SetTextureTransform(int unit, TextureDimension, int texGen, bool identity, const float matrix[16])
{
    assert(unit >= 0 && unit < kGLES20TextureUnits);
    if (unit < 0 || unit >= kGLES20TextureUnits)
        return;
    m_State.SetTextureTransform(unit, m_State.textures[unit], texGen, identity, matrix, true);
}

void GfxDeviceGLES20::SetMaterialProperties(const MaterialPropertyLists& properties)
{
    // Both lists are copied and replace earlier ones, so the caller may release its memory at
    // once. They last until the next BeforeDrawCall.
    m_State.propertyEntries.assign(properties.entries, properties.entries + properties.entryCount);
    m_State.propertyValues.assign(properties.values, properties.values + properties.valueCount);
}

void GfxDeviceGLES20::SetShaders(Glimmer::GpuProgram* vertexProgram, Glimmer::GpuProgram* fragmentProgram,
                                 const Glimmer::PropertySheet* sheet)
{
    (void)fragmentProgram;
    const bool glsl = vertexProgram != nullptr && vertexProgram->GetGpuProgram() != nullptr &&
                      vertexProgram->GetGpuProgram()->GetKind() == GpuProgram::kKindGLSL;
    // A GLSL program covers both stages, so the vertex program alone stands for the pair. Null or
    // another kind selects the fixed-function path, which still uses the sheet.
    m_State.activeProgram = glsl ? vertexProgram : nullptr;
    m_State.activeSheet = sheet;
}

bool GfxDeviceGLES20::IsShaderActive(ShaderType) const
{
    return m_State.activeProgram != nullptr;
}

void GfxDeviceGLES20::DisableLights(int startLight)
{
    const int count = std::min(startLight, GetGraphicsCaps().maxLights);
    m_State.vertexLightCount = count;
    const BuiltinVectorIndices& indices = GetBuiltinVectorIndices();
    // Lights from the count upwards turn black, so the slots that BuildFixedFunctionState adds by
    // rounding contribute nothing. A start of 5 rounds up to 8 when the types are mixed, and
    // lights 5 to 7 are evaluated with zero colour.
    for (int light = std::max(count, 0); light < kGLES20Lights; ++light)
    {
        m_BuiltinParamValues.vectors[indices.lightColor[light]] = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
        m_BuiltinParamValues.vectors[indices.lightPosition[light]] = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);
    }
}

void GfxDeviceGLES20::SetLight(int light, const VertexLightParams& params)
{
    if (light < 0 || light >= kGLES20Lights)
        return;
    const BuiltinVectorIndices& indices = GetBuiltinVectorIndices();
    Vector4f* vectors = m_BuiltinParamValues.vectors;
    // Positions and directions are turned into eye space right here, so the view matrix must be
    // set before the lights; a later view change does not update them.
    const Matrix4x4f& view = m_State.viewMatrix;
    m_State.lightTypes[light] = params.type;

    if (params.spotAngle > 0.0F)
    {
        const Vector3f direction =
            view.MultiplyVector3(Vector3f(params.spotDirection[0], params.spotDirection[1], params.spotDirection[2]));
        vectors[indices.spotDirection[light]] = Vector4f(-direction.x, -direction.y, -direction.z, 0.0F);
    }
    else
        vectors[indices.spotDirection[light]] = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);

    const Vector3f position(params.position[0], params.position[1], params.position[2]);
    if (params.type == 1)
    {
        const Vector3f direction = view.MultiplyVector3(position);
        // The direction is negated so that it points towards the light, and w = 0 marks it as a
        // direction. Other light types store an eye-space point with w = 1.
        vectors[indices.lightPosition[light]] = Vector4f(-direction.x, -direction.y, -direction.z, 0.0F);
    }
    else
        vectors[indices.lightPosition[light]] = Vector4f(view.MultiplyPoint3(position), 1.0F);

    vectors[indices.lightColor[light]] = Vector4f(params.color[0], params.color[1], params.color[2], params.color[3]);

    if (params.spotAngle > 0.0F)
    {
        // The two terms are the cosine of half the angle and the reciprocal of the falloff range
        // up to the cosine of a quarter. At 60 degrees they are cos 30 = 0.866 and 1 / (0.966 -
        // 0.866), about 10. For a tiny angle both cosines can round to the same value, and then 1
        // replaces the division by zero.
        const float radians = params.spotAngle * 2.0F * static_cast<float>(M_PI) / 360.0F;
        const float cosHalf = std::cos(radians / 2.0F);
        const float difference = std::cos(radians / 4.0F) - cosHalf;
        vectors[indices.lightAtten[light]] =
            Vector4f(cosHalf, difference != 0.0F ? 1.0F / difference : 1.0F, params.quadAtten, 0.0F);
    }
    else
        vectors[indices.lightAtten[light]] = Vector4f(-1.0F, 1.0F, params.quadAtten, 0.0F);
}

void GfxDeviceGLES20::SetAmbient(const float ambient[4])
{
    CopyVector(m_State.ambient, ambient);
    m_BuiltinParamValues.vectors[GetBuiltinVectorIndices().lightModelAmbient] =
        Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]);
}

void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog)
{
    // Only recorded: the next draw puts the mode into the program key and the colour and
    // parameters into the built-in vectors.
    GetFogParamsForWrite() = fog;
}

void GfxDeviceGLES20::DisableFog()
{
    GfxFogParams& fog = GetFogParamsForWrite();
    if (fog.mode != kFogDisabled)
    {
        fog.mode = kFogDisabled;
        fog.density = 0.0F;
    }
}

void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    const uint32_t name = static_cast<uint32_t>(texture);
    GetGlesApi().DeleteTextures(1, &name);
    // GL may give the freed name to a new texture. A unit still recording the old name would then
    // make SetTexture skip a bind that is needed.
    ForgetDeletedTextureGLES(m_State.textures,
                             std::min(GetGraphicsCaps().maxTexUnits, static_cast<int>(kGLES20TextureUnits)), texture);
}

bool GfxDeviceGLES20::IsPositionRequiredForTexGen(int unit) const
{
    // Texgen belongs to the fixed-function path, so an active GLSL program has no such needs, and
    // neither does a unit out of use.
    if (unit < 0 || unit >= m_State.textureCount || m_State.activeProgram != nullptr)
        return false;
    const int texGen = m_State.textures[unit].texGen;
    return texGen == 2 || texGen == 3;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= m_State.textureCount || m_State.activeProgram != nullptr)
        return false;
    const int texGen = m_State.textures[unit].texGen;
    return texGen == 1 || texGen == 4 || texGen == 5;
}

bool GfxDeviceGLES20::IsPositionRequiredForTexGenAny() const
{
    // Answers from the mask over the units, which spares a loop over the per-unit query.
    return m_State.texGenPositionMask != 0 && m_State.activeProgram == nullptr;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGenAny() const
{
    return m_State.texGenNormalMask != 0 && m_State.activeProgram == nullptr;
}

void GfxDeviceGLES20::ReloadResources()
{
    RecreateAllVBOs();
    ReloadGfxResources(kGfxReloadRenderTextures | kGfxReloadShaders | kGfxReloadTextures);
    // The fixed-function programs are not rebuilt here; with the caches empty, the next draw that
    // needs one generates it in the new context.
    ClearFixedFunctionPrograms(true);
    m_State.renderTargetFramebuffer = 0;
    // Runs after the reloads, which bind objects of their own, so that the cached state describes
    // none of the lost or temporary bindings.
    ResetState(true);
}

void GfxDeviceGLES20::UseProgram(uint32_t program)
{
    // Repeated binds are filtered here, so calling glUseProgram elsewhere would leave boundProgram
    // wrong and a needed bind could be skipped.
    if (static_cast<int>(program) == m_State.boundProgram)
        return;
    GetGlesApi().UseProgram(program);
    m_State.boundProgram = static_cast<int>(program);
}

GfxDeviceGLES20* CreateGfxDeviceGLES20()
{
    // The order matters: the entry points must be loaded before GL can be queried for the
    // capabilities, and the device's constructor uses both.
    LoadGlesApi();
    InitGLES20Caps(GetGraphicsCaps());
    return new GfxDeviceGLES20();
}

void GLES2UseProgram(uint32_t program)
{
    GetGLES20Device().UseProgram(program);
}

void SetVertexColorsPresent(bool present)
{
    GetGLES20Device().SetVertexColorsPresent(present);
}

uint32_t GetRenderTargetFramebuffer()
{
    return GetGLES20Device().GetRenderTargetFramebuffer();
}

void DisableAllVertexAttributes()
{
    const GlesApi& gl = GetGlesApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The enable flags belong to the bound vertex array object, so object 0 is bound first;
    // otherwise the calls below would alter some buffer's saved setup.
    if (caps.gles2.hasVertexArrayObject && gl.BindVertexArray != nullptr)
        gl.BindVertexArray(0);
    gl.DisableVertexAttribArray(0);
    gl.DisableVertexAttribArray(2);
    gl.DisableVertexAttribArray(1);
    for (int unit = 0; unit < caps.maxTexUnits && 3 + unit < caps.gles2.maxAttributes; ++unit)
        gl.DisableVertexAttribArray(static_cast<uint32_t>(3 + unit));
    // Keeps the record of enabled attributes in step with GL; a stale mask could make a later draw
    // assume an array is still on.
    SetEnabledVertexAttributes(0);
}
