/*
 * Draws objects lit per vertex, in three stages that run in a fixed order. Preparation picks a
 * subshader and a light set for each entry and lists the passes to draw; sorting orders those
 * passes; drawing walks them and merges neighbours with equal state into batches. Object records
 * share the entry list's indices, and light sets are referred to by offsets into a common buffer.
 * A process-wide flag, which the graphics device can query through a seam, is up while this loop
 * draws its own geometry and down while queue renderables draw.
 */
#include "Runtime/Camera/VertexLitRenderLoop.h"

#include "External/glimmer/Library/IntShader.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Initial capacities: object records, and bytes of each light buffer.
constexpr size_t kReservedObjects = 256;
constexpr size_t kLightSetBufferBytes = 8192;

bool gVertexLitLoopActive = false;

// What decides whether a pass shares the previous pass's set-up.
struct VertexLitPassState
{
    // The null light set makes the first pass compare unequal to this default state, which forces
    // a full set-up.
    int rendererType = -1;
    UInt32 transformType = 0;
    float invScale = 0.0F;
    float lodFade = 0.0F;
    Orvex::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShaderIndex = -1;
    int passIndex = -1;
    const VertexLitLightSet* lights = nullptr;
    int lightmapIndex = -1;
    Vector4f lightmapST;
};

bool SameVertexLights(const VertexLitLightSet& a, const VertexLitLightSet& b)
{
    // Sets are compared by content, so objects with separate but identical sets can share a batch.
    // The lights must also be in the same order, since the comparison is bytewise.
    return a.count == b.count &&
           std::memcmp(a.GetLights(), b.GetLights(), size_t(a.count) * sizeof(*a.GetLights())) == 0;
}

bool Equivalent(const VertexLitPassState& a, const VertexLitPassState& b)
{
    // The world matrix takes no part, so objects at different places can still match. Scale and
    // fade have tolerances: fades of 0.50 and 0.55 match, 0.50 and 0.57 do not. The lightmap scale
    // and offset must agree bit for bit.
    return a.rendererType == b.rendererType && a.transformType == b.transformType && a.material == b.material &&
           a.shader == b.shader && a.lights != nullptr && b.lights != nullptr &&
           SameVertexLights(*a.lights, *b.lights) && a.subShaderIndex == b.subShaderIndex &&
           a.passIndex == b.passIndex && std::fabs(a.invScale - b.invScale) < 0.000001F &&
           std::fabs(a.lodFade - b.lodFade) < 0.0625F && a.lightmapIndex == b.lightmapIndex &&
           std::memcmp(&a.lightmapST, &b.lightmapST, sizeof(Vector4f)) == 0;
}

bool IsLightmapped(const LightmapSettings* settings, int lightmapIndex)
{
    if (settings == nullptr)
        return false;
    // An index alone is not enough: the entry counts as lightmapped only when the first of its
    // textures exists.
    TextureID textures[3];
    settings->GetLightmapTextures(lightmapIndex, textures);
    return textures[0] != 0;
}

void RunVertexLitHook(RenderLoop& loop, RenderObjectEntries& entries, bool opaque, bool linear)
{
    loop.GetVertexLitLoop().Run(loop, entries, opaque, linear);
}
} // namespace

void SetVertexLitLoopActive(bool active)
{
    gVertexLitLoopActive = active;
}

bool IsVertexLitLoopActive()
{
    return gVertexLitLoopActive;
}

void InstallVertexLitRenderLoop()
{
    // Both slots are needed: one lets the render loop start this loop, the other lets the device
    // ask whether it is drawing.
    GetRenderLoopHooks().vertexLit = &RunVertexLitHook;
    GetGfxDeviceSeams().isVertexLitLoopActive = &IsVertexLitLoopActive;
}

bool ShouldRenderVertexLitPass(UInt32 availableOptions, UInt32 requiredOptions, int lightMode, bool lightmapped,
                               bool useRGBMLightmaps)
{
    // The forward loop's rule for vertex-lit subshaders.
    return ShouldRenderForwardPass(int(availableOptions), int(requiredOptions), lightMode, lightmapped,
                                   useRGBMLightmaps, true, false);
}

VertexLitRenderLoop* CreateVertexLitRenderLoop()
{
    return new VertexLitRenderLoop();
}

void DeleteVertexLitRenderLoop(VertexLitRenderLoop* loop)
{
    delete loop;
}

VertexLitRenderLoop::VertexLitRenderLoop()
    : m_ObjectData(kMemRenderer), m_LightSets(kLightSetBufferBytes), m_LightScratch(kLightSetBufferBytes),
      m_Passes(kMemRenderer), m_PassKeys(kMemRenderer)
{
    m_ObjectData.reserve(kReservedObjects);
}

