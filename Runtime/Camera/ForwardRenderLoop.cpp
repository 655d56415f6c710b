#include "Runtime/Camera/ForwardRenderLoop.h"

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
constexpr size_t kLightBufferBytes = 8192;
constexpr float kFadeTolerance = 0.000001F;
constexpr float kInvScaleTolerance = 0.000001F;
constexpr float kLODFadeTolerance = 0.0625F;
// How many passes ahead the draw asks for a pass's entry, and for its node
// and renderer (PrefetchPassData).
constexpr size_t kEntryPrefetchDistance = 48;
constexpr size_t kPrefetchDistance = 16;

int PassIndexOf(UInt32 key)
{
    return int(key & ForwardRenderLoop::kPassIndexMask);
}

int LightModeOf(UInt32 key)
{
    return int((key >> ForwardRenderLoop::kLightModeShift) & 0xFF);
}

// Bit for bit.
[[gnu::always_inline]] inline bool SameBits(const Vector4f& a, const Vector4f& b)
{
    return std::bit_cast<UInt32>(a.x) == std::bit_cast<UInt32>(b.x) &&
           std::bit_cast<UInt32>(a.y) == std::bit_cast<UInt32>(b.y) &&
           std::bit_cast<UInt32>(a.z) == std::bit_cast<UInt32>(b.z) &&
           std::bit_cast<UInt32>(a.w) == std::bit_cast<UInt32>(b.w);
}

bool SameLights(const ObjectLightSet* a, const ObjectLightSet* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return std::memcmp(a->sh, b->sh, sizeof(a->sh)) == 0 && a->mainLight == b->mainLight &&
           a->additionalCount == b->additionalCount && a->vertexCount == b->vertexCount &&
           std::fabs(a->additionalFade - b->additionalFade) < kFadeTolerance &&
           std::fabs(a->vertexFade - b->vertexFade) < kFadeTolerance &&
           std::equal(a->GetLights(), a->GetLights() + a->additionalCount + a->vertexCount, b->GetLights());
}

// Whether SetInverseScaleAndLODFade (lodFade, invScale) would change
// nothing: the device's "orvex_Scale", whose w is the inverse scale it was
// last given, already holds (0, 0, lodFade, invScale) bit for bit, and the
// LOD-fade keyword is already on or off as it would set it. Neighbouring
// passes mostly draw objects of one scale that are not fading.
[[gnu::always_inline]] inline bool InverseScaleAndLODFadeSet(const GfxDevice& device, const ShaderKeywordSet& keywords,
                                                             UInt64 lodFadeBit, float lodFade, float invScale)
{
    static_assert(std::endian::native == std::endian::little);
    // Compared as two 64-bit halves read from the device: x and y zero, z
    // and w the fade's and the scale's bits.
    UInt64 halves[2];
    std::memcpy(halves, &device.GetBuiltinParamValues().vectors[kShaderVecScale], sizeof(halves));
    const UInt64 fadeAndScale =
        UInt64(std::bit_cast<UInt32>(lodFade)) | (UInt64(std::bit_cast<UInt32>(invScale)) << 32);
    return halves[0] == 0 && halves[1] == fadeAndScale &&
           ((keywords.GetMask() & lodFadeBit) != 0) == (lodFade != kNoLODFade);
}

// An entry's shader and lightmap flag (its lightmap byte below 254) in one
// word, the flag in the pointer's lowest bit.
uintptr_t ShaderTagOf(const RenderObjectEntry& entry)
{
    static_assert(alignof(Shader) >= 2);
    return reinterpret_cast<uintptr_t>(entry.shader) | uintptr_t(entry.lightmapIndex < 254);
}

