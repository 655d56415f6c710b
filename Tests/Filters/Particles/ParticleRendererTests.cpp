#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Misc/StripRendererTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// CalculateSideOffset normalises with the fast inverse square root.
constexpr float kTolerance = 2e-3F;

// A particle renderer beside an ellipsoid emitter that does not emit: the
// tests place the particles themselves. The camera stands at the origin
// looking along +z.
class ParticleRendererTest : public StripRendererTest
{
protected:
    void SetUp() override
    {
        StripRendererTest::SetUp();
        Orvex::GameObject* gameObject = MakeGameObject("Particles", false);
        Track(gameObject);
        m_Emitter = static_cast<EllipsoidParticleEmitter*>(
            AddComponentUnchecked(*gameObject, kClassIDEllipsoidParticleEmitter, nullptr, nullptr));
        m_Emitter->SetEmit(false);
        m_Renderer = static_cast<ParticleRenderer*>(
            AddComponentUnchecked(*gameObject, kClassIDParticleRenderer, nullptr, nullptr));
        gameObject->Activate();
    }

    static Particle MakeParticle(const Vector3f& position, float size, float rotation = 0.0F,
                                 const Vector3f& velocity = Vector3f(0, 0, 0))
    {
        Particle particle{};
        particle.position = position;
        particle.velocity = velocity;
        particle.size = size;
        particle.rotation = rotation;
        particle.energy = 1.0F;
        particle.startEnergy = 1.0F;
        particle.color = ColorRGBA32(10, 20, 30, 40);
        return particle;
    }
    void SetParticles(const std::vector<Particle>& particles)
    {
        m_Emitter->GetParticles() = particles;
        for (const Particle& particle : particles)
            m_Emitter->GetInfo().aabb.Encapsulate(particle.position);
    }
    void SetMode(int mode)
    {
        m_Renderer->m_StretchParticles = mode;
        m_Renderer->AfterLoad(kAfterLoadDefault);
    }
    // Draws once; the vertices of the chunk drawn (none when nothing was).
    std::vector<ParticleVertex> Draw()
    {
        const size_t before = m_Device.Chunks().chunks.size();
        m_Renderer->Render(0, &m_Channels);
        if (m_Device.Chunks().chunks.size() == before)
            return {};
        const RecordingDynamicVBO::Chunk& chunk = m_Device.Chunks().chunks.back();
        std::vector<ParticleVertex> vertices(chunk.bytes.size() / sizeof(ParticleVertex));
        std::memcpy(static_cast<void*>(vertices.data()), chunk.bytes.data(), vertices.size() * sizeof(ParticleVertex));
        return vertices;
    }
    // The world positions of the four corners of quad index.
    std::vector<Vector3f> WorldCorners(const std::vector<ParticleVertex>& vertices, size_t index) const
    {
        const Matrix4x4f toWorld = m_Camera->GetCameraToWorldMatrix();
        std::vector<Vector3f> corners;
        for (size_t i = 0; i < 4; ++i)
            corners.push_back(toWorld.MultiplyPoint3(vertices[index * 4 + i].position));
        return corners;
    }
    static void ExpectCorners(const std::vector<Vector3f>& actual, const std::vector<Vector3f>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(actual[i].x, expected[i].x, kTolerance);
            EXPECT_NEAR(actual[i].y, expected[i].y, kTolerance);
            EXPECT_NEAR(actual[i].z, expected[i].z, kTolerance);
        }
    }

    EllipsoidParticleEmitter* m_Emitter = nullptr;
    ParticleRenderer* m_Renderer = nullptr;
    ChannelBinding m_Channels;
};

