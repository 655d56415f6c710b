// The particle system update on the job scheduler: a scene of ten systems
// (sub-emitters, collision planes, world and local space, over-lifetime
// modules, and a mesh-mode parent whose sub-emitter is listed first) gives the
// same particles with no workers, with four workers and with every job group
// taken, and a steady frame allocates only its temporary buffers.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr int kFrames = 120;
constexpr float kFrameTime = 1.0F / 60.0F;
// Frames before the allocation count starts.
constexpr int kWarmUpFrames = 90;

// Run itself looks only for kNoFreeGroup. The number of threads comes from the count given to
// RunWithScheduler, so the two arguments have to be chosen to match.
enum class Workers
{
    kNone,
    kFour,
    kNoFreeGroup,
};

// What one run leaves: a hash of every particle array after each frame, the
// final arrays byte for byte, and the allocations of the steady frames
// beyond the temporary ones.
struct RunResult
{
    std::vector<std::uint64_t> frameHashes;
    std::vector<unsigned char> finalBytes;
    std::vector<long> extraAllocations;
};

// Copies the raw memory of the first n elements, so n must not exceed the array's size. Comparison
// is then by bits: 0.0 and -0.0 count as different.
template <class T> void AppendArray(std::vector<unsigned char>& bytes, const dynamic_array<T>& array, std::size_t n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(array.data());
    bytes.insert(bytes.end(), p, p + n * sizeof(T));
}

void AppendParticles(std::vector<unsigned char>& bytes, const ParticleSystemParticles& p)
{
    // The count goes in ahead of the arrays, at a fixed 64 bits, so a particle that moved from one
    // system to the next changes the bytes even if the arrays joined together would look alike.
    const std::size_t n = p.Count();
    const std::uint64_t count = n;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(&count);
    bytes.insert(bytes.end(), c, c + sizeof(count));
    AppendArray(bytes, p.position, n);
    AppendArray(bytes, p.velocity, n);
    AppendArray(bytes, p.animatedVelocity, n);
    AppendArray(bytes, p.rotation, n);
    AppendArray(bytes, p.angularVelocity, n);
    AppendArray(bytes, p.size, n);
    AppendArray(bytes, p.color, n);
    AppendArray(bytes, p.randomSeed, n);
    AppendArray(bytes, p.lifetime, n);
    AppendArray(bytes, p.startLifetime, n);
    // The optional arrays are added only when in use, so two runs that disagree on a flag differ
    // in length as soon as the system has particles.
    if (p.usesAxisOfRotation)
        AppendArray(bytes, p.axisOfRotation, n);
    if (p.usesEmissionFraction)
        AppendArray(bytes, p.emissionFraction, n);
}

// The 64-bit FNV-1a hash: xor first, then multiply, so the order of the bytes matters. One number
// per frame is enough to show in which frame two runs part.
std::uint64_t Fnv1a(const std::vector<unsigned char>& bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char b : bytes)
        hash = (hash ^ b) * 1099511628211ULL;
    return hash;
}

class ParticleUpdateThreadTest : public ParticleSystemTest
{
protected:
    // Gives each system fixed seeds, without which no two runs could be compared. The shape module
    // gets its own: seed 11 leads to 11 and 1011, and the seeds 11 to 19 used below do not meet
    // the shifted ones. A rate of 60 and a lifetime of 1.5 seconds settle at about 90 particles.
    ParticleSystem& Make(const char* name, UInt32 seed)
    {
        ParticleSystem& system = MakeSystem(name);
        system.GetInitialModule().GetRandom().SetSeed(seed);
        system.GetShapeModule().GetRandom().SetSeed(seed + 1000);
        SetConstant(system.GetInitialModule().startLifetime, 1.5F);
        SetConstant(system.GetInitialModule().startSpeed, 3.0F);
        system.GetInitialModule().gravityModifier = 0.5F;
        SetConstant(system.GetEmissionModule().GetEmissionData().rate, 60.0F);
        system.Stop();
        return system;
    }
    // The component is dereferenced without a test, so this must not be called for meshSub, whose
    // renderer Run destroys.
    static ParticleSystemRenderer& RendererOf(ParticleSystem& system)
    {
        return *static_cast<ParticleSystemRenderer*>(
            system.GetGameObject().FindComponent(kClassIDParticleSystemRenderer));
    }
    // Adds one burst at time zero and shortens the lifetime to 0.4 seconds, so the particles come
    // and go many times in a run. The burst size must fit in 16 bits.
    static void MakeSubEmitter(ParticleSystem& sub, int burst)
    {
        ParticleSystemEmissionData& emission = sub.GetEmissionModule().GetEmissionData();
        emission.burstCount = 1;
        emission.burstTime[0] = 0.0F;
        emission.burstParticleCount[0] = UInt16(burst);
        SetConstant(sub.GetInitialModule().startLifetime, 0.4F);
    }

