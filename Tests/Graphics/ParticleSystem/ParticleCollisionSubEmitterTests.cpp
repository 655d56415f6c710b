// Collision planes and sub-emitters in the frame update, run on the calling
// thread.

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/ParticleSystem/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

#include <climits>
#include <cmath>

namespace
{
class ParticleCollisionTest : public ParticleSystemTest
{
protected:
    // A plane through the given point with the given up axis, as a game
    // object's transform.
    Transform& MakePlane(const Vector3f& point, const Quaternionf& rotation = Quaternionf::identity)
    {
        Transform& transform = *MakeObject("Plane").QueryTransform();
        transform.SetPosition(point);
        transform.SetRotation(rotation);
        return transform;
    }
    CollisionModule& EnableCollision(ParticleSystem& system, Transform& plane)
    {
        CollisionModule& collision = system.GetCollisionModule();
        collision.SetEnabled(true);
        collision.planes[0] = &plane;
        return collision;
    }
};

// One frame of dt for the given systems, in this order.
void UpdateInOrder(std::initializer_list<ParticleSystem*> systems, float dt)
{
    std::vector<ParticleSystem*> list(systems);
    ParticleSystem::UpdateSystems(list.data(), list.size(), dt, false);
}

// A system in the role of a sub-emitter: a burst of count at time 0 and no
// rate, particles that live 10 s and start at rest.
void MakeBurstSubEmitter(ParticleSystem& sub, int count)
{
    sub.GetEmissionModule().SetEnabled(true);
    ParticleSystemEmissionData& emission = sub.GetEmissionModule().GetEmissionData();
    SetConstant(emission.rate, 0.0F);
    emission.burstCount = 1;
    emission.burstTime[0] = 0.0F;
    emission.burstParticleCount[0] = UInt16(count);
    SetConstant(sub.GetInitialModule().startLifetime, 10.0F);
    SetConstant(sub.GetInitialModule().startSpeed, 0.0F);
    sub.Stop();
}

void SetSubEmitter(ParticleSystem& parent, int kind, ParticleSystem* sub)
{
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().subEmitters[kind] = sub;
}
} // namespace