// Whether next draws in the run of the entry before it with nothing to set
// up: its queue, custom-property flag and every value the run's checks
// compare are equal bit for bit, its light set the same block. Lists every
// field ForwardRenderLoop::Equivalent compares: a field added to one belongs
// in the other.
bool ContinuesRun(const RenderObjectEntry& last, const RenderObjectEntry& next)
{
    return next.material == last.material && next.shader == last.shader && next.subShaderIndex == last.subShaderIndex &&
           next.lightBlockOffset == last.lightBlockOffset && next.queue == last.queue && !next.hasCustomProperties &&
           next.rendererType == last.rendererType && next.transformType == last.transformType &&
           next.lightmapIndex == last.lightmapIndex &&
           std::bit_cast<UInt32>(next.invScale) == std::bit_cast<UInt32>(last.invScale) &&
           std::bit_cast<UInt32>(next.lodFade) == std::bit_cast<UInt32>(last.lodFade) &&
           SameBits(next.lightmapST, last.lightmapST);
}

// Exactly equal sets (every SH float bit for bit, the lights and fades).
bool IdenticalLights(const ObjectLightSet& a, const ObjectLightSet& b)
{
    return std::memcmp(a.sh, b.sh, sizeof(a.sh)) == 0 && a.mainLight == b.mainLight &&
           a.additionalCount == b.additionalCount && a.vertexCount == b.vertexCount &&
           std::memcmp(&a.additionalFade, &b.additionalFade, sizeof(float)) == 0 &&
           std::memcmp(&a.vertexFade, &b.vertexFade, sizeof(float)) == 0 &&
           std::equal(a.GetLights(), a.GetLights() + a.additionalCount + a.vertexCount, b.GetLights());
}

// The subshader an object draws with in the forward loop: the shader's
// forward subshader, else its vertex-lit one for the lightmapping; -1 when
// it has neither.
struct ForwardSubShaderChoice
{
    const Glimmer::IntShader* shader;
    bool lightmapped;
    int subShaderIndex;
    bool vertexLit;
    // The forward subshader has no "FORWARDADD" pass.
    bool noAdditionalLights;
};

ForwardSubShaderChoice ChooseForwardSubShader(const Glimmer::IntShader& shader, bool lightmapped)
{
    ForwardSubShaderChoice choice{&shader, lightmapped, -1, false, false};
    choice.subShaderIndex = shader.GetActiveSubShaderIndex(Glimmer::kRenderPathForward);
    if (choice.subShaderIndex != -1)
        choice.noAdditionalLights = !shader.GetSubShader(choice.subShaderIndex).HasForwardAdd();
    else
    {
        choice.subShaderIndex = shader.GetActiveSubShaderIndex(lightmapped ? Glimmer::kRenderPathVertexLitLightmaps
                                                                           : Glimmer::kRenderPathVertexLit);
        choice.vertexLit = choice.subShaderIndex != -1;
    }
    return choice;
}

} // namespace

bool ShouldRenderForwardPass(int availableOptions, int requiredOptions, int lightMode, bool lightmapped, bool useRGBM,
                             bool vertexLitSubShader, bool hasAdditionalLights)
{
    if ((availableOptions & requiredOptions) != requiredOptions)
        return false;
    if (vertexLitSubShader)
    {
        switch (lightMode)
        {
        case Glimmer::kLightModeAlways:
            return true;
        case Glimmer::kLightModeVertex:
            return !lightmapped;
        case Glimmer::kLightModeVertexLM:
            return lightmapped && !useRGBM;
        case Glimmer::kLightModeVertexLMRGBM:
            return lightmapped && useRGBM;
        default:
            return false;
        }
    }
    switch (lightMode)
    {
    case Glimmer::kLightModeAlways:
    case Glimmer::kLightModeForwardBase:
        return true;
    case Glimmer::kLightModeForwardAdd:
        return hasAdditionalLights;
    default:
        return false;
    }
}

ForwardRenderLoop::ForwardRenderLoop()
    : m_LightBlocks(kLightBufferBytes), m_LightScratch(kLightBufferBytes), m_Passes(kMemRenderer),
      m_PassKeys(kMemRenderer), m_SelectedPasses(kMemRenderer)
{
}

ForwardRenderLoop* CreateForwardRenderLoop()
{
    return new ForwardRenderLoop();
}

void DeleteForwardRenderLoop(ForwardRenderLoop* loop)
{
    delete loop;
}