    // Builds the scene, runs it, and destroys it again.
    RunResult Run(Workers workers)
    {
        Transform& floor = *MakeObject("Floor").QueryTransform();
        floor.SetPosition(Vector3f(0.0F, -1.0F, 0.0F));
        Transform& wall = *MakeObject("Wall").QueryTransform();
        wall.SetPosition(Vector3f(2.0F, 0.0F, 0.0F));
        // The quarter turn about z takes the up direction (0, 1, 0) to (-1, 0, 0), so the wall at
        // x = 2 faces back towards the origin.
        wall.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI / 2));

        // The mesh parent's sub-emitter, listed first: it emits on its own
        // (the parent's sub module is off) while the parent's preparation
        // gives it rotation axes.
        ParticleSystem& meshSub = Make("MeshSub", 11);
        // With no renderer of its own, meshSub depends on its parent for the rotation axes that
        // are checked after the last frame.
        DestroyObjectImmediate(meshSub.GetGameObject().FindComponent(kClassIDParticleSystemRenderer), true);
        ParticleSystem& meshParent = Make("MeshParent", 12);
        RendererOf(meshParent).SetRenderMode(ParticleSystemRenderer::kMesh);
        meshParent.GetSubModule().subEmitters[SubModule::kBirth] = &meshSub;
        meshParent.GetRotationModule().SetEnabled(true);
        SetConstant(meshParent.GetRotationModule().curve, 2.0F);

        ParticleSystem& fountain = Make("Fountain", 13);
        fountain.GetSettings().moveWithTransform = false;
        fountain.GetSizeModule().SetEnabled(true);
        fountain.GetCollisionModule().SetEnabled(true);
        fountain.GetCollisionModule().planes[0] = &floor;
        fountain.GetCollisionModule().planes[2] = &wall;
        fountain.GetCollisionModule().bounce = 0.5F;
        fountain.GetCollisionModule().energyLossOnCollision = 0.3F;
        ParticleSystem& splash = Make("Splash", 14);
        splash.GetSettings().moveWithTransform = false;
        MakeSubEmitter(splash, 3);
        fountain.GetSubModule().SetEnabled(true);
        fountain.GetSubModule().subEmitters[SubModule::kDeath] = &splash;
        // One system receives both the death and the collision emissions, so a change in their
        // order would show in its arrays and in the hash.
        fountain.GetSubModule().subEmitters[SubModule::kCollision] = &splash;

        ParticleSystem& smoke = Make("Smoke", 15);
        smoke.GetVelocityModule().SetEnabled(true);
        SetConstant(smoke.GetVelocityModule().y, 1.0F);
        smoke.GetForceModule().SetEnabled(true);
        smoke.GetForceModule().randomizePerFrame = true;
        smoke.GetForceModule().x.SetMinMaxState(kMinMaxRandomBetweenTwoConstants);
        smoke.GetColorModule().SetEnabled(true);
        // A system given a sort mode must also appear in the sorted list of the allocation count
        // below, as smoke and sparks do.
        RendererOf(smoke).SetSortMode(3);

        ParticleSystem& sparks = Make("Sparks", 16);
        sparks.GetClampVelocityModule().SetEnabled(true);
        SetConstant(sparks.GetClampVelocityModule().magnitude, 2.0F);
        sparks.GetClampVelocityModule().dampen = 0.5F;
        ParticleSystem& trail = Make("Trail", 17);
        SetConstant(trail.GetEmissionModule().GetEmissionData().rate, 20.0F);
        SetConstant(trail.GetInitialModule().startLifetime, 0.3F);
        sparks.GetSubModule().SetEnabled(true);
        sparks.GetSubModule().subEmitters[SubModule::kBirth] = &trail;
        RendererOf(sparks).SetSortMode(2);

        ParticleSystem& dust = Make("Dust", 18);
        dust.GetSettings().moveWithTransform = false;
        dust.GetEmissionModule().GetEmissionData().type = 1;
        SetConstant(dust.GetEmissionModule().GetEmissionData().rate, 20.0F);
        dust.GetSizeBySpeedModule().SetEnabled(true);
        dust.GetUVModule().SetEnabled(true);
        dust.GetUVModule().tilesX = 4;

        ParticleSystem& burst = Make("Burst", 19);
        // With the rate at zero, two bursts of 40 are the only source. The first dies at about 1.6
        // seconds, within the measured frames, while the second would last until 2.1 and is still
        // there at the end.
        burst.GetSettings().looping = false;
        burst.GetSettings().lengthInSec = 1.0F;
        ParticleSystemEmissionData& bursts = burst.GetEmissionModule().GetEmissionData();
        bursts.burstCount = 2;
        bursts.burstTime[0] = 0.1F;
        bursts.burstTime[1] = 0.6F;
        bursts.burstParticleCount[0] = 40;
        bursts.burstParticleCount[1] = 40;
        SetConstant(bursts.rate, 0.0F);

        // Splash and trail are not played, since they emit only as sub-emitters, but they are in
        // the second list so that they are hashed and destroyed too.
        ParticleSystem* played[] = {&meshSub, &meshParent, &fountain, &smoke, &sparks, &dust, &burst};
        ParticleSystem* all[] = {&meshSub, &meshParent, &fountain, &splash, &smoke, &sparks, &trail, &dust, &burst};
        // Starting from an empty list lets the order of the Play calls decide the update order,
        // which puts meshSub ahead of meshParent.
        ParticleSystem::GetUpdateList().clear();
        for (ParticleSystem* system : played)
            system->Play(false);

        RunResult result;
        LogCapture log;
        std::vector<JobGroupID> taken;
        // Takes groups until the scheduler returns a negative one, so the updates below find none
        // free. They are held for all the frames.
        if (workers == Workers::kNoFreeGroup)
            for (JobGroupID group; (group = GetJobScheduler()->BeginGroup(0)) >= 0;)
                taken.push_back(group);
        for (int frame = 0; frame < kFrames; ++frame)
        {
            // Positions follow from the frame number and not from a clock, so each run moves its
            // systems along the same path.
            const float angle = float(frame) * 0.05F;
            GetTransform(smoke.GetGameObject()).SetPosition(Vector3f(std::sin(angle), 0.0F, 0.0F));
            GetTransform(smoke.GetGameObject()).SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), angle));
            GetTransform(dust.GetGameObject()).SetPosition(Vector3f(0.0F, 0.0F, float(frame) * 0.1F));
            GetTransform(meshParent.GetGameObject()).SetPosition(Vector3f(0.0F, angle, 0.0F));

            // The two readings enclose the update alone; moving the transforms and building the
            // byte vectors stay outside the count.
            const unsigned long before = GetThreadEngineAllocationCount();
            UpdateListFor(kFrameTime);
            const unsigned long made = GetThreadEngineAllocationCount() - before;
            if (frame >= kWarmUpFrames)
            {
                // The request buffer, and one sort buffer per sorted system.
                long temporary = 1;
                // Sorting needs a buffer only from two particles on. With both systems above one
                // particle, 3 allocations are expected, and 3 made gives 0 extra.
                for (ParticleSystem* sorted : {&smoke, &sparks})
                    if (sorted->GetParticles().Count() > 1)
                        ++temporary;
                // Converted to a signed type before subtracting, so fewer allocations than
                // expected give a negative number and not a huge one.
                result.extraAllocations.push_back(long(made) - temporary);
            }
            std::vector<unsigned char> bytes;
            for (ParticleSystem* system : all)
                AppendParticles(bytes, system->GetParticles());
            result.frameHashes.push_back(Fnv1a(bytes));
            if (frame == kFrames - 1)
                result.finalBytes = bytes;
        }
        // The groups are given back while the scheduler still exists; RunWithScheduler destroys it
        // as soon as Run returns.
        for (JobGroupID group : taken)
            GetJobScheduler()->WaitForGroup(group);
        // These two checks show that the scene did its work: the axes reached meshSub, and at
        // least one sub-emitter still holds particles at the end.
        EXPECT_TRUE(meshSub.GetParticles().usesAxisOfRotation);
        EXPECT_GT(splash.GetParticles().Count() + trail.GetParticles().Count(), 0u);
        // The systems go before the floor and the wall, because the fountain's collision planes
        // point to those transforms.
        for (ParticleSystem* system : all)
            DestroyObjectImmediate(&system->GetGameObject(), true);
        DestroyObjectImmediate(&floor.GetGameObject(), true);
        DestroyObjectImmediate(&wall.GetGameObject(), true);
        return result;
    }

    // Run reaches the scheduler through GetJobScheduler, so it must exist before the scene is
    // built and stay until the scene is gone. Each run gets a new one.
    RunResult RunWithScheduler(int workerCount, Workers workers)
    {
        CreateJobScheduler(workerCount);
        RunResult result = Run(workers);
        DestroyJobScheduler();
        return result;
    }
};
} // namespace

