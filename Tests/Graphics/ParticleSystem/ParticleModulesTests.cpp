/*
 * Runs the particle modules on small hand-built particle sets and compares what they write with
 * values worked out by hand or recomputed particle by particle. A typical test shapes a module's
 * curves, calls Update and reads the particle arrays back; the render value test goes through a
 * ParticleSystem, whose enabled modules write to separate output arrays. The motion modules share
 * two fields: velocity, which lasts from step to step, and animatedVelocity, which is cleared at
 * the start of a step. Random factors come either from a particle's randomSeed or from the force
 * module's own generator, and the tests replay both with Rand.
 */
#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rand.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace
{
// A constant curve of value (state 0).
// Random between two constants: r x max + (1 - r) x min.
void SetRandomConstants(MinMaxCurve& curve, float min, float max)
{
    // A single key at time 0 makes each curve flat, so the result depends on the random factor and
    // not on age. With min -1, max 4 and r = 0.3 the value is 0.3 x 4 + 0.7 x -1 = 0.5.
    Keyframe low(0.0F, min);
    Keyframe high(0.0F, max);
    curve.SetMinMaxState(kMinMaxRandomBetweenTwoConstants);
    curve.GetMinCurve().Assign(&low, &low + 1);
    curve.GetMaxCurve().Assign(&high, &high + 1);
    curve.BuildCurves();
}

// One sub-step as the frame update takes it: gravity (which clears the
// animated terms), the given hooks, then the integration.
template <class Hooks> void Step(ParticleSystemParticles& particles, float dt, Hooks hooks)
{
    // A default InitialModule adds no pull: the lifted particle below keeps a velocity of exactly
    // zero although -9.81 is passed. The call matters for its clearing, so it has to come before
    // the hooks, or it would wipe what they wrote.
    InitialModule initial;
    initial.ApplyGravity(ParticleSystemSpace(), particles, 0, particles.Count(), dt, Vector3f(0.0F, -9.81F, 0.0F));
    hooks();
    for (std::size_t i = 0; i < particles.Count(); ++i)
    {
        // lifetime is the time left, so it counts down while the age rises. The position moves by
        // the sum of both velocities, but animatedVelocity is not folded into velocity, which is
        // why its effect ends with the step.
        particles.lifetime[i] -= dt;
        particles.position[i] = particles.position[i] + (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
    }
}
} // namespace

TEST(ParticleModules, AgeZeroAndOneTakeTheCurvesEnds)
{
    ParticleSystemParticles particles = MakeParticles(2);
    // MakeParticles leaves particle 0 with its full lifetime, age 0; no time left puts particle 1
    // at age 1.
    particles.lifetime[1] = 0.0F;
    SizeModule size;
    SetLine(size.curve, 2.0F, 5.0F);
    // Starting at 1 lets the curve's own values, 2 and 5, show in the result.
    float sizes[2] = {1.0F, 1.0F};
    size.Update(particles, sizes);
    EXPECT_FLOAT_EQ(sizes[0], 2.0F);
    EXPECT_FLOAT_EQ(sizes[1], 5.0F);

    RotationModule rotation;
    SetLine(rotation.curve, -1.0F, 3.0F);
    rotation.Update(particles, 0, 2);
    EXPECT_FLOAT_EQ(particles.angularVelocity[0], -1.0F);
    EXPECT_FLOAT_EQ(particles.angularVelocity[1], 3.0F);

    // A size curve below zero draws size 0.
    SetConstant(size.curve, -1.0F);
    // The array still holds 2 and 5 from the first update, so the zero can only come from the
    // floor under the negative curve value.
    size.Update(particles, sizes);
    EXPECT_EQ(sizes[0], 0.0F);
}

TEST(ParticleModules, VelocityLiftsWithoutAccumulatingAndForceAccumulates)
{
    ParticleSystemParticles lifted = MakeParticles(1);
    // 100 seconds outlast the eleven steps of 0.1, so the particle stays alive and close to age 0
    // throughout.
    lifted.lifetime[0] = lifted.startLifetime[0] = 100.0F;
    VelocityModule velocity;
    // y keeps its default, which gives 1: ten steps of 0.1 at speed 1 lift the particle by 1.
    SetConstant(velocity.x, 0.0F);
    SetConstant(velocity.z, 0.0F);
    for (int k = 0; k < 10; ++k)
        Step(lifted, 0.1F, [&] { velocity.Update(ParticleSystemSpace(), lifted, 0, 1); });
    EXPECT_NEAR(lifted.position[0].y, 1.0F, 1e-5F);
    EXPECT_EQ(lifted.velocity[0], Vector3f(0.0F, 0.0F, 0.0F));
    // Disabled (no hook): the animated velocity is gone at the next step.
    Step(lifted, 0.1F, [] {});
    // The extra step clears animatedVelocity and velocity was zero all along, so the particle
    // stays at height 1 instead of reaching 1.1.
    EXPECT_NEAR(lifted.position[0].y, 1.0F, 1e-5F);

    ParticleSystemParticles pushed = MakeParticles(1);
    pushed.lifetime[0] = pushed.startLifetime[0] = 100.0F;
    ForceModule force;
    SetConstant(force.x, 0.0F);
    SetConstant(force.z, 0.0F);
    // The same default value of 1 is now an acceleration: each step adds 1 x 0.1 to velocity
    // itself, which makes 1 after ten steps. The step without the hook therefore leaves it at 1,
    // unlike the lift above.
    for (int k = 0; k < 10; ++k)
        Step(pushed, 0.1F, [&] { force.Update(ParticleSystemSpace(), pushed, 0, 1, 0.1F); });
    EXPECT_NEAR(pushed.velocity[0].y, 1.0F, 1e-5F);
    Step(pushed, 0.1F, [] {});
    EXPECT_NEAR(pushed.velocity[0].y, 1.0F, 1e-5F);
}

TEST(ParticleModules, ClampVelocityDampensThePartAboveTheLimit)
{
    struct Case
    {
        float dampen;
        float expected;
    };
    // The default limit is 1 and the speed 2, so the excess is 1 and the result is 1 + 1 x (1 -
    // dampen): 1, 1.5 and 2. A dampen of 0 switches the limit off in effect.
    for (const Case& c : {Case{1.0F, 1.0F}, Case{0.5F, 1.5F}, Case{0.0F, 2.0F}})
    {
        SCOPED_TRACE(c.dampen);
        ClampVelocityModule clamp;
        clamp.dampen = c.dampen;
        ParticleSystemParticles particles = MakeParticles(2);
        particles.velocity[0] = Vector3f(0.0F, 2.0F, 0.0F);
        // The animated part counts towards the speed but stays as it is.
        particles.velocity[1] = Vector3f(0.0F, 0.0F, -1.0F);
        // The two parts add up to speed 2, as for particle 0. Only velocity takes up the
        // reduction: at dampen 1 it goes from -1 to 0, while the animated -1 remains and the total
        // is -1.
        particles.animatedVelocity[1] = Vector3f(0.0F, 0.0F, -1.0F);
        clamp.Update(particles, 0, 2);
        ExpectVector3Near(particles.velocity[0], Vector3f(0.0F, c.expected, 0.0F));
        ExpectVector3Near(particles.velocity[1] + particles.animatedVelocity[1], Vector3f(0.0F, 0.0F, -c.expected));

        clamp.separateAxis = true;
        // x and z keep the default limit of 1. It applies to the magnitude and the sign is kept,
        // so x = -2 goes to -1 at full dampening, while z = 0.5 lies below it and is untouched.
        SetConstant(clamp.y, -1.0F);
        particles.velocity[0] = Vector3f(-2.0F, 0.0F, 0.5F);
        particles.animatedVelocity[0] = Vector3f(0.0F, 0.0F, 0.0F);
        clamp.Update(particles, 0, 1);
        EXPECT_FLOAT_EQ(particles.velocity[0].x, -c.expected);
        EXPECT_FLOAT_EQ(particles.velocity[0].z, 0.5F);
        // sign(0) is +1: a zero component against a negative limit.
        EXPECT_FLOAT_EQ(particles.velocity[0].y, -1.0F + (1.0F - c.dampen));
    }
}

TEST(ParticleModules, SpaceConversionsForTheFourCombinations)
{
    // The emitter is both moved and turned by 90 degrees about z. A velocity is a direction, so
    // the offset of 5 must not show up in any expected vector; only the turn may.
    ParticleSystemSpace space;
    space.emitterMatrix.SetTR(Vector3f(5.0F, 0.0F, 0.0F),
                              AxisAngleToQuaternion(Vector3f(0.0F, 0.0F, 1.0F), kPI * 0.5F));
    const Vector3f v(1.0F, 0.0F, 0.0F);
    struct Case
    {
        bool particlesInWorld;
        bool moduleInWorld;
        Vector3f expected;
    };
    // Equal spaces leave the vector alone. From a local module to world particles the emitter's
    // turn takes +x to +y; from a world module to local particles the inverse turn takes +x to -y.
    const Case cases[] = {
        {false, false, Vector3f(1.0F, 0.0F, 0.0F)},
        {true, true, Vector3f(1.0F, 0.0F, 0.0F)},
        {true, false, Vector3f(0.0F, 1.0F, 0.0F)},
        {false, true, Vector3f(0.0F, -1.0F, 0.0F)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.particlesInWorld) + std::to_string(c.moduleInWorld));
        space.particlesInWorldSpace = c.particlesInWorld;
        ExpectVector3Near(ModuleToParticleSpace(space, c.moduleInWorld, v), c.expected);

        // x keeps its default of 1, so the module's own vector equals v and the same expected
        // result applies to the whole update.
        VelocityModule velocity;
        velocity.inWorldSpace = c.moduleInWorld;
        SetConstant(velocity.y, 0.0F);
        SetConstant(velocity.z, 0.0F);
        ParticleSystemParticles particles = MakeParticles(1);
        velocity.Update(space, particles, 0, 1);
        ExpectVector3Near(particles.animatedVelocity[0], c.expected);
    }
}