TEST_F(ParticleRendererTest, ResetValuesStoredFormAndConsistency)
{
    EXPECT_EQ(m_Renderer->GetRendererType(), kRendererParticle);
    EXPECT_FALSE(m_Renderer->GetVisibleSwitch());
    m_Renderer->m_MaxParticleSize = 3.0F;
    m_Renderer->Reset();
    EXPECT_EQ(m_Renderer->m_MaxParticleSize, 0.25F);
    EXPECT_EQ(m_Renderer->m_LengthScale, 2.0F);
    EXPECT_EQ(m_Renderer->m_StretchParticles, ParticleRenderer::kBillboard);
    EXPECT_EQ(m_Renderer->m_UVAnimation.xTile, 1);
    EXPECT_EQ(m_Renderer->m_UVAnimation.cycles, 1.0F);

    ExpectTypeTreeRows(*m_Renderer, {
                                        {"m_CameraVelocityScale", "float", 0},
                                        {"m_StretchParticles", "SInt32", kDebugPropertyMask},
                                        {"m_LengthScale", "float", kDebugPropertyMask},
                                        {"m_VelocityScale", "float", 0},
                                        {"m_MaxParticleSize", "float", 0},
                                        {"UV Animation", "UVAnimation", 0},
                                        {"UV Animation.x Tile", "SInt32", kDebugPropertyMask},
                                        {"UV Animation.y Tile", "SInt32", kDebugPropertyMask},
                                        {"UV Animation.cycles", "float", kDebugPropertyMask},
                                    });
    EXPECT_EQ(LastFieldNames(*m_Renderer, 6),
              (std::vector<std::string>{"m_CameraVelocityScale", "m_StretchParticles", "m_LengthScale",
                                        "m_VelocityScale", "m_MaxParticleSize", "UV Animation"}));

    m_Renderer->m_StretchParticles = 3;
    m_Renderer->m_UVAnimation = UVAnimation{4, 2, 1.5F};
    ObjectHandle<ParticleRenderer> copy = ProduceForTest<ParticleRenderer>();
    const std::vector<UInt8> bytes = WriteStoredForm(*m_Renderer);
    ReadStoredForm(*copy, bytes);
    EXPECT_EQ(copy->m_StretchParticles, 3);
    EXPECT_EQ(copy->m_UVAnimation.xTile, 4);
    EXPECT_EQ(copy->m_UVAnimation.cycles, 1.5F);
    EXPECT_EQ(WriteStoredForm(*copy), bytes);

    struct Case
    {
        float maxSize;
        int xTile, yTile;
        float cycles;
        float wantMaxSize;
        int wantX, wantY;
        float wantCycles;
    };
    for (const Case& c : {Case{0.5F, 2, 3, 2.0F, 0.5F, 2, 3, 2.0F}, Case{-1.0F, 0, -4, -1.0F, 0.0F, 1, 1, 0.0F},
                          Case{NAN, 1, 1, NAN, 0.0F, 1, 1, 0.0F}})
    {
        m_Renderer->m_MaxParticleSize = c.maxSize;
        m_Renderer->m_UVAnimation = UVAnimation{c.xTile, c.yTile, c.cycles};
        m_Renderer->CheckConsistency();
        EXPECT_EQ(m_Renderer->m_MaxParticleSize, c.wantMaxSize);
        EXPECT_EQ(m_Renderer->m_UVAnimation.xTile, c.wantX);
        EXPECT_EQ(m_Renderer->m_UVAnimation.yTile, c.wantY);
        EXPECT_EQ(m_Renderer->m_UVAnimation.cycles, c.wantCycles);
    }
}