void VertexLitRenderLoop::Run(RenderLoop& renderLoop, RenderObjectEntries& entries, bool opaque, bool linear)
{
    // Only pointers are kept, so the loop and the entries must outlive this call's three stages.
    m_RenderLoop = &renderLoop;
    m_Entries = &entries;
    Prepare(opaque);
    // Opaque and transparent runs each keep a sort scratch of their own.
    SortPasses(m_Passes, m_PassKeys.data(), m_SortScratch[opaque ? 0 : 1]);
    Draw(linear);
}

void VertexLitRenderLoop::Prepare(bool opaque)
{
    GetGfxDevice().ForgetCachedCombiners();
    m_ObjectData.resize_uninitialized(0);
    m_Passes.resize_uninitialized(0);
    m_PassKeys.resize_uninitialized(0);
    m_LightSets.Clear();
    m_LightScratch.Clear();
    const UInt32 available = GetCurrentSoftVegetation() ? 1U : 0U;
    const bool useRGBM = UsesRGBMLightmaps();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    RenderSettings* settings = GetRenderSettingsPtr();
    const LightRegistry* registry = settings != nullptr ? &settings->GetLightRegistry() : nullptr;
    // The static batch mesh ID ascending; the shader is no key.
    const PassOrderRules rules{opaque, true, false};

    // A renderer's materials are neighbours in the list and share its light
    // set.
    const VisibleNode* lastNode = nullptr;
    bool lastLightmapped = false;
    size_t lastLightBlockOffset = 0;

    const int entryCount = int(m_Entries->size());
    for (int index = 0; index < entryCount; ++index)
    {
        const RenderObjectEntry& entry = (*m_Entries)[index];
        // A record is added even for entries that are skipped below, so that a pass's entry index
        // finds its record directly. The defaults are written before the skip for the same reason.
        VertexLitObjectData& data = m_ObjectData.push_back();
        data.invScale = 1.0F;
        data.lodFade = 0.0F;
        data.lightBlockOffset = 0;
        data.subShaderIndex = -1;

        const bool lightmapped = IsLightmapped(lightmaps, entry.lightmapIndex);
        const Glimmer::IntShader* shader = entry.shader != nullptr ? entry.shader->GetShader() : nullptr;
        // Lightmapped objects ask for a different render path, so one shader may answer with
        // different subshaders for two objects.
        const int subShaderIndex =
            shader != nullptr ? shader->GetActiveSubShaderIndex(lightmapped ? Glimmer::kRenderPathVertexLitLightmaps
                                                                            : Glimmer::kRenderPathVertexLit)
                              : -1;
        if (subShaderIndex < 0)
            continue;

        const VisibleNode& node = *entry.visibleNode;
        data.subShaderIndex = subShaderIndex;
        // The lightmapped state is compared too, because it is an input to the light selection.
        // Three materials of one renderer with equal state thus select lights once and reuse the
        // offset twice.
        if (&node == lastNode && lightmapped == lastLightmapped)
            data.lightBlockOffset = lastLightBlockOffset;
        else if (registry != nullptr)
            data.lightBlockOffset = registry->SelectVertexLitLights(node, lightmapped, m_LightSets, m_LightScratch);
        else
        {
            // No render settings: no lights, but a set to compare.
            data.lightBlockOffset = m_LightSets.Append(sizeof(VertexLitLightSet));
            // Draw reads the count and compares sets without a null test, so an empty set has to
            // exist.
            m_LightSets.At<VertexLitLightSet>(data.lightBlockOffset)->count = 0;
        }
        lastNode = &node;
        lastLightmapped = lightmapped;
        lastLightBlockOffset = data.lightBlockOffset;
        data.invScale = node.transformInfo.invScale;
        data.lodFade = node.lodFade;

        // The key is built once per entry and then specialised for each pass. The material is
        // dereferenced here, so an entry that gets this far must have one.
        const PassSortKey entryKey = MakeEntrySortKey(
            entry, rules, entry.shader != nullptr ? entry.shader->GetInstanceID() : 0, entry.material->GetInstanceID());
        SelectEntryPasses(
            shader->GetSubShader(subShaderIndex),
            [&](int lightMode, int requiredOptions)
            { return ShouldRenderVertexLitPass(available, UInt32(requiredOptions), lightMode, lightmapped, useRGBM); },
            [&](int pass, int, bool first, bool multi)
            {
                // Keys and passes are appended in step, because sorting takes them as parallel
                // arrays.
                m_PassKeys.push_back(WithPass(entryKey, pass, first));
                VertexLitPassEntry& passEntry = m_Passes.push_back();
                passEntry.entryIndex = index;
                // Flags and pass number share one word. The third pass of an object, index 2,
                // becomes the multi-pass bit | 2, and masking in Draw gives back 2.
                passEntry.key = (first ? UInt32(kVertexLitFirstPassBit) : 0U) |
                                (multi ? UInt32(kVertexLitMultiPassBit) : 0U) | UInt32(pass);
            });
    }
}