void RunForwardRenderLoop(RenderLoop& loop, RenderObjectEntries& entries, bool opaque, bool linear)
{
    loop.GetForwardLoop().Run(loop, entries, opaque, linear);
}

void ForwardRenderLoop::Run(RenderLoop& renderLoop, RenderObjectEntries& entries, bool opaque, bool linear)
{
    m_RenderLoop = &renderLoop;
    m_Entries = &entries;
    Prepare(opaque);
    SortPasses(m_Passes, m_PassKeys.data(), m_SortScratch[opaque ? 0 : 1]);
    Draw(linear);
}

void ForwardRenderLoop::Prepare(bool opaque)
{
    m_LightBlocks.Clear();
    m_LightScratch.Clear();

    const QualitySettings* quality = GetQualitySettingsIfExists();
    const int pixelLightCount = quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
    const int availableOptions = GetCurrentSoftVegetation() ? 1 : 0;
    const bool useRGBM = UsesRGBMLightmaps();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dualLightmaps = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
    RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient =
        ConvertColorToActiveSpace(settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 0));
    // The static batch mesh ID descending; shaders grouped.
    constexpr bool kStaticBatchAscending = false;
    constexpr bool kShaderKey = true;

    RenderObjectEntries& entries = *m_Entries;
    const size_t entryCount = entries.size();
    // The passes are written by index: each selection makes room for every
    // entry left taking as many passes as it selected.
    size_t passCount = 0;
    size_t passRoom = 0;
    PassEntry* passes = m_Passes.data();
    PassSortKey* passKeys = m_PassKeys.data();

    // The entry before's shader and lightmap flag (its address with the
    // flag in bit 0), while the subshader choice and the shader's key bits
    // below are theirs: entries with the same ones skip every check of the
    // choice.
    constexpr uintptr_t kNoShaderTag = ~uintptr_t(0);
    uintptr_t lastShaderTag = kNoShaderTag;
    UInt64 shaderBits = 0;
    // The subshader choice of the last shader looked at.
    ForwardSubShaderChoice lastChoice{};
    const Orvex::Material* lastMaterial = nullptr;
    UInt64 materialBits = 0;

    // A renderer's materials are neighbours in the list: they share its
    // light set unless their shaders ask for another kind.
    const VisibleNode* lastNode = nullptr;
    bool lastVertexLit = false;
    bool lastNoAdditionalLights = false;
    UInt32 lastLightBlockOffset = 0;
    // Without render settings there are no lights and no ambient: every
    // object shares one empty set, made for the first that takes one.
    bool emptySetMade = false;

    // What m_SelectedPasses were selected for; the choice's subshader and
    // kind follow from its shader and lightmap flag. Stale when the choice
    // changed to another shader or flag.
    bool selectionStale = true;
    const Glimmer::IntShader* selectionShader = nullptr;
    bool selectionLightmapped = false;
    bool selectionAdditionalLights = false;

    // Appends an entry's passes with their keys.
    const auto writePasses =
        [&](const RenderObjectEntry& entry, size_t k, const SelectedPass* selected, auto selectedCount, auto opaqueList)
    {
        constexpr bool kOpaque = decltype(opaqueList)::value;
        if (entry.material != lastMaterial)
        {
            lastMaterial = entry.material;
            materialBits = EntryKeyMaterialBits(entry.material->GetInstanceID());
        }
        const UInt64 w0 = EntryKeyWord0(entry, kOpaque);
        const UInt64 w1 = EntryKeyWord1(entry, kStaticBatchAscending);
        const UInt64 w2 = shaderBits | materialBits;
        const UInt64 w3 = EntryKeyWord3(entry, kOpaque);
        for (size_t index = 0; index < size_t(selectedCount); ++index, ++passCount)
        {
            PassSortKey& order = passKeys[passCount];
            order.words[0] = w0 | selected[index].word0Bits;
            order.words[1] = w1;
            order.words[2] = w2;
            order.words[3] = w3 | selected[index].word3Bits;
            passes[passCount] = PassEntry{int(k), selected[index].key};
        }
    };
    const auto prepareEntries = [&](auto opaqueList)
    {
        for (size_t k = 0; k < entryCount; ++k)
        {
            RenderObjectEntry& entry = entries[k];
            // The renderer's lightmap byte: 254 and 255 are not lightmapped.
            const bool lightmapped = entry.lightmapIndex < 254;
            const uintptr_t shaderTag = ShaderTagOf(entry);
            if (shaderTag != lastShaderTag)
            {
                lastShaderTag = kNoShaderTag;
                const Glimmer::IntShader* shader = entry.shader != nullptr ? entry.shader->GetShader() : nullptr;
                if (shader == nullptr)
                {
                    entry.lightBlockOffset = 0;
                    entry.subShaderIndex = -1;
                    continue;
                }
                if (shader != lastChoice.shader || lightmapped != lastChoice.lightmapped)
                    lastChoice = ChooseForwardSubShader(*shader, lightmapped);
                if (lastChoice.subShaderIndex == -1)
                {
                    entry.lightBlockOffset = 0;
                    entry.subShaderIndex = -1;
                    continue;
                }
                lastShaderTag = shaderTag;
                shaderBits = EntryKeyShaderBits(kShaderKey, entry.shader->GetInstanceID());
                if (shader != selectionShader || lightmapped != selectionLightmapped)
                    selectionStale = true;
            }
            const ForwardSubShaderChoice& choice = lastChoice;
            entry.subShaderIndex = choice.subShaderIndex;

            bool hasAdditionalLights = false;
            if (settings == nullptr)
            {
                if (!emptySetMade)
                {
                    lastLightBlockOffset = UInt32(m_LightBlocks.Append(sizeof(ObjectLightSet)));
                    ObjectLightSet& empty = *m_LightBlocks.At<ObjectLightSet>(lastLightBlockOffset);
                    std::memset(&empty, 0, sizeof(empty));
                    empty.additionalFade = empty.vertexFade = 1.0F;
                    emptySetMade = true;
                }
                entry.lightBlockOffset = lastLightBlockOffset;
            }
            else
            {
                const VisibleNode& node = *entry.visibleNode;
                if (&node == lastNode && choice.vertexLit == lastVertexLit &&
                    choice.noAdditionalLights == lastNoAdditionalLights)
                    entry.lightBlockOffset = lastLightBlockOffset;
                else
                {
                    entry.lightBlockOffset = UInt32(settings->GetLightRegistry().SelectForwardLights(
                        node, lightmapped, dualLightmaps, choice.vertexLit, pixelLightCount, choice.noAdditionalLights,
                        ambient, m_LightBlocks, m_LightScratch));
                    // A set equal to the one before it is dropped for that
                    // one: the buffer stays small and the draw compares sets
                    // by address.
                    if (lastNode != nullptr &&
                        IdenticalLights(*m_LightBlocks.At<ObjectLightSet>(lastLightBlockOffset),
                                        *m_LightBlocks.At<ObjectLightSet>(entry.lightBlockOffset)))
                    {
                        m_LightBlocks.Shrink(entry.lightBlockOffset);
                        entry.lightBlockOffset = lastLightBlockOffset;
                    }
                }
                lastNode = &node;
                lastVertexLit = choice.vertexLit;
                lastNoAdditionalLights = choice.noAdditionalLights;
                lastLightBlockOffset = entry.lightBlockOffset;
                hasAdditionalLights = m_LightBlocks.At<ObjectLightSet>(entry.lightBlockOffset)->additionalCount != 0;
            }

            // The passes an entry takes depend on its subshader, its
            // lightmap and whether it has additional lights; neighbours
            // mostly agree.
            if (selectionStale || hasAdditionalLights != selectionAdditionalLights)
            {
                selectionStale = false;
                selectionShader = choice.shader;
                selectionLightmapped = lightmapped;
                selectionAdditionalLights = hasAdditionalLights;
                m_SelectedPasses.resize_uninitialized(0);
                SelectEntryPasses(
                    choice.shader->GetSubShader(choice.subShaderIndex),
                    [&](int lightMode, int requiredOptions)
                    {
                        return ShouldRenderForwardPass(availableOptions, requiredOptions, lightMode, lightmapped,
                                                       useRGBM, choice.vertexLit, hasAdditionalLights);
                    },
                    [&](int pass, int lightMode, bool first, bool multi)
                    {
                        const PassSortKey bits = WithPass(PassSortKey{}, pass, first);
                        m_SelectedPasses.push_back(
                            SelectedPass{(first ? UInt32(kFirstPassBit) : 0u) | (multi ? UInt32(kMultiPassBit) : 0u) |
                                             (UInt32(lightMode) << kLightModeShift) | UInt32(pass & kPassIndexMask),
                                         bits.words[0], bits.words[3]});
                    });
                const size_t room = passCount + (entryCount - k) * m_SelectedPasses.size();
                if (room > passRoom)
                {
                    m_Passes.resize_uninitialized(RenderPassEntries::size_type(room), true);
                    m_PassKeys.resize_uninitialized(PassSortKeys::size_type(room), true);
                    passes = m_Passes.data();
                    passKeys = m_PassKeys.data();
                    passRoom = room;
                }
            }
            if (m_SelectedPasses.empty())
                continue;
            const SelectedPass* selected = m_SelectedPasses.data();
            const size_t selectedCount = m_SelectedPasses.size();
            writePasses(entry, k, selected, selectedCount, opaqueList);

            // Without render settings, the entries after it with the same
            // shader and lightmap flag take the same subshader, the one
            // empty light set and the same passes: only their keys are
            // made.
            if (settings == nullptr)
            {
                const int subShaderIndex = choice.subShaderIndex;
                const UInt32 lightBlockOffset = lastLightBlockOffset;
                const uintptr_t shaderTag = lastShaderTag;
                const auto takeAlike = [&](const SelectedPass* alikePasses, auto alikeCount)
                {
                    for (; k + 1 < entryCount; ++k)
                    {
                        RenderObjectEntry& next = entries[k + 1];
                        if (ShaderTagOf(next) != shaderTag)
                            break;
                        next.subShaderIndex = subShaderIndex;
                        next.lightBlockOffset = lightBlockOffset;
                        writePasses(next, k + 1, alikePasses, alikeCount, opaqueList);
                    }
                };
                // Mostly one pass, which the compiler then keeps in
                // registers.
                if (selectedCount == 1)
                {
                    const SelectedPass single = selected[0];
                    takeAlike(&single, std::integral_constant<size_t, 1>{});
                }
                else
                    takeAlike(selected, selectedCount);
            }
        }
    };
    if (opaque)
        prepareEntries(std::true_type{});
    else
        prepareEntries(std::false_type{});
    m_Passes.resize_uninitialized(RenderPassEntries::size_type(passCount));
    m_PassKeys.resize_uninitialized(PassSortKeys::size_type(passCount));
}

