#pragma once

// Shared pieces of the particle system tests: start-up, particle sets made by
// hand, and systems on game objects.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ParticleSystem/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

// Registers every class and the particle system's message handlers once.
inline void InitializeParticleSystemTests()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       InitializeRendererTests();
                       ParticleSystem::InitializeClass();
                       BuildMessageHandlerTables();
                   });
}

// Per component within tolerance.
inline void ExpectVector3Near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5F)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// count particles at the origin, at rest, with lifetime 1 of 1 left (age 0),
// size 1, white, random factor 0.5.
inline ParticleSystemParticles MakeParticles(std::size_t count)
{
    ParticleSystemParticles particles;
    particles.Resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        particles.position[i] = Vector3f(0.0F, 0.0F, 0.0F);
        particles.velocity[i] = Vector3f(0.0F, 0.0F, 0.0F);
        particles.animatedVelocity[i] = Vector3f(0.0F, 0.0F, 0.0F);
        particles.rotation[i] = 0.0F;
        particles.angularVelocity[i] = 0.0F;
        particles.size[i] = 1.0F;
        particles.color[i] = ColorRGBA32(255, 255, 255, 255);
        particles.randomSeed[i] = 0.5F;
        particles.lifetime[i] = 1.0F;
        particles.startLifetime[i] = 1.0F;
    }
    return particles;
}

// A curve of one constant value.
inline void SetConstant(MinMaxCurve& curve, float value)
{
    curve.SetMinMaxState(kMinMaxConstant);
    curve.SetScalar(value);
    curve.BuildCurves();
}

// A curve with keys (0, first) and (1, last), linear between.
inline void SetLine(MinMaxCurve& curve, float first, float last)
{
    Keyframe keys[2] = {Keyframe(0.0F, first), Keyframe(1.0F, last)};
    keys[0].outSlope = keys[1].inSlope = last - first;
    curve.SetMinMaxState(kMinMaxCurve);
    curve.GetMaxCurve().Assign(keys, keys + 2);
    curve.BuildCurves();
}

// The systems of the update list, in its order, in a vector kept from call
// to call (so that a steady frame of the tests allocates nothing here).
inline const std::vector<ParticleSystem*>& UpdateListSystems()
{
    static std::vector<ParticleSystem*> systems;
    systems.clear();
    for (ListNode<ParticleSystem>& node : ParticleSystem::GetUpdateList())
        systems.push_back(node.GetData());
    return systems;
}

// One frame of dt seconds over the update list, as the player-loop step
// runs it for a frame of that length.
inline void UpdateListFor(float dt)
{
    const std::vector<ParticleSystem*>& systems = UpdateListSystems();
    ParticleSystem::UpdateSystems(systems.data(), systems.size(), dt, false);
}

// A game object with a Transform and a ParticleSystem added the player's way
// (which adds the renderer too); destroyed with the fixture.
class ParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeParticleSystemTests();
        ParticleSystem::GetUpdateList().clear();
    }
    void TearDown() override
    {
        ParticleSystem::GetUpdateList().clear();
        for (InstanceID id : m_Objects)
            if (Object* object = Object::LookupInstanceID(id))
                DestroyObjectImmediate(object, true);
    }

    Orvex::GameObject& MakeObject(const char* name, bool active = true)
    {
        Orvex::GameObject* gameObject = MakeGameObject(name, active);
        m_Objects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    ParticleSystem& AddSystem(Orvex::GameObject& gameObject)
    {
        return *static_cast<ParticleSystem*>(AddComponent(gameObject, kClassIDParticleSystem, nullptr, nullptr));
    }
    ParticleSystem& MakeSystem(const char* name = "Particles") { return AddSystem(MakeObject(name)); }
    // A playing system that changes nothing by itself: no emission, no
    // shape, no gravity, start speed 1 along z, lifetime 5, size 1, a cycle
    // of 5 s that loops.
    ParticleSystem& MakeQuietSystem(const char* name = "Particles")
    {
        ParticleSystem& system = MakeSystem(name);
        system.GetEmissionModule().SetEnabled(false);
        system.GetShapeModule().SetEnabled(false);
        InitialModule& initial = system.GetInitialModule();
        SetConstant(initial.startLifetime, 5.0F);
        SetConstant(initial.startSpeed, 1.0F);
        SetConstant(initial.startSize, 1.0F);
        initial.gravityModifier = 0.0F;
        system.GetSettings().lengthInSec = 5.0F;
        system.GetSettings().looping = true;
        system.Play(false);
        return system;
    }
    // Adds particles by hand: at position, moving with velocity, lifetime of
    // 5 s left.
    static void AddParticle(ParticleSystem& system, const Vector3f& position, const Vector3f& velocity,
                            float lifetime = 5.0F)
    {
        ParticleSystemParticles& particles = system.GetParticles();
        const std::size_t i = particles.Count();
        ParticleSystemParticles one = MakeParticles(1);
        particles.Resize(i + 1);
        particles.CopyFrom(one, i);
        particles.position[i] = position;
        particles.velocity[i] = velocity;
        particles.lifetime[i] = lifetime;
        particles.startLifetime[i] = lifetime;
    }

private:
    std::vector<InstanceID> m_Objects;
};
