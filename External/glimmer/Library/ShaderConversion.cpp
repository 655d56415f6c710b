/*
 * Turns shader text into an IntShader. ParseShader parses the text, and BuildIntShader then walks
 * the parse tree from default properties through subshaders and passes to programs, building a
 * runtime object for each, and ends by resolving the fallback and the dependencies. As passes are
 * built, the property IDs used by their state are recorded in the SubShader that will hold them.
 * Messages gather in the one ShaderErrors that is passed along. A subshader with an unresolved
 * UsePass is dropped, and ParseShader returns null for a shader left with none.
 */
#include "External/glimmer/Library/ShaderConversion.h"

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/Program.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/SubShader.h"
#include "External/glimmer/Library/TexEnv.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Utilities/Format.h"

#include <cmath>
#include <string>

namespace Glimmer
{
namespace
{
void ReferenceFloat(SubShader& subShader, const FloatVal& value)
{
    subShader.AddReferencedProperty(value.nameID);
}

// The whole-vector property when there is one, else the components'.
void ReferenceVector(SubShader& subShader, const VectorVal& value)
{
    if (value.nameID != -1)
    {
        subShader.AddReferencedProperty(value.nameID);
        return;
    }
    ReferenceFloat(subShader, value.x);
    ReferenceFloat(subShader, value.y);
    ReferenceFloat(subShader, value.z);
    ReferenceFloat(subShader, value.w);
}

// Offset units become an integer depth bias by truncation, saturating.
int TruncateToInt(float value)
{
    // Converting NaN to int is undefined and NaN fails both comparisons below, so it is handled
    // first.
    if (std::isnan(value))
        return 0;
    // As a float this literal rounds to 2147483648, the first value an int cannot hold. The next
    // smaller float, 2147483520, still converts.
    if (value >= 2147483647.0F)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied.
    if (value <= -2147483648.0F)
        return -2147483647 - 1;
    // Rounds towards zero: 2.7 gives 2 and -2.7 gives -2.
    return int(value);
}

void BuildShaderState(const ParserState& parsed, ShaderState& state, SubShader& subShader)
{
    state.shininess = parsed.shininess;
    state.lighting = parsed.lighting ? 1 : 0;
    state.alphaToMask = parsed.alphaToMask ? 1 : 0;
    state.color = parsed.color;
    state.diffuse = parsed.diffuse;
    state.ambient = parsed.ambient;
    state.specular = parsed.specular;
    state.emission = parsed.emission;
    state.separateSpecular = parsed.separateSpecular ? 1 : 0;
    state.fogStart = parsed.fogStart;
    state.fogEnd = parsed.fogEnd;
    state.fogDensity = parsed.fogDensity;
    state.fogColor = parsed.fogColor;
    state.fogMode = parsed.fogMode;
    state.colorMaterial = parsed.colorMaterial;
    state.alphaRef = parsed.alphaRef;

    // A new state value that can name a property needs a line here as well, or the subshader's
    // list of referenced properties will miss it.
    ReferenceFloat(subShader, parsed.shininess);
    ReferenceVector(subShader, parsed.color);
    ReferenceVector(subShader, parsed.diffuse);
    ReferenceVector(subShader, parsed.ambient);
    ReferenceVector(subShader, parsed.specular);
    ReferenceVector(subShader, parsed.emission);
    ReferenceFloat(subShader, parsed.fogStart);
    ReferenceFloat(subShader, parsed.fogEnd);
    ReferenceFloat(subShader, parsed.fogDensity);
    ReferenceVector(subShader, parsed.fogColor);
    ReferenceFloat(subShader, parsed.alphaRef);

    // The blend, depth and raster settings go to the device as filled descriptors, and only the
    // returned objects are kept in state. Unlike the values above, they are not recorded as
    // referenced properties.
    GfxDevice& device = GetGfxDevice();
    GfxBlendState blend;
    blend.srcBlend = parsed.srcBlend;
    blend.dstBlend = parsed.dstBlend;
    blend.srcBlendAlpha = parsed.srcBlendAlpha;
    blend.dstBlendAlpha = parsed.dstBlendAlpha;
    blend.blendOp = parsed.blendOp;
    blend.blendOpAlpha = parsed.blendOpAlpha;
    blend.renderTargetWriteMask = parsed.colorMask;
    blend.alphaTest = parsed.alphaTest;
    // Held in state.alphaToMask too; both are set from the same parsed flag and must agree.
    blend.alphaToMask = parsed.alphaToMask ? 1 : 0;
    state.blendState = device.CreateBlendState(blend);

    GfxDepthState depth;
    depth.depthWrite = parsed.zWrite ? 1 : 0;
    depth.depthFunc = parsed.zTest;
    state.depthState = device.CreateDepthState(depth);

    GfxRasterState raster;
    raster.cullMode = parsed.cull;
    // The bias is a whole number, so 1.5 units become 1, while the slope factor stays a float.
    raster.depthBias = TruncateToInt(parsed.offsetUnits);
    raster.slopeScaledDepthBias = parsed.offsetFactor;
    state.rasterState = device.CreateRasterState(raster);
}

void RegisterValues(GpuProgramParameters& params, const std::vector<ParserSubProgram::ValueParameter>& values,
                    const std::vector<ParserSubProgram::MatrixParameter>& matrices)
{
    for (const ParserSubProgram::ValueParameter& value : values)
        params.AddVectorParam(value.index, value.componentCount, value.name.c_str());
    for (const ParserSubProgram::MatrixParameter& matrix : matrices)
        params.AddMatrixParam(matrix.index, matrix.name.c_str(), matrix.rowCount, 4);
    // Finalising sorts the values into their lists.
    params.GetValueParams();
}

GpuProgram* BuildGpuProgram(const ParserSubProgram& parsed, ShaderErrors& errors)
{
    // Tested before anything is allocated. BuildProgram passes a null result on to AddVariant
    // together with the keywords.
    if (!IsGpuProgramTextSupported(parsed.source))
        return nullptr;
    GpuProgram* variant = new GpuProgram(parsed.source, errors);
    ChannelBinding& channels = variant->GetChannels();
    // A target map of 0 means no channel is bound. The parsed bindings are then taken over, and if
    // they are empty too, the vertex position is bound so that the variant has at least one
    // channel.
    if (channels.GetTargetMap() == 0)
    {
        channels = parsed.channels;
        channels.RecomputeDirect();
        if (channels.GetTargetMap() == 0)
            channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    GpuProgramParameters& params = variant->GetParams(0);
    RegisterValues(params, parsed.values, parsed.matrices);
    // The members of the first constant buffer join the loose values in the same parameter block.
    if (!parsed.constantBuffers.empty())
        RegisterValues(params, parsed.constantBuffers.front().values, parsed.constantBuffers.front().matrices);
    for (const ParserSubProgram::TextureParameter& texture : parsed.textures)
        params.AddTextureParam(texture.unit, texture.name.c_str(), TextureDimension(texture.dimension));
    ::GpuProgram* program = variant->GetGpuProgram();
    // Counted once all textures are registered. A variant that needs too many units is kept but
    // marked: with a limit of 16, 16 textures pass and 17 do not. A null program leaves nothing to
    // mark.
    if (program != nullptr && int(params.GetTextureParams().size()) > GetGraphicsCaps().maxTexImageUnits)
        program->SetNotSupported(true);
    return variant;
}

Program* BuildProgram(const ParserProgram& parsed, ShaderErrors& errors)
{
    Program* program = new Program();
    for (const std::unique_ptr<ParserSubProgram>& subProgram : parsed.subPrograms)
    {
        // The 64-bit mask is handed over as two halves, the low one first. With only bit 33 set,
        // the low half is 0 and the high half is 2.
        const UInt64 keywords = subProgram->keywords.GetMask();
        program->AddVariant(BuildGpuProgram(*subProgram, errors), UInt32(keywords), UInt32(keywords >> 32));
    }
    return program;
}

Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors, SubShader& subShader)
{
    Pass* pass = new Pass(Pass::kKindNormal);
    BuildShaderState(parsed.state, pass->GetState(), subShader);
    pass->GetChannels() = parsed.state.channels;
    // The channels were just replaced by the parsed ones, so what is derived from them is computed
    // again before the programs add theirs below.
    pass->GetChannels().RecomputeDirect();
    for (const TagMap::value_type& tag : parsed.state.tags)
        pass->GetTags().insert(tag);
    pass->SetName(parsed.state.name);
    for (int slot = 0; slot < 3; ++slot)
    {
        // A slot the source gave no program is left as the new pass has it.
        if (parsed.programs[slot] == nullptr)
            continue;
        Program* program = BuildProgram(*parsed.programs[slot], errors);
        pass->AddProgramChannels(pass->GetState().SetProgram(slot, program));
        // Gives up the reference held since the program was made; program must not be used after
        // this.
        program->Release();
    }
    std::vector<TextureBinding>& stages = pass->GetStages();
    stages.reserve(parsed.stages.size());
    for (const ParserTextureStage& parsedStage : parsed.stages)
    {
        TextureBinding stage;
        stage.texEnvName = parsedStage.textureName;
        stage.matrixName = parsedStage.matrixName;
        subShader.AddReferencedProperty(parsedStage.matrixName);
        stage.combColor = parsedStage.colorCombiner;
        stage.combAlpha = parsedStage.alphaCombiner;
        // The constant is copied, and its properties are recorded, only when the source gave one;
        // otherwise the stage keeps the defaults of TextureBinding.
        if (parsedStage.hasConstantColor)
        {
            stage.constantColor = parsedStage.constantColor;
            stage.hasConstantColor = true;
            ReferenceVector(subShader, parsedStage.constantColor);
        }
        stages.push_back(stage);
    }
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(Pass::kKindGrab);
    pass->SetName(parsed.name);
    for (const TagMap::value_type& tag : parsed.tags)
        pass->GetTags().insert(tag);
    // With no texture name the setter is not called and the pass keeps its initial value.
    if (!parsed.textureName.empty())
        pass->SetGrabTextureName(FastPropertyName(parsed.textureName.c_str()).index);
    return pass;
}

// Appends the passes a "Shader/PASSNAME" reference names; the number
// appended.
int ResolveUsePass(const std::string& reference, SubShader& subShader, IntShader& shader, ShaderErrors& errors)
{
    // Split at the last slash, because shader names contain slashes themselves: "A/B/NAME" gives
    // shader "A/B" and pass "NAME". A slash in first place leaves no shader name and is an error
    // too.
    const size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.Add("UsePass: unable to separate shader/passname part in '" + reference + "'", -1);
        return 0;
    }
    // Any length: the name comes from asset data.
    const std::string shaderName = reference.substr(0, slash);
    const std::string passName = reference.substr(slash + 1);
    InstanceID instanceID = 0;
    // A null runtime shader is not found: also one whose parse is under way.
    const IntShader* used = GetGlimmerShaderByName(shaderName, instanceID);
    // Adds no message; the 0 makes BuildSubShader give up the subshader.
    if (used == nullptr)
        return 0;
    // Recorded before the pass is searched for, so the dependency stays even if no pass matches.
    if (instanceID != 0)
        shader.GetDependencyShaders().push_back(instanceID);
    if (used->GetSubShaderCount() == 0)
        return 0;
    int added = 0;
    // Only the first subshader of the used shader is searched.
    for (Pass* pass : used->GetSubShader(0).GetPasses())
    {
        // The match is exact, including case. Every pass of that name is added, so one reference
        // can bring in several.
        if (pass->GetName() != passName)
            continue;
        // The pass is now shared with the other shader's subshader, so it needs a reference of its
        // own here. A pass fresh from BuildPass is handed over with the one it was made with.
        pass->AddRef();
        subShader.AddPass(pass);
        ++added;
    }
    return added;
}

SubShader* BuildSubShader(const ParserSubShader& parsed, IntShader& shader, ShaderErrors& errors)
{
    SubShader* subShader = new SubShader();
    // Passes are added in source order, and those from a UsePass take its place in that order.
    for (const std::unique_ptr<ParserBasePass>& parsedPass : parsed.passes)
    {
        switch (parsedPass->kind)
        {
        case ParserBasePass::kPass:
            subShader->AddPass(BuildPass(static_cast<const ParserPass&>(*parsedPass), errors, *subShader));
            break;
        case ParserBasePass::kGrabPass:
            subShader->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*parsedPass)));
            break;
        case ParserBasePass::kUsePass:
            // One unresolved reference gives up the whole subshader, not just that pass.
            // Dependencies already recorded in shader stay there.
            if (ResolveUsePass(static_cast<const ParserUsePass&>(*parsedPass).useName, *subShader, shader, errors) == 0)
            {
                delete subShader;
                return nullptr;
            }
            break;
        }
    }
    for (const TagMap::value_type& tag : parsed.tags)
        subShader->GetTags().insert(tag);
    subShader->SetLOD(parsed.lod);
    return subShader;
}