TEST_F(ParticleRendererTest, FrameTableAndTheSheetOverALife)
{
    // Tiles below 1 become 1 in the fields; 1 × 1 has no table.
    m_Renderer->m_UVAnimation = UVAnimation{0, -3, 1.0F};
    m_Renderer->AfterLoad(kAfterLoadDefault);
    EXPECT_EQ(m_Renderer->m_UVAnimation.xTile, 1);
    EXPECT_EQ(m_Renderer->m_UVAnimation.yTile, 1);
    EXPECT_EQ(m_Renderer->GetFrameCount(), 0u);
    EXPECT_TRUE(m_Renderer->GetFrameTable().empty());

    m_Renderer->m_UVAnimation = UVAnimation{2, 2, 2.0F};
    m_Renderer->AfterLoad(kAfterLoadDefault);
    ASSERT_EQ(m_Renderer->GetFrameTable().size(), 4u);
    // Row 0 is the top row.
    const Rectf expected[4] = {Rectf(0, 0.5F, 0.5F, 0.5F), Rectf(0.5F, 0.5F, 0.5F, 0.5F), Rectf(0, 0, 0.5F, 0.5F),
                               Rectf(0.5F, 0, 0.5F, 0.5F)};
    for (int i = 0; i < 4; ++i)
    {
        const Rectf& frame = m_Renderer->GetFrameTable()[size_t(i)];
        EXPECT_EQ(frame.x, expected[i].x) << i;
        EXPECT_EQ(frame.y, expected[i].y) << i;
        EXPECT_EQ(frame.width, 0.5F) << i;
        EXPECT_EQ(frame.height, 0.5F) << i;
    }

    // Eight particles through one life: frames 0 to 3 twice, each vertex
    // at its corner of the frame (top-left, top-right, bottom-right,
    // bottom-left).
    std::vector<Particle> particles;
    for (int i = 0; i < 8; ++i)
    {
        Particle particle = MakeParticle(Vector3f(0, 0, 5), 0.2F);
        particle.startEnergy = 2.0F;
        particle.energy = 2.0F - (float(i) + 0.5F) / 4.0F;
        particles.push_back(particle);
    }
    SetParticles(particles);
    const std::vector<ParticleVertex> vertices = Draw();
    ASSERT_EQ(vertices.size(), 32u);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const Rectf& frame = expected[i % 4];
        const ParticleVertex* quad = &vertices[size_t(i) * 4];
        EXPECT_EQ(quad[0].uv, Vector2f(frame.x, frame.y + 0.5F));
        EXPECT_EQ(quad[1].uv, Vector2f(frame.x + 0.5F, frame.y + 0.5F));
        EXPECT_EQ(quad[2].uv, Vector2f(frame.x + 0.5F, frame.y));
        EXPECT_EQ(quad[3].uv, Vector2f(frame.x, frame.y));
        EXPECT_EQ(quad[0].normal, Vector3f(0, 0, 1));
        EXPECT_EQ(quad[0].color, ColorRGBA32(10, 20, 30, 40));
    }

    // A sheet too large for a table gives the same rectangles, computed.
    m_Renderer->m_UVAnimation = UVAnimation{100000, 100000, 1.0F};
    m_Renderer->AfterLoad(kAfterLoadDefault);
    EXPECT_EQ(m_Renderer->GetFrameCount(), 10000000000u);
    EXPECT_TRUE(m_Renderer->GetFrameTable().empty());
    const Rectf last = m_Renderer->GetFrame(10000000000u - 1);
    EXPECT_EQ(last.x, 99999.0F / 100000.0F);
    EXPECT_EQ(last.y, 1.0F - 100000.0F / 100000.0F);
    EXPECT_EQ(Draw().size(), 32u);
}

