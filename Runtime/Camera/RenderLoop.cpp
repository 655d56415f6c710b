#include "Runtime/Camera/RenderLoop.h"

#include "External/glimmer/Library/GrabTextures.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Filters/BaseRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// How many visible nodes apart the steps of PrefetchRenderer are.
constexpr size_t kRendererPrefetchDistance = 4;
// The cache lines from a renderer's start that hold the fields BuildEntries
// reads (its virtual accessors read fields of its most derived class).
constexpr size_t kRendererLines = 6;
// The material slots whose last lookup BuildEntries remembers.
constexpr int kResolvedMaterialSlots = 4;
} // namespace

RenderLoopHooks& GetRenderLoopHooks()
{
    static RenderLoopHooks hooks;
    return hooks;
}

RenderLoop::RenderLoop(Camera& camera)
    : m_Camera(&camera), m_Opaque(kMemRenderer), m_Transparent(kMemRenderer), m_ForwardLoop(CreateForwardRenderLoop()),
      m_VertexLitLoop(CreateVertexLitRenderLoop())
{
}

RenderLoop::~RenderLoop()
{
    DeleteForwardRenderLoop(m_ForwardLoop);
    DeleteVertexLitRenderLoop(m_VertexLitLoop);
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

bool RenderLoop::AddTemporaryTexture(RenderTexture* texture)
{
    if (m_TemporaryTextureCount >= kMaxTemporaryRenderTextures)
        return false;
    m_TemporaryTextures[m_TemporaryTextureCount++] = texture;
    return true;
}

void RenderLoop::CleanupAfterRendering()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (int index = 0; index < m_TemporaryTextureCount; ++index)
    {
        if (pool != nullptr)
            pool->ReleaseTempBuffer(m_TemporaryTextures[index]);
        m_TemporaryTextures[index] = nullptr;
    }
    m_TemporaryTextureCount = 0;
    Glimmer::ReleaseGrabTextures();
}

void RenderLoop::RenderImageEffects(RenderTexture* target, bool afterOpaque)
{
    Camera& camera = *m_Camera;
    ImageFilters& filters = m_ImageFilters;
    const bool forced = camera.NeedsOpaqueEffectTexture();
    const bool direct = filters.HasImageFilters() && camera.RendersEffectsOnBackBuffer(forced);
    if (direct)
    {
        // The camera drew into the back buffer: its picture is copied into
        // the phase's source first.
        RenderTexture* source = afterOpaque ? filters.GetFirstTarget() : filters.GetFinalPhaseSource(forced, true);
        if (source != nullptr)
        {
            const Rectf rect = camera.GetScreenViewportRect();
            const auto round = [](float value) { return int(std::floor(value + 0.5F)); };
            source->GrabPixels(round(rect.x), round(rect.y), round(rect.width), round(rect.height));
            source->SetFlipOffset(false);
        }
    }
    filters.Run(target, forced, afterOpaque, direct, camera.GetUsesHDR());
    // The transparent geometry draws into the texture that holds the picture.
    if (afterOpaque && !direct)
        camera.SetCurrentTargetTexture(filters.GetFinalPhaseSource(forced, false));
}

void RenderLoop::Prepare()
{
    const Camera& camera = *m_Camera;
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_CameraPosition = camera.GetPosition();
    switch (camera.GetSortMode())
    {
    case 1:
        m_SortByViewDepth = false;
        break;
    case 2:
        m_SortByViewDepth = true;
        break;
    default:
        m_SortByViewDepth = camera.GetOrthographic();
        break;
    }
    CalculateShadowCullData(camera, m_CameraPosition, m_ShadowCullData);
    m_CullingData = &m_ShadowCullData;
    m_Opaque.resize_uninitialized(0);
    m_Transparent.resize_uninitialized(0);
}

namespace
{
// Past some thousand renderers, the renderers no longer stay in the cache
// between frames. What BuildEntries reads of them is asked for ahead in
// three steps, each reading what the step before brought in: the renderer
// as the node points to it, then its object's first lines (through its
// component side, where the object starts), then its material list.
// Inlined by force: GCC judges a function that does nothing but ask for
// cache lines (and read what it needs for that) to have no effect and drops
// the calls to it.
[[gnu::always_inline]] inline void PrefetchRenderer(const VisibleNodes& nodes, size_t index)
{
    const size_t count = nodes.size();
    if (index + 3 * kRendererPrefetchDistance < count)
        __builtin_prefetch(nodes[index + 3 * kRendererPrefetchDistance].renderer);
    if (index + 2 * kRendererPrefetchDistance < count)
    {
        const BaseRenderer* renderer = nodes[index + 2 * kRendererPrefetchDistance].renderer;
        const Renderer* component = renderer->GetRendererComponent();
        const char* start =
            component != nullptr ? reinterpret_cast<const char*>(component) : reinterpret_cast<const char*>(renderer);
        for (size_t line = 0; line < kRendererLines; ++line)
            __builtin_prefetch(start + 64 * line);
    }
    if (index + kRendererPrefetchDistance < count)
    {
        if (const Renderer* component = nodes[index + kRendererPrefetchDistance].renderer->GetRendererComponent())
            __builtin_prefetch(component->GetMaterialArray().data());
    }
}
} // namespace

