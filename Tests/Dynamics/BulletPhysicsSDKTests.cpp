/*
 * Runs small scenes on the Bullet-backed physics kit and compares the outcome with values worked
 * out by hand. Most tests follow one path: the fixture makes a manager and actors, Step advances
 * the scene, and the result is read back through the kit or from the Bullet objects behind it.
 * Layer tests must set the collision matrix and then apply it before stepping. Other groups cover
 * friction, step splitting, refusal of non-finite values, gravity and sleep thresholds. The memory
 * tests work without the fixture and compare allocator counts or probe blocks directly.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Dynamics/BulletObjectPool.h"
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/PoisonChecks.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace
{
const Vector3f kFloorHalfExtents(10.0F, 0.5F, 10.0F);
const Vector3f kUnitHalf(0.5F, 0.5F, 0.5F);
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// The actor a Bullet ray from above through (x, z) hits first, or null.
NxActor* RayDown(NxScene* scene, float x, float z)
{
    // The ray spans y = 50 to y = -50, so an actor outside that range is not found.
    const btVector3 from(x, 50, z);
    const btVector3 to(x, -50, z);
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    BulletPhysicsSDK::GetWorld(scene)->rayTest(from, to, result);
    if (!result.hasHit())
        return nullptr;
    // The cast relies on the kit keeping the NxActor in the user pointer of its Bullet object.
    return static_cast<NxActor*>(result.m_collisionObject->getUserPointer());
}

// A layer matrix of all ones but for the pair (a, b), whose bits follow
// upper (row min(a, b)) and lower (row max(a, b)).
std::vector<UInt32> MatrixWithPair(int a, int b, bool upper, bool lower)
{
    // There is one word for each of 32 layers, and bit n of word m stands for the pair (m, n). For
    // the pair (8, 10), upper governs bit 10 of word 8 and lower governs bit 8 of word 10.
    std::vector<UInt32> matrix(32, 0xFFFFFFFFu);
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    if (!upper)
        matrix[std::size_t(low)] &= ~(1u << high);
    if (!lower)
        matrix[std::size_t(high)] &= ~(1u << low);
    return matrix;
}
} // namespace

// Layers ---------------------------------------------------------------------------

struct LayerCase
{
    // Becomes the suffix of the test's name, so it may hold only characters googletest accepts
    // there.
    const char* name;
    bool upper;
    bool lower;
    // The expected outcome: true when the box must come to rest on the floor, false when it must
    // fall through.
    bool rests;
};

// Googletest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct, pointer included.
void PrintTo(const LayerCase& c, std::ostream* out)
{
    *out << c.name;
}

class PhysicsLayerTest : public PhysicsTest, public testing::WithParamInterface<LayerCase>
{
};

// Box and floor are on layers 8 and 10, so row 8 holds the pair's upper bit. The two cases with
// unequal bits tell the triangles apart: the outcome has to follow row 8 whatever row 10 says.
TEST_P(PhysicsLayerTest, ABoxFallsOntoAFloorAsTheUpperTriangleSays)
{
    const LayerCase c = GetParam();
    PhysicsManager* manager = MakeManager();
    manager->SetLayerCollisionMatrix(MatrixWithPair(8, 10, c.upper, c.lower));
    manager->ApplyLayerCollisionMatrix();
    StaticBox(Vector3f(0, 0, 0), kFloorHalfExtents, 10);
    NxActor* box = DynamicBox(Vector3f(0, 2, 0), 8);
    // A hundred steps of 0.02 s make 2 s. A free fall lasting that long covers about 19.6, so a
    // box that passes the floor ends far below the limit of -5, while a resting one stands at 0.5
    // + 0.5 = 1.0.
    Step(100);
    const float height = Kit().getGlobalPosition(box).y;
    if (c.rests)
        EXPECT_NEAR(height, 1.0F, 0.02F);
    else
        EXPECT_LT(height, -5.0F);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsLayerTest,
                         testing::Values(LayerCase{"BitCleared", false, false, false},
                                         LayerCase{"BitSet", true, true, true},
                                         LayerCase{"OnlyTheUpperTriangleCounts", false, true, false},
                                         LayerCase{"TheLowerTriangleIsIgnored", true, false, true}),
                         [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

// A plate on layer 8 with a small box on layer 9 under it falls onto a floor
// of layer 10 with (9, 10) cleared: the box sinks into the floor and the
// plate rests on it, whichever child comes first.
class PhysicsCompoundLayerTest : public PhysicsTest, public testing::WithParamInterface<bool>
{
};

TEST_P(PhysicsCompoundLayerTest, EachChildCollidesByItsOwnLayer)
{
    PhysicsManager* manager = MakeManager();
    manager->SetLayerCollisionMatrix(MatrixWithPair(9, 10, false, false));
    manager->ApplyLayerCollisionMatrix();
    StaticBox(Vector3f(0, 0, 0), kFloorHalfExtents, 10);
    const Child plate{Vector3f(1.0F, 0.1F, 1.0F), Vector3f(0, 0, 0), 8};
    // The knob reaches from 0.6 to 0.1 below the body's origin, so it touches the plate's
    // underside and meets the floor first.
    const Child knob{Vector3f(0.25F, 0.25F, 0.25F), Vector3f(0, -0.35F, 0), 9};
    // Both child orders are run because a filter that took the layer of the first child for the
    // whole body would pass in one order and fail in the other.
    NxActor* body =
        GetParam() ? DynamicBody(Vector3f(0, 2, 0), {plate, knob}) : DynamicBody(Vector3f(0, 2, 0), {knob, plate});
    Step(150);
    const float height = Kit().getGlobalPosition(body).y;
    // The plate's underside on the floor's top (0.5); the knob's centre is
    // then 0.25 below it.
    EXPECT_NEAR(height, 0.6F, 0.02F);
    // If the knob did collide, the body would stop at 0.5 + 0.6 = 1.1 instead of 0.6. This line
    // states the same result from the knob's side: its centre has gone below the floor's top.
    EXPECT_LT(height - 0.35F, 0.5F);
}

INSTANTIATE_TEST_SUITE_P(ChildOrders, PhysicsCompoundLayerTest, testing::Values(true, false));

// The layer has to come from each actor's shape and not from the shared mesh, or both grounds
// would treat the falling bodies alike.
TEST_F(PhysicsTest, TwoStaticActorsOfOneMeshCollideByTheirOwnLayers)
{
    // A 20 x 20 quad at y = 0, cooked once and shared.
    PhysicsMesh* mesh = MakeTriangleMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}}, {0, 1, 2, 0, 2, 3});
    ASSERT_NE(mesh, nullptr);

    PhysicsManager* manager = MakeManager();
    manager->SetLayerCollisionMatrix(MatrixWithPair(8, 4, false, false));
    manager->ApplyLayerCollisionMatrix();
    NxActor* grounds[2];
    for (int index = 0; index < 2; ++index)
    {
        NxTriangleMeshShapeDesc shape;
        shape.meshData = mesh;
        // The grounds get layers 3 and 4. Only the pair (8, 4) is cleared, so the body over the
        // first ground is held and the other falls.
        shape.group = UInt16(3 + index);
        NxActorDesc actor;
        // The descriptor keeps a pointer to the local shape, which therefore has to live until
        // createActor returns.
        actor.shapes.push_back(&shape);
        // The quads reach from -40 to -20 and from 20 to 40 in x, so neither body can touch the
        // other's ground.
        actor.globalPosition = Vector3f(index == 0 ? -30.0F : 30.0F, 0, 0);
        grounds[index] = Kit().createActor(Scene(), actor);
        ASSERT_NE(grounds[index], nullptr);
    }
    // A child of layer 8 away from its body's origin: a compound.
    const Child child{kUnitHalf, Vector3f(0, 0.5F, 0), 8};
    NxActor* onThree = DynamicBody(Vector3f(-30, 1, 0), {child});
    NxActor* onFour = DynamicBody(Vector3f(30, 1, 0), {child});
    Step(100);
    EXPECT_NEAR(Kit().getGlobalPosition(onThree).y, 0.0F, 0.02F);
    EXPECT_LT(Kit().getGlobalPosition(onFour).y, -5.0F);

    // The actors built on the mesh are released before the mesh itself.
    Kit().releaseActor(grounds[0]);
    Kit().releaseActor(grounds[1]);
    PhysicsMeshCooking::ReleaseTriangleMesh(mesh);
}

// A changed matrix has to reach a pair that is already in contact. The box first rests for 1 s, so
// the contact exists, and it may have lost its motion, by the time the pair is cleared.
TEST_F(PhysicsTest, ClearingALayerPairUnderARestingBoxLetsItFall)
{
    PhysicsManager* manager = MakeManager();
    StaticBox(Vector3f(0, 0, 0), kFloorHalfExtents, 10);
    NxActor* box = DynamicBox(Vector3f(0, 1, 0), 8);
    Step(50);
    ASSERT_NEAR(Kit().getGlobalPosition(box).y, 1.0F, 0.02F);
    manager->SetLayerCollisionMatrix(MatrixWithPair(8, 10, false, false));
    manager->ApplyLayerCollisionMatrix();
    // Ten steps of free fall cover 9.81 * 0.0004 * 55, or about 0.22, which takes the box from 1.0
    // to about 0.78. The limit of 0.9 thus demands that it starts to fall almost at once.
    Step(10);
    EXPECT_LT(Kit().getGlobalPosition(box).y, 0.9F);
    Step(40);
    EXPECT_LT(Kit().getGlobalPosition(box).y, -1.0F);
}

TEST_F(PhysicsTest, AKinematicBoxTurnedDynamicStaysOnTheFloor)
{
    MakeManager();
    StaticBox(Vector3f(0, 0, 0), kFloorHalfExtents, 0);
    NxActor* box = DynamicBox(Vector3f(0, 1, 0), 0, kNxBodyKinematic);
    Step(10);
    // The comparison is exact because gravity must not move a kinematic body at all.
    EXPECT_EQ(Kit().getGlobalPosition(box).y, 1.0F);
    Kit().clearBodyFlag(box, kNxBodyKinematic);
    // The lowest height over all the steps is kept, since a box that sank and was pushed out again
    // would look right at the end.
    float lowest = 1.0F;
    for (int step = 0; step < 50; ++step)
    {
        Step(1);
        lowest = std::min(lowest, Kit().getGlobalPosition(box).y);
    }
    // One step without a contact would lower the box by 9.81 * 0.02 * 0.02, about 0.004, which
    // already exceeds this tolerance. The floor contact must therefore work from the first dynamic
    // step.
    EXPECT_NEAR(lowest, 1.0F, 0.001F);
    EXPECT_NEAR(Kit().getGlobalPosition(box).y, 1.0F, 0.001F);
}

// The two static boxes overlap by half their width and the kinematic one overlaps both, so missing
// pairs and contacts come from the filtering and not from distance.
TEST_F(PhysicsTest, StaticAndKinematicActorsMakeNoContacts)
{
    MakeManager();
    StaticBox(Vector3f(0, 0, 0), kUnitHalf, 0);
    StaticBox(Vector3f(0.5F, 0, 0), kUnitHalf, 0);
    Step(2);
    EXPECT_EQ(BulletPhysicsSDK::GetWorld(Scene())->getPairCache()->getNumOverlappingPairs(), 0);
    NxActor* kinematic = DynamicBox(Vector3f(0, 0.5F, 0), 0, kNxBodyKinematic);
    Step(2);
    EXPECT_EQ(BulletPhysicsSDK::CountContactPoints(Scene()), 0);
    // A trigger needs only one actor that is not static.
    Kit().setShapeFlag(Kit().getShape(kinematic, 0), kNxShapeTriggerFlags, true);
    Step(1);
    // The kinematic trigger pairs with each of the two static boxes, while the static boxes still
    // make no pair with each other.
    EXPECT_EQ(BulletPhysicsSDK::GetWorld(Scene())->getPairCache()->getNumOverlappingPairs(), 2);
}

// Materials -------------------------------------------------------------------------

// Steps of 0.01 s: the kit integrates positions with the velocity at the
// end of each step, which shortens a slide by half a step's travel at the
// start speed (2% here, 4% at 0.02 s).
TEST_F(PhysicsTest, ABoxSlidesToAStopByTheDefaultFriction)
{
    MakeManager();
    StaticBox(Vector3f(0, 0, 0), Vector3f(50, 0.5F, 50), 0);
    NxActor* box = DynamicBox(Vector3f(0, 1, 0), 0);
    // The box settles for 0.2 s, so that the contact is established before it gets its speed.
    Step(20, 0.01F);
    Kit().setLinearVelocity(box, Vector3f(3, 0, 0));
    const float start = Kit().getGlobalPosition(box).x;
    Step(10, 0.01F);
    const float early = Kit().getLinearVelocity(box).x;
    Step(20, 0.01F);
    // The speed is sampled 0.1 s and 0.3 s after the push, a span of 20 * 0.01 = 0.2 s. The box
    // needs 3 / 5.886, about 0.51 s, to stop, so it is still sliding at both samples.
    const float deceleration = (early - Kit().getLinearVelocity(box).x) / 0.2F;
    const float expectedDeceleration = 0.6F * 9.81F;
    EXPECT_NEAR(deceleration, expectedDeceleration, 0.05F * expectedDeceleration);
    Step(100, 0.01F);
    // The stopping distance is v * v / (2 * a), here 9 / 11.772 or about 0.76. The slide has run
    // for 1.3 s by now, well past the stop.
    const float expected = 3.0F * 3.0F / (2.0F * 0.6F * 9.81F);
    EXPECT_NEAR(Kit().getGlobalPosition(box).x - start, expected, 0.05F * expected);
    EXPECT_NEAR(Kit().getLinearVelocity(box).x, 0.0F, 1e-2F);
}

// Stepping ------------------------------------------------------------------------------

TEST_F(PhysicsTest, OneStepOfAFreeFallGainsGravityTimesTheStep)
{
    MakeManager();
    NxActor* body = DynamicBox(Vector3f(0, 10, 0), 0);
    Step(1);
    EXPECT_FLOAT_EQ(Kit().getLinearVelocity(body).y, -9.81F * 0.02F);

    // The log is cleared before each call so that it holds the steps of that call alone.
    m_Log.clear();
    Kit().simulate(Scene(), 2.5F);
    // Nine significant digits identify a float uniquely, so the text matches just when the step is
    // the exact float quotient.
    const std::string step = Format("step(%.9g)", double(2.5F / 3.0F));
    EXPECT_EQ(m_Log, (std::vector<std::string>{"simulate(scene2, 2.5)", step, step, step}));
    m_Log.clear();
    Kit().simulate(Scene(), 20.0F);
    // The three durations fit steps of at most 1 s until a cap of eight: 2.5 s becomes three steps
    // of 0.833 s, 20 s becomes eight of 2.5 s, and 1 s stays whole.
    EXPECT_EQ(Calls("step(2.5)").size(), 8u);
    m_Log.clear();
    Kit().simulate(Scene(), 1.0F);
    EXPECT_EQ(Calls("step(").size(), 1u);
}

TEST_F(PhysicsTest, APausedStepMovesNothingAndQueriesSeeWhatMoved)
{
    MakeManager();
    NxActor* body = DynamicBox(Vector3f(0, 10, 0), 0);
    Step(5);
    const Vector3f position = Kit().getGlobalPosition(body);
    const Vector3f velocity = Kit().getLinearVelocity(body);
    // The wall is made and later moved with no step of positive length in between, so the rays
    // show whether queries see a static actor's new pose without waiting for the simulation.
    NxActor* wall = StaticBox(Vector3f(20, 0, 0), kUnitHalf, 0);
    Kit().simulate(Scene(), 0.0F);
    EXPECT_EQ(Kit().getGlobalPosition(body), position);
    EXPECT_EQ(Kit().getLinearVelocity(body), velocity);

    Kit().setGlobalPose(wall, Vector3f(-20, 0, 0), Quaternionf::identity);
    EXPECT_EQ(RayDown(Scene(), -20, 0), wall);
    EXPECT_EQ(RayDown(Scene(), 20, 0), nullptr);
    // A step of zero length must not bring back the old bounds either.
    Kit().simulate(Scene(), 0.0F);
    EXPECT_EQ(RayDown(Scene(), -20, 0), wall);
}

// Values that are not finite ------------------------------------------------------------

TEST_F(PhysicsTest, ANonFinitePoseIsRefusedAndBothActorsKeepTheirs)
{
    MakeManager();
    NxActor* wall = StaticBox(Vector3f(5, 0, 0), kUnitHalf, 0);
    NxActor* body = DynamicBox(Vector3f(0, 10, 0), 0);
    Step(2);
    const Vector3f before = Kit().getGlobalPosition(body);
    LogCapture log;
    Kit().setGlobalPose(wall, Vector3f(kNaN, 0, 0), Quaternionf::identity);
    // The position is finite here and only the rotation is not. The pose has to be refused as a
    // whole, so the body must not jump to the origin.
    Kit().setGlobalPose(body, Vector3f(0, 0, 0), Quaternionf(kNaN, 0, 0, 1));
    const std::vector<LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const LoggedEntry& entry : entries)
    {
        EXPECT_EQ(entry.mode, kLogEngineError);
        EXPECT_EQ(entry.instanceID, 0);
    }
    EXPECT_EQ(Kit().getGlobalPosition(wall), Vector3f(5, 0, 0));
    EXPECT_EQ(Kit().getGlobalPosition(body), before);
    // The ray goes through Bullet's own structures, so it shows that the wall's collision object
    // and bounds kept the old place, beyond what the kit's getter reports.
    EXPECT_EQ(RayDown(Scene(), 5, 0), wall);
    Step(5);
    EXPECT_LT(Kit().getGlobalPosition(body).y, before.y);
    // Bullet sets this state on a moving body whose bounds are no longer sensible, which would
    // freeze it for good.
    EXPECT_NE(BulletPhysicsSDK::GetBody(body)->getActivationState(), DISABLE_SIMULATION);
}

struct NonFiniteCase
{
    const char* name;
    // A plain function pointer, so the lambdas given below cannot capture anything and get all
    // they need as arguments.
    void (*apply)(PhysicsSDK& kit, NxScene* scene, NxActor* body);
};

void PrintTo(const NonFiniteCase& c, std::ostream* out)
{
    *out << c.name;
}

class PhysicsNonFiniteTest : public PhysicsTest, public testing::WithParamInterface<NonFiniteCase>
{
};

// Each case feeds one bad value through a different entry of the kit. The call must log one error
// and change nothing, and the next step must add exactly one step of ordinary gravity.
TEST_P(PhysicsNonFiniteTest, IsRefusedAndTheBodyGoesOnFalling)
{
    MakeManager();
    NxActor* body = DynamicBox(Vector3f(0, 10, 0), 0);
    Step(2);
    const Vector3f velocity = Kit().getLinearVelocity(body);
    {
        // The inner block ends the capture before the scene is stepped, so only messages of the
        // refused call are counted.
        LogCapture log;
        GetParam().apply(Kit(), Scene(), body);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].mode, kLogEngineError);
    }
    EXPECT_EQ(Kit().getLinearVelocity(body), velocity);
    EXPECT_EQ(Kit().getGravity(Scene()), Vector3f(0, -9.81F, 0));
    Step(1);
    EXPECT_FLOAT_EQ(Kit().getLinearVelocity(body).y, velocity.y - 9.81F * 0.02F);
    EXPECT_TRUE(std::isfinite(Kit().getGlobalPosition(body).y));
    EXPECT_NE(BulletPhysicsSDK::GetBody(body)->getActivationState(), DISABLE_SIMULATION);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsNonFiniteTest,
    testing::Values(NonFiniteCase{"NaNVelocity", [](PhysicsSDK& kit, NxScene*, NxActor* body)
                                  { kit.setLinearVelocity(body, Vector3f(0, kNaN, 0)); }},
                    NonFiniteCase{"InfiniteForce", [](PhysicsSDK& kit, NxScene*, NxActor* body)
                                  { kit.addForce(body, Vector3f(kInfinity, 0, 0), kNxForce, true); }},
                    NonFiniteCase{"NaNGravity", [](PhysicsSDK& kit, NxScene* scene, NxActor*)
                                  { kit.setGravity(scene, Vector3f(0, kNaN, 0)); }}),
    [](const testing::TestParamInfo<NonFiniteCase>& info) { return std::string(info.param.name); });

// The three attempts have a bad dimension on a static box, a bad dimension on a child of a body,
// and a bad position. Each must return null with one message and leave no half-made actor in the
// scene.
TEST_F(PhysicsTest, ActorsWithNonFiniteDimensionsAreNotMade)
{
    MakeManager();
    LogCapture log;
    EXPECT_EQ(StaticBox(Vector3f(0, 0, 0), Vector3f(kInfinity, 1, 1), 0), nullptr);
    EXPECT_EQ(DynamicBody(Vector3f(0, 0, 0), {{Vector3f(1, kNaN, 1), Vector3f(0, 0, 0), 0}}), nullptr);
    EXPECT_EQ(StaticBox(Vector3f(kNaN, 0, 0), kUnitHalf, 0), nullptr);
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(Kit().getNbActors(Scene()), 0);
}

// Gravity reaches sleeping bodies -----------------------------------------------------------

TEST_F(PhysicsTest, GravityReachesEveryBodyAsleepOrNot)
{
    MakeManager();
    StaticBox(Vector3f(0, 0, 0), kFloorHalfExtents, 0);
    NxActor* sleeper = DynamicBox(Vector3f(0, 1, 0), 0);
    // The state is forced, which saves waiting for the body to fall asleep. Bullet's own world
    // setter passes over inactive bodies, so the kit has to reach this one by itself.
    BulletPhysicsSDK::GetBody(sleeper)->setActivationState(ISLAND_SLEEPING);
    NxActor* floating = DynamicBox(Vector3f(5, 5, 0), 0, kNxBodyDisableGravity);
    Kit().setGravity(Scene(), Vector3f(0, 9.81F, 0));
    EXPECT_EQ(BulletPhysicsSDK::GetBody(sleeper)->getGravity(), btVector3(0, 9.81F, 0));
    EXPECT_EQ(BulletPhysicsSDK::GetBody(floating)->getGravity(), btVector3(0, 0, 0));
    Kit().clearBodyFlag(floating, kNxBodyDisableGravity);
    // Once the flag is cleared the body must take the scene's present gravity, which points up,
    // and not the one in force when it was made.
    EXPECT_EQ(BulletPhysicsSDK::GetBody(floating)->getGravity(), btVector3(0, 9.81F, 0));
}

// Memory -------------------------------------------------------------------------------------

TEST(PhysicsKitMemory, TheKitsBlocksLiveUnderThePhysicsLabelUntilCleanUp)
{
    InitializeObjectModelForTests();
    NovodexAllocator::Install();
    // The baseline is taken after the allocator is installed and before physics starts, so the
    // blocks counted later belong to the kit's lifetime.
    const std::size_t blocks = NovodexAllocator::GetLiveBlockCount();
    const std::size_t bytes = NovodexAllocator::GetLiveBytes();
    InitializePhysics();
    {
        PhysicsSDK& kit = *GetPhysicsSDK();
        NxBoxShapeDesc box;
        box.dimensions = kUnitHalf;
        NxBodyDesc body;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.body = &body;
        std::vector<NxActor*> actors;
        for (int index = 0; index < 100; ++index)
        {
            // A grid of ten by ten with a spacing of 2: index 37 lands at (14, 6). The boxes are 1
            // wide, so they do not touch.
            actor.globalPosition = Vector3f(float(index % 10) * 2, float(index / 10) * 2, 0);
            actors.push_back(kit.createActor(GetPhysicsScene(), actor));
            ASSERT_NE(actors.back(), nullptr);
        }
        for (int step = 0; step < 10; ++step)
            kit.simulate(GetPhysicsScene(), 0.02F);
        // More than one block for each actor must be live, which shows that the kit's allocations
        // do pass through this allocator.
        EXPECT_GT(NovodexAllocator::GetLiveBlockCount(), blocks + 100);
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPhysics);
        ASSERT_NE(allocator, nullptr);
        for (NxActor* made : actors)
        {
            const btRigidBody* body = BulletPhysicsSDK::GetBody(made);
            EXPECT_TRUE(allocator->Contains(body));
            // Bullet's vector types may be used with aligned SIMD loads, which need addresses that
            // are multiples of 16.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(body) % 16, 0u);
        }
    }
    EXPECT_EQ(NovodexAllocator::GetMisalignedBlockCount(), 0u);
    // The actors are not released one by one, so the clean-up has to reclaim them for both counts
    // to return to the baseline.
    CleanupPhysics();
    EXPECT_EQ(NovodexAllocator::GetLiveBlockCount(), blocks);
    EXPECT_EQ(NovodexAllocator::GetLiveBytes(), bytes);
}

// The kit's memory that keeps released blocks for reuse (a scene's body and
// shape pools, the broadphase tree's spare nodes): a block handed out again
// after a marked record was released there is reported when lost, under the
// line that made it.
TEST(PhysicsKitMemory, UnderTheLeakCheckerABlockLostAfterAMarkedRecordIsReportedWhereItWasMade)
{
    if (!LeaksAreChecked())
        GTEST_SKIP() << "no leak checker in this build";
    // Static storage lets the lambdas below use the pool without capturing it, and keeps it alive
    // past the end of the test.
    static BulletObjectPool pool(48, 64);
    struct Case
    {
        const char* name;
        std::function<void*()> make;
        std::function<void(void*)> release;
    };
    // Each make lambda allocates on a line of its own, which is the place the leak report has to
    // name.
    const Case cases[] = {
        {"an object pool", [] { return pool.Allocate(); }, [](void* block) { pool.Free(block); }},
        {"the tree's spare nodes", [] { return NovodexAllocator::Allocate(sizeof(btDbvtNode), 16); },
         [](void* block) { NovodexAllocator::Free(block); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ExpectABlockLostAfterAMarkedRecordReportedWhereItWasMade(test.make, test.release);
    }
}

// In the build that poisons the pools a spare node of the broadphase tree is
// poisoned until it is handed out again.
TEST(PhysicsKitMemory, UnderPoisoningASpareTreeNodeIsPoisonedWhileItWaits)
{
    if (!kPoolsPoisoned)
        GTEST_SKIP() << "the pools poison their memory in the address-pools build only";
    void* node = NovodexAllocator::Allocate(sizeof(btDbvtNode), 16);
    ASSERT_NE(node, nullptr);
    NovodexAllocator::Free(node);
    // The state is read before the next allocation, because handing the block out again lifts the
    // poison.
    const bool poisonedWhileWaiting = IsAllPoisoned(node, sizeof(btDbvtNode));
    void* again = NovodexAllocator::Allocate(sizeof(btDbvtNode), 16);
    EXPECT_TRUE(poisonedWhileWaiting);
    // The same address must come back. Otherwise the check after it would look at a fresh block
    // and say nothing about reuse.
    EXPECT_EQ(again, node);
    EXPECT_TRUE(IsNonePoisoned(again, sizeof(btDbvtNode)));
    NovodexAllocator::Free(again);
}

// One body exists before the velocities are set and one is made after, so the setters must update
// existing bodies and new bodies must pick up the current values.
TEST_F(PhysicsTest, SleepVelocitiesReachEveryBodyAsBulletThresholds)
{
    PhysicsManager* manager = MakeManager();
    NxActor* before = DynamicBox(Vector3f(0, 5, 0), 0);
    manager->SetSleepVelocity(0.3F);
    manager->SetSleepAngularVelocity(0.4F);
    NxActor* after = DynamicBox(Vector3f(3, 5, 0), 0);
    for (NxActor* actor : {before, after})
    {
        EXPECT_FLOAT_EQ(BulletPhysicsSDK::GetBody(actor)->getLinearSleepingThreshold(), 0.3F);
        EXPECT_FLOAT_EQ(BulletPhysicsSDK::GetBody(actor)->getAngularSleepingThreshold(), 0.4F);
    }
}
