#include "Runtime/Camera/ForwardRenderLoop.h"

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/Pass.h"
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
#include <cmath>
#include <cstring>

namespace
{
constexpr size_t kLightBufferBytes = 8192;
constexpr float kFadeTolerance = 0.000001F;
constexpr float kInvScaleTolerance = 0.000001F;
constexpr float kLODFadeTolerance = 0.0625F;

int PassIndexOf(UInt32 key)
{
    return int(key & ForwardRenderLoop::kPassIndexMask);
}

int LightModeOf(UInt32 key)
{
    return int((key >> ForwardRenderLoop::kLightModeShift) & 0xFF);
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
    : m_ObjectData(kMemRenderer), m_LightBlocks(kLightBufferBytes), m_LightScratch(kLightBufferBytes),
      m_Passes(kMemRenderer)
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
    Prepare(linear);
    Sort(opaque);
    Draw(linear);
    m_Entries = nullptr;
}

void ForwardRenderLoop::Prepare(bool linear)
{
    (void)linear;
    m_ObjectData.resize_uninitialized(0);
    m_Passes.resize_uninitialized(0);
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

    // A renderer's materials are neighbours in the list: they share its
    // light set unless their shaders ask for another kind.
    const VisibleNode* lastNode = nullptr;
    bool lastVertexLit = false;
    bool lastNoAdditionalLights = false;
    size_t lastLightBlockOffset = 0;

    RenderObjectEntries& entries = *m_Entries;
    for (size_t k = 0; k < entries.size(); ++k)
    {
        const RenderObjectEntry& entry = entries[k];
        const VisibleNode& node = *entry.visibleNode;
        ObjectData& data = m_ObjectData.push_back();
        data.invScale = node.transformInfo.invScale;
        data.lodFade = node.lodFade;
        data.lightBlockOffset = 0;
        data.subShaderIndex = -1;

        const Glimmer::IntShader* shader = entry.shader != nullptr ? entry.shader->GetShader() : nullptr;
        if (shader == nullptr)
            continue;
        const bool lightmapped = node.renderer->IsLightmappedForRendering();
        int subShaderIndex = shader->GetActiveSubShaderIndex(Glimmer::kRenderPathForward);
        bool vertexLit = false;
        bool noAdditionalLights = false;
        if (subShaderIndex != -1)
            noAdditionalLights = !shader->GetSubShader(subShaderIndex).HasForwardAdd();
        else
        {
            subShaderIndex = shader->GetActiveSubShaderIndex(lightmapped ? Glimmer::kRenderPathVertexLitLightmaps
                                                                         : Glimmer::kRenderPathVertexLit);
            if (subShaderIndex == -1)
                continue;
            vertexLit = true;
        }
        data.subShaderIndex = subShaderIndex;

        if (&node == lastNode && vertexLit == lastVertexLit && noAdditionalLights == lastNoAdditionalLights)
            data.lightBlockOffset = lastLightBlockOffset;
        else if (settings != nullptr)
            data.lightBlockOffset = settings->GetLightRegistry().SelectForwardLights(
                node, lightmapped, dualLightmaps, vertexLit, pixelLightCount, noAdditionalLights, ambient,
                m_LightBlocks, m_LightScratch);
        else
        {
            // Without render settings there are no lights and no ambient.
            data.lightBlockOffset = m_LightBlocks.Append(sizeof(ObjectLightSet));
            ObjectLightSet& empty = *m_LightBlocks.At<ObjectLightSet>(data.lightBlockOffset);
            std::memset(&empty, 0, sizeof(empty));
            empty.additionalFade = empty.vertexFade = 1.0F;
        }
        lastNode = &node;
        lastVertexLit = vertexLit;
        lastNoAdditionalLights = noAdditionalLights;
        lastLightBlockOffset = data.lightBlockOffset;
        const bool hasAdditionalLights = m_LightBlocks.At<ObjectLightSet>(data.lightBlockOffset)->additionalCount != 0;

        SelectEntryPasses(
            shader->GetSubShader(subShaderIndex),
            [&](int lightMode, int requiredOptions)
            {
                return ShouldRenderForwardPass(availableOptions, requiredOptions, lightMode, lightmapped, useRGBM,
                                               vertexLit, hasAdditionalLights);
            },
            [&](int pass, int lightMode, bool first, bool multi)
            {
                PassEntry& out = m_Passes.push_back();
                out.entryIndex = int(k);
                out.key = (first ? UInt32(kFirstPassBit) : 0u) | (multi ? UInt32(kMultiPassBit) : 0u) |
                          (UInt32(lightMode) << kLightModeShift) | UInt32(pass & kPassIndexMask);
            });
    }
}

void ForwardRenderLoop::Sort(bool opaque)
{
    const RenderObjectEntries& entries = *m_Entries;
    // The static batch mesh ID descending; shaders grouped.
    const PassOrderRules rules{opaque, false, true};
    std::sort(m_Passes.begin(), m_Passes.end(),
              [&entries, &rules](const PassEntry& a, const PassEntry& b)
              {
                  return PassComesFirst(entries, a.entryIndex, a.key, (a.key & kFirstPassBit) != 0, b.entryIndex, b.key,
                                        (b.key & kFirstPassBit) != 0, rules);
              });
}

bool ForwardRenderLoop::Equivalent(const PassState& a, const PassState& b)
{
    return a.rendererType == b.rendererType && a.transformType == b.transformType && a.material == b.material &&
           a.shader == b.shader && SameLights(a.lights, b.lights) && a.subShaderIndex == b.subShaderIndex &&
           a.lightMode == b.lightMode && a.passIndex == b.passIndex &&
           std::fabs(a.invScale - b.invScale) < kInvScaleTolerance &&
           std::fabs(a.lodFade - b.lodFade) < kLODFadeTolerance && a.lightmapIndex == b.lightmapIndex &&
           std::memcmp(&a.lightmapST, &b.lightmapST, sizeof(Vector4f)) == 0;
}

void ForwardRenderLoop::Draw(bool linear)
{
    RenderLoop& renderLoop = *m_RenderLoop;
    RenderObjectEntries& entries = *m_Entries;
    GfxDevice& device = GetGfxDevice();
    RenderSettings* settings = GetRenderSettingsPtr();
    const Matrix4x4f identity = Matrix4x4f::identity;

    SetNoShadowKeywords();
    device.SetViewMatrix(renderLoop.GetWorldToCameraMatrix().GetPtr());
    device.SetSRGBWrite(GetLoopSRGBWrite(renderLoop, linear));

    static const RenderableMap kNoRenderables;
    const RenderManager* manager = GetRenderManagerPtr();
    QueueRenderables renderables(manager != nullptr ? manager->GetRenderables() : kNoRenderables,
                                 renderLoop.GetFirstQueue(), renderLoop.GetEndQueue());
    const auto flush = [this] { Flush(); };
    int currentQueue = renderLoop.GetFirstQueue();
    int runCounter = 0;
    // No real state has a null material.
    PassState previous{};
    const ChannelBinding* binding = nullptr;
    static const float kNoSH[kSHFloatCount] = {};

    for (const PassEntry& pass : m_Passes)
    {
        RenderObjectEntry& entry = entries[size_t(pass.entryIndex)];
        const ObjectData& data = m_ObjectData[size_t(pass.entryIndex)];
        const VisibleNode& node = *entry.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        Orvex::Material& material = *entry.material;
        const int lightMode = LightModeOf(pass.key);
        const int passIndex = PassIndexOf(pass.key);
        const ObjectLightSet& lights = *m_LightBlocks.At<ObjectLightSet>(data.lightBlockOffset);

        if (entry.queue > currentQueue)
        {
            renderables.BeforeEntry(entry.queue, flush);
            currentQueue = entry.queue;
            runCounter = 0;
        }

        const PassState current = {int(renderer.GetRendererType()),
                                   node.transformInfo.transformType,
                                   data.invScale,
                                   data.lodFade,
                                   &material,
                                   entry.shader,
                                   data.subShaderIndex,
                                   lightMode,
                                   passIndex,
                                   &lights,
                                   int(entry.lightmapIndex),
                                   LightmapSTOf(renderer)};
        // Multi-pass objects are never grouped, except statically batched ones.
        if (lightMode == Glimmer::kLightModeForwardAdd ||
            (renderer.GetStaticBatchMeshID() == 0 && (pass.key & kMultiPassBit) != 0) || !Equivalent(current, previous))
        {
            Flush();
            previous = current;
            runCounter = 0;
        }
        else
            ++runCounter;

        if (settings != nullptr)
            settings->SetupAmbient();
        SetInverseScaleAndLODFade(device, data.lodFade, data.invScale);

        if (renderer.ApplyCustomProperties(material, entry.shader, data.subShaderIndex))
        {
            Flush();
            previous.material = nullptr;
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
                    material.SetPassWithShader(passIndex, entry.shader, data.subShaderIndex);
                if (channels == nullptr)
                    continue;
                SetWorldMatrixAndType(node.transformInfo.worldMatrix, int(node.transformInfo.transformType));
                renderer.Render(entry.subsetIndex, channels);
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
                SetupEntryLightmap(entry, current.lightmapST, false);
                break;
            case Glimmer::kLightModeVertex:
            case Glimmer::kLightModeVertexLM:
            case Glimmer::kLightModeVertexLMRGBM:
                device.SetWorldMatrix(identity.GetPtr());
                SetupEntryLightmap(entry, current.lightmapST, true);
                SetupVertexLights(lights.vertexCount, lights.GetVertexLights());
                break;
            case Glimmer::kLightModeForwardBase:
                device.SetWorldMatrix(identity.GetPtr());
                SetupForwardBaseLights(lights);
                SetupEntryLightmap(entry, current.lightmapST, false);
                break;
            default:
                break;
            }
            binding = material.SetPassWithShader(passIndex, entry.shader, data.subShaderIndex);
        }

        if (binding == nullptr)
            continue;
        AddEntryToBatch(m_Batch, entry, *binding);
    }

    Flush();
    SetNoShadowKeywords();
    renderables.End(flush);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(renderLoop.GetWorldToCameraMatrix().GetPtr());
}
