/*
 * Turns texture, combiner, light, material and fog requests into GL calls, leaving out many of
 * them by comparing with the values last sent, kept in m_State and in the device's fog record.
 * Texture transforms are only stored when set; BeforeDrawCall loads them into GL's texture
 * matrices before a draw. Combiners are checked once in CreateTextureCombiners and applied by
 * SetTextureCombiners, which also switches off the units a pass does not use. The stored values
 * must match what GL holds, so where GL changes a value by itself the stored copy is marked as not
 * cached.
 */
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"

#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles11/HelpersGLES.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"
#include "Runtime/GfxDevice/opengles20/StageTexEnvGLES.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>

// The fixed-function state of the OpenGL ES 1.1 device: texture units and
// their combiners, texture-coordinate generation through the texture matrix,
// lights, material and fog.

using namespace gles1;

namespace
{
const uint32_t kFogModes[] = {GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2};
// Indexed by the two-bit source fields of a combiner word.
const uint32_t kCombinerSources[] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
const uint32_t kCombinerOperands[] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
// Indexed by the same two-bit code as kCombinerOperands. GL accepts only alpha operands in the
// alpha combiner, so the colour forms fall back to their alpha counterparts.
const uint32_t kAlphaOperands[] = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// Indexed by the operation field of a combiner word in its two-argument form.
const uint32_t kCombinerOperations[] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                        GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};

// The record behind a TextureCombinersHandle of this device: the stage count
// and the pass's stages (owned by the pass).
struct TextureCombinersGLES
{
    int count = 0;
    // Borrowed: the pass must keep its stages alive as long as the handle is in use.
    const Glimmer::TextureBinding* stages = nullptr;
};

TextureCombinersGLES* GetCombiners(TextureCombinersHandle handle)
{
    return reinterpret_cast<TextureCombinersGLES*>(handle.object);
}
} // namespace

// Every texture is bound as GL_TEXTURE_2D: the fixed-function pipeline has no
// other target.
void GfxDeviceGLES::SetTexture(int unit, TextureID texture, TextureDimension)
{
    if (unit < 0 || unit >= kGLESTextureUnits)
        return;
    TextureUnitStateGLES& record = m_State.textures[unit];
    // Done even when the texture is already bound, because SetTextureParams goes on to set
    // sampling state through the active unit.
    ActivateTextureUnit(unit);
    if (record.enabled && record.texture == texture)
        return;
    const GlesApi& gl = GetGlesApi();
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, static_cast<uint32_t>(texture));
    record.enabled = true;
    record.texture = texture;
    // SetTextureCombiners withdraws a unit's generation needs when it switches the unit off, so
    // they are registered again when the unit comes back.
    m_State.SetTexGenNeeds(unit, record.texGenNeedsPosition, record.texGenNeedsNormal);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dimension, int filter, int wrap,
                                     int anisoLevel, bool hasMipMap, bool)
{
    // GL sets sampling parameters on the bound texture, so it is bound first. This replaces
    // whatever unit 0 held, and the unit's record follows.
    SetTexture(0, texture, dimension);
    ApplyTextureSamplingGLES(GL_TEXTURE_2D, filter, wrap, anisoLevel, hasMipMap);
}

void GfxDeviceGLES::SetTextureBias(int unit, float bias)
{
    if (unit < 0 || unit >= kGLESTextureUnits)
        return;
    TextureUnitStateGLES& record = m_State.textures[unit];
    if (bias == record.bias)
        return;
    if (GetGraphicsCaps().hasMipLevelBias)
        GetGlesApi().TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    // The value is recorded without the extension too, so asking for it again returns early.
    record.bias = bias;
}

void GfxDeviceGLES::SetTextureTransform(int unit, TextureDimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kGLESTextureUnits)
        return;
    // The cube modes are refused at the draw (BeforeDrawCall).
    m_State.SetTextureTransform(unit, m_State.textures[unit], texGen, identity, matrix, false);
}

