/*
 * Keeps a list of halos sorted by handle and draws it as one triangle strip for the current
 * camera. Lights reach the list through the function pointers that RegisterClass installs, and
 * AfterLoad puts the manager among the render manager's renderables. On each draw,
 * RenderRenderable moves every halo into camera space, skips those too near or on layers the
 * camera leaves out, fades the close ones and packs the rest into a single dynamic vertex chunk.
 * The material is shared by the whole process and must have been made by an AfterLoad before
 * anything is drawn.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BuiltinShaderMaterial.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
// One vertex of the strip.
using HaloVertex = ColoredTexturedVertex;

// The ring of a halo in strip order, as multiples of its size, and its
// texture coordinates: centre entries (flag set) sit at the centre with UV
// (0.5, 0.5), between them the ring points L, BL, B, BR, R, TR, T, TL, L.
struct StripPoint
{
    bool centre;
    float x;
    float y;
    float u;
    float v;
};
// The doubled centre at both ends lets halos follow each other in one strip: each triangle that
// joins two halos repeats a point and so covers no area. Inside a halo the ring point, centre,
// next ring point triples give the eight visible triangles.
constexpr StripPoint kStrip[HaloManager::kVerticesPerHalo] = {
    {true, 0, 0, 0.5F, 0.5F}, {true, 0, 0, 0.5F, 0.5F}, {false, -1, 0, 0, 0.5F}, {true, 0, 0, 0.5F, 0.5F},
    {false, -1, -1, 0, 0},    {true, 0, 0, 0.5F, 0.5F}, {false, 0, -1, 0.5F, 0}, {true, 0, 0, 0.5F, 0.5F},
    {false, 1, -1, 1, 0},     {true, 0, 0, 0.5F, 0.5F}, {false, 1, 0, 1, 0.5F},  {true, 0, 0, 0.5F, 0.5F},
    {false, 1, 1, 1, 1},      {true, 0, 0, 0.5F, 0.5F}, {false, 0, 1, 0.5F, 1},  {true, 0, 0, 0.5F, 0.5F},
    {false, -1, 1, 0, 1},     {true, 0, 0, 0.5F, 0.5F}, {false, -1, 0, 0, 0.5F}, {true, 0, 0, 0.5F, 0.5F},
    {true, 0, 0, 0.5F, 0.5F},
};

BuiltinShaderMaterial& HaloMaterial()
{
    static BuiltinShaderMaterial material("Internal-Halo.shader");
    return material;
}

bool IsRegistered(const RenderManager& manager, const Renderable* renderable)
{
    // Searched by value, since only the pointer is known here. The parameter is a Renderable
    // pointer because the manager has two bases, and the stored pointers refer to its Renderable
    // part.
    const RenderableMap& renderables = manager.GetRenderables();
    return std::any_of(renderables.begin(), renderables.end(),
                       [renderable](const auto& entry) { return entry.second == renderable; });
}

// The halo fades out over the last size of its distance: faded colour
// channels are (c × k) >> 8 for k = round(255 × (-z / size - 1)), 0 to 255.
ColorRGBA32 FadeHaloColor(const ColorRGBA32& color, float depth, float size)
{
    // For size 5 the colour is unchanged from depth -10 outwards. At -7.5, k is floor(127.5 + 0.5)
    // = 128, so a channel of 200 becomes 100; at -5, k is 0 and the halo has vanished.
    if (depth <= -2.0F * size)
        return color;
    // Saturated: a size of infinity gives no number here.
    const int k = std::clamp(SaturatingTruncate(std::floor(255.0F * (-depth / size - 1.0F) + 0.5F)), 0, 255);
    return ColorRGBA32(UInt8((color.r * k) >> 8), UInt8((color.g * k) >> 8), UInt8((color.b * k) >> 8),
                       UInt8((color.a * k) >> 8));
}

// The light seams.
int AddHaloSeam()
{
    HaloManager* manager = GetHaloManagerPtr();
    // 0 is never a real handle, as AddHalo starts at 1, so later updates and deletes with it find
    // nothing.
    return manager != nullptr ? manager->AddHalo() : 0;
}

void UpdateHaloSeam(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->UpdateHalo(handle, position, color, size, layers);
}

void DeleteHaloSeam(int handle)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(handle);
}
} // namespace

HaloManager::HaloManager(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

HaloManager::~HaloManager()
{
    // The render manager holds a plain pointer to this object, which must not outlive it.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveRenderable(this);
}

void HaloManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Once only: a second registration would draw every halo twice.
    if (RenderManager* manager = GetRenderManagerPtr(); manager != nullptr && !IsRegistered(*manager, this))
        manager->AddRenderable(this, kRenderQueue);
    HaloMaterial().MakeIfMissing();
}

int HaloManager::AddHalo()
{
    HaloEntry entry;
    // Handles 1, 2, 5 give 6 next, which keeps the list ascending as FindHalo needs. Once 5 is
    // deleted the next is 3, so a handle may be given out again and holders must drop theirs on
    // deletion.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers)
{
    auto found = FindHalo(handle);
    if (found == m_Halos.end())
        return;
    found->position = position;
    found->color = color;
    found->size = size;
    found->layers = layers;
}

void HaloManager::DeleteHalo(int handle)
{
    auto found = FindHalo(handle);
    if (found != m_Halos.end())
        m_Halos.erase(found);
}

std::vector<HaloEntry>::iterator HaloManager::FindHalo(int handle)
{
    // The search stops at the first handle not below the wanted one, so a miss has to be told
    // apart: looking for 2 in 1, 3, 4 lands on 3 and is rejected.
    auto found = std::lower_bound(m_Halos.begin(), m_Halos.end(), handle,
                                  [](const HaloEntry& entry, int wanted) { return entry.handle < wanted; });
    return found != m_Halos.end() && found->handle == handle ? found : m_Halos.end();
}

Orvex::Material* HaloManager::GetHaloMaterial()
{
    return HaloMaterial().Get();
}

void HaloManager::RenderRenderable()
{
    if (m_Halos.empty())
        return;
    Orvex::Material* material = GetHaloMaterial();
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (material == nullptr || camera == nullptr || device == nullptr)
        return;

    // The limit counts list entries before the visibility test, so entries past it are left out
    // even when earlier ones are skipped. The largest chunk is 3120 × 21 = 65520 vertices.
    const size_t count = std::min(m_Halos.size(), size_t(kMaxHalos));
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* chunk = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kColoredTexturedChannelMask, UInt32(count * kVerticesPerHalo), 0, DynamicVBO::kDrawTriangleStrip,
                      &chunk, &indices))
        return;

    const UInt32 cullingMask = camera->GetCullingMask();
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    // Moves on only for halos that are drawn, so the vertices stay packed without gaps and drawn ×
    // 21 is exactly what was written.
    HaloVertex* out = static_cast<HaloVertex*>(chunk);
    UInt32 drawn = 0;
    for (size_t index = 0; index < count; ++index)
    {
        const HaloEntry& halo = m_Halos[index];
        // The camera looks down negative z, so p.z is minus the distance in front of it.
        const Vector3f p = worldToCamera.MultiplyPoint3(halo.position);
        const float s = halo.size;
        // Nearer than its size, behind the camera, not a number, or on a
        // layer the camera does not draw.
        if (!(p.z <= -s) || (halo.layers & cullingMask) == 0)
            continue;
        const ColorRGBA32 color = FadeHaloColor(halo.color, p.z, s);
        // The centre is pulled a third of the size towards the camera while the ring stays at the
        // halo's own depth: size 3 at -10 puts the centre at -9.001.
        const float centreZ = p.z + 0.333F * s;
        for (const StripPoint& point : kStrip)
        {
            // The offsets are added after the move to camera space, which is what keeps the halo
            // facing the camera.
            out->position =
                point.centre ? Vector3f(p.x, p.y, centreZ) : Vector3f(p.x + point.x * s, p.y + point.y * s, p.z);
            out->color = color;
            out->u = point.u;
            out->v = point.v;
            ++out;
        }
        ++drawn;
    }
    // Reached even when no halo passed the test, because the chunk has already been taken.
    vbo.ReleaseChunk(drawn * kVerticesPerHalo, 0);

    CameraSpaceDrawScope cameraSpace(*device);
    const ChannelBinding* binding = material->SetPassWithShader(0, material->GetShader(), 0);
    if (binding != nullptr)
        vbo.DrawChunk(*binding, int(drawn * 19));
}

HaloManager* GetHaloManagerPtr()
{
    return ObjectAsClass<HaloManager>(GetGameManagerIfExists(ManagerContext::kHaloManager));
}

HaloManager& GetHaloManager()
{
    // Only for callers that know the level has a halo manager; others test the pointer version.
    return *GetHaloManagerPtr();
}

// Registration ----------------------------------------------------------------------

static Object* ProduceHaloManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<HaloManager>(label, mode, __FILE__, __LINE__);
}

void HaloManager::RegisterClass()
{
    RegisterDerivedClass<HaloManager>(&ProduceHaloManager);
    // The installed functions look the manager up on every call, so they do not depend on which
    // manager exists now.
    LightEffectSeams& seams = GetLightEffectSeams();
    seams.addHalo = &AddHaloSeam;
    seams.updateHalo = &UpdateHaloSeam;
    seams.deleteHalo = &DeleteHaloSeam;
}

IMPLEMENT_OBJECT_SERIALIZE(HaloManager)