TEST_F(ParticleRendererTest, CornersOfEachModeInTheWorld)
{
    const float s = 0.5F;
    const float h = s / 2.0F;
    struct Case
    {
        const char* name;
        int mode;
        std::vector<Particle> particles;
        // The corners of the last particle.
        std::vector<Vector3f> corners;
    };
    const Vector3f p(1, 2, 5);
    const Case cases[] = {
        {"billboard",
         0,
         {MakeParticle(p, s)},
         {{1 - h, 2 + h, 5}, {1 + h, 2 + h, 5}, {1 + h, 2 - h, 5}, {1 - h, 2 - h, 5}}},
        // A quarter turn: the first corner moves from the top left to the top
        // right.
        {"rotated billboard",
         0,
         {MakeParticle(p, s, kPI / 2.0F)},
         {{1 + h, 2 + h, 5}, {1 + h, 2 - h, 5}, {1 - h, 2 - h, 5}, {1 - h, 2 + h, 5}}},
        {"sorted billboard",
         2,
         {MakeParticle(p, s)},
         {{1 - h, 2 + h, 5}, {1 + h, 2 + h, 5}, {1 + h, 2 - h, 5}, {1 - h, 2 - h, 5}}},
        // Mode 4 lies in the world's x-z plane: an axis-aligned square.
        {"horizontal",
         4,
         {MakeParticle(p, s)},
         {{1 - h, 2, 5 + h}, {1 + h, 2, 5 + h}, {1 + h, 2, 5 - h}, {1 - h, 2, 5 - h}}},
        // After an earlier rotated particle the unrotated one is a diamond:
        // corners at distance h along R and U.
        {"horizontal after a rotated one",
         4,
         {MakeParticle(Vector3f(-1, 0, 5), s, 1.0F), MakeParticle(p, s)},
         {{1 + h, 2, 5}, {1, 2, 5 + h}, {1 - h, 2, 5}, {1, 2, 5 - h}}},
        // Mode 5 faces the camera about the y axis; it looks along +z, so R
        // is (0, 1, 0) × (0, 0, 1) = (1, 0, 0).
        {"vertical",
         5,
         {MakeParticle(p, s)},
         {{1 - h, 2 + h, 5}, {1 + h, 2 + h, 5}, {1 + h, 2 - h, 5}, {1 - h, 2 - h, 5}}},
        // Values outside 0 to 5 draw as billboards.
        {"mode 7",
         7,
         {MakeParticle(p, s)},
         {{1 - h, 2 + h, 5}, {1 + h, 2 + h, 5}, {1 + h, 2 - h, 5}, {1 - h, 2 - h, 5}}},
        {"mode -1",
         -1,
         {MakeParticle(p, s)},
         {{1 - h, 2 + h, 5}, {1 + h, 2 + h, 5}, {1 + h, 2 - h, 5}, {1 - h, 2 - h, 5}}},
        // Stretched (3) along (1, 0, 0) at speed 1: the tail one unit
        // (size × length scale / speed) behind.
        {"stretched",
         3,
         {MakeParticle(p, s, 0.0F, Vector3f(1, 0, 0))},
         {{1, 2 - h, 5}, {0, 2 - h, 5}, {0, 2 + h, 5}, {1, 2 + h, 5}}},
        // Screen-space stretched (1): the tail one unit ahead.
        {"screen-space stretched",
         1,
         {MakeParticle(p, s, 0.0F, Vector3f(1, 0, 0))},
         {{1, 2 + h, 5}, {2, 2 + h, 5}, {2, 2 - h, 5}, {1, 2 - h, 5}}},
        // At rest: mode 1 takes the direction (1, 0) (a zero-area quad), mode
        // 3 collapses onto the head.
        {"screen-space stretched at rest",
         1,
         {MakeParticle(p, s, 0.0F, Vector3f(0.001F, 0, 0.002F))},
         {{1, 2 + h, 5}, {1, 2 + h, 5}, {1, 2 - h, 5}, {1, 2 - h, 5}}},
        {"stretched at rest", 3, {MakeParticle(p, s, 0.0F, Vector3f(0.003F, 0, 0))}, {p, p, p, p}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetMode(c.mode);
        SetParticles(c.particles);
        const std::vector<ParticleVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), c.particles.size() * 4);
        ExpectCorners(WorldCorners(vertices, c.particles.size() - 1), c.corners);
    }

    // Mode 7 writes exactly what mode 0 writes.
    SetParticles({MakeParticle(p, s, 0.5F), MakeParticle(Vector3f(0, 0, 3), 0.3F)});
    SetMode(0);
    Draw();
    const std::vector<UInt8> mode0 = m_Device.Chunks().chunks.back().bytes;
    SetMode(7);
    Draw();
    EXPECT_EQ(m_Device.Chunks().chunks.back().bytes, mode0);
}

TEST_F(ParticleRendererTest, SizeLimitAndALocalSpaceEmitterDrawnWithoutScale)
{
    // A perspective camera limits the width to a fraction of the view width
    // at the particle's depth.
    m_Renderer->m_MaxParticleSize = 0.001F;
    SetParticles({MakeParticle(Vector3f(0, 0, 10), 100.0F)});
    const float limit = m_Camera->CalculateFarPlaneWorldSpaceLength() * 0.001F / m_Camera->GetFar() * 10.0F;
    std::vector<Vector3f> corners = WorldCorners(Draw(), 0);
    EXPECT_NEAR(corners[1].x - corners[0].x, limit, kTolerance);
    m_Camera->SetOrthographic(true);
    corners = WorldCorners(Draw(), 0);
    EXPECT_NEAR(corners[1].x - corners[0].x, m_Camera->CalculateFarPlaneWorldSpaceLength() * 0.001F, kTolerance);
    m_Camera->SetOrthographic(false);

    // Local space under a moved, turned and scaled transform: placed and
    // turned, never scaled.
    m_Renderer->m_MaxParticleSize = 0.25F;
    m_Emitter->m_UseWorldSpace = false;
    Transform& transform = GetTransform(m_Emitter->GetGameObject());
    transform.SetPosition(Vector3f(0, 1, 6));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI / 2.0F));
    transform.SetLocalScale(Vector3f(3, 3, 3));
    SetParticles({MakeParticle(Vector3f(1, 0, 0), 0.5F)});
    ExpectCorners(WorldCorners(Draw(), 0),
                  {{-0.25F, 2.25F, 6}, {0.25F, 2.25F, 6}, {0.25F, 1.75F, 6}, {-0.25F, 1.75F, 6}});
}