// A field compared here is compared by ContinuesRun too.
inline bool ForwardRenderLoop::Equivalent(const RenderObjectEntry& a, const RenderObjectEntry& b) const
{
    return a.material == b.material && a.shader == b.shader && a.subShaderIndex == b.subShaderIndex &&
           a.rendererType == b.rendererType && a.transformType == b.transformType &&
           a.lightmapIndex == b.lightmapIndex && SameBits(a.lightmapST, b.lightmapST) &&
           std::fabs(a.invScale - b.invScale) < kInvScaleTolerance &&
           std::fabs(a.lodFade - b.lodFade) < kLODFadeTolerance &&
           SameLights(m_LightBlocks.At<ObjectLightSet>(a.lightBlockOffset),
                      m_LightBlocks.At<ObjectLightSet>(b.lightBlockOffset));
}

inline void ForwardRenderLoop::PrefetchPassData(size_t index, size_t passCount) const
{
    // The passes visit the entries, nodes and renderers out of their order,
    // and past some thousand objects they no longer stay in the cache
    // between frames: each is asked for ahead of its use, the entry first,
    // then what it points to once the entry has come in.
    const RenderObjectEntry* entries = m_Entries->data();
    const PassEntry* passes = m_Passes.data();
    if (index + kEntryPrefetchDistance < passCount)
    {
        // An entry spans two cache lines at most.
        static_assert(sizeof(RenderObjectEntry) <= 64 + alignof(RenderObjectEntry) &&
                      64 % alignof(RenderObjectEntry) == 0);
        const char* entry = reinterpret_cast<const char*>(&entries[passes[index + kEntryPrefetchDistance].entryIndex]);
        __builtin_prefetch(entry);
        __builtin_prefetch(entry + 64);
    }
    if (index + kPrefetchDistance < passCount)
    {
        const RenderObjectEntry& ahead = entries[passes[index + kPrefetchDistance].entryIndex];
        const VisibleNode* node = ahead.visibleNode;
        __builtin_prefetch(&node->transformInfo.worldMatrix);
        __builtin_prefetch(reinterpret_cast<const char*>(&node->transformInfo.worldMatrix) + 60);
        // Drawing calls the renderer through both of its sides.
        if (const Renderer* component = ahead.component)
        {
            __builtin_prefetch(component);
            __builtin_prefetch(static_cast<const BaseRenderer*>(component));
        }
    }
}