PropertySheet* BuildDefaultProperties(const ParserShader& parsed)
{
    PropertySheet* sheet = new PropertySheet();
    for (const ParserProperty& property : parsed.properties)
    {
        const FastPropertyName name(property.name.c_str());
        const Vector4f vector(property.values[0], property.values[1], property.values[2], property.values[3]);
        switch (property.kind)
        {
        case ParserProperty::kColor:
            // Colours and vectors share one map; the mark is what tells them apart later.
            sheet->MarkColorProperty(name);
            sheet->SetVector(name, vector);
            break;
        case ParserProperty::kVector:
            sheet->SetVector(name, vector);
            break;
        case ParserProperty::kFloat:
        case ParserProperty::kRange:
            sheet->SetFloat(name, property.values[0]);
            break;
        case ParserProperty::kTexture:
        {
            // Used for the companions it connects: the environment it made is replaced below by
            // one built from the parsed settings, while the entry keeps its companion pointers.
            PropertySheet::TexEnvProperty& entry = sheet->GetOrCreateTexEnvEntry(name);
            TexEnv* env = new TexEnv(property.texEnv);
            env->SetOwnerSheet(sheet);
            // The replacement has to be given the sheet's "_ST" pointer, since only the entry knew
            // it.
            env->SetScaleOffsetValue(entry.scaleOffsetValue);
            delete entry.texEnv;
            // entry refers into the sheet's map, so this hands the new environment to the sheet,
            // which deletes it in its destructor.
            entry.texEnv = env;
            break;
        }
        default:
            break;
        }
    }
    return sheet;
}
} // namespace