TEST(ParticleModules, RandomFactorsPerParticleAndPerStep)
{
    // ParticleRandom3: r and two draws of a generator seeded with r's bits.
    const float r = 0.3F;
    // The seed is the float's bit pattern, not its value: converting the value would give seed 0
    // for every factor from 0 up to, but not including, 1, and all those particles would share
    // their draws.
    Rand seeded(std::bit_cast<std::uint32_t>(r));
    const float u1 = seeded.GetFloat();
    const float u2 = seeded.GetFloat();
    EXPECT_EQ(ParticleRandom3(r), Vector3f(r, u1, u2));

    ForceModule force;
    // With limits 0 and 1 an axis's force equals its random factor, and a time step of 1 carries
    // it unchanged into velocity, so the three factors can be read off directly.
    SetRandomConstants(force.x, 0.0F, 1.0F);
    SetRandomConstants(force.y, 0.0F, 1.0F);
    SetRandomConstants(force.z, 0.0F, 1.0F);
    ParticleSystemParticles particles = MakeParticles(2);
    particles.randomSeed[0] = particles.randomSeed[1] = r;
    force.Update(ParticleSystemSpace(), particles, 0, 2, 1.0F);
    ExpectVector3Near(particles.velocity[0], Vector3f(r, u1, u2));

    // randomizePerFrame: a, b, c drawn per particle per step, in that order,
    // from the module's own generator (seeded with 0).
    force.randomizePerFrame = true;
    // Force adds to velocity, so the particles are made anew to start from zero again.
    particles = MakeParticles(2);
    force.Update(ParticleSystemSpace(), particles, 0, 2, 1.0F);
    // A fresh generator matches only because the first update took its factors from the particles
    // and left the module's generator unused.
    Rand expected(0);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const float a = expected.GetFloat();
        const float b = expected.GetFloat();
        const float c = expected.GetFloat();
        ExpectVector3Near(particles.velocity[i], Vector3f(a, b, c));
    }
    EXPECT_FALSE(force.SupportsProcedural());
}