void ForwardRenderLoop::Draw(bool linear)
{
    RenderLoop& renderLoop = *m_RenderLoop;
    GfxDevice& device = GetGfxDevice();
    RenderSettings* settings = GetRenderSettingsPtr();
    const Matrix4x4f identity = Matrix4x4f::identity;

    SetNoShadowKeywords();
    device.SetViewMatrix(renderLoop.GetWorldToCameraMatrix().GetPtr());
    device.SetSRGBWrite(GetLoopSRGBWrite(renderLoop, linear));
    const ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    // The LOD-fade keyword's bit in the keyword mask (none for a keyword
    // number out of the set's range, which is never on).
    const int lodFadeKeyword = GetLODFadeKeyword();
    const UInt64 lodFadeBit = unsigned(lodFadeKeyword) < 64 ? UInt64(1) << lodFadeKeyword : 0;

    static const RenderableMap kNoRenderables;
    const RenderManager* manager = GetRenderManagerPtr();
    QueueRenderables renderables(manager != nullptr ? manager->GetRenderables() : kNoRenderables,
                                 renderLoop.GetFirstQueue(), renderLoop.GetEndQueue());
    const auto flush = [this] { Flush(); };
    int currentQueue = renderLoop.GetFirstQueue();
    int runCounter = 0;
    PassState previous{nullptr, 0, 0};
    const ChannelBinding* binding = nullptr;
    static const float kNoSH[kSHFloatCount] = {};

    // Nothing the passes set up touches the ambient: it is set before the
    // first pass, and again after queue renderables, which may draw anything.
    bool ambientSet = settings == nullptr;

    const RenderObjectEntry* entries = m_Entries->data();
    const PassEntry* passes = m_Passes.data();
    const size_t passCount = m_Passes.size();
    for (size_t index = 0; index < passCount; ++index)
    {
        PrefetchPassData(index, passCount);
        const PassEntry& pass = passes[index];
        const RenderObjectEntry& data = entries[pass.entryIndex];
        const VisibleNode& node = *data.visibleNode;
        Orvex::Material& material = *data.material;
        const int lightMode = LightModeOf(pass.key);
        const int passIndex = PassIndexOf(pass.key);
        const ObjectLightSet& lights = *m_LightBlocks.At<ObjectLightSet>(data.lightBlockOffset);

        if (data.queue > currentQueue)
        {
            renderables.BeforeEntry(data.queue, flush);
            ambientSet = settings == nullptr;
            currentQueue = data.queue;
            runCounter = 0;
        }

        // Multi-pass objects are never grouped, except statically batched ones.
        if (lightMode == Glimmer::kLightModeForwardAdd ||
            (data.staticBatchMeshID == 0 && (pass.key & kMultiPassBit) != 0) || previous.data == nullptr ||
            previous.lightMode != lightMode || previous.passIndex != passIndex || !Equivalent(*previous.data, data))
        {
            Flush();
            previous = PassState{&data, lightMode, passIndex};
            runCounter = 0;
        }
        else
            ++runCounter;

        if (!ambientSet)
        {
            settings->SetupAmbient();
            ambientSet = true;
        }
        if (!InverseScaleAndLODFadeSet(device, keywords, lodFadeBit, data.lodFade, data.invScale))
            SetInverseScaleAndLODFade(device, data.lodFade, data.invScale);

        if (data.hasCustomProperties &&
            node.renderer->ApplyCustomProperties(material, data.shader, data.subShaderIndex))
        {
            Flush();
            previous.data = nullptr;
            runCounter = 0;
        }

        if (lightMode == Glimmer::kLightModeForwardAdd)
        {
            // One draw per additional light, never batched; only the last
            // light fades.
            Light* const* additional = lights.GetAdditionalLights();
            for (int i = 0; i < lights.additionalCount; ++i)
            {
                const float fade = i == lights.additionalCount - 1 ? lights.additionalFade : 1.0F;
                SetupForwardAddLight(*additional[i], fade);
                const ChannelBinding* channels =
                    material.SetPassWithShader(passIndex, data.shader, data.subShaderIndex);
                if (channels == nullptr)
                    continue;
                SetWorldMatrixAndType(node.transformInfo.worldMatrix, int(data.transformType));
                node.renderer->Render(data.subsetIndex, channels);
            }
            // The next pass sets itself up again.
            binding = nullptr;
            continue;
        }

        if (runCounter <= 0)
        {
            switch (lightMode)
            {
            case Glimmer::kLightModeAlways:
                device.DisableLights(0);
                SetSHConstants(kNoSH);
                SetupEntryLightmap(data.lightmapIndex, data.lightmapST, false);
                break;
            case Glimmer::kLightModeVertex:
            case Glimmer::kLightModeVertexLM:
            case Glimmer::kLightModeVertexLMRGBM:
                device.SetWorldMatrix(identity.GetPtr());
                SetupEntryLightmap(data.lightmapIndex, data.lightmapST, true);
                SetupVertexLights(lights.vertexCount, lights.GetVertexLights());
                break;
            case Glimmer::kLightModeForwardBase:
                device.SetWorldMatrix(identity.GetPtr());
                SetupForwardBaseLights(lights);
                SetupEntryLightmap(data.lightmapIndex, data.lightmapST, false);
                break;
            default:
                break;
            }
            binding = material.SetPassWithShader(passIndex, data.shader, data.subShaderIndex);
        }

        if (binding == nullptr)
            continue;
        AddEntryToBatch(m_Batch, data, *binding);

        // The passes after it that the checks above would add to this run
        // with nothing to set up: the same pass key, no custom properties,
        // the same queue and a set-up equal bit for bit to the entry before.
        // Such an entry is as equivalent to the run's first as the one
        // before it; the first is equivalent to itself when its scale and
        // fade are finite.
        if (previous.data == nullptr ||
            (previous.data == &data && (!std::isfinite(data.invScale) || !std::isfinite(data.lodFade))))
            continue;
        const bool multiPass = (pass.key & kMultiPassBit) != 0;
        const bool collects = m_Batch.BeginRun(*binding);
        const RenderObjectEntry* last = &data;
        while (index + 1 < passCount)
        {
            const PassEntry& nextPass = passes[index + 1];
            const RenderObjectEntry& next = entries[nextPass.entryIndex];
            if (nextPass.key != pass.key || !ContinuesRun(*last, next) || (multiPass && next.staticBatchMeshID == 0))
                break;
            ++index;
            PrefetchPassData(index, passCount);
            if (!InverseScaleAndLODFadeSet(device, keywords, lodFadeBit, next.lodFade, next.invScale))
                SetInverseScaleAndLODFade(device, next.lodFade, next.invScale);
            AddEntryToRun(m_Batch, next, *binding, collects);
            last = &next;
        }
    }

    Flush();
    SetNoShadowKeywords();
    renderables.End(flush);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(renderLoop.GetWorldToCameraMatrix().GetPtr());
}