bool GfxDeviceGLES::IsPositionRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= kGLESTextureUnits)
        return false;
    const TextureUnitStateGLES& record = m_State.textures[unit];
    // Mode 2 sends positions through the texture matrix alone, mode 3 through the world-view
    // matrix first. Mode 1 is the one that reads normals. A disabled unit needs neither.
    return record.enabled && (record.texGen == 2 || record.texGen == 3);
}

bool GfxDeviceGLES::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= kGLESTextureUnits)
        return false;
    const TextureUnitStateGLES& record = m_State.textures[unit];
    return record.enabled && record.texGen == 1;
}

bool GfxDeviceGLES::IsPositionRequiredForTexGenAny() const
{
    return m_State.texGenPositionMask != 0;
}

bool GfxDeviceGLES::IsNormalRequiredForTexGenAny() const
{
    return m_State.texGenNormalMask != 0;
}

// Texture-coordinate generation through the texture matrix: the arrays feed
// normals (sphere map) or positions (eye linear) as coordinates, and the
// matrix maps them as GL's own generation would.
void GfxDeviceGLES::BeforeDrawCall(bool)
{
    const GlesApi& gl = GetGlesApi();
    const int units = TextureUnitLimit();
    bool modeChanged = false;
    for (int unit = 0; unit < units; ++unit)
    {
        TextureUnitStateGLES& record = m_State.textures[unit];
        if (!record.enabled)
            continue;
        ActivateTextureUnit(unit);
        if (record.texGen == 0 || record.texGen == 2)
        {
            // Nothing to load when the wanted matrix is the identity and GL already holds it.
            // identityMatrix is the wish, glIdentityMatrix what was last loaded.
            if (record.identityMatrix && record.glIdentityMatrix)
                continue;
            gl.MatrixMode(GL_TEXTURE);
            modeChanged = true;
            if (record.identityMatrix)
                gl.LoadIdentity();
            else
                gl.LoadMatrixf(record.matrix.GetPtr());
            record.glIdentityMatrix = record.identityMatrix;
            continue;
        }
        // A generated matrix is about to replace GL's, so a later return to mode 0 with an
        // identity matrix must load it again instead of taking the shortcut above.
        record.glIdentityMatrix = false;
        Matrix4x4f worldView;
        // Built from the view and world matrices current at this draw, which is why generated
        // coordinates cannot be settled when the transform is set.
        MultiplyMatrices4x4_NEON(&m_State.viewMatrix, &m_State.worldMatrix, &worldView);
        if (record.texGen == 1)
        {
            Matrix4x4f result;
            ComputeSphereMapMatrixGLES(worldView, record.matrix, result);
            gl.MatrixMode(GL_TEXTURE);
            modeChanged = true;
            gl.LoadMatrixf(result.GetPtr());
        }
        else if (record.texGen == 3)
        {
            Matrix4x4f result;
            // The position goes to eye space first and through the unit's own matrix second;
            // swapping the operands would apply them the other way round.
            MultiplyMatrices4x4_NEON(&record.matrix, &worldView, &result);
            gl.MatrixMode(GL_TEXTURE);
            modeChanged = true;
            gl.LoadMatrixf(result.GetPtr());
        }
        else if (record.texGen == 4 || record.texGen == 5)
        {
            gl.MatrixMode(GL_TEXTURE);
            modeChanged = true;
            // The draw is not stopped: it goes on with untransformed coordinates and an error in
            // the log.
            gl.LoadIdentity();
            ErrorString("TexGen cube modes are not supported by OpenGLES!");
        }
    }
    // Puts the modelview mode back, so that a later modelview load does not land in a texture
    // matrix. Skipped when no unit changed the mode.
    if (modeChanged)
        gl.MatrixMode(GL_MODELVIEW);
}