TEST(ParticleModules, RandomRowAtTheTopOfTheRangeIsTheLastRow)
{
    UVModule uv;
    uv.animationType = 1;
    uv.tilesX = 2;
    uv.tilesY = 4;
    uv.cycles = 1.0F;
    // frameOverTime: a constant 0.5 gives half a row.
    SetConstant(uv.frameOverTime, 0.5F);
    ParticleSystemParticles particles = MakeParticles(3);
    // The row is the seed times the 4 rows, rounded down: 0.6 gives 2.4 and so row 2. A seed of
    // exactly 1 would give row 4, one past the end, and is held at row 3.
    particles.randomSeed[0] = 1.0F;
    particles.randomSeed[1] = 0.0F;
    particles.randomSeed[2] = 0.6F;
    float frames[3] = {};
    uv.Update(particles, frames);
    // A row covers a quarter of the sheet, and half of a row adds 0.125: the frames are 0.875,
    // 0.125 and 0.625.
    EXPECT_FLOAT_EQ(frames[0], 0.25F * 3.0F + 0.25F * 0.5F);
    EXPECT_FLOAT_EQ(frames[1], 0.25F * 0.5F);
    EXPECT_FLOAT_EQ(frames[2], 0.25F * 2.0F + 0.25F * 0.5F);

    // With a fixed row the seed no longer counts: particle 0, seed 1, now lands in row 1 instead
    // of row 3.
    uv.randomRow = false;
    uv.rowIndex = 1;
    uv.Update(particles, frames);
    EXPECT_FLOAT_EQ(frames[0], 0.25F + 0.125F);
    // The whole sheet: the fraction of cycles x value.
    uv.animationType = 0;
    // 3 x 0.5 = 1.5, of which the whole cycle is dropped and 0.5 remains.
    uv.cycles = 3.0F;
    uv.Update(particles, frames);
    EXPECT_FLOAT_EQ(frames[0], 0.5F);
}