void VertexLitRenderLoop::Draw(bool linear)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f& worldToCamera = m_RenderLoop->GetWorldToCameraMatrix();
    const RenderSettings* settings = GetRenderSettingsPtr();

    device.SetViewMatrix(worldToCamera.GetPtr());
    VertexLitPassState previous;
    device.SetSRGBWrite(GetLoopSRGBWrite(*m_RenderLoop, linear));
    SetVertexLitLoopActive(true);

    static const RenderableMap kNoRenderables;
    const RenderManager* manager = GetRenderManagerPtr();
    QueueRenderables renderables(manager != nullptr ? manager->GetRenderables() : kNoRenderables,
                                 m_RenderLoop->GetFirstQueue(), m_RenderLoop->GetEndQueue());
    // The renderables draw with the flag down.
    auto flush = [this]
    {
        // The batch is emptied before the flag drops, so this loop's pending geometry is still
        // drawn with the flag up.
        m_Batch.Flush();
        SetVertexLitLoopActive(false);
    };
    int currentQueue = m_RenderLoop->GetFirstQueue();
    int runCounter = 0;
    const ChannelBinding* channels = nullptr;

    for (const VertexLitPassEntry& pass : m_Passes)
    {
        const RenderObjectEntry& entry = (*m_Entries)[pass.entryIndex];
        const VertexLitObjectData& data = m_ObjectData[pass.entryIndex];
        const VisibleNode& node = *entry.visibleNode;

        if (entry.queue > currentQueue)
        {
            renderables.BeforeEntry(entry.queue, flush);
            // The flush lowers the flag for the renderables, so it is raised again before this
            // loop's next entry.
            SetVertexLitLoopActive(true);
            currentQueue = entry.queue;
            runCounter = 0;
        }

        VertexLitPassState state;
        state.rendererType = int(entry.rendererType);
        state.transformType = node.transformInfo.transformType;
        state.invScale = data.invScale;
        state.lodFade = data.lodFade;
        state.material = entry.material;
        state.shader = entry.shader;
        state.subShaderIndex = data.subShaderIndex;
        state.passIndex = int(pass.key & kVertexLitPassIndexMask);
        // Offsets become pointers only now that preparation is over. Nothing is appended while
        // drawing, so the pointer kept in the previous state stays valid.
        state.lights = m_LightSets.At<VertexLitLightSet>(data.lightBlockOffset);
        state.lightmapIndex = entry.lightmapIndex;
        const bool batched = entry.staticBatchMeshID != 0;
        state.lightmapST = entry.lightmapST;
        if (state.lightmapIndex != previous.lightmapIndex)
            device.ForgetCachedCombiners();

        // Objects with several passes run alone, except statically batched
        // ones.
        if ((!batched && (pass.key & kVertexLitMultiPassBit) != 0) || !Equivalent(state, previous))
        {
            // The waiting geometry belongs to the old state, so it goes out before the lights and
            // pass below are changed.
            m_Batch.Flush();
            // Stored only when a run starts, so the tolerances are measured against the run's
            // first pass and small differences cannot add up along a run.
            previous = state;
            runCounter = 0;
        }
        else
            ++runCounter;

        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        if (settings != nullptr)
            settings->SetupAmbient();
        SetInverseScaleAndLODFade(device, data.lodFade, data.invScale);

        if (entry.hasCustomProperties &&
            node.renderer->ApplyCustomProperties(*entry.material, entry.shader, data.subShaderIndex))
        {
            m_Batch.Flush();
            // Clearing the material keeps the next pass from matching, and a counter of 0 makes
            // this pass set itself up. If B alone of A, B and C has custom properties, B and C
            // each start a new run.
            previous.material = nullptr;
            runCounter = 0;
        }

        // Only the first pass of a run gets here: three matching passes count 0, 1, 2 and share
        // one set-up.
        if (runCounter <= 0)
        {
            SetupEntryLightmap(entry.lightmapIndex, entry.lightmapST, true);
            SetupVertexLights(state.lights->count, state.lights->GetLights());
            channels = entry.material->SetPassWithShader(state.passIndex, entry.shader, data.subShaderIndex);
        }

        // The channels persist through a run, so a pass that could not be set up also drops the
        // passes that matched it.
        if (channels == nullptr)
            continue;
        AddEntryToBatch(m_Batch, entry, *channels);
    }

    // The last run has no successor to flush it. This has to come before the flag, the sRGB state
    // and the view matrix are changed.
    m_Batch.Flush();
    SetVertexLitLoopActive(false);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(worldToCamera.GetPtr());
    // Handled after the loop's own state is put back, with the flag already down. The flush passed
    // here finds the batch already emptied.
    renderables.End(flush);
}
