/*
 * Decides whether a pass can run, works out which vertex channels it reads and sets it up on the
 * device. CanApply creates the texture combiners on its first attempt that gets past the state
 * check, and ApplyPass hands them over when no fragment shader is active, so CanApply is expected
 * to run first. CalculateChannels completes the binding that ApplyPass returns when the render
 * state supplies none. Grab passes take a separate route: they need only render textures, and
 * applying one grabs the screen instead of preparing a draw.
 */
#include "External/glimmer/Library/Pass.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/GrabTextures.h"
#include "External/glimmer/Library/Program.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Glimmer
{
namespace
{
// The source name and line under which a bad light mode is logged.
const char* const kPassSource = "External/glimmer/Library/pass";
const int kInvalidLightModeLine = 494;

const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS",     "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
};

// Texture-coordinate generation that reads the normal instead of a uv set.
bool TexGenReadsNormal(int texGen)
{
    return texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
}

// Texture-coordinate components a pass can bind (5 to 12). Stages and texture
// parameters past these get no coordinates: the loops below stop before an
// index is turned into a component, which would leave the range of
// VertexComponent.
constexpr size_t kTexCoordComponentCount = kVertexCompTexCoord7 - kVertexCompTexCoord0 + 1;

// Ten stages are cut to eight, so the last index used is 7 and the highest component formed is
// kVertexCompTexCoord7.
size_t BoundTexCoordCount(size_t count)
{
    return std::min(count, kTexCoordComponentCount);
}

// The binding one texture coordinate set i needs for a property's texgen.
void BindTexCoordFor(ChannelBinding& binding, int texGen, int index)
{
    // Every set reads the same source, kShaderChannelTexCoord0; only the target moves with the
    // index. Object-space generation binds nothing here, as BindFixedFunction binds the position
    // in any case.
    if (TexGenReadsNormal(texGen))
        binding.Bind(kShaderChannelNormal, kVertexCompNormal);
    else if (texGen != kTexGenObject)
        binding.Bind(kShaderChannelTexCoord0, VertexComponent(kVertexCompTexCoord0 + index));
}

int TexGenOf(const PropertySheet* sheet, int name)
{
    FastPropertyName property;
    property.index = name;
    int dimension = -1;
    int texGen = -1;
    PropertySheet::GetTexEnvInfo(sheet, property, dimension, texGen);
    return texGen;
}
} // namespace

const char* GetLightModeName(int mode)
{
    return mode >= 0 && mode < kLightModeCount ? kLightModeNames[mode] : nullptr;
}

Pass::Pass(int kind) : m_Kind(kind)
{
}

Pass::~Pass()
{
    // The device made the combiners; without one installed they went with
    // it.
    if (m_Combiners.IsValid() && GetGfxDevicePtr() != nullptr)
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
}

void Pass::Release()
{
    // The object deletes itself, so it must come from new, and a caller may not touch it after
    // giving up its reference. The count is not atomic.
    if (--m_RefCount == 0)
        delete this;
}

int Pass::GetTag(int name) const
{
    const TagMap::const_iterator found = m_Tags.find(name);
    return found != m_Tags.end() ? found->second : -1;
}

int Pass::InitLightMode()
{
    // Interned on each call: the tag table is emptied at clean-up.
    const int kLightModeTag = InternTag("LIGHTMODE");
    const int kRequireOptionsTag = InternTag("REQUIREOPTIONS");
    int mode = m_State.lighting ? kLightModeVertex : kLightModeAlways;
    const int value = GetTag(kLightModeTag);
    if (value != -1)
    {
        const std::string text = GetTagName(value);
        // Once the tag exists, lighting no longer matters: a lit pass with an unknown value
        // becomes "ALWAYS", not "VERTEX".
        mode = kLightModeAlways;
        bool known = false;
        for (int index = 0; index < kLightModeCount && !known; ++index)
        {
            // Equal ids stand for equal text, so the value can be matched by id. The table index
            // becomes the mode, which ties the order of kLightModeNames to the LightMode enum.
            if (InternTag(kLightModeNames[index]) == value)
            {
                mode = index;
                known = true;
            }
        }
        if (!known)
            LogMessageString("Invalid lightMode: " + text, 0, kPassSource, kInvalidLightModeLine, kLogEngineError, 0,
                             0);
    }
    int softVegetation = 0;
    const int options = GetTag(kRequireOptionsTag);
    if (options != -1)
    {
        std::string text = GetTagName(options);
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        // A substring search, so the option is also found in a tag value that lists several.
        softVegetation = text.find("SOFTVEGETATION") != std::string::npos ? 1 : 0;
    }
    // "FORWARDBASE" with soft vegetation gives (4 << 16) | 1 = 262145, and GetLightMode shifts
    // that back to 4.
    m_LightModeWord = (mode << 16) | softVegetation;
    return mode;
}

