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
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// How many visible nodes apart the steps of PrefetchRenderer are.
constexpr size_t kRendererPrefetchDistance = 4;
// The bytes asked for of a renderer without a component side.
constexpr size_t kIntermediateRendererBytes = 256;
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
// as the node points to it, then its object (through its component side,
// where the object starts), then its material list. The caller keeps
// index + 3 * kRendererPrefetchDistance within the list.
// Inlined by force: GCC judges a function that does nothing but ask for
// cache lines (and read what it needs for that) to have no effect and drops
// the calls to it.
[[gnu::always_inline]] inline void PrefetchRenderer(const VisibleNode* nodes, size_t index)
{
    __builtin_prefetch(nodes[index + 3 * kRendererPrefetchDistance].renderer);
    const BaseRenderer* renderer = nodes[index + 2 * kRendererPrefetchDistance].renderer;
    if (const Renderer* component = renderer->GetRendererComponent())
    {
        // Only the lines BuildEntries reads: most of the renderer side is its
        // transform info, which the node carries a copy of. From the
        // object's header (its class, which the renderer type seam tests) to
        // the renderer side's fields before the transform info; the custom
        // property block pointer right after the transform info; the
        // material and subset lists; the first fields of the most derived
        // class, which its virtual accessors read.
        // Addresses as numbers: the most derived class may end before the
        // last line asked for, and a prefetch of a line past it is harmless.
        const uintptr_t object = reinterpret_cast<uintptr_t>(component);
        const TransformInfo* transformInfo = &renderer->GetTransformInfo();
        __builtin_prefetch(component);
        __builtin_prefetch(reinterpret_cast<const char*>(transformInfo) - 1);
        __builtin_prefetch(transformInfo + 1);
        __builtin_prefetch(&component->GetMaterialArray());
        __builtin_prefetch(reinterpret_cast<const char*>(&component->GetSubsetIndices() + 1) - 1);
        __builtin_prefetch(reinterpret_cast<const void*>(object + sizeof(Renderer)));
        __builtin_prefetch(reinterpret_cast<const void*>(object + sizeof(Renderer) + 48));
    }
    else
    {
        static_assert(kIntermediateRendererBytes == 4 * 64, "one prefetch per line below");
        const uintptr_t rendererSide = reinterpret_cast<uintptr_t>(renderer);
        for (uintptr_t line = 0; line < kIntermediateRendererBytes; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(rendererSide + line));
    }
    if (const Renderer* ahead = nodes[index + kRendererPrefetchDistance].renderer->GetRendererComponent())
        __builtin_prefetch(ahead->GetMaterialArray().data());
}

// What BuildEntries looked up for a material slot.
struct ResolvedMaterial
{
    InstanceID id;
    Orvex::Material* material;
    int queue;
    Shader* shader;
};

ResolvedMaterial ResolveMaterial(PPtr<Orvex::Material> slot)
{
    Orvex::Material* material = slot;
    if (material == nullptr)
        material = Orvex::Material::GetInternalBlankMaterial();
    return ResolvedMaterial{slot.GetInstanceID(), material, material->GetActualRenderQueue(), material->GetShader()};
}

// A component's material and subset lists as its accessors read them
// (Renderer::GetMaterial, Renderer::GetSubsetIndex), with the arrays and
// their lengths read once per renderer rather than on every access.
class ComponentMaterials
{
public:
    explicit ComponentMaterials(const Renderer& component)
        : m_Slots(component.GetMaterialArray().data()), m_Subsets(component.GetSubsetIndices().data()),
          m_Count(int(component.GetMaterialArray().size())), m_SubsetCount(component.GetSubsetIndices().size())
    {
    }
    int GetMaterialCount() const { return m_Count; }
    // index is below GetMaterialCount.
    PPtr<Orvex::Material> GetMaterial(int index) const { return m_Slots[index]; }
    // The subset list may be shorter than the material list.
    int GetSubsetIndex(int index) const { return size_t(index) < m_SubsetCount ? int(m_Subsets[index]) : index; }

private:
    const PPtr<Orvex::Material>* m_Slots;
    const UInt32* m_Subsets;
    int m_Count;
    size_t m_SubsetCount;
};

// Appends entries to a list through a cursor. The list grows (doubling, as
// push_back does) only when a renderer's entries might not fit in what is
// left, so that appending one entry is a pointer step with no call that
// would make the compiler read the renderer's values again. Finish sets the
// list's size.
class EntryAppender
{
public:
    explicit EntryAppender(RenderObjectEntries& list)
        : m_List(list), m_Next(list.data() + list.size()), m_End(list.data() + list.capacity())
    {
    }
    void MakeRoom(size_t count)
    {
        if (size_t(m_End - m_Next) < count)
            Grow(count);
    }
    // The caller made room for it.
    RenderObjectEntry& Append() { return *m_Next++; }
    void Finish() { m_List.resize_uninitialized(Used()); }

private:
    RenderObjectEntries::size_type Used() const { return RenderObjectEntries::size_type(m_Next - m_List.data()); }
    [[gnu::noinline]] void Grow(size_t count)
    {
        // The list counts the entries appended so far before its storage
        // moves, so that all of them move with it.
        const RenderObjectEntries::size_type used = Used();
        m_List.resize_uninitialized(used);
        m_List.resize_uninitialized(used + RenderObjectEntries::size_type(count), true);
        m_List.resize_uninitialized(used);
        m_Next = m_List.data() + used;
        m_End = m_List.data() + m_List.capacity();
    }