// Checks that this device can run the stages and wraps them in a new record. A handle returned
// without an object means refusal. The record holds the stages pointer, not a copy, and
// DeleteTextureCombiners frees the record but not the stages.
TextureCombinersHandle GfxDeviceGLES::CreateTextureCombiners(int count, const Glimmer::TextureBinding* stages,
                                                             const Glimmer::PropertySheet* sheet, bool, bool)
{
    TextureCombinersHandle handle;
    if (count > TextureUnitLimit() || count < 0)
        return handle;
    const GfxDeviceSeams& seams = GetGfxDeviceSeams();
    for (int stage = 0; stage < count; ++stage)
    {
        const uint32_t color = stages[stage].combColor;
        // In the three-argument form the decoder reads nothing from bits 13 and 14, so a colour
        // word with either of them set is refused: 0x8000 passes, 0xA000 does not.
        if ((color & 0x8000u) != 0 && (color & 0x6000u) != 0)
            return handle;
        Glimmer::TexEnv* env = seams.getSheetTexEnv != nullptr
                                   ? seams.getSheetTexEnv(sheet, stages[stage].texEnvName, TextureDimension(kTexDimAny))
                                   : nullptr;
        // Only an environment that is found can fail the stage; without the seam, or with no
        // environment under that name, the stage is accepted.
        if (env != nullptr && !IsTextureDimensionSupported(env->GetTexDim()))
            return handle;
    }
    handle.object = reinterpret_cast<TextureCombinersBase*>(new TextureCombinersGLES{count, stages});
    return handle;
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    // Deleting a null record does nothing, so a handle already emptied here can be passed again.
    delete GetCombiners(combiners);
    combiners.object = nullptr;
}

// Applies the pass's stages to the first units and switches the remaining ones off: with one stage
// and a limit of two units, unit 0 is set up and unit 1 disabled. A handle without a record
// changes no stage.
void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle combiners, const Glimmer::PropertySheet* sheet)
{
    const GlesApi& gl = GetGlesApi();
    const TextureCombinersGLES* record = GetCombiners(combiners);
    // Inside the vertex-lit loop's run of entries the same combiners with
    // the same sheet are still in place.
    bool (*loopActive)() = GetGfxDeviceSeams().isVertexLitLoopActive;
    const bool reuse = loopActive != nullptr && combiners.object == m_State.lastCombiners.object &&
                       sheet == m_State.lastCombinerSheet && loopActive();
    if (!reuse && record != nullptr)
    {
        m_State.lastCombiners = combiners;
        m_State.lastCombinerSheet = sheet;
        const int units = TextureUnitLimit();
        // The record was checked against the limit on creation; the minimum keeps the loop within
        // the units either way.
        const int count = std::min(record->count, units);
        for (int unit = 0; unit < count; ++unit)
        {
            const Glimmer::TextureBinding& stage = record->stages[unit];
            ApplyStageTexEnvGLES(unit, stage, sheet);
            // The constant colour and the combiner calls act on GL's active unit, so it is
            // selected before them.
            ActivateTextureUnit(unit);
            if (stage.hasConstantColor)
            {
                // The colour may name a material property, so it is resolved against the sheet now
                // and sent without a comparison.
                const Vector4f color = ResolveVector(stage.constantColor, sheet);
                const float values[4] = {color.x, color.y, color.z, color.w};
                gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, values);
            }
            ApplyCombinerGLES(unit, stage.combColor, stage.combAlpha);
        }
        for (int unit = count; unit < units; ++unit)
        {
            TextureUnitStateGLES& state = m_State.textures[unit];
            if (!state.enabled)
                continue;
            ActivateTextureUnit(unit);
            gl.Disable(GL_TEXTURE_2D);
            // The texture name stays in the record, but with enabled cleared SetTexture binds it
            // again instead of treating it as current.
            state.enabled = false;
            m_State.SetTexGenNeeds(unit, false, false);
        }
    }
    // Unit 0 is left active on every path, including the reuse one.
    ActivateTextureUnit(0);
}

