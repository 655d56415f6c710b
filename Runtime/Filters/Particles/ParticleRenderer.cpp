/*
 * Turns the emitter's particles into camera-space quads and draws them from the shared dynamic
 * vertex buffer. UpdateRenderer shows or hides the renderer and marks its bounds as changed,
 * UpdateTransformInfo derives the bounds from the emitter's box, and Render builds the quads,
 * picking a texture frame by the particle's age. It keeps no particles of its own: the emitter is
 * looked up when needed, and the depth-sorted mode reorders the emitter's array in place.
 * BuildFrameTable must run after the tile counts change, since drawing uses the counts stored
 * there.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Particles/Particle.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Half the diagonal of a unit square: the margin a particle of size s needs
// on every side of its centre is s × this.
constexpr float kHalfDiagonal = 0.70710677F;
// Squared lengths at or below this count as no movement.
constexpr float kMinSquaredSpeed = 0.00001F;
// Sheets of more frames keep no table; their rectangles are computed when
// drawn (the same values).
constexpr UInt64 kMaxFrameTableSize = 65536;

// Frame i of a columns × rows sheet; rows counted from the top.
Rectf SheetFrame(UInt64 index, UInt64 columns, UInt64 rows)
{
    // Texture v grows upwards while rows count from the top, hence the 1 - (row + 1) / height.
    // Frame 5 of a 4 × 2 sheet is column 1, row 1: x 0.25, y 0, width 0.25, height 0.5.
    const float column = float(index % columns);
    const float row = float(index / columns);
    const float width = float(columns);
    const float height = float(rows);
    return Rectf(column / width, 1.0F - (row + 1.0F) / height, 1.0F / width, 1.0F / height);
}

// One scratch buffer serves all particle renderers and only ever grows, so its size can exceed the
// count in use, and two sorts must not run at once.
std::vector<float>& SharedDepthBuffer()
{
    static std::vector<float> depths;
    return depths;
}

// The particle width at camera-space depth z that m_MaxParticleSize allows.
struct SizeLimit
{
    // With an orthographic camera the allowed width is the same at every depth; otherwise it grows
    // in proportion to the distance. Depths in front of the camera are negative, and so is
    // perDepth, which makes the product positive.
    bool orthographic = false;
    float viewWidth = 0.0F;
    float perDepth = 0.0F;

    float At(float z) const { return orthographic ? viewWidth : perDepth * z; }
};

// The four corners of a camera-space quad, and a helper for the x-y offsets.
struct Quad
{
    Vector3f corner[4];

    void Around(const Vector3f& c, float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
    {
        // All corners share the centre's depth, so the quad faces the camera. The caller passes
        // them as top left, top right, bottom right, bottom left, the order of the texture
        // coordinates in Render.
        corner[0] = Vector3f(c.x + x0, c.y + y0, c.z);
        corner[1] = Vector3f(c.x + x1, c.y + y1, c.z);
        corner[2] = Vector3f(c.x + x2, c.y + y2, c.z);
        corner[3] = Vector3f(c.x + x3, c.y + y3, c.z);
    }
    // head + o, tail + o, tail - o, head - o.
    void Strip(const Vector3f& head, const Vector3f& tail, const Vector2f& o)
    {
        corner[0] = Vector3f(head.x + o.x, head.y + o.y, head.z);
        corner[1] = Vector3f(tail.x + o.x, tail.y + o.y, tail.z);
        corner[2] = Vector3f(tail.x - o.x, tail.y - o.y, tail.z);
        corner[3] = Vector3f(head.x - o.x, head.y - o.y, head.z);
    }
};
} // namespace

ParticleRenderer::ParticleRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererParticle, label, mode)
{
    // Hidden until UpdateRenderer finds particles.
    Renderer::SetVisible(false);
}

ParticleRenderer::~ParticleRenderer() = default;

void ParticleRenderer::RegisterClass()
{
    RegisterDerivedClass<ParticleRenderer>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ParticleRenderer>(label, mode, __FILE__, __LINE__); });
}

void ParticleRenderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    BuildFrameTable();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN becomes 0 as well as negative values.
    if (!(m_MaxParticleSize > 0.0F))
        m_MaxParticleSize = 0.0F;
    // At least one tile each way, as SheetFrame divides by both counts.
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    if (!(m_UVAnimation.cycles > 0.0F))
        m_UVAnimation.cycles = 0.0F;
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_CameraVelocityScale = 0.0F;
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0F;
    m_VelocityScale = 0.0F;
    m_MaxParticleSize = 0.25F;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::BuildFrameTable()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    const UInt64 columns = UInt64(m_UVAnimation.xTile);
    const UInt64 rows = UInt64(m_UVAnimation.yTile);
    m_FrameTable.clear();
    // A 1 × 1 sheet is stored as 0 frames, which tells GetFrame and Render to use the whole
    // texture. The 64-bit product of two int counts cannot overflow.
    m_FrameCount = columns * rows == 1 ? 0 : columns * rows;
    m_SheetColumns = columns;
    m_SheetRows = rows;
    // A 512 × 256 sheet has 131072 frames and gets no table. The frame count and sheet dimensions
    // stay set, so GetFrame can compute its rectangles.
    if (m_FrameCount > kMaxFrameTableSize)
    {
        m_FrameTable.shrink_to_fit();
        return;
    }
    m_FrameTable.reserve(size_t(m_FrameCount));
    for (UInt64 i = 0; i < m_FrameCount; ++i)
        m_FrameTable.push_back(SheetFrame(i, columns, rows));
}

Rectf ParticleRenderer::GetFrame(UInt64 index) const
{
    if (m_FrameCount == 0)
        return Rectf(0.0F, 0.0F, 1.0F, 1.0F);
    // An index beyond the table is either a frame of a large sheet or past the last frame; the
    // modulo below wraps the latter round.
    if (index < m_FrameTable.size())
        return m_FrameTable[size_t(index)];
    return SheetFrame(index % m_FrameCount, m_SheetColumns, m_SheetRows);
}

ParticleEmitter* ParticleRenderer::FindEmitter() const
{
    // No pointer is cached, so an emitter added or removed is noticed at the next call.
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<ParticleEmitter*>(gameObject->FindComponent(kClassIDParticleEmitter));
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = FindEmitter())
    {
        // Particles move without the transform changing, so the bounds are marked as changed in
        // each pass that finds some.
        const bool hasParticles = !emitter->GetParticles().empty();
        Renderer::SetVisible(hasParticles);
        if (hasParticles)
            Renderer::BoundsChanged();
    }
    else
    {
        // With no emitter there is nothing to follow. An emitter's own update puts the renderer
        // back in the list.
        Renderer::SetInUpdateList(false);
    }
    Super::UpdateRenderer();
}

void ParticleRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    // Placement and bounds have separate dirty flags: a moved transform is handled even when the
    // bounds are still valid.
    if (m_TransformDirty)
        UpdatePlacementFromTransform(transform);
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = FindEmitter();
    if (emitter == nullptr)
    {
        info.worldAABB = AABB::zero;
        info.localAABB = AABB::zero;
        return;
    }
    // A copy, so that the tails added below do not enlarge the emitter's own box.
    MinMaxAABB box = emitter->GetInfo().aabb;
    if (m_StretchParticles == kStretched)
    {
        for (const Particle& particle : emitter->GetParticles())
        {
            const float squaredSpeed = SqrMagnitude(particle.velocity);
            if (squaredSpeed > kMinSquaredSpeed)
            {
                // The tail lies behind the particle by this many seconds of its velocity. With
                // size 1, length scale 2, velocity scale 0 and speed 4 it is 2 / 4 = 0.5, so the
                // tail is 2 units back.
                const float stretch = m_VelocityScale + m_LengthScale * particle.size / std::sqrt(squaredSpeed);
                box.Encapsulate(particle.position - particle.velocity * stretch);
            }
        }
    }
    AABB bounds = AABB::zero;
    // A box that has taken in no particle is not valid and leaves the bounds at zero.
    if (box.IsValid())
    {
        bounds = AABB(box);
        // The box holds centres only. A square of width 1 reaches about 0.707 from its centre at
        // the corners, whichever way it is turned.
        const float margin = emitter->GetInfo().maxParticleSize * kHalfDiagonal;
        bounds.GetExtent() += Vector3f(margin, margin, margin);
    }
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::identity;
    // The emitter's box is in simulation space, so one result is a plain copy and the other is
    // converted. Scale is left out, as it is in the matrix Render uses.
    if (emitter->m_UseWorldSpace)
    {
        info.worldAABB = bounds;
        InverseTransformAABBPositionRotation(bounds, position, rotation, info.localAABB);
    }
    else
    {
        info.localAABB = bounds;
        TransformAABBPositionRotation(bounds, position, rotation, info.worldAABB);
    }
}

size_t ParticleRenderer::GetDepthBufferSize()
{
    return SharedDepthBuffer().size();
}

void ParticleRenderer::SortByDepth(float* depths, Particle* particles, size_t count)
{
    // Swaps neighbours that are out of order and steps back after each swap: -2, -5, -3 becomes
    // -5, -2, -3, then -5, -3, -2. Ascending camera-space z puts the farthest particle first, so
    // nearer ones are drawn over it. An array still nearly sorted from the last frame takes little
    // more than one pass; a badly ordered one takes quadratic time. Equal depths keep their order.
    size_t i = 0;
    while (i + 1 < count)
    {
        if (depths[i] > depths[i + 1])
        {
            std::swap(depths[i], depths[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }
}

void ParticleRenderer::Render(int, const ChannelBinding* channels)
{
    ParticleEmitter* emitter = FindEmitter();
    if (channels == nullptr || emitter == nullptr || emitter->GetParticles().empty())
        return;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    // Not const, because sorting rearranges the emitter's own array. The next frame then starts
    // from this order.
    std::vector<Particle>& particles = emitter->GetParticles();
    const size_t count = particles.size();
    // A stored value outside the known modes is drawn as a plain billboard.
    const int mode = m_StretchParticles >= kBillboard && m_StretchParticles <= kVerticalBillboard ? m_StretchParticles
                                                                                                  : int(kBillboard);

    // The plane of modes 4 and 5.
    Vector3f right(1.0F, 0.0F, 0.0F);
    Vector3f up(0.0F, 0.0F, 1.0F);
    // Vertical quads keep the y axis upright and turn only about it towards the camera: a camera
    // looking along +z gives right = +x.
    if (mode == kVerticalBillboard)
    {
        up = Vector3f(0.0F, 1.0F, 0.0F);
        Transform* cameraTransform = camera->GetGameObject().QueryTransform();
        const Vector3f forward = cameraTransform != nullptr
                                     ? RotateVectorByQuat(cameraTransform->GetRotation(), Vector3f(0.0F, 0.0F, 1.0F))
                                     : Vector3f(0.0F, 0.0F, 1.0F);
        right = NormalizeSafe(Cross(up, forward));
    }

    // Particle space to camera space; a local-space emitter without its
    // transform's scale.
    Matrix4x4f toCamera = camera->GetWorldToCameraMatrix();
    Vector3f cameraVelocity = camera->GetVelocity();
    Transform* transform = GetGameObject().QueryTransform();
    if (!emitter->m_UseWorldSpace && transform != nullptr)
    {
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrixNoScale();
        MultiplyMatrices4x4(&camera->GetWorldToCameraMatrix(), &localToWorld, &toCamera);
        // The velocity is later subtracted from particle velocities, so it has to be in the same
        // space as they are.
        cameraVelocity = transform->InverseTransformDirection(cameraVelocity);
    }

    SizeLimit limit;
    limit.orthographic = camera->GetOrthographic();
    // With a far-plane length of 800, a far distance of 1000 and m_MaxParticleSize 0.25, viewWidth
    // is 200 and perDepth -0.2, so a particle at z = -10 may be 2 units wide.
    limit.viewWidth = camera->CalculateFarPlaneWorldSpaceLength() * m_MaxParticleSize;
    limit.perDepth = -(limit.viewWidth / camera->GetFar());

    if (mode == kSortedBillboard)
    {
        std::vector<float>& depths = SharedDepthBuffer();
        if (depths.size() < count)
            depths.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f& p = particles[i].position;
            // The depth row of the matrix without its translation, which is the same for all
            // particles and does not affect their order.
            depths[i] = toCamera[2] * p.x + toCamera[6] * p.y + toCamera[10] * p.z;
        }
        SortByDepth(depths.data(), particles.data(), count);
    }

    const UInt64 frames = m_FrameCount;
    // Frames shown over a whole life, truncated: 8 frames with 2 cycles give 16, and with 0.5
    // cycles only the first 4 are reached.
    const UInt64 framesPerLife = ParticleEmitter::SaturatingCast<UInt64>(float(frames) * m_UVAnimation.cycles);

    DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
    // These channels must match the fields of ParticleVertex that the loop below fills in.
    const UInt32 channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                               (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const UInt32 vertexCount = UInt32(count * 4);
    void* vertices = nullptr;
    void* indices = nullptr;
    // Without a chunk this draw is skipped, and there is nothing to release.
    if (!buffer.GetChunk(channelMask, vertexCount, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
        return;

    // By now two modes differ only in what was prepared: sorted billboards are ordinary ones in
    // depth order, and vertical ones use the horizontal path with other axes.
    const int drawMode = mode == kSortedBillboard     ? int(kBillboard)
                         : mode == kVerticalBillboard ? int(kHorizontalBillboard)
                                                      : mode;
    const Vector3f normal(0.0F, 0.0F, 1.0F);
    ParticleVertex* out = static_cast<ParticleVertex*>(vertices);
    bool rotated = false;
    for (const Particle& particle : particles)
    {
        const Vector3f& p = particle.position;
        const float s = particle.size;
        // One rotated particle turns the rest of this draw rotated too.
        if (particle.rotation != 0.0F)
            rotated = true;
        Quad quad;
        switch (drawMode)
        {
        case kScreenSpaceStretched:
        case kStretched:
        {
            // Subtracting a share of the camera's velocity makes the streak follow the movement as
            // seen from the camera.
            const Vector3f u = particle.velocity - cameraVelocity * m_CameraVelocityScale;
            const float squaredSpeed = SqrMagnitude(u);
            const float stretch =
                squaredSpeed > kMinSquaredSpeed ? m_VelocityScale + s * m_LengthScale / std::sqrt(squaredSpeed) : 0.0F;
            const Vector3f head = toCamera.MultiplyPoint3(p);
            if (drawMode == kScreenSpaceStretched)
            {
                // Here the second end lies ahead along the velocity; in the other stretched mode
                // it lies behind.
                const Vector3f tail = toCamera.MultiplyPoint3(p + u * stretch);
                Vector2f d(tail.x - head.x, tail.y - head.y);
                // Movement straight towards the camera, or none, leaves no usable direction on
                // screen. The x axis stands in, which also avoids a division by zero below.
                if (d.x * d.x + d.y * d.y < kMinSquaredSpeed)
                    d = Vector2f(1.0F, 0.0F);
                const float h = std::min(s, limit.At(tail.z)) * 0.5F;
                // Scales the perpendicular of d to half the width: d = (3, 4) with h = 1 gives
                // scale 0.2 and the offset (-0.8, 0.6).
                const float scale = h / std::sqrt(d.x * d.x + d.y * d.y);
                quad.Strip(head, tail, Vector2f(-d.y * scale, d.x * scale));
            }
            else
            {
                const Vector3f tail = toCamera.MultiplyPoint3(p - u * stretch);
                const float h = std::min(s, limit.At(tail.z)) * 0.5F;
                quad.Strip(head, tail, CalculateSideOffset(head, head - tail, h));
            }
            break;
        }
        case kHorizontalBillboard:
        {
            const Vector3f c = toCamera.MultiplyPoint3(p);
            if (rotated)
            {
                const float h = std::min(s, limit.At(c.z)) * 0.5F;
                const float cosine = std::cos(particle.rotation);
                const float sine = std::sin(particle.rotation);
                const Vector3f a = (right * cosine + up * sine) * h;
                const Vector3f b = (up * cosine - right * sine) * h;
                quad.corner[0] = toCamera.MultiplyPoint3(p + a);
                quad.corner[1] = toCamera.MultiplyPoint3(p + b);
                quad.corner[2] = toCamera.MultiplyPoint3(p - a);
                quad.corner[3] = toCamera.MultiplyPoint3(p - b);
            }
            else
            {
                const float h = std::min(s, limit.At(c.z - kHalfDiagonal * s)) * 0.5F;
                const Vector3f r = right * h;
                const Vector3f v = up * h;
                quad.corner[0] = toCamera.MultiplyPoint3(p - r + v);
                quad.corner[1] = toCamera.MultiplyPoint3(p + r + v);
                quad.corner[2] = toCamera.MultiplyPoint3(p + r - v);
                quad.corner[3] = toCamera.MultiplyPoint3(p - r - v);
            }
            break;
        }
        default:
        {
            const Vector3f c = toCamera.MultiplyPoint3(p);
            const float h = std::min(s, limit.At(c.z)) * 0.5F;
            if (rotated)
            {
                const float cosine = std::cos(particle.rotation);
                const float sine = std::sin(particle.rotation);
                // The square's corners turned clockwise by the rotation: after a quarter turn the
                // first corner moves from (-h, h) to (h, h). At rotation 0 the result equals the
                // unrotated branch.
                quad.Around(c, h * (-cosine + sine), h * (sine + cosine), h * (cosine + sine), h * (-sine + cosine),
                            h * (cosine - sine), h * (-sine - cosine), h * (-cosine - sine), h * (sine - cosine));
            }
            else
            {
                quad.Around(c, -h, h, h, h, h, -h, -h, -h);
            }
            break;
        }
        }

        Rectf frame(0.0F, 0.0F, 1.0F, 1.0F);
        if (frames != 0)
        {
            float life = particle.energy / particle.startEnergy;
            // A newborn can hold slightly more than its start energy, which would make the age
            // negative. NaN fails both comparisons and becomes 0.
            life = life > 1.0F ? 1.0F : (life >= 0.0F ? life : 0.0F);
            // With 16 frames per life on an 8-frame sheet, a quarter of the life left gives index
            // 12, which the modulo turns into frame 4 of the second cycle.
            const UInt64 index = ParticleEmitter::SaturatingCast<UInt64>((1.0F - life) * float(framesPerLife));
            frame = GetFrame(index % frames);
        }
        const float left = frame.x;
        const float rightEdge = frame.x + frame.width;
        const float bottom = frame.y;
        const float top = frame.y + frame.height;
        // Same corner order as the quads. The top edge is y + height, because a frame's y is its
        // lower edge.
        const Vector2f uvs[4] = {Vector2f(left, top), Vector2f(rightEdge, top), Vector2f(rightEdge, bottom),
                                 Vector2f(left, bottom)};
        for (int corner = 0; corner < 4; ++corner)
        {
            out->position = quad.corner[corner];
            out->normal = normal;
            out->color = particle.color;
            out->uv = uvs[corner];
            ++out;
        }
    }

    // All reserved vertices were written, four per particle. The chunk is released before the draw
    // call uses it, with two triangles for each quad.
    buffer.ReleaseChunk(vertexCount, 0);
    DrawCameraSpaceChunk(m_CustomProperties, *channels, int(count * 2));
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)