    RenderObjectEntries& m_List;
    RenderObjectEntry* m_Next;
    RenderObjectEntry* m_End;
};
} // namespace

void RenderLoop::BuildEntries(VisibleNodes& nodes)
{
    // The camera's values in locals: the entries' stores could otherwise
    // alias the members and make the compiler read them again per entry.
    const float* view = m_WorldToCamera.GetPtr();
    const float viewX = view[2];
    const float viewY = view[6];
    const float viewZ = view[10];
    const float viewW = view[14];
    const Vector3f cameraPosition = m_CameraPosition;
    const bool sortByViewDepth = m_SortByViewDepth;
    // The batch collector's renderer type seam, read once for the list
    // (ReadBatchRendererType per renderer).
    int (*const batchRendererType)(Renderer&) = GetGfxDeviceSeams().getRendererType;
    EntryAppender opaque(m_Opaque);
    EntryAppender transparent(m_Transparent);
    // Neighbouring renderers mostly share their materials: what was looked
    // up for a material slot is reused while the next renderer names the
    // same material in that slot. Nothing runs during the build that could
    // destroy or change a material.
    ResolvedMaterial resolved[kResolvedMaterialSlots] = {};
    const auto appendNode = [&](VisibleNode& node)
    {
        BaseRenderer& renderer = *node.renderer;
        const TransformInfo& info = node.transformInfo;
        const Vector3f center = info.worldAABB.GetCenter();
        // The view-space z of the centre: negative in front of the camera.
        const float z = center.x * viewX + center.y * viewY + center.z * viewZ + viewW;
        // Larger is nearer in both forms.
        const float key = sortByViewDepth ? z : -SqrMagnitude(center - cameraPosition);
        const float distance = key - renderer.GetSortingFudge();
        const SInt32 batchID = renderer.GetStaticBatchMeshID();
        const UInt16 lightmap = renderer.GetLightmapIndexByte();
        const Vector4f lightmapST = LightmapSTOf(batchID, renderer);
        const RendererType type = renderer.GetRendererType();
        const bool customProperties = renderer.GetCustomProperties() != nullptr;
        Renderer* component = renderer.GetRendererComponent();
        const UInt8 batchType =
            component != nullptr && batchRendererType != nullptr ? UInt8(batchRendererType(*component)) : 0;
        const float invScale = info.invScale;
        const float lodFade = node.lodFade;
        const UInt32 transformType = info.transformType;
        const float viewDepth = -z;
        // The material list through the component's arrays where there is a
        // component, without a virtual call; through the renderer's
        // accessors otherwise.
        const auto appendEntries = [&](const auto& materials)
        {
            const int materialCount = materials.GetMaterialCount();
            opaque.MakeRoom(size_t(materialCount));
            transparent.MakeRoom(size_t(materialCount));
            for (int index = 0; index < materialCount; ++index)
            {
                const PPtr<Orvex::Material> slot = materials.GetMaterial(index);
                ResolvedMaterial scratch;
                const ResolvedMaterial* current = &scratch;
                if (index < kResolvedMaterialSlots)
                {
                    ResolvedMaterial& last = resolved[index];
                    if (last.material == nullptr || slot.GetInstanceID() != last.id)
                        last = ResolveMaterial(slot);
                    current = &last;
                }
                else
                    scratch = ResolveMaterial(slot);
                RenderObjectEntry& entry =
                    current->queue <= kQueueIndexMaxOpaque ? opaque.Append() : transparent.Append();
                entry.material = current->material;
                entry.shader = current->shader;
                entry.visibleNode = &node;
                entry.component = component;
                entry.queue = SInt16(current->queue);
                entry.subsetIndex = UInt16(materials.GetSubsetIndex(index));
                entry.materialIndex = UInt16(index);
                entry.lightmapIndex = lightmap;
                entry.subShaderIndex = -1;
                entry.lightBlockOffset = 0;
                entry.invScale = invScale;
                entry.lodFade = lodFade;
                entry.transformType = transformType;
                entry.staticBatchMeshID = batchID;
                entry.lightmapST = lightmapST;
                entry.sortDistance = distance;
                entry.viewDepth = viewDepth;
                entry.rendererType = type;
                entry.hasCustomProperties = customProperties;
                entry.batchRendererType = batchType;
            }
        };
        if (component != nullptr)
            appendEntries(ComponentMaterials(*component));
        else
            appendEntries(renderer);
    };
    VisibleNode* const nodeData = nodes.data();
    const size_t nodeCount = nodes.size();
    // The last few nodes have nothing ahead to ask for.
    const size_t prefetchedCount =
        nodeCount > 3 * kRendererPrefetchDistance ? nodeCount - 3 * kRendererPrefetchDistance : 0;
    for (size_t nodeIndex = 0; nodeIndex < nodeCount; ++nodeIndex)
    {
        if (nodeIndex < prefetchedCount)
            PrefetchRenderer(nodeData, nodeIndex);
        appendNode(nodeData[nodeIndex]);
    }
    opaque.Finish();
    transparent.Finish();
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