IntShader* BuildIntShader(const ParserShader& parsed, ShaderErrors& errors)
{
    IntShader* shader = new IntShader();
    // A shader naming itself is reported and gets no fallback name, so it cannot lead back to
    // itself. An empty name is not treated as a match.
    if (!parsed.fallbackName.empty() && parsed.fallbackName == parsed.name)
        errors.Add(Format("can't fallback to the same shader name '%s'", parsed.name.c_str()), 0, true);
    else
        shader->SetFallbackName(parsed.fallbackName);
    shader->GetDependencies() = parsed.dependencies;
    shader->SetDefaultProperties(BuildDefaultProperties(parsed));
    for (const std::unique_ptr<ParserSubShader>& parsedSubShader : parsed.subShaders)
    {
        // Null means the subshader was dropped, so the shader may hold fewer subshaders than were
        // parsed.
        if (SubShader* subShader = BuildSubShader(*parsedSubShader, *shader, errors))
            shader->AddSubShader(subShader);
    }
    // Comes after the shader's own subshaders are in. ParseShader counts subshaders only
    // afterwards, so any gained here would count too.
    shader->ResolveFallback();
    shader->ResolveDependencies(errors);
    return shader;
}

// The parse tree is left in parsed, also when null is returned after parsing, so the caller can
// still read it. A returned shader belongs to the caller.
IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<ParserShader>& parsed, ShaderErrors& errors,
                       int apiCode)
{
    errors.Clear();
    parsed = ParseShaderText(text, length, apiCode, errors);
    // Parse errors stop the work before anything is built. Errors added during the build do not
    // fail the shader by themselves; only having no subshaders does.
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    IntShader* shader = BuildIntShader(*parsed, errors);
    if (shader->GetSubShaderCount() == 0)
    {
        // A shader with its fallback switched off may end up with no subshaders without a message,
        // but the result is still null.
        if (!parsed->fallbackOff)
            errors.Add("No subshaders can run on this graphics card", -1, true);
        delete shader;
        return nullptr;
    }
    return shader;
}
} // namespace Glimmer