// Word layout: bits 0-1 source and 2-7 operand of argument 1, 8-15 the
// operation (bit 15 a three-argument form), 16-17 source and 18-23 operand
// of argument 0, 24-31 the scale.
void GfxDeviceGLES::ApplyCombinerGLES(int unit, uint32_t colorWord, uint32_t alphaWord)
{
    const GlesApi& gl = GetGlesApi();
    TextureUnitStateGLES& record = m_State.textures[unit];
    struct Decoded
    {
        uint32_t operation;
        uint32_t sources[3];
        int operands[3];
        bool threeArguments;
        float scale;
    };
    // Splits a word into GL values. 0x01010100 gives operation 1 (GL_MODULATE), argument 0 from
    // source 1 (GL_TEXTURE), argument 1 from source 0 (GL_PREVIOUS), both with operand 0 and scale
    // 1.
    auto decode = [](uint32_t word)
    {
        Decoded d{};
        d.threeArguments = (word & 0x8000u) != 0;
        d.sources[0] = kCombinerSources[(word >> 16) & 3];
        d.operands[0] = static_cast<int>((word >> 18) & 3);
        d.sources[1] = kCombinerSources[word & 3];
        d.operands[1] = static_cast<int>((word >> 2) & 3);
        if (d.threeArguments)
        {
            d.operation = GL_INTERPOLATE;
            // Argument 2 is the weight: the result is argument 0 where it is 1 and argument 1
            // where it is 0. An operand field of 0 turns into 1, and 2 into 3.
            d.sources[2] = kCombinerSources[(word >> 8) & 3];
            // Bit 10 forced on: the third operand is always an alpha form.
            d.operands[2] = static_cast<int>(((word >> 10) & 7) | 1) & 3;
        }
        else
            d.operation = TranslateGLES(kCombinerOperations, static_cast<int>((word >> 8) & 0x7F));
        d.scale = static_cast<float>(word >> 24);
        return d;
    };
    // The whole word is the cache key, so one changed bit sends the complete colour state again.
    if (static_cast<int>(colorWord) != record.colorCombiner)
    {
        const Decoded d = decode(colorWord);
        // Only the colour part selects GL_COMBINE; the alpha part below relies on the mode being
        // set already.
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<int>(d.operation));
        const uint32_t sourceNames[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
        const uint32_t operandNames[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
        // The third source and operand are filled only in the three-argument form, so the
        // two-argument form must not send them.
        for (int argument = 0; argument < (d.threeArguments ? 3 : 2); ++argument)
        {
            gl.TexEnvi(GL_TEXTURE_ENV, sourceNames[argument], static_cast<int>(d.sources[argument]));
            gl.TexEnvi(GL_TEXTURE_ENV, operandNames[argument],
                       static_cast<int>(kCombinerOperands[d.operands[argument]]));
        }
        gl.TexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, d.scale);
        record.colorCombiner = static_cast<int>(colorWord);
        if (d.operation == GL_DOT3_RGB || d.operation == GL_DOT3_RGBA)
        {
            record.alphaCombiner = static_cast<int>(alphaWord);
            return;
        }
    }
    if (static_cast<int>(alphaWord) != record.alphaCombiner)
    {
        const Decoded d = decode(alphaWord);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<int>(d.operation));
        const uint32_t sourceNames[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
        const uint32_t operandNames[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
        for (int argument = 0; argument < (d.threeArguments ? 3 : 2); ++argument)
        {
            gl.TexEnvi(GL_TEXTURE_ENV, sourceNames[argument], static_cast<int>(d.sources[argument]));
            // Same operand codes as the colour part, but looked up in the alpha table.
            gl.TexEnvi(GL_TEXTURE_ENV, operandNames[argument], static_cast<int>(kAlphaOperands[d.operands[argument]]));
        }
        gl.TexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, d.scale);
        record.alphaCombiner = static_cast<int>(alphaWord);
    }
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const uint32_t name = static_cast<uint32_t>(texture);
    GetGlesApi().DeleteTextures(1, &name);
    // GL may hand out a deleted name again. If a unit still recorded it, SetTexture would take the
    // new texture for the old one and skip the bind.
    ForgetDeletedTextureGLES(m_State.textures, TextureUnitLimit(), texture);
}