TEST(ParticleModules, BySpeedModulesMapTheSpeedOntoTheRange)
{
    ParticleSystemParticles particles = MakeParticles(3);
    particles.velocity[0] = Vector3f(0.0F, 1.0F, 0.0F);
    particles.velocity[1] = Vector3f(0.0F, 2.0F, 0.0F);
    particles.animatedVelocity[1] = Vector3f(0.0F, 1.0F, 0.0F);
    particles.velocity[2] = Vector3f(0.0F, 10.0F, 0.0F);
    RotationBySpeedModule rotation;
    // The speed is placed in the range as (speed - 1) / 4 and held to 0 ... 1. Particle 1 has
    // speed 2 + 1 = 3 with its animated part, hence 0.5 and a curve value of 2; particle 2 at
    // speed 10 is held at the end, 4.
    rotation.range = Vector2f(1.0F, 5.0F);
    SetLine(rotation.curve, 0.0F, 4.0F);
    rotation.Update(particles, 0, 3);
    EXPECT_FLOAT_EQ(particles.angularVelocity[0], 0.0F);
    EXPECT_FLOAT_EQ(particles.angularVelocity[1], 2.0F);
    EXPECT_FLOAT_EQ(particles.angularVelocity[2], 4.0F);
}

TEST(ParticleModules, SupportsProceduralAnswers)
{
    EXPECT_TRUE(SizeModule().SupportsProcedural());
    EXPECT_TRUE(ColorModule().SupportsProcedural());
    EXPECT_TRUE(UVModule().SupportsProcedural());
    EXPECT_TRUE(SizeBySpeedModule().SupportsProcedural());
    EXPECT_TRUE(ColorBySpeedModule().SupportsProcedural());
    EXPECT_FALSE(ClampVelocityModule().SupportsProcedural());
    EXPECT_FALSE(RotationBySpeedModule().SupportsProcedural());
    RotationModule rotation;
    EXPECT_TRUE(rotation.SupportsProcedural());
    // The answer depends on the curve, not just on the module type: the default curve qualifies,
    // one with these four keys does not.
    Keyframe keys[4] = {Keyframe(0.0F, 0.0F), Keyframe(0.2F, 1.0F), Keyframe(0.4F, 0.0F), Keyframe(1.0F, 1.0F)};
    rotation.curve.GetMaxCurve().Assign(keys, keys + 4);
    rotation.curve.BuildCurves();
    EXPECT_FALSE(rotation.SupportsProcedural());
    EXPECT_TRUE(VelocityModule().SupportsProcedural());
    EXPECT_TRUE(ForceModule().SupportsProcedural());
    InitialModule initial;
    EXPECT_TRUE(initial.SupportsProcedural());
    // Only the state changes here and no keys are assigned, so the state alone is enough to turn
    // the answer.
    initial.startLifetime.SetMinMaxState(kMinMaxRandomBetweenTwoCurves);
    EXPECT_FALSE(initial.SupportsProcedural());
}