bool Pass::CanApply(const PropertySheet* sheet)
{
    if (m_Kind == kKindGrab)
    {
        const GlimmerSeams& seams = GetGlimmerSeams();
        // A seam that is not set counts as disabled, or as zero render textures, so the grab pass
        // is refused.
        const bool enabled = seams.isRenderTextureEnabled != nullptr && seams.isRenderTextureEnabled();
        const int count = seams.getRenderTextureCount != nullptr ? seams.getRenderTextureCount() : 0;
        return enabled && count > 0;
    }
    if (!m_State.IsSupported())
        return false;
    // The first attempt decides for the life of the pass: sheets passed later do not cause new
    // combiners. An unsupported state returns above without counting as an attempt.
    if (m_CombinersTried)
        return m_Combiners.IsValid();
    // Combiners are told whether a vertex colour will be there. Lighting, a vertex program, an
    // explicit colour binding or colour material each suffice.
    bool hasVertexColor = m_State.lighting || m_State.programs[kShaderVertex] != nullptr ||
                          m_Channels.GetSourceForTarget(kVertexCompColor) != -1;
    if (!hasVertexColor)
        hasVertexColor = m_State.colorMaterial != 0;
    m_Combiners = GetGfxDevice().CreateTextureCombiners(int(m_Stages.size()), m_Stages.data(), sheet, hasVertexColor,
                                                        m_State.separateSpecular != 0);
    m_CombinersTried = true;
    return m_Combiners.IsValid();
}

void Pass::BindFixedFunction(const PropertySheet* sheet)
{
    m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (m_State.lighting)
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (m_State.colorMaterial != 0)
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
    for (size_t index = 0; index < BoundTexCoordCount(m_Stages.size()); ++index)
        BindTexCoordFor(m_Channels, TexGenOf(sheet, m_Stages[index].texEnvName), int(index));

    Program* fragment = m_State.programs[kShaderFragment];
    // A fragment program on its own still relies on fixed-function vertex processing, so the
    // coordinates for its textures have to be bound here.
    if (fragment == nullptr || m_State.programs[kShaderVertex] != nullptr)
        return;
    // All variants contribute, because the one to draw with depends on the global keywords at draw
    // time.
    for (int variant = 0; variant < fragment->GetVariantCount(); ++variant)
    {
        const GpuProgramParameters::TextureParameterArray& textures =
            fragment->GetVariant(variant)->GetParams(0).GetTextureParams();
        for (size_t index = 0; index < BoundTexCoordCount(textures.size()); ++index)
            BindTexCoordFor(m_Channels, TexGenOf(sheet, textures[index].m_Name), int(index));
    }
}

UInt32 Pass::CalculateChannels(const PropertySheet* sheet)
{
    // An empty target map means that nothing was bound explicitly. This is tested first, so the
    // fixed-function defaults apply even when the pass has a vertex program.
    if (m_Channels.GetTargetMap() == 0)
        BindFixedFunction(sheet);
    else if (m_State.programs[kShaderVertex] != nullptr)
        m_Channels.Unbind(kVertexCompTexCoord);
    else
    {
        const int source = m_Channels.GetSourceForTarget(kVertexCompTexCoord);
        if (source != -1)
        {
            for (size_t index = 0; index < BoundTexCoordCount(m_Stages.size()); ++index)
            {
                // The general texture-coordinate binding is spread over the stages that use plain
                // coordinates. With two such stages, its source feeds both kVertexCompTexCoord0
                // and the component after it. A stage with a generator, or without a texture
                // environment in the sheet, gets none.
                FastPropertyName property;
                property.index = m_Stages[index].texEnvName;
                const TexEnv* env = sheet != nullptr ? sheet->FindTexEnv(property) : nullptr;
                if (env != nullptr && env->GetTexGen() == kTexGenDisabled)
                    m_Channels.Bind(ShaderChannel(source), VertexComponent(kVertexCompTexCoord0 + int(index)));
            }
            // The general target goes only after the expansion and is not left beside the
            // per-stage ones.
            m_Channels.Unbind(kVertexCompTexCoord);
        }
        // The position is bound even when the explicit binding left it out.
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    return m_ProgramChannels | m_Channels.GetSourceMap();
}

const ChannelBinding* Pass::ApplyPass(const PropertySheet* sheet)
{
    if (m_Kind == kKindGrab)
    {
        GrabIntoTexture(m_GrabTextureName);
        return nullptr;
    }
    // The state is applied first, since the check below asks the device whether a fragment shader
    // is active as a result.
    const ChannelBinding* vertexBinding = m_State.Apply(sheet);
    GfxDevice& device = GetGfxDevice();
    if (!device.IsShaderActive(kShaderFragment))
        device.SetTextureCombiners(m_Combiners, sheet);
    // A binding supplied by the applied state takes precedence over the pass's own.
    return vertexBinding != nullptr ? vertexBinding : &m_Channels;
}
} // namespace Glimmer