TEST_F(ParticleRendererTest, BoundsOfEachSpaceAndMode)
{
    Transform& transform = GetTransform(m_Emitter->GetGameObject());
    transform.SetPosition(Vector3f(10, 0, 0));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI / 2.0F));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    struct Case
    {
        const char* name;
        bool worldSpace;
        int mode;
        AABB local;
        AABB world;
    };
    // Two particles, (0, 0, 0) and (2, 2, 0), the second moving along +x at
    // speed 2; the info's maximum size 1 gives a margin of 0.70710677 on
    // every side; mode 3 adds the tail 1 + 2 × 0.5 / 2 = 1.5 speeds behind,
    // at (-1, 2, 0). A turn of 90 degrees about y takes local (x, y, z) to
    // world (z, y, -x), and the scale is left out.
    const float m = 0.70710677F;
    const Case cases[] = {
        {"world", true, 0, AABB(Vector3f(0, 1, -9), Vector3f(m, 1 + m, 1 + m)),
         AABB(Vector3f(1, 1, 0), Vector3f(1 + m, 1 + m, m))},
        {"world, stretched", true, 3, AABB(Vector3f(0, 1, -9.5F), Vector3f(m, 1 + m, 1.5F + m)),
         AABB(Vector3f(0.5F, 1, 0), Vector3f(1.5F + m, 1 + m, m))},
        {"local", false, 0, AABB(Vector3f(1, 1, 0), Vector3f(1 + m, 1 + m, m)),
         AABB(Vector3f(10, 1, -1), Vector3f(m, 1 + m, 1 + m))},
        // Mode 1 has no tail in the bounds.
        {"local, screen-space stretched", false, 1, AABB(Vector3f(1, 1, 0), Vector3f(1 + m, 1 + m, m)),
         AABB(Vector3f(10, 1, -1), Vector3f(m, 1 + m, 1 + m))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Emitter->m_UseWorldSpace = c.worldSpace;
        m_Renderer->m_StretchParticles = c.mode;
        m_Renderer->m_VelocityScale = 1.0F;
        m_Emitter->GetInfo().aabb.Init();
        SetParticles(
            {MakeParticle(Vector3f(0, 0, 0), 0.5F), MakeParticle(Vector3f(2, 2, 0), 0.5F, 0.0F, Vector3f(2, 0, 0))});
        m_Emitter->GetInfo().maxParticleSize = 1.0F;
        m_Renderer->BoundsChanged();
        m_Renderer->GetWorldAABB();
        const TransformInfo& info = m_Renderer->GetTransformInfo();
        for (int axis = 0; axis < 3; ++axis)
        {
            SCOPED_TRACE(axis);
            EXPECT_NEAR(info.localAABB.GetCenter()[axis], c.local.GetCenter()[axis], kTolerance);
            EXPECT_NEAR(info.localAABB.GetExtent()[axis], c.local.GetExtent()[axis], kTolerance);
            EXPECT_NEAR(info.worldAABB.GetCenter()[axis], c.world.GetCenter()[axis], kTolerance);
            EXPECT_NEAR(info.worldAABB.GetExtent()[axis], c.world.GetExtent()[axis], kTolerance);
        }
    }
}

