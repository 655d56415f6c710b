/*
 * Checks the particle system from its stored form to its sub-emitter lookups by setting state by
 * hand, making one call and comparing the result exactly. Tests of stored data, seeds, colors,
 * arrays and sub-emitters work on loose systems from MakeLooseSystem, which no code here puts on a
 * game object. Tests that need a Transform, a renderer or the update list use the
 * ParticleSystemTest fixture, which clears that list before and after each test and destroys the
 * objects it made. The seed counters and the update list are shared by the whole process, so tests
 * measure from the value they find or build their own starting state.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace
{
// Gives a system with its default values and no load step done: AfterLoad has not run, so no seed
// has been drawn from the counters. Tests that want the seeding call AfterLoad themselves.
ObjectHandle<ParticleSystem> MakeLooseSystem()
{
    // Plain TEST cases have no SetUp to do this, and the classes must be registered before an
    // object of one can be produced. The once flag inside makes repeated calls cheap.
    InitializeParticleSystemTests();
    ObjectHandle<ParticleSystem> system = ProduceForTest<ParticleSystem>();
    system->Reset();
    return system;
}

// One out-of-range stored value and what it reads back as.
struct ClampCase
{
    // Goes into the failure trace together with the visitor's number, so it should stay distinct
    // from the other cases.
    const char* name;
    // Writes straight into the fields, so the bad value is really there when the visitor runs.
    std::function<void(ParticleSystem&)> store;
    // Gets the system that the visitor should have clamped, which for kRead is a second system
    // filled from the bytes and not the one given to store.
    std::function<void(ParticleSystem&)> check;
};

// Each row runs once per visitor on a fresh system. Comparisons are exact, because a clamped value
// is expected to be the limit itself and not something near it. NaN counts as out of range too: a
// NaN lengthInSec ends at the lower limit 0.1, just as 0.01 does.
const ClampCase kClampCases[] = {
    {"lengthInSec", [](ParticleSystem& s) { s.GetSettings().lengthInSec = 0.01F; },
     [](ParticleSystem& s) { EXPECT_EQ(s.GetSettings().lengthInSec, 0.1F); }},
    {"lengthInSec NaN", [](ParticleSystem& s) { s.GetSettings().lengthInSec = NAN; },
     [](ParticleSystem& s) { EXPECT_EQ(s.GetSettings().lengthInSec, 0.1F); }},
    {"speed and startDelay",
     [](ParticleSystem& s)
     {
         s.GetSettings().speed = -1.0F;
         s.GetSettings().startDelay = -2.0F;
     },
     [](ParticleSystem& s)
     {
         EXPECT_EQ(s.GetSettings().speed, 0.0F);
         EXPECT_EQ(s.GetSettings().startDelay, 0.0F);
     }},
    {"startLifetime and startSize",
     [](ParticleSystem& s)
     {
         // The two curves have different floors: a lifetime of 0.01 rises to 0.05 and so never
         // reaches zero, while a size of -1 rises only to 0.
         s.GetInitialModule().startLifetime.SetScalar(0.01F);
         s.GetInitialModule().startSize.SetScalar(-1.0F);
         s.GetInitialModule().maxNumParticles = -5;
     },
     [](ParticleSystem& s)
     {
         EXPECT_EQ(s.GetInitialModule().startLifetime.GetScalar(), 0.05F);
         EXPECT_EQ(s.GetInitialModule().startSize.GetScalar(), 0.0F);
         // Not clamped: the particle count treats it as 0.
         EXPECT_EQ(s.GetInitialModule().maxNumParticles, -5);
     }},
    {"cone angle", [](ParticleSystem& s) { s.GetShapeModule().angle = 95.0F; },
     [](ParticleSystem& s) { EXPECT_EQ(s.GetShapeModule().angle, 90.0F); }},
    {"cycles 2.7", [](ParticleSystem& s) { s.GetUVModule().cycles = 2.7F; },
     [](ParticleSystem& s) { EXPECT_EQ(s.GetUVModule().cycles, 2.0F); }},
    {"cycles 0.5", [](ParticleSystem& s) { s.GetUVModule().cycles = 0.5F; },
     [](ParticleSystem& s) { EXPECT_EQ(s.GetUVModule().cycles, 1.0F); }},
    {"rowIndex",
     [](ParticleSystem& s)
     {
         // The limit depends on another field: with tilesY 4 the rows are 0 to 3, so 9 comes back
         // as 3. All three fields have to be set before the visitor runs.
         s.GetUVModule().rowIndex = 9;
         s.GetUVModule().tilesY = 4;
         s.GetUVModule().animationType = 1;
     },
     [](ParticleSystem& s) { EXPECT_EQ(s.GetUVModule().rowIndex, 3); }},
    {"ranges",
     [](ParticleSystem& s)
     {
         // Both ends are equal, which gives a range of zero width. Every one of the three modules
         // must open it by 0.001, but they do not move the same end.
         s.GetRotationBySpeedModule().range = Vector2f(2.0F, 2.0F);
         s.GetSizeBySpeedModule().range = Vector2f(2.0F, 2.0F);
         s.GetColorBySpeedModule().range = Vector2f(2.0F, 2.0F);
     },
     [](ParticleSystem& s)
     {
         // Rotation raises the upper end, while size and color lower the lower end. The expected
         // values are written as float sums so that they round the same way as the module's own
         // arithmetic and can be compared exactly.
         EXPECT_EQ(s.GetRotationBySpeedModule().range, Vector2f(2.0F, 2.0F + 0.001F));
         EXPECT_EQ(s.GetSizeBySpeedModule().range, Vector2f(2.0F - 0.001F, 2.0F));
         EXPECT_EQ(s.GetColorBySpeedModule().range, Vector2f(2.0F - 0.001F, 2.0F));
     }},
    {"burst count", [](ParticleSystem& s) { s.GetEmissionModule().GetEmissionData().burstCount = 9; },
     [](ParticleSystem& s) { EXPECT_EQ(s.GetEmissionModule().GetEmissionData().burstCount, 4); }},
    {"collision",
     [](ParticleSystem& s)
     {
         // Each field is pushed past one end of its range: dampen 3 falls to 2, bounce -1 rises to
         // 0 and energy loss 2 falls to 1. The upper limit of dampen is 2 here, not 1.
         s.GetCollisionModule().dampen = 3.0F;
         s.GetCollisionModule().bounce = -1.0F;
         s.GetCollisionModule().energyLossOnCollision = 2.0F;
     },
     [](ParticleSystem& s)
     {
         EXPECT_EQ(s.GetCollisionModule().dampen, 2.0F);
         EXPECT_EQ(s.GetCollisionModule().bounce, 0.0F);
         EXPECT_EQ(s.GetCollisionModule().energyLossOnCollision, 1.0F);
     }},
    {"clamp velocity",
     [](ParticleSystem& s)
     {
         // A NaN dampen becomes 0, the low end, as a NaN lengthInSec does.
         s.GetClampVelocityModule().dampen = NAN;
         s.GetClampVelocityModule().magnitude.SetScalar(-3.0F);
     },
     [](ParticleSystem& s)
     {
         EXPECT_EQ(s.GetClampVelocityModule().dampen, 0.0F);
         EXPECT_EQ(s.GetClampVelocityModule().magnitude.GetScalar(), 0.0F);
     }},
};

// The kinds of transfer that walk a system's fields. The values 0 to 3 show up in the failure
// trace, so "cone angle visitor 3" means the remap pass.
enum Visitor
{
    kWrite,
    kRead,
    kTypeTree,
    kRemap,
};
} // namespace

// Runs every case against every visitor, since clamping is part of the shared walk over the fields
// and has to happen whichever transfer drives it. A new system for each pairing keeps one
// visitor's clamping from hiding that another did none.
TEST(ParticleSystemStoredForm, OutOfRangeValuesClampWithEveryVisitor)
{
    for (const ClampCase& c : kClampCases)
    {
        for (Visitor visitor : {kWrite, kRead, kTypeTree, kRemap})
        {
            SCOPED_TRACE(std::string(c.name) + " visitor " + std::to_string(int(visitor)));
            ObjectHandle<ParticleSystem> system = MakeLooseSystem();
            c.store(*system);
            // Writing, type tree generation and remapping clamp the system they visit, so that
            // same object is checked. Only reading switches to another one.
            ParticleSystem* checked = system.get();
            // Declared outside the branch because checked may point into it until the check at the
            // end of the loop body.
            ObjectHandle<ParticleSystem> readBack;
            if (visitor == kWrite || visitor == kRead)
            {
                // The writer stores the values it finds, then clamps.
                const std::vector<UInt8> bytes = WriteStoredForm(*system);
                // The bytes still hold the out-of-range value, so the reader has to clamp it on
                // its own. A system with default values receives them, which shows that the result
                // came through the read.
                if (visitor == kRead)
                {
                    readBack = MakeLooseSystem();
                    ReadStoredForm(*readBack, bytes);
                    checked = readBack.get();
                }
            }
            else if (visitor == kTypeTree)
            {
                // The tree itself is dropped; what counts is that building it visited the fields
                // and left them clamped.
                TypeTree tree;
                GenerateTypeTree(*system, tree);
            }
            else
            {
                // Only the pass over the fields matters here. The remap gets a null first argument
                // and its result is not looked at.
                PPtrRemapTransfer remap(nullptr, 0, false);
                system->VirtualRedirectTransfer(remap);
            }
            c.check(*checked);
        }
    }
}

// Sets values in several modules, then writes, reads into a second system and writes again. The
// start speed's state, the shape type, the burst count and the sub module's switch have no check
// of their own below and rest on the byte comparison alone.
TEST(ParticleSystemStoredForm, BytesRoundTrip)
{
    ObjectHandle<ParticleSystem> system = MakeLooseSystem();
    system->GetSettings().randomSeed = 77;
    system->GetSettings().looping = false;
    system->GetInitialModule().startSpeed.SetMinMaxState(kMinMaxRandomBetweenTwoCurves);
    system->GetInitialModule().startColor.maxColor = ColorRGBA32(1, 2, 3, 4);
    system->GetShapeModule().type = ShapeModule::kBox;
    system->GetShapeModule().boxY = 3.0F;
    system->GetEmissionModule().GetEmissionData().burstCount = 2;
    system->GetEmissionModule().GetEmissionData().burstTime[1] = 0.5F;
    system->GetUVModule().SetEnabled(true);
    system->GetUVModule().tilesX = 4;
    system->GetForceModule().randomizePerFrame = true;
    system->GetCollisionModule().bounce = 0.25F;
    system->GetSubModule().SetEnabled(true);

    const std::vector<UInt8> first = WriteStoredForm(*system);
    ObjectHandle<ParticleSystem> copy = MakeLooseSystem();
    ReadStoredForm(*copy, first);
    // Equal bytes show that reading loses nothing that writing stores. They would also be equal if
    // a field were missing from the stored form altogether, which is why single fields are checked
    // on the copy as well.
    EXPECT_EQ(WriteStoredForm(*copy), first);
    EXPECT_EQ(copy->GetSettings().randomSeed, 77u);
    EXPECT_FALSE(copy->GetSettings().looping);
    EXPECT_EQ(copy->GetShapeModule().boxY, 3.0F);
    EXPECT_EQ(copy->GetEmissionModule().GetEmissionData().burstTime[1], 0.5F);
    EXPECT_TRUE(copy->GetUVModule().GetEnabled());
    EXPECT_EQ(copy->GetUVModule().tilesX, 4);
    EXPECT_TRUE(copy->GetForceModule().randomizePerFrame);
    EXPECT_EQ(copy->GetCollisionModule().bounce, 0.25F);
    EXPECT_EQ(copy->GetInitialModule().startColor.maxColor, ColorRGBA32(1, 2, 3, 4));
}

// Pins the names and the order of the top-level fields. Comparing whole vectors makes an added,
// removed, renamed or moved field fail the test, so a deliberate change to the stored form needs
// the list below changed too.
TEST(ParticleSystemStoredForm, TypeTreeNamesEveryModule)
{
    ObjectHandle<ParticleSystem> system = MakeLooseSystem();
    // Switched off on purpose, so that the check near the end can show that generating the tree
    // switched it on again.
    system->GetInitialModule().SetEnabled(false);
    TypeTree tree;
    GenerateTypeTree(*system, tree);
    EXPECT_EQ(tree.m_Type, "ParticleSystem");

    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    const std::vector<std::string> expected = {"m_GameObject",
                                               "lengthInSec",
                                               "startDelay",
                                               "speed",
                                               "randomSeed",
                                               "looping",
                                               "prewarm",
                                               "playOnAwake",
                                               "moveWithTransform",
                                               "InitialModule",
                                               "ShapeModule",
                                               "EmissionModule",
                                               "SizeModule",
                                               "RotationModule",
                                               "ColorModule",
                                               "UVModule",
                                               "VelocityModule",
                                               "ForceModule",
                                               "ClampVelocityModule",
                                               "SizeBySpeedModule",
                                               "RotationBySpeedModule",
                                               "ColorBySpeedModule",
                                               "CollisionModule",
                                               "SubModule"};
    EXPECT_EQ(names, expected);

    // Entries 0 to 8 are the game object reference and the plain settings; the modules start at
    // index 9 with InitialModule. A new setting placed before the modules moves this start index.
    for (std::size_t k = 9; k < expected.size(); ++k)
    {
        // The assertions in this loop stop the test before a null module or an empty child list is
        // used.
        const TypeTree* module = FindTypeTreeChild(tree, expected[k].c_str());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->m_Type, expected[k]);
        ASSERT_FALSE(module->m_Children.empty());
        const TypeTree& enabled = module->m_Children.front();
        EXPECT_EQ(enabled.m_Name, "enabled");
        EXPECT_EQ(enabled.m_Type, "bool");
        EXPECT_NE(enabled.m_MetaFlag & kAlignBytesFlag, 0) << expected[k];
    }
    // A dotted path goes down into a child, so this finds the field subEmitterDeath inside
    // SubModule.
    const TypeTree* sub = FindTypeTreeChild(tree, "SubModule.subEmitterDeath");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->m_Type, "PPtr<ParticleSystem>");
    const TypeTree* state = FindTypeTreeChild(tree, "InitialModule.startSize.minMaxState");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_Type, "SInt16");
    EXPECT_NE(state->m_MetaFlag & kAlignBytesFlag, 0);

    // The initial module is written as enabled, whatever it held.
    EXPECT_TRUE(system->GetInitialModule().GetEnabled());
    // Off again, because generating the tree has just set it. The copy is switched off too, so the
    // true read at the end cannot be a value it had from the start.
    system->GetInitialModule().SetEnabled(false);
    ObjectHandle<ParticleSystem> copy = MakeLooseSystem();
    copy->GetInitialModule().SetEnabled(false);
    ReadStoredForm(*copy, WriteStoredForm(*system));
    EXPECT_TRUE(copy->GetInitialModule().GetEnabled());
}

// Loading a system without a stored seed adds one to a counter and seeds from the new value: if
// the counter stands at 100, the two loads use 101 and 102. A stored seed is used as it is and
// leaves both counters alone.
TEST(ParticleSystemSeeds, CountersGiveTheNextValuesAndAStoredSeedWins)
{
    ObjectHandle<ParticleSystem> first = MakeLooseSystem();
    ObjectHandle<ParticleSystem> second = MakeLooseSystem();
    ObjectHandle<ParticleSystem> seeded = MakeLooseSystem();
    seeded->GetSettings().randomSeed = 7;

    // Taken before the first load and used as the base, because earlier tests in the same process
    // may already have moved the counters.
    const UInt32 systemCounter = ParticleSystem::GetSeedCounter();
    const UInt32 shapeCounter = ShapeModule::GetSeedCounter();
    first->AfterLoad(kAfterLoadFromDisk);
    second->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(first->GetInitialModule().GetRandom().GetState(), Rand(systemCounter + 1).GetState());
    EXPECT_EQ(second->GetInitialModule().GetRandom().GetState(), Rand(systemCounter + 2).GetState());
    // The shape's counter runs on its own.
    EXPECT_EQ(first->GetShapeModule().GetRandom().GetState(), Rand(shapeCounter + 1).GetState());
    EXPECT_EQ(second->GetShapeModule().GetRandom().GetState(), Rand(shapeCounter + 2).GetState());

    // Loading twice shows that a stored seed gives the same random state each time, where a
    // counter would have moved on.
    for (int load = 0; load < 2; ++load)
    {
        seeded->AfterLoad(kAfterLoadFromDisk);
        EXPECT_EQ(seeded->GetInitialModule().GetRandom().GetState(), Rand(7).GetState());
        EXPECT_EQ(seeded->GetShapeModule().GetRandom().GetState(), Rand(7).GetState());
    }
    // Four loads have run by now, but just the two unseeded ones count, hence plus 2.
    EXPECT_EQ(ParticleSystem::GetSeedCounter(), systemCounter + 2);
    EXPECT_EQ(ShapeModule::GetSeedCounter(), shapeCounter + 2);
}

TEST(ParticleSystemSeeds, FreshCountersStartAt4919)
{
    // A process of its own (ctest runs each test alone): nothing loaded yet.
    if (ParticleSystem::GetSeedCounter() != 4919)
        GTEST_SKIP() << "another test of this process loaded a system first";
    // The counter is raised before it is used, so the first seed is 4920 and not the starting
    // value 4919.
    ObjectHandle<ParticleSystem> first = MakeLooseSystem();
    ObjectHandle<ParticleSystem> second = MakeLooseSystem();
    first->AfterLoad(kAfterLoadFromDisk);
    second->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(first->GetInitialModule().GetRandom().GetState(), Rand(4920).GetState());
    EXPECT_EQ(second->GetInitialModule().GetRandom().GetState(), Rand(4921).GetState());
}

// Walks through Play, Stop and Clear in separate blocks, each with its own system, so no block
// depends on the state an earlier one left. The blocks expect a newly added system to be playing
// already, which the restart block asserts.
TEST_F(ParticleSystemTest, LifecycleTable)
{
    // A sub-emitter refuses Play.
    {
        ParticleSystem& system = MakeSystem("Sub");
        // Stop followed by Clear ends the playing that began when the system was added. Without
        // this, the checks after Play could not tell a refusal from a system that had been playing
        // all along.
        system.Stop();
        system.Clear();
        system.GetState().isSubEmitter = true;
        system.Play(true);
        EXPECT_FALSE(system.GetState().playing);
        EXPECT_FALSE(system.IsInUpdateList());
    }
    // Play on a playing system restarts at time 0 and keeps its particles.
    {
        ParticleSystem& system = MakeSystem("Restart");
        // Set after the system has started, so the 2 seconds can reach delayRemaining only through
        // the Play call below.
        system.GetSettings().startDelay = 2.0F;
        ASSERT_TRUE(system.GetState().playing);
        system.GetParticles() = MakeParticles(3);
        // Time, accumulated time and emission fraction get nonzero values so that their reset by
        // Play can be seen. The three particles are there to show what a restart does not touch.
        system.GetState().time = 1.5F;
        system.GetState().accumulatedTime = 0.01F;
        system.GetState().emission.fraction = 0.5F;
        system.Play(true);
        EXPECT_TRUE(system.GetState().playing);
        EXPECT_EQ(system.GetState().time, 0.0F);
        EXPECT_EQ(system.GetState().accumulatedTime, 0.0F);
        EXPECT_EQ(system.GetState().emission.fraction, 0.0F);
        EXPECT_EQ(system.GetState().delayRemaining, 2.0F);
        EXPECT_EQ(system.GetParticles().Count(), 3u);
        EXPECT_TRUE(system.IsInUpdateList());
    }
    // Stop, then Play.
    {
        ParticleSystem& system = MakeSystem("StopPlay");
        system.Stop();
        // Stop ends the emission only: playing stays true, so particles already alive can live on.
        // needsRestart records that the next Play must begin from time 0.
        EXPECT_TRUE(system.GetState().stopEmission);
        EXPECT_TRUE(system.GetState().needsRestart);
        EXPECT_TRUE(system.GetState().playing);
        system.GetState().time = 3.0F;
        system.Play(true);
        EXPECT_FALSE(system.GetState().stopEmission);
        EXPECT_TRUE(system.GetState().playing);
        EXPECT_EQ(system.GetState().time, 0.0F);
    }
    // Clear on a stopped system ends it.
    {
        ParticleSystem& system = MakeSystem("ClearStopped");
        system.GetParticles() = MakeParticles(2);
        system.Stop();
        system.Clear();
        EXPECT_EQ(system.GetParticles().Count(), 0u);
        EXPECT_FALSE(system.GetState().playing);
        EXPECT_FALSE(system.IsInUpdateList());
    }
    // Clear on an emitting one leaves it marked playing and off the list.
    {
        // The same call as in the block before, but without Stop. Being off the list while still
        // marked playing means that neither flag can stand in for the other, and that Play has to
        // join the list even when playing is already true.
        ParticleSystem& system = MakeSystem("ClearEmitting");
        system.GetParticles() = MakeParticles(2);
        system.Clear();
        EXPECT_TRUE(system.GetState().playing);
        EXPECT_FALSE(system.IsInUpdateList());
        system.Play(true);
        EXPECT_TRUE(system.IsInUpdateList());
    }
    // Prewarm skips the start delay.
    {
        ParticleSystem& system = MakeSystem("Prewarm");
        system.GetSettings().prewarm = true;
        system.GetSettings().startDelay = 4.0F;
        // Cleared by hand, so a Play that applied the 4 second delay would show up as 4 in the
        // check.
        system.GetState().delayRemaining = 0.0F;
        system.Play(true);
        EXPECT_EQ(system.GetState().delayRemaining, 0.0F);
    }
}

TEST_F(ParticleSystemTest, LoadingJoinsTheUpdateListAndPlaysOnAwakeInARunningWorld)
{
    // Play on awake depends on this flag, so it is off just while the system is added and goes
    // back on before any check can end the test.
    SetWorldRunningForTests(false);
    ParticleSystem& idle = MakeSystem("Idle");
    SetWorldRunningForTests(true);
    EXPECT_FALSE(idle.GetState().playing);
    EXPECT_TRUE(idle.IsInUpdateList());

    Orvex::GameObject& gameObject = MakeObject("Placed");
    // Must come before the system is added, since previousPosition is taken from the Transform at
    // that point. A stale position would make the first frame look like a jump.
    GetTransform(gameObject).SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
    ParticleSystem& playing = AddSystem(gameObject);
    EXPECT_TRUE(playing.GetState().playing);
    EXPECT_EQ(playing.GetState().previousPosition, Vector3f(1.0F, 2.0F, 3.0F));
    // The update list keeps the order of joining.
    EXPECT_EQ(&*ParticleSystem::GetUpdateList().back(), &playing);

    // Deactivating takes the system off the list but keeps its playing mark.
    playing.Deactivate(Orvex::kNormalDeactivate);
    EXPECT_FALSE(playing.IsInUpdateList());
    EXPECT_TRUE(playing.GetState().playing);

    // An inactive system is seeded but neither plays nor joins.
    Orvex::GameObject& inactive = MakeObject("Inactive", false);
    ParticleSystem& resting = AddSystem(inactive);
    EXPECT_FALSE(resting.GetState().playing);
    EXPECT_FALSE(resting.IsInUpdateList());
}

TEST_F(ParticleSystemTest, ResetFullAddsARendererWithTheDefaultParticleMaterial)
{
    // Without the resource the slot stays empty.
    {
        // This half has to run first: the default material is registered further down, and from
        // then on a new renderer would find it.
        ParticleSystem& system = MakeSystem("NoResource");
        auto* renderer =
            static_cast<ParticleSystemRenderer*>(system.GetGameObject().FindComponent(kClassIDParticleSystemRenderer));
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        EXPECT_EQ(renderer->GetMaterial(0), PPtr<Orvex::Material>());
    }

    PathNamePersistentManager persistentManager(0, 2);
    const InstanceID id = GetBuiltinResourceManager().RegisterResource(10301, "Default-Particle.mat", "Material");
    ASSERT_NE(id, 0);
    // Produced under the registered id, so a lookup of that resource finds this object. It must
    // exist before the next system is added, because the renderer's slot is filled during the add.
    auto* material =
        static_cast<Orvex::Material*>(Object::Produce(kClassIDMaterial, id, kMemBaseObject, kCreateObjectDefault));
    ParticleSystem& system = MakeSystem("WithResource");
    auto* renderer =
        static_cast<ParticleSystemRenderer*>(system.GetGameObject().FindComponent(kClassIDParticleSystemRenderer));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterial(0), PPtr<Orvex::Material>(material));
    // One renderer only: a second reset finds it.
    system.ResetFull();
    EXPECT_EQ(system.GetGameObject().CountDerivedComponents(kClassIDParticleSystemRenderer), 1);
    // The object goes before the material that its renderer refers to. TearDown still holds its
    // id, but looks each id up first and skips one that no longer resolves.
    DestroyObjectImmediate(&system.GetGameObject(), true);
    DestroySingleObject(material);
}

TEST_F(ParticleSystemTest, ARefusedRendererIsLoggedAsAPlainLogEntry)
{
    Orvex::GameObject& gameObject = MakeObject("Prefab");
    // These two settings together make the object refuse the renderer that the particle system
    // asks for. The log capture starts after them, so only entries from adding the component are
    // counted.
    gameObject.SetHideFlags(kNotEditable);
    gameObject.SetIsPersistent(true);
    LogCapture log;
    AddComponentUnchecked(gameObject, kClassIDParticleSystem, nullptr, nullptr);
    // Put back before the checks, because a failing ASSERT leaves the test at once and TearDown
    // should then meet an ordinary object.
    gameObject.SetIsPersistent(false);
    gameObject.SetHideFlags(0);
    EXPECT_EQ(gameObject.FindComponent(kClassIDParticleSystemRenderer), nullptr);
    const std::vector<LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, int(kLogEngineLog));
    EXPECT_NE(entries[0].message.find("ParticleSystemRenderer"), std::string::npos);
}

TEST(ParticleSystemColor, StartColorIsStoredAsBytes)
{
    ObjectHandle<ParticleSystem> system = MakeLooseSystem();
    // Each channel is limited to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and becomes 128,
    // 2 becomes 255, -1 becomes 0, and 0.25 gives 63.75 and becomes 64. Reading back therefore
    // returns 128/255, about 0.502, and not the 0.5 that was set.
    system->SetStartColor(ColorRGBAf(0.5F, 2.0F, -1.0F, 0.25F));
    EXPECT_EQ(system->GetInitialModule().startColor.maxColor, ColorRGBA32(128, 255, 0, 64));
    const ColorRGBAf back = system->GetStartColor();
    EXPECT_EQ(back.r, 128.0F / 255.0F);
    EXPECT_EQ(back.g, 1.0F);
    EXPECT_EQ(back.b, 0.0F);
}

TEST(ParticleSystemParticlesArrays, AxisOfRotationForExistingAndNewParticles)
{
    ObjectHandle<ParticleSystem> system = MakeLooseSystem();
    ParticleSystemParticles& particles = system->GetParticles();
    particles = MakeParticles(2);
    // Existing particles get the axis (0, 1, 0) here. Those added afterwards get theirs from
    // Start, which is told to begin at index 2 and so leaves the first two as they are.
    particles.EnableAxisOfRotation();
    particles.Resize(4);
    system->GetShapeModule().SetEnabled(false);
    system->GetInitialModule().Start(particles, Matrix4x4f(), 2, 0.0F, 5.0F);
    EXPECT_EQ(particles.axisOfRotation[0], Vector3f(0.0F, 1.0F, 0.0F));
    EXPECT_EQ(particles.axisOfRotation[1], Vector3f(0.0F, 1.0F, 0.0F));
    EXPECT_EQ(particles.axisOfRotation[2], Vector3f(0.0F, 0.0F, 1.0F));
    EXPECT_EQ(particles.axisOfRotation[3], Vector3f(0.0F, 0.0F, 1.0F));

    particles.EnableEmissionFraction();
    ASSERT_EQ(particles.emissionFraction.size(), 4u);
    EXPECT_EQ(particles.emissionFraction[3], 0.0F);
}

// Lays the particle arrays over one block of memory owned by the caller, one whole array after
// another. A particle takes 3 * 12 + 7 * 4 = 64 bytes, or 80 with the two optional arrays, so five
// need 320 or 400 bytes.
TEST(ParticleSystemParticlesArrays, AssignExternalViewsOneBlock)
{
    for (bool optional : {false, true})
    {
        ParticleSystemParticles particles;
        if (optional)
        {
            // Enabled before the size is asked for, since both the block size and the layout
            // depend on which optional arrays are on.
            particles.EnableAxisOfRotation();
            particles.EnableEmissionFraction();
        }
        constexpr std::size_t kCount = 5;
        const std::size_t perParticle = optional ? ParticleSystemParticles::kBytesPerParticleWithOptional
                                                 : ParticleSystemParticles::kBytesPerParticle;
        ASSERT_EQ(particles.GetExternalBlockSize(kCount), perParticle * kCount);
        // Held as floats so that the block is aligned for the float arrays placed in it; the byte
        // pointer below is for offsets.
        std::vector<float> storage(perParticle * kCount / sizeof(float));
        auto* block = reinterpret_cast<UInt8*>(storage.data());
        particles.AssignExternal(block, kCount);
        ASSERT_EQ(particles.Count(), kCount);
        std::size_t offset = 0;
        // Each call checks one array's start and then moves past it, so the order of the calls is
        // the layout being tested. Rotation, for example, must start at 3 * 12 * 5 = 180.
        auto expectAt = [&](const void* data, std::size_t elementSize, const char* name)
        {
            EXPECT_EQ(data, block + offset) << name;
            offset += elementSize * kCount;
        };
        expectAt(particles.position.data(), 12, "position");
        expectAt(particles.velocity.data(), 12, "velocity");
        expectAt(particles.animatedVelocity.data(), 12, "animatedVelocity");
        expectAt(particles.rotation.data(), 4, "rotation");
        expectAt(particles.angularVelocity.data(), 4, "angularVelocity");
        expectAt(particles.size.data(), 4, "size");
        expectAt(particles.color.data(), 4, "color");
        expectAt(particles.randomSeed.data(), 4, "randomSeed");
        expectAt(particles.lifetime.data(), 4, "lifetime");
        expectAt(particles.startLifetime.data(), 4, "startLifetime");
        if (optional)
        {
            expectAt(particles.axisOfRotation.data(), 12, "axisOfRotation");
            expectAt(particles.emissionFraction.data(), 4, "emissionFraction");
        }
        EXPECT_EQ(offset, perParticle * kCount);
        // Copying another set into the view writes into the block.
        ParticleSystemParticles source = MakeParticles(2);
        source.size[1] = 9.0F;
        // Two particles copied to index 3 fill slots 3 and 4, the last of the five, so source
        // particle 1 lands in slot 4.
        particles.CopyFrom(source, 3);
        EXPECT_EQ(particles.size[4], 9.0F);
        float stored = 0.0F;
        // The byte offset of size[4]: three vector arrays take 180 bytes, rotation and angular
        // velocity 40, and four floats 16, together 236. Reading the raw block shows that the
        // array is a view and not a copy.
        std::memcpy(&stored, block + 3 * 12 * kCount + 2 * 4 * kCount + 4 * 4, sizeof(float));
        EXPECT_EQ(stored, 9.0F);
        if (optional)
        {
            // The source has no axis array, and the block started out as zeros, so this default
            // axis had to be written for the copied particle.
            EXPECT_EQ(particles.axisOfRotation[4], Vector3f(0.0F, 1.0F, 0.0F));
        }
    }
}

// Marks particles 0 and 2 in different arrays, so a swap or copy that left out an array, the
// optional axis included, would show.
TEST(ParticleSystemParticlesArrays, CopyAndSwapMoveWholeParticles)
{
    ParticleSystemParticles particles = MakeParticles(3);
    particles.EnableAxisOfRotation();
    particles.size[0] = 2.0F;
    particles.lifetime[2] = 0.25F;
    particles.axisOfRotation[2] = Vector3f(1.0F, 0.0F, 0.0F);
    particles.SwapParticles(0, 2);
    EXPECT_EQ(particles.size[2], 2.0F);
    EXPECT_EQ(particles.lifetime[0], 0.25F);
    EXPECT_EQ(particles.axisOfRotation[0], Vector3f(1.0F, 0.0F, 0.0F));
    // Copies from index 2 to index 1. Particle 2 now holds what was particle 0, hence size 2 and
    // the default axis.
    particles.CopyParticle(2, 1);
    EXPECT_EQ(particles.size[1], 2.0F);
    EXPECT_EQ(particles.axisOfRotation[1], Vector3f(0.0F, 1.0F, 0.0F));
}

TEST(ParticleSystemSubModule, LookupsResolveAndDropEarlierDuplicates)
{
    ObjectHandle<ParticleSystem> parent = MakeLooseSystem();
    ObjectHandle<ParticleSystem> a = MakeLooseSystem();
    ObjectHandle<ParticleSystem> b = MakeLooseSystem();
    SubModule& sub = parent->GetSubModule();
    EXPECT_FALSE(sub.SupportsProcedural());
    // The same system serves birth and collision, which is the duplicate that the distinct lookup
    // has to drop.
    sub.subEmitters[SubModule::kBirth] = a.get();
    sub.subEmitters[SubModule::kDeath] = b.get();
    sub.subEmitters[SubModule::kCollision] = a.get();
    EXPECT_EQ(sub.GetSubEmitter(SubModule::kDeath), b.get());
    EXPECT_EQ(sub.GetSubEmitter(3), nullptr);
    EXPECT_EQ(sub.GetSubEmitter(-1), nullptr);

    ParticleSystem* all[SubModule::kKindCount];
    sub.GetSubEmitters(all);
    EXPECT_EQ(all[0], a.get());
    EXPECT_EQ(all[1], b.get());
    EXPECT_EQ(all[2], a.get());
    sub.GetSubEmittersDistinct(all);
    // The later of two equal entries stays and the earlier becomes null, with no shifting: a, b, a
    // turns into null, b, a. An index still tells the kind, so callers must expect gaps.
    EXPECT_EQ(all[0], nullptr);
    EXPECT_EQ(all[1], b.get());
    EXPECT_EQ(all[2], a.get());

    // A reference that resolves to nothing, or to another class, is none.
    sub.subEmitters[SubModule::kDeath].SetInstanceID(b->GetInstanceID() + 1000000);
    EXPECT_EQ(sub.GetSubEmitter(SubModule::kDeath), nullptr);
    PPtr<ParticleSystem> wrongClass;
    ObjectHandle<ParticleSystemRenderer> renderer = ProduceForTest<ParticleSystemRenderer>();
    // Set through the id because a renderer pointer does not fit a PPtr<ParticleSystem>. The id
    // does resolve to a live object, so only a check of its class can make the lookup return null.
    wrongClass.SetInstanceID(renderer->GetInstanceID());
    sub.subEmitters[SubModule::kBirth] = wrongClass;
    EXPECT_EQ(sub.GetSubEmitter(SubModule::kBirth), nullptr);
}
