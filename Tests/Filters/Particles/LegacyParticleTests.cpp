/*
 * Drives an ellipsoid emitter, with or without an animator, through simulated frames and compares
 * its particles, state and stored bytes with worked-out values. The fixture seeds the generators,
 * builds the game object and steps it: Frame advances the clock and then runs the emitter pass,
 * while a test that calls Emit itself first moves time on with NextFrame, because the delta time
 * enters the new particles. The draw-order test replays the same seed in a Rand of its own, so it
 * depends on the exact order of draws. Destruction by the animator is delayed, and shows up once
 * the test updates m_DelayedCalls.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Math/RandomSampling.h"
#include "Tests/Filters/Misc/StripRendererTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <cmath>

namespace
{
// Sixty of these make one second, so the tests can read per-second rates and lifetimes straight
// from their frame counts.
constexpr float kFrame = 1.0F / 60.0F;

// Remembers one animator and one game object, those of the latest AddEmitter call; a second call
// in the same test overwrites the id that GameObjectAlive looks up.
class LegacyParticleTest : public StripRendererTest
{
protected:
    void SetUp() override
    {
        StripRendererTest::SetUp();
        SeedThroughSlots();
    }
    // What a replacing level load does: seeds 2 to 5 through slots 1 to 4.
    static void SeedThroughSlots()
    {
        // Slot k gets seed k + 1. The draw-order test relies on two of these: slot 2 gives the
        // ellipsoid emitter seed 3, and slot 4 gives the generator behind
        // ParticleEmitter::GetRandom seed 5.
        for (int slot = 1; slot <= 4; ++slot)
        {
            // A failed assertion returns from this function alone, before the null pointer is
            // called; the test that called it carries on.
            ASSERT_NE(GetEngineSeams().seedRandomGenerator[slot], nullptr) << slot;
            GetEngineSeams().seedRandomGenerator[slot](UInt32(slot + 1));
        }
    }
    // A new active game object at position with an ellipsoid emitter and,
    // when asked, an animator.
    EllipsoidParticleEmitter* AddEmitter(bool withAnimator, const Vector3f& position = Vector3f(1, 2, 3))
    {
        // Made inactive, so that the position and both components are in place before Activate
        // runs.
        Orvex::GameObject* gameObject = MakeGameObject("Emitter", false);
        Track(gameObject);
        GetTransform(*gameObject).SetPosition(position);
        auto* emitter = static_cast<EllipsoidParticleEmitter*>(
            AddComponentUnchecked(*gameObject, kClassIDEllipsoidParticleEmitter, nullptr, nullptr));
        // Without an animator m_Animator keeps its earlier value, which is null in a fresh
        // fixture, so such tests must not use it.
        if (withAnimator)
            m_Animator = static_cast<ParticleAnimator*>(
                AddComponentUnchecked(*gameObject, kClassIDParticleAnimator, nullptr, nullptr));
        gameObject->Activate();
        // The id is kept instead of the pointer because GameObjectAlive has to ask after the
        // object may have been destroyed.
        m_GameObjectID = gameObject->GetInstanceID();
        return emitter;
    }
    // One frame of game time, then the player loop's emitter pass.
    void Frame(double seconds = kFrame)
    {
        // Time moves first so that the pass works with this frame's delta time. Delayed calls are
        // not run here, which lets a test look at the object between the request to destroy it and
        // the destruction.
        NextFrame(seconds);
        GetPlayerLoopSeams().updateAllParticleEmitters();
    }
    bool GameObjectAlive() const { return Object::LookupInstanceID(m_GameObjectID) != nullptr; }

    ParticleAnimator* m_Animator = nullptr;
    InstanceID m_GameObjectID = 0;
};

TEST_F(LegacyParticleTest, DefaultsAndStoredForms)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(true);
    EXPECT_TRUE(emitter->IsEmitting());
    EXPECT_EQ(emitter->GetMinEmission(), 50.0F);
    EXPECT_EQ(emitter->m_MaxEnergy, 3.0F);
    EXPECT_EQ(emitter->m_EmitterVelocityScale, 0.05F);
    EXPECT_EQ(emitter->m_Ellipsoid, Vector3f(1, 1, 1));
    EXPECT_TRUE(emitter->IsResetPending());
    // Nothing has been emitted yet, so there are no bounds to report.
    EXPECT_FALSE(emitter->GetInfo().aabb.IsValid());
    EXPECT_TRUE(emitter->IsInEmitterList());
    EXPECT_EQ(m_Animator->m_ColorAnimation[2], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m_Animator->m_ColorAnimation[4].a, 10);
    EXPECT_EQ(m_Animator->m_Damping, 1.0F);

    ExpectTypeTreeRows(*emitter, {
                                     {"m_Enabled", "bool", kHideInEditorMask},
                                     {"m_Emit", "bool", kDebugPropertyMask | kAlignBytesFlag},
                                     {"minSize", "float", kDebugPropertyMask},
                                     {"emitterVelocityScale", "float", 0},
                                     {"tangentVelocity", "Vector3f", 0},
                                     {"Simulate in Worldspace?", "bool", 0},
                                     {"m_Ellipsoid", "Vector3f", kDebugPropertyMask},
                                     {"m_MinEmitterRange", "float", 0},
                                 });
    // Pins the order of all twenty fields, where the rows above check type and flags for a
    // selection of them.
    EXPECT_EQ(LastFieldNames(*emitter, 20), (std::vector<std::string>{"m_Enabled",
                                                                      "m_Emit",
                                                                      "minSize",
                                                                      "maxSize",
                                                                      "minEnergy",
                                                                      "maxEnergy",
                                                                      "minEmission",
                                                                      "maxEmission",
                                                                      "worldVelocity",
                                                                      "localVelocity",
                                                                      "rndVelocity",
                                                                      "emitterVelocityScale",
                                                                      "tangentVelocity",
                                                                      "angularVelocity",
                                                                      "rndAngularVelocity",
                                                                      "rndRotation",
                                                                      "Simulate in Worldspace?",
                                                                      "m_OneShot",
                                                                      "m_Ellipsoid",
                                                                      "m_MinEmitterRange"}));
    ExpectTypeTreeRows(*m_Animator, {
                                        {"Does Animate Color?", "bool", kAlignBytesFlag},
                                        {"colorAnimation[0]", "ColorRGBA", kDebugPropertyMask},
                                        {"worldRotationAxis", "Vector3f", 0},
                                        {"damping", "float", kDebugPropertyMask},
                                        {"stopSimulation", "bool", kHideInEditorMask},
                                        {"autodestruct", "bool", 0},
                                    });

    // Differs from the default of (1, 1, 1) checked above, so a copy that merely kept its defaults
    // would fail.
    emitter->m_Ellipsoid = Vector3f(2, 3, 4);
    emitter->SetMaxEmission(7.0F);
    ObjectHandle<EllipsoidParticleEmitter> copy = ProduceForTest<EllipsoidParticleEmitter>();
    const std::vector<UInt8> bytes = WriteStoredForm(*emitter);
    ReadStoredForm(*copy, bytes);
    EXPECT_EQ(copy->m_Ellipsoid, Vector3f(2, 3, 4));
    EXPECT_EQ(copy->GetMaxEmission(), 7.0F);
    // Comparing the bytes written by the copy also covers the fields that have no expectation of
    // their own.
    EXPECT_EQ(WriteStoredForm(*copy), bytes);
}

// The state has a third value, armed, besides on and off, but the stored form holds a bool. Both
// values are read into the same copy, so the second read has to replace an existing "on" with
// "off".
TEST_F(LegacyParticleTest, AutodestructRoundTripsAsABool)
{
    AddEmitter(true);
    ObjectHandle<ParticleAnimator> copy = ProduceForTest<ParticleAnimator>();
    m_Animator->SetAutodestruct(true);
    ReadStoredForm(*copy, WriteStoredForm(*m_Animator));
    EXPECT_EQ(copy->GetAutodestructState(), ParticleAnimator::kAutodestructOn);
    m_Animator->SetAutodestruct(false);
    ReadStoredForm(*copy, WriteStoredForm(*m_Animator));
    EXPECT_EQ(copy->GetAutodestructState(), ParticleAnimator::kAutodestructOff);
}

// At 50 particles a second a frame is worth 50 / 60 = 0.83 of a particle. Dropping the fraction
// would emit nothing at all; carrying it gives none or one per frame and about 50 after a second.
TEST_F(LegacyParticleTest, ContinuousEmissionCarriesTheRemainder)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(false);
    size_t previous = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        Frame();
        const size_t now = emitter->GetParticles().size();
        // The subtraction is unsigned, so a shrinking particle list would wrap to a huge number
        // and fail here too.
        EXPECT_LE(now - previous, 1u) << frame;
        previous = now;
    }
    EXPECT_NEAR(double(previous), 50.0, 1.0);
    EXPECT_GE(emitter->GetEmissionRemainder(), 0.0F);
    EXPECT_LT(emitter->GetEmissionRemainder(), 1.0F);
}

// Ageing, movement and removal are the animator's work. Without one, 300 frames ask for about 250
// particles, but emission stops when the vector's capacity is reached, which is at least 50 per
// second times the 3 s maximum energy, or 150.
TEST_F(LegacyParticleTest, WithoutAnAnimatorTheEmitterFillsToItsCapacityAndNothingMoves)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(false);
    // Gives the particles velocities, so that their staying in place is down to the missing
    // animator and not to zero speed.
    emitter->m_RndVelocity = Vector3f(1, 1, 1);
    for (int frame = 0; frame < 300; ++frame)
        Frame();
    // A copy, to be compared with the live particles after 30 more frames.
    const std::vector<Particle> filled = emitter->GetParticles();
    EXPECT_GE(filled.size(), 150u);
    EXPECT_EQ(filled.size(), emitter->GetParticles().capacity());
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    // Has to stop the test on failure, since the memcmp below reads filled.size() particles from
    // the live vector.
    ASSERT_EQ(emitter->GetParticles().size(), filled.size());
    EXPECT_EQ(std::memcmp(filled.data(), emitter->GetParticles().data(), filled.size() * sizeof(Particle)), 0);
}

// Starting from 16000 particles, a request for 1000 adds 250 and stops at 16250, while counts of 0
// and -5 leave the list as it was.
TEST_F(LegacyParticleTest, EmitCountsAreCappedAndNonPositiveCountsAddNothing)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(false);
    emitter->GetParticles().resize(16000);
    emitter->Emit(0, 0.0F);
    emitter->Emit(-5, 0.0F);
    EXPECT_EQ(emitter->GetParticles().size(), 16000u);
    emitter->Emit(1000, 0.0F);
    EXPECT_EQ(emitter->GetParticles().size(), 16250u);
    emitter->SetMinEmission(-5.0F);
    EXPECT_EQ(emitter->GetMinEmission(), 0.0F);
    // Converting a NaN, a negative or a too large float straight to an unsigned integer is
    // undefined in C++, so the helper has to settle these cases first: the first two give 0 and
    // 1e30 gives the largest 32-bit count.
    EXPECT_EQ(ParticleEmitter::SaturatingCount(std::nanf("")), 0u);
    EXPECT_EQ(ParticleEmitter::SaturatingCount(-3.0F), 0u);
    EXPECT_EQ(ParticleEmitter::SaturatingCount(1e30F), 0xFFFFFFFFu);
}

TEST_F(LegacyParticleTest, OneShotBurstsOnlyWhenEmptyAndAfterLoadClearsIt)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(true);
    emitter->m_OneShot = true;
    // Equal limits fix the burst at 20. The count is taken whole and not scaled by the frame time,
    // which would give a third of a particle.
    emitter->SetMinEmission(20.0F);
    emitter->SetMaxEmission(20.0F);
    Frame();
    EXPECT_EQ(emitter->GetParticles().size(), 20u);
    // The first 20 are still alive, so the second frame must not add another burst.
    Frame();
    EXPECT_EQ(emitter->GetParticles().size(), 20u);
    emitter->AfterLoad(kAfterLoadDefault);
    EXPECT_TRUE(emitter->GetParticles().empty());
}

// With no ellipsoid offset and no velocity taken over from the emitter, a new particle's position
// comes from the path alone. At 600 a second a frame adds about ten, and after the jump from x = 0
// to x = 4 they must lie between the two ends.
TEST_F(LegacyParticleTest, WorldSpaceEmissionPointsLieOnThePath)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(false, Vector3f(0, 0, 0));
    emitter->m_Ellipsoid = Vector3f(0, 0, 0);
    emitter->SetMinEmission(600.0F);
    emitter->SetMaxEmission(600.0F);
    emitter->m_EmitterVelocityScale = 0.0F;
    // This frame clears the pending reset at the origin, which gives the next frame a start for
    // its path.
    Frame();
    EXPECT_FALSE(emitter->IsResetPending());
    const size_t first = emitter->GetParticles().size();
    GetTransform(emitter->GetGameObject()).SetPosition(Vector3f(4, 0, 0));
    Frame();
    ASSERT_GT(emitter->GetParticles().size(), first);
    // New particles are appended, and without an animator none are removed, so those from index
    // first onwards belong to the second frame.
    for (size_t i = first; i < emitter->GetParticles().size(); ++i)
    {
        const Vector3f& p = emitter->GetParticles()[i].position;
        EXPECT_GE(p.x, 0.0F);
        EXPECT_LE(p.x, 4.0F);
        EXPECT_EQ(p.y, 0.0F);
        EXPECT_EQ(p.z, 0.0F);
    }
}

// The draws of one ellipsoid particle, each its own statement, in order.
Particle ExpectedEllipsoidParticle(Rand& r, const EllipsoidParticleEmitter& e, const Vector3f& at, const Vector3f& v,
                                   float dt)
{
    Particle p{};
    // C++ leaves the order in which function arguments are evaluated open, so draws sharing one
    // expression could come out swapped. Moving any draw here shifts all values after it.
    float energy = RangedRandom(r, e.m_MinEnergy, e.m_MaxEnergy);
    p.startEnergy = energy;
    // The extra dt pays for the animator's first step: an energy of 1 starts at 1 + dt + 0.001 and
    // stands at 1.001 after one frame.
    p.energy = energy + dt + 0.001F;
    const float along = RangedRandom(r, 0.0F, dt);
    // The value is dropped, but the emitter uses up a draw at this point; without this call all
    // later values would be off by one.
    r.GetFloat();
    const Vector3f direction = RandomUnitVector(r);
    // The range is drawn as a share of the volume and the cube root turns it into a radius: the
    // lower limit of 0.25 used below gives about 0.63 of the ellipsoid's radius.
    const float range = RangedRandom(r, e.m_MinEmitterRange, 1.0F);
    const Vector3f o = Scale(e.m_Ellipsoid, direction) * std::cbrt(range);
    p.position = at + v * along;
    // Added in a second step on purpose: float addition is not associative, and the test compares
    // the results exactly.
    p.position = p.position + o;
    // (o.z, 0, -o.x) is at right angles to o and lies in the xz plane, so this part of the
    // velocity circles the y axis.
    p.velocity = v + NormalizeSafe(Vector3f(o.z, 0, -o.x)) * e.m_TangentVelocity.x;
    p.velocity = p.velocity + NormalizeSafe(Vector3f(o.x, 0, -o.y)) * e.m_TangentVelocity.y;
    p.velocity = p.velocity + NormalizeSafe(o) * e.m_TangentVelocity.z;
    const Vector3f sphere = RandomPointInsideUnitSphere(r);
    p.velocity = p.velocity + Scale(sphere, e.m_RndVelocity);
    // Drawn without a look at m_RndRotation, so a caller must have set that flag or the sequence
    // no longer matches.
    p.rotation = RangedRandom(r, 0.0F, 6.2831855F);
    const float spin = RangedRandom(r, -e.m_RndAngularVelocity, e.m_RndAngularVelocity);
    // Degrees to radians: 90 degrees with a spin of 0 gives 1.5708. Dividing before multiplying
    // matters for the exact comparison.
    p.angularVelocity = (e.m_AngularVelocity + spin) / 360.0F * 6.2831855F;
    p.size = RangedRandom(r, e.m_MinSize, e.m_MaxSize);
    return p;
}

TEST_F(LegacyParticleTest, EllipsoidDrawOrderAndTheLevelLoadReseed)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(false);
    emitter->m_MinEnergy = 1.0F;
    emitter->m_MaxEnergy = 2.0F;
    emitter->m_MinSize = 0.5F;
    emitter->m_MaxSize = 1.5F;
    emitter->m_Ellipsoid = Vector3f(1, 2, 3);
    emitter->m_MinEmitterRange = 0.25F;
    emitter->m_LocalVelocity = Vector3f(0, 1, 0);
    emitter->m_WorldVelocity = Vector3f(1, 0, 0);
    emitter->m_RndVelocity = Vector3f(0.5F, 0.25F, 2);
    emitter->m_TangentVelocity = Vector3f(1, 2, 3);
    emitter->m_AngularVelocity = 90.0F;
    emitter->m_RndAngularVelocity = 30.0F;
    emitter->m_RndRotation = true;
    // Sets the delta time to kFrame without running the emitter pass, so that Emit is the sole
    // source of particles.
    NextFrame(kFrame);
    // The second round starts with a generator that has already been drawn from; it matches the
    // same expected values only if seeding through the slots really restarts the sequence.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        SeedThroughSlots();
        emitter->GetParticles().clear();
        emitter->Emit(3, 1.0F);
        Rand r(3);
        for (size_t i = 0; i < 3; ++i)
        {
            // The position is AddEmitter's default. The velocity is the world part (1, 0, 0) plus
            // the local part (0, 1, 0), as the object is neither turned nor moving.
            const Particle expected =
                ExpectedEllipsoidParticle(r, *emitter, Vector3f(1, 2, 3), Vector3f(1, 1, 0), kFrame);
            const Particle& got = emitter->GetParticles()[i];
            EXPECT_EQ(got.energy, expected.energy) << i;
            EXPECT_EQ(got.startEnergy, expected.startEnergy) << i;
            EXPECT_EQ(got.position, expected.position) << i;
            EXPECT_EQ(got.velocity, expected.velocity) << i;
            EXPECT_EQ(got.rotation, expected.rotation) << i;
            EXPECT_EQ(got.angularVelocity, expected.angularVelocity) << i;
            EXPECT_EQ(got.size, expected.size) << i;
            EXPECT_EQ(got.color, ColorRGBA32(255, 255, 255, 255));
        }
        // The base unit's generator was not touched by Emit.
        EXPECT_EQ(ParticleEmitter::GetRandom().GetState(), Rand(5).GetState());
    }
}

TEST_F(LegacyParticleTest, AnimatorAgesColoursAndRemoves)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(true);
    // Leaves the single particle from Emit below as the one to follow.
    emitter->SetEmit(false);
    emitter->m_MinEnergy = emitter->m_MaxEnergy = 1.0F;
    m_Animator->m_ColorAnimation[0] = ColorRGBA32(0, 0, 0, 0);
    m_Animator->m_ColorAnimation[1] = ColorRGBA32(255, 255, 255, 255);
    m_Animator->m_ColorAnimation[4] = ColorRGBA32(10, 20, 30, 40);
    NextFrame(kFrame);
    emitter->Emit(1, 1.0F);
    Frame();
    ASSERT_EQ(emitter->GetParticles().size(), 1u);
    const Particle& born = emitter->GetParticles()[0];
    // Born with 1 + 1/60 + 0.001 and aged by one frame of 1/60.
    EXPECT_NEAR(born.energy, 1.001F, 1e-5F);
    // One step in: colorAnimation[1] moved 255/256 of the way to [0].
    EXPECT_EQ(born.color, LerpColorRGBA32(ColorRGBA32(255, 255, 255, 255), ColorRGBA32(0, 0, 0, 0), 255));
    // 0.001 s of life left.
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    // Sixty frames took 1 s from 1.001, so the particle is still there, with its colour close to
    // colorAnimation[4]. The tolerance of 3 allows for the blend not having quite arrived.
    ASSERT_EQ(emitter->GetParticles().size(), 1u);
    const ColorRGBA32 last = emitter->GetParticles()[0].color;
    EXPECT_NEAR(last.r, 10, 3);
    EXPECT_NEAR(last.a, 40, 3);
    // Another 1/60 s is more than the 0.001 left, so this step removes the particle.
    Frame();
    EXPECT_TRUE(emitter->GetParticles().empty());
}

// A damping of 1 keeps the velocity exactly and 0 stops the particle within one frame. Stopping
// the simulation freezes ageing and holds back autodestruct as well.
TEST_F(LegacyParticleTest, DampingAndStopSimulation)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(true);
    emitter->SetEmit(false);
    NextFrame(kFrame);
    emitter->Emit(1, 1.0F);
    emitter->GetParticles()[0].velocity = Vector3f(2, 0, 0);
    Frame();
    EXPECT_EQ(emitter->GetParticles()[0].velocity, Vector3f(2, 0, 0));
    m_Animator->m_Damping = 0.0F;
    Frame();
    EXPECT_EQ(emitter->GetParticles()[0].velocity, Vector3f(0, 0, 0));

    m_Animator->m_StopSimulation = true;
    m_Animator->SetAutodestruct(true);
    const Particle frozen = emitter->GetParticles()[0];
    // 400 frames are about 6.7 s, well beyond the 3 s maximum energy, so a particle that still
    // aged would be gone.
    for (int frame = 0; frame < 400; ++frame)
        Frame();
    ASSERT_EQ(emitter->GetParticles().size(), 1u);
    EXPECT_EQ(emitter->GetParticles()[0].energy, frozen.energy);
    // Runs any destruction that was queued; without this the object would be alive in either case
    // and the check would prove nothing.
    m_DelayedCalls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(GameObjectAlive());
}

TEST_F(LegacyParticleTest, AutodestructAfterEmissionPausesAndParticlesDie)
{
    EllipsoidParticleEmitter* emitter = AddEmitter(true);
    m_Animator->SetAutodestruct(true);
    m_Animator->m_SizeGrow = 1.0F;
    Frame();
    Frame();
    // With m_SizeGrow at 1 a size doubles every second, so over the maximum energy of 3 s it grows
    // by 2 * 2 * 2 = 8.
    EXPECT_FLOAT_EQ(emitter->GetInfo().maxParticleSize, 0.1F * 8.0F);
    // One frame is worth 0.83 of a particle and two are worth 1.67, which is why two were run
    // before expecting the armed state.
    EXPECT_EQ(m_Animator->GetAutodestructState(), ParticleAnimator::kAutodestructArmed);
    emitter->SetEmit(false);
    // 200 frames are 3.3 s, longer than the longest life of 3 s; the limit keeps the loop from
    // running forever if particles fail to die.
    for (int frame = 0; frame < 200 && !emitter->GetParticles().empty(); ++frame)
        Frame();
    ASSERT_TRUE(emitter->GetParticles().empty());
    // Gives the animator a pass with emission off and no particles left. It only asks for the
    // destruction, so the object lives until the delayed calls run.
    Frame();
    EXPECT_TRUE(GameObjectAlive());
    m_DelayedCalls->Update(kRunDynamicFrameRate);
    EXPECT_FALSE(GameObjectAlive());
}
} // namespace