TEST_F(ParticleRendererTest, SortedModeOrdersFarthestFirstStablyInOneGrowingBuffer)
{
    // Equal depths keep their order: the tags say where each came from.
    float depths[] = {3, 1, 2, 1, 3, 0};
    Particle particles[6];
    for (int i = 0; i < 6; ++i)
        particles[i].size = float(i);
    ParticleRenderer::SortByDepth(depths, particles, 6);
    EXPECT_EQ(std::vector<float>(depths, depths + 6), (std::vector<float>{0, 1, 1, 2, 3, 3}));
    std::vector<float> tags;
    for (const Particle& particle : particles)
        tags.push_back(particle.size);
    EXPECT_EQ(tags, (std::vector<float>{5, 1, 3, 2, 0, 4}));
    // A NaN depth compares false either way: it stays, and the walk ends.
    float nan[] = {NAN, 1, 0};
    ParticleRenderer::SortByDepth(nan, particles, 3);
    EXPECT_EQ(nan[1], 0.0F);
    EXPECT_EQ(nan[2], 1.0F);

    // Mode 2 sorts the emitter's own array, farthest (largest z) first, and
    // keeps it so.
    SetMode(ParticleRenderer::kSortedBillboard);
    std::vector<Particle> near;
    for (float z : {2.0F, 8.0F, 4.0F, 8.0F, 6.0F})
        near.push_back(MakeParticle(Vector3f(z, 0, z), 0.1F));
    near[3].position.x = -8.0F;
    SetParticles(near);
    Draw();
    std::vector<Vector3f> order;
    for (const Particle& particle : m_Emitter->GetParticles())
        order.push_back(particle.position);
    EXPECT_EQ(order, (std::vector<Vector3f>{{8, 0, 8}, {-8, 0, 8}, {6, 0, 6}, {4, 0, 4}, {2, 0, 2}}));
    const size_t grown = ParticleRenderer::GetDepthBufferSize();
    EXPECT_GE(grown, 5u);
    SetParticles({MakeParticle(Vector3f(0, 0, 3), 0.1F), MakeParticle(Vector3f(0, 0, 4), 0.1F)});
    Draw();
    EXPECT_EQ(ParticleRenderer::GetDepthBufferSize(), grown);
    EXPECT_EQ(m_Emitter->GetParticles()[0].position.z, 4.0F);
}

TEST_F(ParticleRendererTest, OneChunkDrawnInCameraSpaceOrNothing)
{
    // Nothing without particles.
    EXPECT_TRUE(Draw().empty());
    SetParticles({MakeParticle(Vector3f(0, 0, 5), 0.5F), MakeParticle(Vector3f(1, 0, 5), 0.5F),
                  MakeParticle(Vector3f(2, 0, 5), 0.5F)});
    const Matrix4x4f view(m_Device.GetViewMatrix());
    ASSERT_EQ(Draw().size(), 12u);
    const RecordingDynamicVBO::Chunk& chunk = m_Device.Chunks().chunks.back();
    EXPECT_EQ(chunk.channelMask, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                     (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
    EXPECT_EQ(chunk.renderMode, int(DynamicVBO::kDrawQuads));
    EXPECT_EQ(chunk.stride, 36u);
    EXPECT_EQ(chunk.indexCount, 0u);
    EXPECT_EQ(chunk.triangleCount, 6);
    EXPECT_TRUE(SameMatrix(m_Device.drawViewMatrices.back(), Matrix4x4f()));
    ASSERT_GE(m_Device.viewMatrices.size(), 2u);
    EXPECT_TRUE(SameMatrix(m_Device.viewMatrices.back(), view));

    // A refused chunk draws nothing and sets no matrix.
    const size_t views = m_Device.viewMatrices.size();
    m_Device.Chunks().refuse = true;
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(m_Device.Chunks().refusedCount, 1);
    EXPECT_EQ(m_Device.viewMatrices.size(), views);
    m_Device.Chunks().refuse = false;

    // Without its emitter: nothing drawn, and the update pass takes the
    // renderer off its list.
    DestroyObjectImmediate(m_Emitter, true);
    EXPECT_TRUE(Draw().empty());
    m_Renderer->SetInUpdateList(true);
    Renderer::UpdateAllRenderers();
    EXPECT_FALSE(m_Renderer->IsInUpdateList());
}

TEST_F(ParticleRendererTest, VisibleWhileTheEmitterHasParticles)
{
    // The emitter's pass queues the renderer; the renderer pass shows it.
    m_Emitter->SetEmit(true);
    NextFrame(0.25);
    ParticleEmitter::UpdateAllEmitters();
    EXPECT_TRUE(m_Renderer->IsInUpdateList());
    Renderer::UpdateAllRenderers();
    EXPECT_TRUE(m_Renderer->GetVisibleSwitch());
    EXPECT_NE(m_Renderer->GetSceneHandle(), kInvalidSceneHandle);
    // The bounds hold every particle.
    const AABB& bounds = m_Renderer->GetWorldAABB();
    for (const Particle& particle : m_Emitter->GetParticles())
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::fabs(particle.position[axis] - bounds.GetCenter()[axis]), bounds.GetExtent()[axis]);

    m_Emitter->GetParticles().clear();
    m_Renderer->SetInUpdateList(true);
    Renderer::UpdateAllRenderers();
    EXPECT_FALSE(m_Renderer->GetVisibleSwitch());
}
} // namespace