TEST_F(ParticleCollisionTest, CrossingParticlesBounceAsTheSettingsSay)
{
    struct Case
    {
        const char* name;
        float bounce;
        float dampen;
        Vector3f position;
        Vector3f velocity;
    };
    // The floor y = 0; particles start at y 0.5 falling 1 per second, so a
    // step of 1 s crosses by 0.5.
    const Case cases[] = {
        {"elastic", 1.0F, 0.0F, Vector3f(1.0F, 0.5F, 0), Vector3f(2, 0, 0) + Vector3f(0, -1, 0)},
        {"no bounce keeps the tangent", 0.0F, 0.0F, Vector3f(1.0F, 0.5F, 0), Vector3f(2, -1, 0)},
        {"full dampen stops", 1.0F, 1.0F, Vector3f(1.0F, 0.5F, 0), Vector3f(2, -1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = MakeQuietSystem();
        system.GetSettings().moveWithTransform = false;
        CollisionModule& collision = EnableCollision(system, MakePlane(Vector3f(0, 0, 0)));
        collision.bounce = c.bounce;
        collision.dampen = c.dampen;
        AddParticle(system, c.position, c.velocity);
        // 0.025 s steps: the particle reaches y 0 after 20 of them; run 0.5 s
        // and then 0.1 s more.
        ParticleSystem* list[] = {&system};
        ParticleSystem::UpdateSystems(list, 1, 0.6F, false);
        ASSERT_EQ(system.GetParticles().Count(), 1u);
        const Vector3f p = system.GetParticles().position[0];
        const Vector3f v = system.GetParticles().velocity[0];
        if (c.dampen == 1.0F)
        {
            ExpectVector3Near(v, Vector3f(0, 0, 0));
            EXPECT_NEAR(p.y, 0.0F, 1e-4F);
        }
        else if (c.bounce == 0.0F)
        {
            ExpectVector3Near(v, Vector3f(2, 0, 0));
            EXPECT_NEAR(p.y, 0.0F, 1e-4F);
        }
        else
        {
            ExpectVector3Near(v, Vector3f(2, 1, 0));
            EXPECT_NEAR(p.y, 0.1F, 1e-4F) << "mirrored by the distance beyond the plane";
            EXPECT_NEAR(p.x, 1.0F + 2.0F * 0.6F, 1e-4F);
        }
    }
}

TEST_F(ParticleCollisionTest, HitsCostLifetimeAndSlowParticlesDie)
{
    struct Case
    {
        const char* name;
        float energyLoss;
        float minKillSpeed;
        float speed;
        int framesAlive;
    };
    // One hit per 0.2 s frame: the particle bounces between y 0 and 0.1.
    const Case cases[] = {
        {"energy loss 0.5 kills on the second hit", 0.5F, 0.0F, 1.0F, 1},
        {"min kill speed 2 kills a slower particle at once", 0.0F, 2.0F, 1.0F, 0},
        {"a faster one lives", 0.0F, 2.0F, 3.0F, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = MakeQuietSystem();
        CollisionModule& collision = EnableCollision(system, MakePlane(Vector3f(0, 0, 0)));
        collision.energyLossOnCollision = c.energyLoss;
        collision.minKillSpeed = c.minKillSpeed;
        AddParticle(system, Vector3f(0, 0.01F * c.speed, 0), Vector3f(0, -c.speed, 0), 1.0F);
        ParticleSystem* list[] = {&system};
        int alive = 0;
        for (int frame = 0; frame < 3; ++frame)
        {
            // Each frame crosses the floor once: down, then back down.
            system.GetParticles().velocity[0] = Vector3f(0, -c.speed, 0);
            system.GetParticles().position[0] = Vector3f(0, 0.01F * c.speed, 0);
            ParticleSystem::UpdateSystems(list, 1, 0.02F, false);
            if (system.GetParticles().Count() == 0)
                break;
            ++alive;
        }
        EXPECT_EQ(alive, c.framesAlive);
    }
}

TEST_F(ParticleCollisionTest, PlanesArePackedInLocalSpaceAndAPointOnThePlaneIsOnItsPositiveSide)
{
    ParticleSystem& system = MakeQuietSystem();
    Transform& emitter = *system.GetGameObject().QueryTransform();
    emitter.SetPosition(Vector3f(0, 5, 0));
    emitter.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI));
    // Plane 0 is unresolved; plane 1 is the world floor, which in the
    // emitter's upside-down space lies at local y 5 facing down.
    CollisionModule& collision = system.GetCollisionModule();
    collision.SetEnabled(true);
    Transform& floor = MakePlane(Vector3f(0, 0, 0));
    collision.planes[1] = &floor;
    // A local particle just below local y 5 (world y just above 0),
    // moving up in local space: it crosses the floor.
    AddParticle(system, Vector3f(0, 4.99F, 0), Vector3f(0, 1, 0));
    // One lying exactly on the plane and moving away from it stays.
    AddParticle(system, Vector3f(1, 5, 0), Vector3f(0, 0, 0));
    ParticleSystem* list[] = {&system};
    ParticleSystem::UpdateSystems(list, 1, 0.02F, false);
    EXPECT_EQ(collision.GetCachedPlaneCount(), 1);
    ASSERT_EQ(system.GetParticles().Count(), 2u);
    EXPECT_NEAR(system.GetParticles().position[0].y, 4.99F, 1e-4F);
    EXPECT_NEAR(system.GetParticles().velocity[0].y, -1.0F, 1e-5F);
    ExpectVector3Near(system.GetParticles().position[1], Vector3f(1, 5, 0));

    // On the plane after the step, coming from the positive side: no hit.
    ParticleSystem& world = MakeQuietSystem("World");
    world.GetSettings().moveWithTransform = false;
    EnableCollision(world, floor);
    AddParticle(world, Vector3f(0, 0.02F, 0), Vector3f(0, -1, 0));
    ParticleSystem* worldList[] = {&world};
    ParticleSystem::UpdateSystems(worldList, 1, 0.02F, false);
    EXPECT_NEAR(world.GetParticles().position[0].y, 0.0F, 1e-6F);
    EXPECT_EQ(world.GetParticles().velocity[0].y, -1.0F);
}

TEST_F(ParticleCollisionTest, DeathSubEmitterBurstsWhereParticlesDieInTheSameFrame)
{
    ParticleSystem& parent = MakeQuietSystem("Parent");
    parent.GetSettings().moveWithTransform = false;
    ParticleSystem& sub = MakeQuietSystem("Death");
    sub.GetSettings().moveWithTransform = false;
    MakeBurstSubEmitter(sub, 5);
    SetSubEmitter(parent, SubModule::kDeath, &sub);
    AddParticle(parent, Vector3f(1, 2, 3), Vector3f(0, 0, 4), 0.01F);
    AddParticle(parent, Vector3f(-1, 0, 0), Vector3f(0, 0, 4), 9.0F);
    UpdateInOrder({&parent, &sub}, 0.02F);

    EXPECT_EQ(parent.GetParticles().Count(), 1u);
    ASSERT_EQ(sub.GetParticles().Count(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        // The parent particle died in the step's integration, before it moved.
        ExpectVector3Near(sub.GetParticles().position[i], Vector3f(1, 2, 3), 1e-5F);
        ExpectVector3Near(sub.GetParticles().velocity[i], Vector3f(0, 0, 0));
    }
    EXPECT_TRUE(sub.GetState().playing);
    EXPECT_TRUE(sub.GetState().isSubEmitter);
    EXPECT_TRUE(sub.IsInUpdateList());
}

TEST_F(ParticleCollisionTest, BirthAndDeathSubEmittersReceiveTheirRequests)
{
    ParticleSystem& parent = MakeQuietSystem("Parent");
    ParticleSystem& sub = MakeQuietSystem("Both");
    sub.GetEmissionModule().SetEnabled(true);
    SetConstant(sub.GetEmissionModule().GetEmissionData().rate, 10.0F);
    sub.GetSettings().lengthInSec = 1.0F;
    sub.GetSettings().looping = false;
    sub.Stop();
    // Birth: 10 per second along each parent particle's 1 s life; death: the
    // same system's burst of 3.
    sub.GetEmissionModule().GetEmissionData().burstCount = 1;
    sub.GetEmissionModule().GetEmissionData().burstParticleCount[0] = 3;
    SetSubEmitter(parent, SubModule::kBirth, &sub);
    SetSubEmitter(parent, SubModule::kDeath, &sub);
    AddParticle(parent, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0F);

    int births = 0;
    for (int frame = 0; frame < 60 && parent.GetParticles().Count() > 0; ++frame)
    {
        const std::size_t before = sub.GetParticles().Count();
        UpdateInOrder({&parent, &sub}, 0.025F);
        births += int(sub.GetParticles().Count() - before);
    }
    EXPECT_EQ(parent.GetParticles().Count(), 0u);
    // About ten rate particles and the burst of three along the life, and
    // the burst of three at the death (the sub-emitter's own particles live
    // 5 s, so none has died).
    EXPECT_GE(births, 14);
    EXPECT_LE(births, 16);
}

TEST_F(ParticleCollisionTest, ChainsDependOnListOrderAndRequestsBeyondTheCapacityAreDropped)
{
    // grand <- child <- parent: the child's own death requests reach grand
    // only when the child comes later in the list than the parent.
    for (bool childFirst : {true, false})
    {
        SCOPED_TRACE(childFirst ? "child first" : "child later");
        ParticleSystem& parent = MakeQuietSystem("Parent");
        ParticleSystem& child = MakeQuietSystem("Child");
        ParticleSystem& grand = MakeQuietSystem("Grand");
        MakeBurstSubEmitter(child, 1);
        SetConstant(child.GetInitialModule().startLifetime, 0.001F);
        MakeBurstSubEmitter(grand, 1);
        SetSubEmitter(parent, SubModule::kDeath, &child);
        SetSubEmitter(child, SubModule::kDeath, &grand);
        AddParticle(parent, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.01F);
        // Frame 1: the parent's particle dies, the child's particle is born
        // and caught up; frame 2: the child's particle dies in the child's
        // job, its request is processed in the child's turn.
        if (childFirst)
            UpdateInOrder({&child, &parent, &grand}, 0.02F);
        else
            UpdateInOrder({&parent, &child, &grand}, 0.02F);
        EXPECT_EQ(child.GetParticles().Count(), 1u);
        EXPECT_EQ(child.GetState().spawnRequestCapacity, 0u);
        child.GetParticles().lifetime[0] = 0.001F;
        UpdateInOrder({&parent, &child, &grand}, 0.02F);
        EXPECT_EQ(grand.GetParticles().Count(), 1u);
    }

    // 2000 parent particles die in one frame: 1024 requests at most.
    ParticleSystem& parent = MakeQuietSystem("Many");
    parent.GetInitialModule().maxNumParticles = 5000;
    ParticleSystem& sub = MakeQuietSystem("ManyDeaths");
    MakeBurstSubEmitter(sub, 1);
    sub.GetInitialModule().maxNumParticles = 5000;
    SetSubEmitter(parent, SubModule::kDeath, &sub);
    // The estimate is about n x (count + 5): make the system look busy.
    for (int i = 0; i < 2000; ++i)
        AddParticle(parent, Vector3f(float(i), 0, 0), Vector3f(0, 0, 0), 0.001F);
    UpdateInOrder({&parent, &sub}, 0.02F);
    EXPECT_EQ(parent.GetParticles().Count(), 0u);
    EXPECT_EQ(sub.GetParticles().Count(), 1024u);
}

TEST_F(ParticleCollisionTest, AnInactiveSubEmitterWithADeathSubEmitterOfItsOwnWritesNoRequest)
{
    // The inactive child joins the update list when the parent spawns into
    // it, and keeps no slice on later frames: its catch-up kills must not
    // write requests (run under AddressSanitizer).
    ParticleSystem& parent = MakeQuietSystem("Parent");
    ParticleSystem& child = MakeQuietSystem("InactiveChild");
    ParticleSystem& grand = MakeQuietSystem("Grand");
    MakeBurstSubEmitter(child, 4);
    SetConstant(child.GetInitialModule().startLifetime, 0.001F);
    MakeBurstSubEmitter(grand, 1);
    SetSubEmitter(parent, SubModule::kDeath, &child);
    SetSubEmitter(child, SubModule::kDeath, &grand);
    child.GetGameObject().SetActiveFlagInternal(false);
    // Not playing, as an inactive system is after loading.
    child.Clear();
    ParticleSystem::GetUpdateList().clear();
    parent.Stop();
    parent.Play(false);
    // Frames of two sub-steps: a parent particle dying in the first one
    // leaves a request whose catch-up kills the child's new particles.
    int listed = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        listed += child.IsInUpdateList() ? 1 : 0;
        AddParticle(parent, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.01F);
        UpdateListFor(0.05F);
        EXPECT_EQ(child.GetState().spawnRequests, nullptr);
        EXPECT_EQ(child.GetState().spawnRequestCapacity, 0u);
    }
    EXPECT_GE(listed, 2);
    EXPECT_EQ(grand.GetParticles().Count(), 0u);
}

TEST_F(ParticleCollisionTest, SubEmitterCyclesPrewarmAndUpdate)
{
    ParticleSystem& self = MakeQuietSystem("Self");
    ParticleSystem& a = MakeQuietSystem("A");
    ParticleSystem& b = MakeQuietSystem("B");
    SetSubEmitter(self, SubModule::kDeath, &self);
    SetSubEmitter(self, SubModule::kBirth, &self);
    SetSubEmitter(a, SubModule::kDeath, &b);
    SetSubEmitter(b, SubModule::kDeath, &a);
    for (ParticleSystem* system : {&self, &a, &b})
    {
        system->GetSettings().prewarm = true;
        system->GetEmissionModule().SetEnabled(true);
        SetConstant(system->GetInitialModule().startLifetime, 0.1F);
        ParticleSystemEmissionData& emission = system->GetEmissionModule().GetEmissionData();
        SetConstant(emission.rate, 50.0F);
        emission.burstCount = 1;
        emission.burstParticleCount[0] = 2;
        static_cast<ParticleSystemRenderer*>(system->GetGameObject().FindComponent(kClassIDParticleSystemRenderer))
            ->SetRenderMode(ParticleSystemRenderer::kMesh);
    }
    // The edge that closes a cycle is not followed.
    EXPECT_EQ(ParticleSystem::CalculateMaxLifetime(self, 0.1F), 0.0F);
    EXPECT_FLOAT_EQ(ParticleSystem::CalculateMaxLifetime(a, 0.1F), 0.2F);
    for (ParticleSystem* system : {&self, &a, &b})
    {
        system->Stop();
        system->GetState().isSubEmitter = false;
        system->Play(true);
    }
    for (int frame = 0; frame < 20; ++frame)
        UpdateListFor(0.02F);
    EXPECT_TRUE(self.GetParticles().usesAxisOfRotation);
}

TEST_F(ParticleCollisionTest, MaxLifetimeCountsEveryAcyclicChain)
{
    // A -> B -> D and A -> C -> D, the longer chain through C second.
    ParticleSystem& a = MakeQuietSystem("A");
    ParticleSystem& b = MakeQuietSystem("B");
    ParticleSystem& c = MakeQuietSystem("C");
    ParticleSystem& d = MakeQuietSystem("D");
    SetConstant(b.GetInitialModule().startLifetime, 1.0F);
    SetConstant(c.GetInitialModule().startLifetime, 3.0F);
    SetConstant(d.GetInitialModule().startLifetime, 2.0F);
    SetSubEmitter(a, SubModule::kBirth, &b);
    SetSubEmitter(a, SubModule::kDeath, &c);
    SetSubEmitter(b, SubModule::kDeath, &d);
    SetSubEmitter(c, SubModule::kDeath, &d);
    EXPECT_FLOAT_EQ(ParticleSystem::CalculateMaxLifetime(a, 0.5F), 0.5F + 3.0F + 2.0F);
}

TEST_F(ParticleCollisionTest, ARefusedGrowthAddsNoParticlesAndIsLoggedOnce)
{
    // 2^31 - 1 floats are 8 GiB, more than the allocator hands out.
    ParticleSystem& system = MakeQuietSystem("Huge");
    system.GetInitialModule().maxNumParticles = INT_MAX;
    system.GetEmissionModule().SetEnabled(true);
    SetConstant(system.GetEmissionModule().GetEmissionData().rate, 1e30F);
    AddParticle(system, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    LogCapture log;
    ParticleSystem* list[] = {&system};
    for (int frame = 0; frame < 2; ++frame)
        ParticleSystem::UpdateSystems(list, 1, 0.02F, false);
    EXPECT_EQ(system.GetParticles().Count(), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);
}