TEST(ParticleModules, RenderValuesWithEveryRenderModule)
{
    InitializeParticleSystemTests();
    ObjectHandle<ParticleSystem> system = ProduceForTest<ParticleSystem>();
    system->Reset();
    ParticleSystemParticles particles = MakeParticles(2);
    particles.color[0] = ColorRGBA32(200, 100, 50, 255);
    particles.size[0] = 2.0F;
    particles.velocity[0] = Vector3f(0.0F, 0.5F, 0.0F);
    // Particle 0 stays at age 0 with speed 0.5, particle 1 is at age 1 and at rest, so the age and
    // speed curves are read at different points for each.
    particles.lifetime[1] = 0.0F;

    system->GetColorModule().SetEnabled(true);
    system->GetColorModule().gradient.maxColor = ColorRGBA32(128, 255, 255, 255);
    system->GetColorBySpeedModule().SetEnabled(true);
    system->GetColorBySpeedModule().gradient.maxColor = ColorRGBA32(255, 128, 255, 255);
    system->GetSizeModule().SetEnabled(true);
    SetLine(system->GetSizeModule().curve, 1.0F, 3.0F);
    system->GetSizeBySpeedModule().SetEnabled(true);
    SetLine(system->GetSizeBySpeedModule().curve, 1.0F, 2.0F);
    system->GetUVModule().SetEnabled(true);
    SetLine(system->GetUVModule().frameOverTime, 0.0F, 0.5F);

    ColorRGBA32 colors[2];
    float sizes[2];
    float frames[2];
    // The struct only points at arrays the caller owns, which need room for each particle. They
    // may start uninitialised, since the call fills them from the particles before the modules'
    // factors apply.
    ParticleSystemRenderValues values;
    values.colors = colors;
    values.sizes = sizes;
    values.frames = frames;
    system->CalculateRenderValues(particles, values);
    EXPECT_EQ(colors[0],
              ColorRGBA32(200, 100, 50, 255) * ColorRGBA32(128, 255, 255, 255) * ColorRGBA32(255, 128, 255, 255));
    EXPECT_EQ(colors[1], ColorRGBA32(128, 128, 255, 255) * ColorRGBA32(255, 255, 255, 255));
    // Age 0, speed 0.5 of the range 0 ... 1: 2 x 1 x 1.5.
    EXPECT_FLOAT_EQ(sizes[0], 3.0F);
    // Age 1, speed 0: 1 x 3 x 1.
    EXPECT_FLOAT_EQ(sizes[1], 3.0F);
    EXPECT_FLOAT_EQ(frames[0], 0.0F);
    EXPECT_FLOAT_EQ(frames[1], 0.5F);
    // The particles keep their start values.
    EXPECT_EQ(particles.size[0], 2.0F);
    EXPECT_EQ(particles.color[0], ColorRGBA32(200, 100, 50, 255));

    // Off: copies only.
    system->GetColorModule().SetEnabled(false);
    system->GetColorBySpeedModule().SetEnabled(false);
    system->GetSizeModule().SetEnabled(false);
    system->GetSizeBySpeedModule().SetEnabled(false);
    // The same arrays are used again: a size of 2 rather than 3 shows that the call starts over
    // from the particles and does not build on its earlier output.
    system->CalculateRenderValues(particles, values);
    EXPECT_EQ(colors[0], ColorRGBA32(200, 100, 50, 255));
    EXPECT_EQ(sizes[0], 2.0F);
}