void RenderLoop::BuildEntries(VisibleNodes& nodes)
{
    const float* view = m_WorldToCamera.GetPtr();
    const size_t nodeCount = nodes.size();
    // Neighbouring renderers mostly share their materials: what was looked
    // up for a material slot is reused while the next renderer names the
    // same material in that slot. Nothing runs during the build that could
    // destroy or change a material.
    struct ResolvedMaterial
    {
        InstanceID id;
        Orvex::Material* material;
        int queue;
        Shader* shader;
    };
    ResolvedMaterial resolved[kResolvedMaterialSlots] = {};
    for (size_t nodeIndex = 0; nodeIndex < nodeCount; ++nodeIndex)
    {
        PrefetchRenderer(nodes, nodeIndex);
        VisibleNode& node = nodes[nodeIndex];
        BaseRenderer& renderer = *node.renderer;
        const TransformInfo& info = node.transformInfo;
        const Vector3f center = info.worldAABB.GetCenter();
        // The view-space z of the centre: negative in front of the camera.
        const float z = center.x * view[2] + center.y * view[6] + center.z * view[10] + view[14];
        // Larger is nearer in both forms.
        const float key = m_SortByViewDepth ? z : -SqrMagnitude(center - m_CameraPosition);
        const float distance = key - renderer.GetSortingFudge();
        const SInt32 batchID = renderer.GetStaticBatchMeshID();
        const UInt16 lightmap = renderer.GetLightmapIndexByte();
        const Vector4f lightmapST = LightmapSTOf(batchID, renderer);
        const RendererType type = renderer.GetRendererType();
        const bool customProperties = renderer.GetCustomProperties() != nullptr;
        Renderer* component = renderer.GetRendererComponent();
        const UInt8 batchType = component != nullptr ? UInt8(ReadBatchRendererType(*component)) : 0;
        // The material list through the side that reads it without a virtual
        // call: a component's accessors are final.
        const auto appendEntries = [&](const auto& materials)
        {
            const int materialCount = materials.GetMaterialCount();
            for (int index = 0; index < materialCount; ++index)
            {
                const PPtr<Orvex::Material> slot = materials.GetMaterial(index);
                ResolvedMaterial scratch{};
                ResolvedMaterial& last = index < kResolvedMaterialSlots ? resolved[index] : scratch;
                if (last.material == nullptr || slot.GetInstanceID() != last.id)
                {
                    Orvex::Material* material = slot;
                    if (material == nullptr)
                        material = Orvex::Material::GetInternalBlankMaterial();
                    last = ResolvedMaterial{slot.GetInstanceID(), material, material->GetActualRenderQueue(),
                                            material->GetShader()};
                }
                const int queue = last.queue;
                RenderObjectEntry& entry = (queue <= kQueueIndexMaxOpaque ? m_Opaque : m_Transparent).push_back();
                entry.material = last.material;
                entry.queue = SInt16(queue);
                entry.subsetIndex = UInt16(materials.GetSubsetIndex(index));
                entry.materialIndex = UInt16(index);
                entry.lightmapIndex = lightmap;
                entry.staticBatchMeshID = batchID;
                entry.sortDistance = distance;
                entry.viewDepth = -z;
                entry.visibleNode = &node;
                entry.shader = last.shader;
                entry.lightmapST = lightmapST;
                entry.rendererType = type;
                entry.hasCustomProperties = customProperties;
                entry.batchRendererType = batchType;
                entry.component = component;
                entry.invScale = info.invScale;
                entry.lodFade = node.lodFade;
                entry.transformType = info.transformType;
                entry.subShaderIndex = -1;
                entry.lightBlockOffset = 0;
            }
        };
        if (component != nullptr)
            appendEntries(*component);
        else
            appendEntries(renderer);
    }
}

void RenderLoop::RunPath(int renderingPath, bool opaque, bool linear)
{
    const RenderLoopHooks& hooks = GetRenderLoopHooks();
    RenderObjectEntries& entries = opaque ? m_Opaque : m_Transparent;
    // Opaque entries go to the forward loop for the forward path only;
    // transparent ones for every path but vertex lit.
    const bool forward =
        opaque ? renderingPath == Camera::kRenderingPathForward : renderingPath != Camera::kRenderingPathVertexLit;
    if (const auto loop = forward ? hooks.forward : hooks.vertexLit)
        loop(*this, entries, opaque, linear);
}

void RunRenderLoop(RenderLoop& loop, int renderingPath, VisibleNodes& nodes)
{
    loop.Prepare();
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->GetLightRegistry().BeginVisibleLights(*loop.m_CullingData,
                                                        renderingPath == Camera::kRenderingPathDeferred);
    loop.BuildEntries(nodes);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;

    loop.m_FirstQueue = 0;
    loop.m_EndQueue = kQueueIndexMaxOpaque + 1;
    if (renderingPath == Camera::kRenderingPathDeferred)
        ErrorString("Pre-pass rendering loop should never happen on this platform!");
    else
        loop.RunPath(renderingPath, true, linear);

    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(linear);
    loop.m_Camera->RenderSkybox();
    device.SetSRGBWrite(false);

    RenderTexture* target = loop.m_Camera->GetTargetTexture();
    loop.RenderImageEffects(target, true);

    loop.m_FirstQueue = kQueueIndexMaxOpaque + 1;
    loop.m_EndQueue = kQueueIndexMax;
    loop.RunPath(renderingPath, false, linear);

    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->GetLightRegistry().EndVisibleLights();
}

QueueRenderables::QueueRenderables(const RenderableMap& renderables, int firstQueue, int endQueue)
    : m_Renderables(renderables), m_Cursor(renderables.lower_bound(firstQueue)), m_CurrentQueue(firstQueue),
      m_EndQueue(endQueue)
{
}

void QueueRenderables::DrawUpTo(int queue, bool inclusive)
{
    while (m_Cursor != m_Renderables.end() && (inclusive ? m_Cursor->first <= queue : m_Cursor->first < queue))
    {
        Renderable* renderable = m_Cursor->second;
        ++m_Cursor;
        renderable->RenderRenderable();
    }
}
