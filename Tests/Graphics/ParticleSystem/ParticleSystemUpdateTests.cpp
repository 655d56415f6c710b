// The frame update of particle systems: sub-steps, emission, the lifecycle,
// bounds and prewarming, run on the calling thread (no job scheduler).

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

#include <cstring>

namespace
{
// Every byte of every particle array and the fields of the state that an
// update writes.
std::vector<unsigned char> Snapshot(ParticleSystem& system)
{
    // Arrays come first, each as long as the particle count, so a particle gained or lost changes
    // the length of the result and two snapshots differ by that alone.
    std::vector<unsigned char> bytes;
    // Copies the raw bytes, so a comparison of two snapshots sees a change in the last bit of a
    // float that a compare with a tolerance would let through.
    auto add = [&bytes](const void* data, std::size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    ParticleSystemParticles& p = system.GetParticles();
    // One count serves all four arrays, which relies on the particle arrays having the same
    // length.
    const std::size_t n = p.Count();
    add(p.position.data(), n * sizeof(Vector3f));
    add(p.velocity.data(), n * sizeof(Vector3f));
    add(p.lifetime.data(), n * sizeof(float));
    add(p.rotation.data(), n * sizeof(float));
    const ParticleSystemState& s = system.GetState();
    add(&s.time, sizeof(s.time));
    add(&s.accumulatedTime, sizeof(s.accumulatedTime));
    add(&s.emission, sizeof(s.emission));
    add(&s.bounds, sizeof(s.bounds));
    add(&s.emitterMatrix, sizeof(s.emitterMatrix));
    return bytes;
}

class ParticleSystemUpdateTest : public ParticleSystemTest
{
};
} // namespace

// The slot must hold the address of the static function itself; an empty slot or a wrapper around
// the function would fail.
TEST_F(ParticleSystemUpdateTest, StartUpFillsThePlayerLoopSlot)
{
    EXPECT_EQ(GetPlayerLoopSeams().updateAllParticleSystems, &ParticleSystem::UpdateAll);
}

TEST_F(ParticleSystemUpdateTest, UpdateAllStepsTheListByTheTimeManagersDeltaTime)
{
    // The test owns the time: the clock moves only by SetTime and Advance, so the length of a
    // frame is exactly what a step of the loop below adds.
    ManualPlatformClock clock;
    ScopedPlatformClock clockScope(clock);
    clock.SetTime(10.0);
    ObjectHandle<TimeManager> time = ProduceForTest<TimeManager>();
    time->AfterLoad(kAfterLoadDefault);
    // The manager table outlives the test while the time manager made here does not, so the
    // earlier entry is kept and put back on the last line.
    GameManager* previous = GetGameManagerIfExists(ManagerContext::kTimeManager);
    SetGameManager(ManagerContext::kTimeManager, time.get());
    // Both updates run with the clock standing at 10.0, so the manager's first frames are over
    // before a frame is measured.
    time->Update();
    time->Update();

    ParticleSystem& system = MakeQuietSystem();
    // At one unit per second along x, the x coordinate reads directly as the simulated time.
    AddParticle(system, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    struct Frame
    {
        double seconds;
        float x;
    };
    // 0.00005 s is below the shortest frame and moves nothing.
    for (const Frame& frame : {Frame{0.00005, 0.0F}, Frame{0.02, 0.02F}})
    {
        // The order matters: the manager turns the clock's advance into a delta time, and
        // UpdateAll then steps by that. The second frame expects 0.02 and not 0.02005, so the time
        // of the too short frame is dropped and not carried over.
        clock.Advance(frame.seconds);
        time->Update();
        ParticleSystem::UpdateAll();
        EXPECT_NEAR(system.GetParticles().position[0].x, frame.x, 1e-6F) << frame.seconds;
    }
    SetGameManager(ManagerContext::kTimeManager, previous);
}

TEST_F(ParticleSystemUpdateTest, AFrameIsCutIntoEqualSubStepsOfAtMostThirtyMilliseconds)
{
    struct Case
    {
        float frame;
        float step;
    };
    // The frame is divided by the smallest whole number of steps that keeps each within 0.03 s:
    // 0.05 / 0.03 is 1.67, so two steps of 0.025; 0.1 / 0.03 is 3.33, so four of 0.025. A frame of
    // exactly 0.03 stays whole.
    for (const Case& c : {Case{0.05F, 0.025F}, Case{0.03F, 0.03F}, Case{0.1F, 0.025F}, Case{0.01F, 0.01F}})
        EXPECT_FLOAT_EQ(ParticleSystem::GetStepTime(c.frame, false, 0.02F), c.step) << c.frame;
    // With the flag set the fixed step comes back untouched and the frame length plays no part,
    // hence the exact comparison.
    EXPECT_EQ(ParticleSystem::GetStepTime(0.05F, true, 0.02F), 0.02F);

    // Under gravity the position after two steps of 0.025 s differs from
    // one step of 0.05 s: 3 g dt^2 against 4 g dt^2.
    for (const Case& c : {Case{0.05F, 0.025F}, Case{0.03F, 0.03F}})
    {
        // A new system for each case, so that the fall starts from rest and the clock of the state
        // from zero.
        ParticleSystem& system = MakeQuietSystem();
        system.GetInitialModule().gravityModifier = 1.0F;
        AddParticle(system, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        ParticleSystem* list[] = {&system};
        ParticleSystem::UpdateSystems(list, 1, c.frame, false);
        // Adding 0.5 rounds to the nearest count; a quotient that lands just under 2 would
        // otherwise be cut to 1.
        const int steps = int(c.frame / c.step + 0.5F);
        // Velocity is updated before position, so step k moves the particle by k g dt^2 and n
        // steps sum to n (n + 1) / 2. Two steps of 0.025 s give -9.81 x 0.000625 x 3 = -0.0184,
        // one step of 0.03 s gives -0.0088.
        const float expected = -9.81F * c.step * c.step * float(steps * (steps + 1) / 2);
        EXPECT_NEAR(system.GetParticles().position[0].y, expected, 1e-6F) << c.frame;
        EXPECT_NEAR(system.GetState().time, c.frame, 1e-6F);
    }
}

TEST_F(ParticleSystemUpdateTest, ATooShortFrameOrSpeedZeroChangesNothing)
{
    ParticleSystem& system = MakeQuietSystem();
    SetConstant(system.GetEmissionModule().GetEmissionData().rate, 100.0F);
    system.GetEmissionModule().SetEnabled(true);
    AddParticle(system, Vector3f(1, 2, 3), Vector3f(1, 0, 0));
    ParticleSystem* list[] = {&system};
    // A normal frame first, so that the snapshot holds emitted particles and a running time, and a
    // reset to start values would show up as a change.
    ParticleSystem::UpdateSystems(list, 1, 0.1F, false);
    const std::size_t count = system.GetParticles().Count();

    std::vector<unsigned char> before = Snapshot(system);
    // Just under the shortest frame that is simulated. The bytes must match, so not even the
    // accumulated time may take up the 0.00009 s.
    ParticleSystem::UpdateSystems(list, 1, 0.00009F, false);
    EXPECT_EQ(Snapshot(system), before);

    // The speed scales the frame, so 0.1 s becomes no time at all. Three frames are run to let
    // anything that adds up from frame to frame become visible.
    system.GetSettings().speed = 0.0F;
    for (int frame = 0; frame < 3; ++frame)
        ParticleSystem::UpdateSystems(list, 1, 0.1F, false);
    // The snapshot covers the count as well; this line makes a failure readable when particles
    // were emitted or lost.
    EXPECT_EQ(system.GetParticles().Count(), count);
    EXPECT_EQ(Snapshot(system), before);
}

TEST_F(ParticleSystemUpdateTest, RateParticlesAreSpreadOverTheStepAndTheFractionCarries)
{
    ParticleSystem& system = MakeQuietSystem();
    system.GetEmissionModule().SetEnabled(true);
    SetConstant(system.GetEmissionModule().GetEmissionData().rate, 100.0F);
    SetConstant(system.GetInitialModule().startSpeed, 0.0F);
    ParticleSystem* list[] = {&system};
    // 0.025 s at 100 per second is 2.5 particles: two are born and the half is carried to the next
    // step. The spacing is 1 / 2.5 = 0.4 of a step.
    ParticleSystem::UpdateSystems(list, 1, 0.025F, false);

    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(p.Count(), 2u);
    // Offsets (j + 0.5) x 0.4 of the step: 0.2 and 0.6.
    EXPECT_NEAR(5.0F - p.lifetime[0], 0.2F * 0.025F, 1e-6F);
    // A newborn particle has already aged by its offset: 0.4 x 0.5 = 0.2 of the step takes 0.005 s
    // off the first lifetime of 5 s, and 0.4 x 1.5 = 0.6 takes 0.015 s off the second.
    EXPECT_NEAR(5.0F - p.lifetime[1], 0.6F * 0.025F, 1e-6F);
    EXPECT_NEAR(system.GetState().emission.fraction, 0.5F, 1e-6F);
    EXPECT_NEAR(system.GetState().emission.interval, 0.4F, 1e-6F);
}

TEST_F(ParticleSystemUpdateTest, ANonLoopingSystemStopsEmittingThenLeavesTheListAfterItsLastParticle)
{
    ParticleSystem& system = MakeQuietSystem();
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 1.0F;
    system.GetEmissionModule().SetEnabled(true);
    SetConstant(system.GetEmissionModule().GetEmissionData().rate, 20.0F);
    // Half the cycle length and well over a frame, so particles are still alive when emission
    // stops and the two endings can be told apart.
    SetConstant(system.GetInitialModule().startLifetime, 0.5F);
    system.Play(false);

    int frame = 0;
    // The limit of 50 only ends the loop if emission never stops; the check on the frame number
    // then fails.
    for (; frame < 50 && !system.GetState().stopEmission; ++frame)
        UpdateListFor(0.025F);
    // 40 frames of 0.025 s, give or take the rounding of the sum.
    EXPECT_NEAR(frame, 40, 1);
    // The time rests at the cycle length. A looping system would wrap here instead.
    EXPECT_FLOAT_EQ(system.GetState().time, 1.0F);
    EXPECT_TRUE(system.GetState().needsRestart);
    const std::size_t alive = system.GetParticles().Count();
    EXPECT_GT(alive, 0u);

    // No new particles; the live ones run out within their half second.
    int emptyFrame = -1;
    // 30 frames are 0.75 s, more than the 0.5 s any particle can still live, so a system that
    // stays in the list past this is caught by the checks below and not by an endless loop.
    for (int f = 0; f < 30 && system.IsInUpdateList(); ++f)
    {
        EXPECT_LE(system.GetParticles().Count(), alive);
        UpdateListFor(0.025F);
        // Looks only at the first update that leaves no particles, since the system must leave the
        // list in that same update and not one frame later.
        if (emptyFrame < 0 && system.GetParticles().Count() == 0)
        {
            emptyFrame = f;
            // The update that killed the last one also ends the system.
            EXPECT_FALSE(system.IsInUpdateList());
            EXPECT_FALSE(system.GetState().playing);
        }
    }
    // Without this the test would pass when the loop ended before an empty system was seen,
    // because the checks inside the branch would never have run.
    EXPECT_GE(emptyFrame, 0);
}

TEST_F(ParticleSystemUpdateTest, TheStartDelayHoldsEmissionAndTheRestOfTheFrameIsSimulated)
{
    ParticleSystem& system = MakeQuietSystem();
    system.GetSettings().startDelay = 2.0F;
    system.GetEmissionModule().SetEnabled(true);
    SetConstant(system.GetEmissionModule().GetEmissionData().rate, 100.0F);
    // Play after a Stop is a fresh start and takes up the delay just set; Play on a system that is
    // already running resumes it.
    system.Stop();
    system.Play(false);
    // 19 frames of 0.1 s use up 1.9 s of the 2 s delay.
    for (int frame = 0; frame < 19; ++frame)
        UpdateListFor(0.1F);
    EXPECT_EQ(system.GetParticles().Count(), 0u);
    // Exactly zero and not merely near it: the cycle time does not begin until the delay has run
    // out.
    EXPECT_EQ(system.GetState().time, 0.0F);
    EXPECT_NEAR(system.GetState().delayRemaining, 0.1F, 1e-5F);
    // 0.1 s of delay left, then 0.05 s in two steps of 0.025 s (0.15 cut
    // into six) at 100 per second.
    UpdateListFor(0.15F);
    // 0.05 s at 100 per second. Each step is worth 2.5 particles, so the first emits two and
    // carries a half, and the second emits three.
    EXPECT_EQ(system.GetParticles().Count(), 5u);
    EXPECT_NEAR(system.GetState().time, 0.05F, 1e-5F);
    // Delay and steps together use the whole 0.15 s, with nothing left over for the next frame.
    EXPECT_NEAR(system.GetState().accumulatedTime, 0.0F, 1e-5F);
}

TEST_F(ParticleSystemUpdateTest, MaxNumParticlesCapsBurstsAndTrimsAtTheNextEmission)
{
    ParticleSystem& system = MakeQuietSystem();
    system.GetEmissionModule().SetEnabled(true);
    ParticleSystemEmissionData& emission = system.GetEmissionModule().GetEmissionData();
    // No rate emission, so the two bursts of 30 are the only source of particles.
    SetConstant(emission.rate, 0.0F);
    emission.burstCount = 2;
    emission.burstTime[0] = 0.0F;
    emission.burstTime[1] = 0.05F;
    emission.burstParticleCount[0] = 30;
    emission.burstParticleCount[1] = 30;
    system.GetInitialModule().maxNumParticles = 10;
    ParticleSystem* list[] = {&system};
    // Four frames reach 0.1 s and so pass both bursts. The first fills the system to its cap of
    // 10, and the second finds no room and adds none.
    for (int frame = 0; frame < 4; ++frame)
    {
        ParticleSystem::UpdateSystems(list, 1, 0.025F, false);
        EXPECT_EQ(system.GetParticles().Count(), 10u) << frame;
    }
    // Lowering the cap removes nothing by itself; the surplus goes only when a step emits, which
    // the next two updates tell apart.
    system.GetInitialModule().maxNumParticles = 4;
    ParticleSystem::UpdateSystems(list, 1, 0.025F, false);
    EXPECT_EQ(system.GetParticles().Count(), 10u) << "no emission in this step";
    // The first burst is used again: 0.01 s ahead of the current time puts it inside the coming
    // step of 0.025 s.
    emission.burstTime[0] = system.GetState().time + 0.01F;
    ParticleSystem::UpdateSystems(list, 1, 0.025F, false);
    EXPECT_EQ(system.GetParticles().Count(), 4u);

    // A negative cap has to act as zero. Taken as an unsigned count, -5 would become a huge number
    // and lift the limit. The system is emptied first, so any particle found afterwards came from
    // this burst.
    system.GetInitialModule().maxNumParticles = -5;
    system.GetParticles().Resize(0);
    emission.burstTime[0] = system.GetState().time + 0.01F;
    ParticleSystem::UpdateSystems(list, 1, 0.025F, false);
    EXPECT_EQ(system.GetParticles().Count(), 0u);
}

TEST_F(ParticleSystemUpdateTest, ASystemOnAnInactiveGameObjectKeepsItsState)
{
    ParticleSystem& system = MakeQuietSystem();
    system.GetEmissionModule().SetEnabled(true);
    // The particle moves and emission is on, so an update that did run would change the snapshot.
    AddParticle(system, Vector3f(1, 0, 0), Vector3f(1, 0, 0));
    system.GetGameObject().SetActiveFlagInternal(false);
    std::vector<unsigned char> before = Snapshot(system);
    // The system is handed over directly, so it is UpdateSystems that must pass over it; absence
    // from the update list cannot be the reason.
    ParticleSystem* list[] = {&system};
    ParticleSystem::UpdateSystems(list, 1, 0.1F, false);
    EXPECT_EQ(Snapshot(system), before);
}

TEST_F(ParticleSystemUpdateTest, TheRendererGetsTheGrownBoxInWorldSpace)
{
    ParticleSystem& system = MakeQuietSystem();
    // The particle added below gets no size of its own here, so the box has to grow by the largest
    // size the initial module can give.
    SetConstant(system.GetInitialModule().startSize, 2.0F);
    ParticleSystemRenderer& renderer =
        *static_cast<ParticleSystemRenderer*>(system.GetGameObject().FindComponent(kClassIDParticleSystemRenderer));
    Transform& transform = *system.GetGameObject().QueryTransform();
    transform.SetPosition(Vector3f(10, 0, 0));
    // A quarter turn about y takes +z to +x: the particle at local (0, 0, 1) lands at (1, 0, 0)
    // and, with the emitter at x = 10, at (11, 0, 0).
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI / 2));
    AddParticle(system, Vector3f(0, 0, 1), Vector3f(0, 0, 0));
    ParticleSystem* list[] = {&system};
    ParticleSystem::UpdateSystems(list, 1, 0.02F, false);

    // Local box around (0, 0, 1) with 0.71 x maxSize 2 on every side; the
    // quarter turn about y puts its centre at (11, 0, 0).
    const MinMaxAABB& local = system.GetState().bounds;
    // 0.71 x 2 = 1.42 on each side of z = 1 gives -0.42 to 2.42, while x and y run from -1.42 to
    // 1.42.
    ExpectVector3Near(local.m_Min, Vector3f(-1.42F, -1.42F, 1.0F - 1.42F));
    ExpectVector3Near(local.m_Max, Vector3f(1.42F, 1.42F, 1.0F + 1.42F));
    const AABB& world = renderer.GetBounds();
    ExpectVector3Near(world.GetCenter(), Vector3f(11, 0, 0), 1e-4F);
    // The sides are equal, so the quarter turn swaps axes without changing the extent. The wider
    // tolerance covers the rounding of the rotation.
    ExpectVector3Near(world.GetExtent(), Vector3f(1.42F, 1.42F, 1.42F), 1e-4F);

    system.GetParticles().Resize(0);
    ParticleSystem::UpdateSystems(list, 1, 0.02F, false);
    // With no particles the box collapses to the origin instead of keeping the old one or an
    // inverted start value; the tolerance is zero because nothing is computed.
    ExpectVector3Near(system.GetState().bounds.m_Min, Vector3f(0, 0, 0), 0.0F);
    ExpectVector3Near(system.GetState().bounds.m_Max, Vector3f(0, 0, 0), 0.0F);
}

TEST_F(ParticleSystemUpdateTest, APrewarmedLoopingSystemStartsWithParticlesAndResumesUntilStopped)
{
    ParticleSystem& system = MakeQuietSystem();
    system.GetSettings().prewarm = true;
    system.GetEmissionModule().SetEnabled(true);
    SetConstant(system.GetEmissionModule().GetEmissionData().rate, 10.0F);
    SetConstant(system.GetInitialModule().startLifetime, 1.0F);
    // Prewarming belongs to a fresh start, so the system is stopped first.
    system.Stop();
    system.Play(true);

    ParticleSystemState& state = system.GetState();
    // About one start lifetime of emission at 10 per second.
    const std::size_t prewarmed = system.GetParticles().Count();
    // One second at 10 per second is 10 particles; one either way is allowed for the rounding at
    // both ends.
    EXPECT_GE(prewarmed, 9u);
    EXPECT_LE(prewarmed, 11u);
    EXPECT_TRUE(state.playing);
    EXPECT_FALSE(state.needsRestart);
    // The prewarm leaves its particles behind but not its clock: time and emission fraction go
    // back to zero, so the visible cycle begins at its start.
    EXPECT_EQ(state.time, 0.0F);
    EXPECT_EQ(state.emission.fraction, 0.0F);
    EXPECT_TRUE(system.IsInUpdateList());

    UpdateListFor(0.025F);
    // The first frame counts from the clean emission state: 0.25 particles.
    EXPECT_NEAR(state.emission.fraction, 0.25F, 1e-5F);

    // Play again without Stop resumes: no second prewarm, no restart.
    state.time = 0.5F;
    system.Play(true);
    EXPECT_EQ(state.time, 0.5F);
    // After a Stop, Play prewarms again.
    system.Stop();
    // The old particles are removed so that those counted below can come only from the new
    // prewarm.
    system.GetParticles().Resize(0);
    system.Play(true);
    EXPECT_GE(system.GetParticles().Count(), 9u);
    EXPECT_EQ(state.time, 0.0F);
}

TEST_F(ParticleSystemUpdateTest, ComputePrewarmStartsFromTheFractionOfTheScratchWalk)
{
    ParticleSystem& system = MakeQuietSystem();
    system.GetSettings().prewarm = true;
    system.GetEmissionModule().SetEnabled(true);
    SetConstant(system.GetEmissionModule().GetEmissionData().rate, 10.0F);
    SetConstant(system.GetInitialModule().startLifetime, 1.0F);
    float duration = 0.0F;
    // The duration is an output that means something only when the call reports a prewarm, so a
    // false result ends the test.
    ASSERT_TRUE(system.ComputePrewarm(0.0F, duration));
    EXPECT_FLOAT_EQ(duration, 1.0F);
    // start = -1, wrapped to 4 in the 5 s cycle; the scratch walk over one
    // second at 10 per second ends near a whole particle (fraction near 0
    // or 1), and the start is negative: 1 - fraction + 1e-4.
    const float fraction = system.GetState().emission.fraction;
    EXPECT_NEAR(system.GetState().time, 4.0F, 1e-5F);
    // Rounding decides on which side of a whole particle the walk ends, so both outcomes are
    // accepted: a fraction near 0 gives 1 - 0 + 0.0001 = 1.0001, one near 1 gives 1 - 1 + 0.0001 =
    // 0.0001.
    EXPECT_TRUE(std::fabs(fraction - 1.0001F) < 1e-3F || std::fabs(fraction - 0.0001F) < 1e-3F) << fraction;
}

TEST_F(ParticleSystemUpdateTest, HugePrewarmsAndAZeroFixedStepReturn)
{
    struct Case
    {
        const char* name;
        float lifetime;
        float fixedStep;
    };
    ManualPlatformClock clock;
    ScopedPlatformClock clockScope(clock);
    ObjectHandle<TimeManager> time = ProduceForTest<TimeManager>();
    time->AfterLoad(kAfterLoadDefault);
    GameManager* previous = GetGameManagerIfExists(ManagerContext::kTimeManager);
    SetGameManager(ManagerContext::kTimeManager, time.get());
    // Each case would make a plain step count endless or undefined: a lifetime of 1e30 s or
    // infinity over 0.02 s, or any lifetime over a step of zero. The main result is that Play
    // returns at all.
    for (const Case& c : {Case{"lifetime 1e30", 1e30F, 0.02F}, Case{"lifetime infinite", INFINITY, 0.02F},
                          Case{"fixed step 0", 1.0F, 0.0F}})
    {
        SCOPED_TRACE(c.name);
        time->SetFixedDeltaTime(c.fixedStep);
        ParticleSystem& system = MakeQuietSystem();
        system.GetSettings().prewarm = true;
        system.GetEmissionModule().SetEnabled(true);
        SetConstant(system.GetEmissionModule().GetEmissionData().rate, 10.0F);
        system.GetInitialModule().startLifetime.SetScalar(c.lifetime);
        system.Stop();
        system.Play(true);
        EXPECT_TRUE(system.GetState().playing);
        // An ordinary frame afterwards has to return too, with whatever time the extreme prewarm
        // left in the state.
        UpdateListFor(0.02F);
    }
    SetGameManager(ManagerContext::kTimeManager, previous);
}

TEST_F(ParticleSystemUpdateTest, AnUpdateTakesAtMostAThousandSubStepsAndWarnsOncePerSystem)
{
    // The message is counted by this text, so a change to its wording in the runtime has to be
    // made here as well.
    const std::string warning = "Particle system: an update asked for more than 1000 sub-steps; the time beyond them "
                                "is dropped, so the system runs slower than its speed asks.";
    // Has to exist before the first update, which is the one that warns.
    LogCapture log;
    // 0.1 s at speed 100 000 asks for about 333 000 sub-steps of 0.03 s.
    ParticleSystem& fast = MakeQuietSystem("Fast");
    fast.GetSettings().speed = 100000.0F;
    // A capped frame still simulates about 30 s, so the particle needs a very long lifetime to be
    // there after two of them.
    AddParticle(fast, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1e9F);
    // Asked of the same function as the update uses, since the step is slightly under 0.03 s and
    // an error would be multiplied by 1000.
    const float step = ParticleSystem::GetStepTime(0.1F * 100000.0F, false, 0.02F);
    ParticleSystem* list[] = {&fast};
    for (int frame = 1; frame <= 2; ++frame)
    {
        ParticleSystem::UpdateSystems(list, 1, 0.1F, false);
        // At unit speed the distance is the simulated time: 1000 steps of about 0.03 s move it
        // about 30 units a frame.
        EXPECT_NEAR(fast.GetParticles().position[0].x, float(frame) * 1000.0F * step, 0.01F) << frame;
        // The time beyond the cap is thrown away. Kept, it would pile up and make every later
        // frame run at the cap.
        EXPECT_LT(fast.GetState().accumulatedTime, step) << frame;
    }
    // Two capped frames, one message: the system remembers that it has warned.
    EXPECT_EQ(log.Count(warning), 1) << TestLog::LogText();

    // A prewarm is one update: a lifetime of 10^5 s at 10 particles a
    // second prewarms the last 999 fixed steps of 0.02 s, about 200
    // particles.
    ParticleSystem& warm = MakeQuietSystem("Warm");
    warm.GetSettings().prewarm = true;
    warm.GetEmissionModule().SetEnabled(true);
    SetConstant(warm.GetEmissionModule().GetEmissionData().rate, 10.0F);
    SetConstant(warm.GetInitialModule().startLifetime, 100000.0F);
    warm.Stop();
    warm.Play(true);
    // 999 x 0.02 s = 19.98 s at 10 per second is 199.8 particles, none of which is old enough to
    // die.
    EXPECT_NEAR(double(warm.GetParticles().Count()), 200.0, 2.0);
    // The second message comes from the second system, so the memory of having warned is kept per
    // system and not globally.
    EXPECT_EQ(log.Count(warning), 2) << TestLog::LogText();
}

TEST_F(ParticleSystemUpdateTest, ASubStepGivesWhatTheModulePassesThenTheIntegrationGive)
{
    // The update applies the modules particle by particle as it integrates;
    // the particles must come out as from a pass of each module over all of
    // them, then the integration, with the dying ones replaced by the last.
    struct Case
    {
        const char* name;
        bool curves;
        // Makes the force module draw random numbers as it runs, so the number and order of its
        // draws become part of the result.
        bool randomizePerFrame;
    };
    for (const Case& c : {Case{"constants", false, false}, Case{"curves", true, false},
                          Case{"curves, forces drawn per frame", true, true}})
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = MakeQuietSystem();
        // A turned emitter, so that gravity and the world space velocity must really be rotated
        // into local space; without the turn a missing rotation would go unnoticed.
        GetTransform(system.GetGameObject()).SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.4F));
        system.GetInitialModule().gravityModifier = 0.5F;
        VelocityModule& velocity = system.GetVelocityModule();
        velocity.SetEnabled(true);
        velocity.inWorldSpace = true;
        ForceModule& force = system.GetForceModule();
        force.SetEnabled(true);
        force.randomizePerFrame = c.randomizePerFrame;
        SetConstant(force.x, 2.0F);
        if (c.curves)
        {
            SetLine(velocity.y, 1.0F, -1.0F);
            SetLine(force.z, 0.0F, 3.0F);
            system.GetRotationModule().SetEnabled(true);
            SetLine(system.GetRotationModule().curve, 1.0F, 2.0F);
            system.GetClampVelocityModule().SetEnabled(true);
            SetLine(system.GetClampVelocityModule().magnitude, 3.0F, 1.0F);
            system.GetRotationBySpeedModule().SetEnabled(true);
        }
        // Every third particle dies in this step.
        for (int k = 0; k < 30; ++k)
        {
            // A lifetime of 0.01 s is shorter than the step of 0.02 s, so the particles 0, 3, 6
            // and so on up to 27 die: ten of 30.
            AddParticle(system, Vector3f(float(k), 0, 0), Vector3f(0, float(k % 7), 1), k % 3 == 0 ? 0.01F : 2.0F);
            // Seeds spread evenly from 0 to 1 give the particles different random values, so a
            // mixed-up order shows in the results.
            system.GetParticles().randomSeed.back() = float(k) / 29.0F;
        }
        ParticleSystem* list[] = {&system};
        // A frame too short to step sets the emitter matrix.
        ParticleSystem::UpdateSystems(list, 1, 0.00005F, false);
        // Read only after the short update, because the space carries the emitter matrix which
        // that update sets.
        const ParticleSystemSpace space = system.GetSpace();

        ParticleSystemParticles expected = system.GetParticles();
        // The expected pass runs on a copy because the force module draws from its generator;
        // drawing from the real one would shift the numbers the system gets in its own update.
        ForceModule forceCopy = force;
        const float dt = 0.02F;
        const std::size_t n = expected.Count();
        // Gravity goes first because it also clears the animated and angular velocities, which the
        // later modules then build up. Run later, it would wipe out their work.
        system.GetInitialModule().ApplyGravity(space, expected, 0, n, dt, Vector3f(0.0F, -9.81F, 0.0F));
        if (c.curves)
            system.GetRotationModule().Update(expected, 0, n);
        velocity.Update(space, expected, 0, n);
        forceCopy.Update(space, expected, 0, n, dt);
        if (c.curves)
        {
            // The clamp works on the velocities left by the velocity and force modules, and
            // rotation by speed on the clamped ones, so swapping these passes changes the result.
            system.GetClampVelocityModule().Update(expected, 0, n);
            system.GetRotationBySpeedModule().Update(expected, 0, n);
        }
        std::size_t count = n;
        for (std::size_t i = 0; i < count;)
        {
            expected.lifetime[i] -= dt;
            if (expected.lifetime[i] < 0.0F)
            {
                // The last particle takes the free slot and the index stays where it is, because
                // the newcomer has not been aged yet. Particle 0 dies first and is replaced by 29,
                // which is then stepped in slot 0.
                expected.CopyParticle(--count, i);
                continue;
            }
            expected.position[i] = expected.position[i] + (expected.velocity[i] + expected.animatedVelocity[i]) * dt;
            expected.rotation[i] = expected.rotation[i] + expected.angularVelocity[i] * dt;
            ++i;
        }
        expected.Resize(count);

        ParticleSystem::UpdateSystems(list, 1, dt, false);
        ParticleSystemParticles& actual = system.GetParticles();
        // Must hold before the comparisons, which read 20 elements from each array.
        ASSERT_EQ(actual.Count(), 20u);
        // Compared bit for bit, so the update has to do the same float operations in the same
        // order; a sum grouped differently can fail here.
        EXPECT_EQ(std::memcmp(actual.position.data(), expected.position.data(), 20 * sizeof(Vector3f)), 0);
        EXPECT_EQ(std::memcmp(actual.velocity.data(), expected.velocity.data(), 20 * sizeof(Vector3f)), 0);
        EXPECT_EQ(std::memcmp(actual.animatedVelocity.data(), expected.animatedVelocity.data(), 20 * sizeof(Vector3f)),
                  0);
        EXPECT_EQ(std::memcmp(actual.rotation.data(), expected.rotation.data(), 20 * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(actual.angularVelocity.data(), expected.angularVelocity.data(), 20 * sizeof(float)), 0);
        // The seeds are never computed, only moved, so this shows that dead particles were
        // replaced by the same survivors in both runs.
        EXPECT_EQ(std::memcmp(actual.randomSeed.data(), expected.randomSeed.data(), 20 * sizeof(float)), 0);
        // Equal generator states mean that both runs drew equally often, even where a surplus draw
        // had no effect on a particle.
        EXPECT_EQ(force.GetRandom().GetState(), forceCopy.GetRandom().GetState());
    }
}