TEST_F(ParticleUpdateThreadTest, WorkersAndTheCallingThreadGiveTheSameParticles)
{
    // The run without workers is the reference for the other two, which both have four workers and
    // differ only in whether a job group is free.
    const RunResult serial = RunWithScheduler(0, Workers::kNone);
    const RunResult parallel = RunWithScheduler(4, Workers::kFour);
    const RunResult noGroup = RunWithScheduler(4, Workers::kNoFreeGroup);
    // Checked first, since two empty hash lists would also compare equal.
    ASSERT_EQ(serial.frameHashes.size(), std::size_t(kFrames));
    EXPECT_EQ(parallel.frameHashes, serial.frameHashes);
    EXPECT_EQ(noGroup.frameHashes, serial.frameHashes);
    // Compared inside EXPECT_TRUE, so a mismatch does not print both byte arrays.
    EXPECT_TRUE(parallel.finalBytes == serial.finalBytes);
    EXPECT_TRUE(noGroup.finalBytes == serial.finalBytes);
    // Guards against a scene that emitted nothing: nine empty systems would leave only their
    // counts, 9 times 8 or 72 bytes.
    EXPECT_GT(serial.finalBytes.size(), 10000u);

    // Without workers every allocation of a steady frame is on this thread.
    EXPECT_EQ(serial.extraAllocations, std::vector<long>(std::size_t(kFrames - kWarmUpFrames), 0L));
}