namespace
{
// The bits of a vector, so that -0 and NaN compare as what they are.
std::array<std::uint32_t, 3> Bits(const Vector3f& v)
{
    // Comparing floats directly would fail NaN against NaN, even where both sides agree, and would
    // let -0 pass as +0.
    return {std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y), std::bit_cast<std::uint32_t>(v.z)};
}

// A curve of four keys: not optimised, evaluated through the curve itself.
void SetFourKeys(MinMaxCurve& curve, float scalar)
{
    Keyframe keys[4] = {Keyframe(0.0F, 1.0F), Keyframe(0.3F, -2.0F), Keyframe(0.6F, 0.5F), Keyframe(1.0F, 3.0F)};
    curve.SetMinMaxState(kMinMaxCurve);
    curve.SetScalar(scalar);
    curve.GetMaxCurve().Assign(keys, keys + 4);
    curve.BuildCurves();
}

// Particles at many ages and random factors, among them factors of 0 and 1
// and a start lifetime of 0 (an age that is not a number).
ParticleSystemParticles MakeVariedParticles()
{
    ParticleSystemParticles particles = MakeParticles(9);
    const float seeds[9] = {0.0F, 1.0F, 0.3F, 0.5F, 0.77F, 0.123F, 0.999F, 0.6F, 0.25F};
    for (std::size_t i = 0; i < 9; ++i)
    {
        particles.randomSeed[i] = seeds[i];
        particles.startLifetime[i] = 2.0F;
        // The time left runs from 0 to 1.75 of 2 seconds for the first eight particles, so their
        // ages fall from 1 to 0.125; i = 2, for example, has 0.5 left and age 0.75. The ninth is
        // overwritten after the loop.
        particles.lifetime[i] = 2.0F * float(i) / 8.0F;
        // x runs from -4 to 4 and is zero at i = 4, so the per-axis limits meet both signs and
        // zero.
        particles.velocity[i] = Vector3f(float(i) - 4.0F, 0.5F * float(i), -1.0F);
    }
    particles.startLifetime[8] = particles.lifetime[8] = 0.0F;
    return particles;
}
} // namespace

