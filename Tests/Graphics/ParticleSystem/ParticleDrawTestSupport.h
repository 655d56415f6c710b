#pragma once

// The fixture of the particle system renderer's drawing tests: a system with
// its renderer in world space on the strip renderers' fixture (a recording
// null device, managers and a camera at the origin looking along +z), the
// device's view matrix set to the camera's.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Filters/Misc/StripRendererTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// CalculateSideOffset and the stretch use the fast reciprocal square root.
constexpr float kCornerTolerance = 2e-3F;

struct DrawnVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(DrawnVertex) == 52, "five packed channels");

inline std::vector<DrawnVertex> Vertices(const RecordingDynamicVBO::Chunk& chunk)
{
    std::vector<DrawnVertex> vertices(chunk.bytes.size() / sizeof(DrawnVertex));
    std::memcpy(static_cast<void*>(vertices.data()), chunk.bytes.data(), vertices.size() * sizeof(DrawnVertex));
    return vertices;
}

// A ParticleSystem with its renderer on one game object, simulating in
// world space and changing nothing by itself; the tests place the particles.
// The camera stands at the origin looking along +z and the device's view
// matrix is the camera's.
class ParticleDrawTest : public StripRendererTest
{
protected:
    void SetUp() override
    {
        StripRendererTest::SetUp();
        InitializeParticleSystemTests();
        ParticleSystem::GetUpdateList().clear();
        m_System = &MakeSystem("Particles");
        m_Renderer = FindRenderer(*m_System);
        UseCameraView();
    }
    void TearDown() override
    {
        ParticleSystem::GetUpdateList().clear();
        StripRendererTest::TearDown();
    }

    // A system added the player's way, which adds its renderer; without
    // one when withRenderer is off.
    ParticleSystem& MakeSystem(const char* name, bool withRenderer = true)
    {
        Orvex::GameObject* gameObject = MakeGameObject(name);
        Track(gameObject);
        auto* system =
            static_cast<ParticleSystem*>(AddComponent(*gameObject, kClassIDParticleSystem, nullptr, nullptr));
        if (!withRenderer)
            DestroyObjectImmediate(FindRenderer(*system), true);
        system->GetSettings().moveWithTransform = false;
        system->GetEmissionModule().SetEnabled(false);
        return *system;
    }
    static ParticleSystemRenderer* FindRenderer(ParticleSystem& system)
    {
        return static_cast<ParticleSystemRenderer*>(
            system.GetGameObject().FindComponent(kClassIDParticleSystemRenderer));
    }
    void UseCameraView() { GetGfxDevice().SetViewMatrix(m_Camera->GetWorldToCameraMatrix().GetPtr()); }
    static void AddParticle(ParticleSystem& system, const Vector3f& position, float size = 0.5F, float rotation = 0.0F,
                            const Vector3f& velocity = Vector3f(0.0F, 0.0F, 0.0F))
    {
        ParticleSystemParticles& particles = system.GetParticles();
        const std::size_t i = particles.Count();
        ParticleSystemParticles one = MakeParticles(1);
        if (particles.usesAxisOfRotation)
            one.EnableAxisOfRotation();
        particles.Resize(i + 1);
        particles.CopyFrom(one, i);
        particles.position[i] = position;
        particles.size[i] = size;
        particles.rotation[i] = rotation;
        particles.velocity[i] = velocity;
    }
    const std::vector<RecordingDynamicVBO::Chunk>& Chunks() { return m_Device.Chunks().chunks; }
    // Draws once; the vertices of every chunk drawn by this draw.
    std::vector<DrawnVertex> Draw(ParticleSystemRenderer* renderer = nullptr)
    {
        const std::size_t before = Chunks().size();
        (renderer != nullptr ? renderer : m_Renderer)->Render(0, &m_Channels);
        std::vector<DrawnVertex> all;
        for (std::size_t c = before; c < Chunks().size(); ++c)
        {
            const std::vector<DrawnVertex> part = Vertices(Chunks()[c]);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }
    // The world positions of the four corners of quad q.
    std::vector<Vector3f> WorldCorners(const std::vector<DrawnVertex>& vertices, std::size_t q) const
    {
        const Matrix4x4f toWorld = m_Camera->GetCameraToWorldMatrix();
        std::vector<Vector3f> corners;
        for (std::size_t i = 0; i < 4; ++i)
            corners.push_back(toWorld.MultiplyPoint3(vertices[q * 4 + i].position));
        return corners;
    }
    static void ExpectCorners(const std::vector<Vector3f>& actual, const std::vector<Vector3f>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectVector3Near(actual[i], expected[i], kCornerTolerance);
        }
    }
    // The limit of a perspective camera at depth d in front of it.
    float PerspectiveLimit(float maxSize, float depth) const
    {
        return m_Camera->CalculateFarPlaneWorldSpaceLength() * maxSize / m_Camera->GetFar() * depth;
    }

    ParticleSystem* m_System = nullptr;
    ParticleSystemRenderer* m_Renderer = nullptr;
    ChannelBinding m_Channels;
};