void GfxDeviceGLES::SetFFLighting(bool on, bool, int colorMaterialMode)
{
    const GlesApi& gl = GetGlesApi();
    if (static_cast<int>(on) != m_State.lighting)
    {
        if (on)
            gl.Enable(GL_LIGHTING);
        else
            gl.Disable(GL_LIGHTING);
        m_State.lighting = on ? 1 : 0;
    }
    if (colorMaterialMode != m_State.colorMaterial)
    {
        // Modes other than 0 and 2 are reported, yet colour material is still enabled for them.
        if (colorMaterialMode != 0 && colorMaterialMode != 2)
            ErrorString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
        if (colorMaterialMode != 0)
            gl.Enable(GL_COLOR_MATERIAL);
        else
        {
            gl.Disable(GL_COLOR_MATERIAL);
            // While colour material was on, GL overwrote the material's ambient and diffuse with
            // vertex colours. The stored values no longer match, so SetMaterial has to send them
            // again.
            MarkNotCached(m_State.matAmbient);
            MarkNotCached(m_State.matDiffuse);
        }
        m_State.colorMaterial = colorMaterialMode;
    }
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    const GlesApi& gl = GetGlesApi();
    DeviceStateGLES& s = m_State;
    // Ambient, specular and emission are sent opaque.
    auto sendOpaque = [&gl](float cache[4], const float value[4], uint32_t name)
    {
        if (SameVector(value, cache))
            return;
        const float opaque[4] = {value[0], value[1], value[2], 1.0F};
        CopyVector(cache, opaque);
        gl.Materialfv(GL_FRONT_AND_BACK, name, cache);
    };
    sendOpaque(s.matAmbient, ambient, GL_AMBIENT);
    if (!SameVector(diffuse, s.matDiffuse))
    {
        CopyVector(s.matDiffuse, diffuse);
        gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, s.matDiffuse);
    }
    sendOpaque(s.matSpecular, specular, GL_SPECULAR);
    sendOpaque(s.matEmissive, emissive, GL_EMISSION);
    if (shininess != s.matShininess)
    {
        s.matShininess = shininess;
        // GL's exponent runs from 0 to 128: 0.5 becomes 64, and 2 is held at 128. The stored value
        // is the one before clamping.
        gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(shininess, 0.0F, 1.0F) * 128.0F);
    }
    // Colour material overwrites these from the vertex colours.
    if (s.colorMaterial == 1)
        MarkNotCached(s.matEmissive);
    else if (s.colorMaterial == 0 || s.colorMaterial == 2)
    {
        MarkNotCached(s.matAmbient);
        MarkNotCached(s.matDiffuse);
    }
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    if (SameVector(ambient, m_State.ambient))
        return;
    GetGlesApi().LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    CopyVector(m_State.ambient, ambient);
}