TEST(ParticleModules, VectorModulesGiveEachAxisCurvesValueBitForBit)
{
    // Per axis: x at the particle's factor r, y and z at the two further
    // factors of ParticleRandom3, each curve as its Evaluate gives it,
    // whatever the passes leave out for constants.
    struct Case
    {
        const char* name;
        void (*set)(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z);
    };
    const Case cases[] = {
        {"constants",
         [](MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
         {
             SetConstant(x, 0.5F);
             SetConstant(y, -2.0F);
             SetConstant(z, 3.0F);
         }},
        {"a line, two constants and a constant",
         [](MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
         {
             SetLine(x, -1.0F, 2.0F);
             SetRandomConstants(y, -1.0F, 4.0F);
             SetConstant(z, 0.25F);
         }},
        {"a constant, then curves not optimised",
         [](MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
         {
             SetConstant(x, 1.5F);
             SetFourKeys(y, 2.0F);
             SetFourKeys(z, -0.5F);
             // Set after the keys are built: the max curve keeps its four keys and the min curve
             // stays as constructed, so z depends on the random factor as well as on age.
             z.SetMinMaxState(kMinMaxRandomBetweenTwoCurves);
         }},
    };
    ParticleSystemSpace space;
    // particlesInWorldSpace keeps its default, so of the two inWorldSpace values below one needs
    // no conversion and the other goes through this rotation.
    space.emitterMatrix.SetTR(Vector3f(1.0F, 2.0F, 3.0F), AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), 0.7F));
    for (const Case& c : cases)
    {
        for (bool inWorldSpace : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (inWorldSpace ? ", module in world space" : ""));
            VelocityModule velocity;
            velocity.inWorldSpace = inWorldSpace;
            c.set(velocity.x, velocity.y, velocity.z);
            ForceModule force;
            force.inWorldSpace = inWorldSpace;
            c.set(force.x, force.y, force.z);
            ClampVelocityModule clamp;
            clamp.separateAxis = true;
            clamp.dampen = 0.5F;
            c.set(clamp.x, clamp.y, clamp.z);

            ParticleSystemParticles particles = MakeVariedParticles();
            // The modules write in place, so the reference calculation needs the inputs as they
            // were before the updates.
            const ParticleSystemParticles before = particles;
            velocity.Update(space, particles, 0, particles.Count());
            force.Update(space, particles, 0, particles.Count(), 0.02F);
            // The clamp has to run last, because it limits the sum of what the velocity and force
            // modules wrote.
            clamp.Update(particles, 0, particles.Count());
            for (std::size_t i = 0; i < particles.Count(); ++i)
            {
                SCOPED_TRACE(i);
                const Vector3f factors = ParticleRandom3(before.randomSeed[i]);
                const float age = NormalizedAge(before, i);
                auto axes = [&](MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z) {
                    return Vector3f(x.Evaluate(age, factors.x), y.Evaluate(age, factors.y), z.Evaluate(age, factors.z));
                };
                const Vector3f animated =
                    before.animatedVelocity[i] +
                    ModuleToParticleSpace(space, inWorldSpace, axes(velocity.x, velocity.y, velocity.z));
                // The order of operations is part of the check: the vector is converted first and
                // then scaled by the time step. The other way round could round differently and
                // fail the bit comparison.
                const Vector3f pushed =
                    before.velocity[i] +
                    ModuleToParticleSpace(space, inWorldSpace, axes(force.x, force.y, force.z)) * 0.02F;
                const Vector3f total = pushed + animated;
                const Vector3f limits = axes(clamp.x, clamp.y, clamp.z);
                // Each axis is limited on its own. A total of 2 against a limit of 0.5 at dampen
                // 0.5 gives 0.5 + 1.5 x 0.5 = 1.25.
                const Vector3f limited(ClampVelocityModule::LimitSpeed(total.x, limits.x, 0.5F),
                                       ClampVelocityModule::LimitSpeed(total.y, limits.y, 0.5F),
                                       ClampVelocityModule::LimitSpeed(total.z, limits.z, 0.5F));
                EXPECT_EQ(Bits(particles.animatedVelocity[i]), Bits(animated));
                // The clamp leaves animatedVelocity alone, so velocity holds the limited total
                // minus the animated part, including the rounding of that subtraction.
                EXPECT_EQ(Bits(particles.velocity[i]), Bits(limited - animated));
            }
        }
    }
}

TEST(ParticleModules, ConstantForcesDrawNothingEvenRandomizedPerFrame)
{
    ForceModule force;
    force.randomizePerFrame = true;
    SetConstant(force.y, 2.0F);
    ParticleSystemParticles particles = MakeParticles(4);
    // A copy of the state, so the update cannot change what it is compared with.
    const std::array<UInt32, 4> state = force.GetRandom().GetState();
    force.Update(ParticleSystemSpace(), particles, 0, 4, 0.5F);
    EXPECT_EQ(force.GetRandom().GetState(), state);
    // x and z keep their default of 1, so half a second adds 0.5, 1 and 0.5.
    EXPECT_EQ(particles.velocity[3], Vector3f(0.5F, 1.0F, 0.5F));

    // One axis that is not a constant: three draws per particle.
    SetLine(force.z, 0.0F, 1.0F);
    force.Update(ParticleSystemSpace(), particles, 0, 4, 0.5F);
    // Starting from seed 0 is right only because the first update drew nothing. The second draws
    // for x and y too, although they are still constants: 4 particles x 3 axes = 12 draws.
    Rand expected(0);
    for (int draw = 0; draw < 12; ++draw)
        expected.GetFloat();
    EXPECT_EQ(force.GetRandom().GetState(), expected.GetState());
}