// Sets one light up completely. Only the enable state, the attenuation and the spot shape are
// compared with stored values; position, direction and colours are sent on each call.
void GfxDeviceGLES::SetLight(int light, const VertexLightParams& params)
{
    if (light < 0 || light >= kGLESLights)
        return;
    const GlesApi& gl = GetGlesApi();
    LightStateGLES& cache = m_State.lights[light];
    const uint32_t name = GL_LIGHT0 + static_cast<uint32_t>(light);
    if (cache.enabled != 1)
    {
        gl.Enable(name);
        cache.enabled = 1;
    }
    // GL transforms the position and the spot direction by the modelview matrix in force at the
    // call, so equal numbers can still mean a different light and are not cached.
    if (params.position[3] != 0.0F)
        gl.Lightfv(name, GL_POSITION, params.position);
    else
    {
        // A fourth component of 0 marks a directional light. GL wants the vector towards the
        // light, so the direction is negated: (0, -1, 0) is sent as (0, 1, 0).
        const float direction[4] = {-params.position[0], -params.position[1], -params.position[2], 0.0F};
        gl.Lightfv(name, GL_POSITION, direction);
    }
    if (params.spotAngle != -1.0F)
        gl.Lightfv(name, GL_SPOT_DIRECTION, params.spotDirection);
    gl.Lightfv(name, GL_DIFFUSE, params.color);
    gl.Lightfv(name, GL_SPECULAR, params.color);
    // Lights add no ambient of their own; SetAmbient supplies it through the light model.
    static const float kBlack[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    gl.Lightfv(name, GL_AMBIENT, kBlack);
    if (params.quadAtten != cache.quadAtten)
    {
        // With the linear term at GL's default of 0, brightness falls as 1 / (1 + quadAtten × d²):
        // 0.25 at distance 2 gives one half.
        gl.Lightf(name, GL_CONSTANT_ATTENUATION, 1.0F);
        gl.Lightf(name, GL_QUADRATIC_ATTENUATION, params.quadAtten);
        cache.quadAtten = params.quadAtten;
    }
    if (params.spotAngle != cache.spotAngle)
    {
        // An angle of -1 means no spot, and a cutoff of 180 is GL's value for light in all
        // directions.
        if (params.spotAngle == -1.0F)
            gl.Lightf(name, GL_SPOT_CUTOFF, 180.0F);
        else
        {
            // GL's cutoff is half the cone: an angle of 60 gives a cutoff of 30 and an exponent of
            // 18 - 6 = 12, so narrower cones fall off more sharply.
            gl.Lightf(name, GL_SPOT_CUTOFF, params.spotAngle * 0.5F);
            gl.Lightf(name, GL_SPOT_EXPONENT, 18.0F - 0.1F * params.spotAngle);
        }
        cache.spotAngle = params.spotAngle;
    }
}

void GfxDeviceGLES::DisableLights(int startLight)
{
    const GlesApi& gl = GetGlesApi();
    static const float kBlack[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    // Bounded by the light records as well as by the hardware limit, so a larger hardware count
    // cannot index past them.
    const int end = std::min(GetGraphicsCaps().maxLights, static_cast<int>(kGLESLights));
    for (int light = std::max(startLight, 0); light < end; ++light)
    {
        LightStateGLES& cache = m_State.lights[light];
        if (cache.enabled != 1)
            continue;
        const uint32_t name = GL_LIGHT0 + static_cast<uint32_t>(light);
        // Needs no note in the record, since SetLight sends the diffuse colour each time.
        gl.Lightfv(name, GL_DIFFUSE, kBlack);
        gl.Disable(name);
        cache.enabled = 0;
    }
}

// Sends only the fog values that differ from the device's fog record, updating each field as its
// value goes out.
void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    const GlesApi& gl = GetGlesApi();
    GfxFogParams& cache = GetFogParamsForWrite();
    if (fog.mode != cache.mode)
    {
        gl.Fogx(GL_FOG_MODE, static_cast<int>(TranslateGLES(kFogModes, fog.mode)));
        // Enabling on a mode change is enough: DisableFog stores kFogDisabled, so the next real
        // mode differs and switches fog on again.
        gl.Enable(GL_FOG);
        cache.mode = fog.mode;
    }
    if (fog.start != cache.start)
    {
        gl.Fogf(GL_FOG_START, fog.start);
        cache.start = fog.start;
    }
    if (fog.end != cache.end)
    {
        gl.Fogf(GL_FOG_END, fog.end);
        cache.end = fog.end;
    }
    if (fog.density != cache.density)
    {
        gl.Fogf(GL_FOG_DENSITY, fog.density);
        cache.density = fog.density;
    }
    const float color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
    const float cached[4] = {cache.color.r, cache.color.g, cache.color.b, cache.color.a};
    if (!SameVector(color, cached))
    {
        gl.Fogfv(GL_FOG_COLOR, color);
        cache.color = fog.color;
    }
}

void GfxDeviceGLES::DisableFog()
{
    GfxFogParams& cache = GetFogParamsForWrite();
    if (cache.mode == kFogDisabled)
        return;
    const GlesApi& gl = GetGlesApi();
    // The density is zeroed in GL and in the record together, so the next EnableFog with another
    // density sends it.
    gl.Fogf(GL_FOG_DENSITY, 0.0F);
    gl.Disable(GL_FOG);
    cache.mode = kFogDisabled;
    cache.density = 0.0F;
}
