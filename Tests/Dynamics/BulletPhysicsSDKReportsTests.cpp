#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{
const float kReportStep = 0.02F;
const Vector3f kReportBoxHalf(0.5F, 0.5F, 0.5F);

// A kit and scene of their own whose report objects write every report, with
// actors and shapes named by the order the scene made them.
class ReportingWorld : public NxUserTriggerReport, public NxUserContactReport
{
public:
    explicit ReportingWorld(bool walkEveryPair)
    {
        m_Kit = BulletPhysicsSDK::Create(0x02080300, NxPhysicsSDKDesc());
        NxSceneDesc sceneDesc;
        sceneDesc.flags = 0;
        m_Scene = m_Kit->createScene(sceneDesc);
        m_Kit->setGravity(m_Scene, Vector3f(0, -9.81F, 0));
        m_Kit->setTiming(m_Scene, 1.0F, 8, kNxTimingVariable);
        const UInt32 groupFlags[3] = {0, 6, 14};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                m_Kit->setActorGroupPairFlags(m_Scene, a, b, groupFlags[a] | groupFlags[b]);
        m_Kit->setUserTriggerReport(m_Scene, this);
        m_Kit->setUserContactReport(m_Scene, this);
        BulletPhysicsSDK::SetReportsWalkEveryPair(m_Scene, walkEveryPair);
    }
    ~ReportingWorld() override { m_Kit->release(); }
    ReportingWorld(const ReportingWorld&) = delete;
    ReportingWorld& operator=(const ReportingWorld&) = delete;

    // An actor of boxes (half extents, local position, trigger) in actor
    // group group; dynamic unless static is asked for.
    struct Box
    {
        Vector3f halfExtents;
        Vector3f localPosition;
        bool trigger;
    };
    NxActor* Make(const Vector3f& position, const std::vector<Box>& boxes, bool dynamic, UInt16 group,
                  UInt32 bodyFlags = 0)
    {
        std::vector<NxBoxShapeDesc> descs(boxes.size());
        NxActorDesc actor;
        for (std::size_t index = 0; index < boxes.size(); ++index)
        {
            descs[index].dimensions = boxes[index].halfExtents;
            descs[index].localPosition = boxes[index].localPosition;
            descs[index].flags = boxes[index].trigger ? kNxShapeTriggerFlags : 0;
            actor.shapes.push_back(&descs[index]);
        }
        NxBodyDesc body;
        body.flags = bodyFlags;
        body.solverIterationCount = 6;
        if (dynamic)
            actor.body = &body;
        actor.globalPosition = position;
        NxActor* made = m_Kit->createActor(m_Scene, actor);
        m_Kit->setActorGroup(made, group);
        m_Names[made] = int(m_Names.size());
        for (int index = 0; index < m_Kit->getNbShapes(made); ++index)
            m_Names[m_Kit->getShape(made, index)] = int(m_Names.size());
        m_Actors.push_back(made);
        return made;
    }

    void Step(float seconds = kReportStep)
    {
        ++m_Step;
        m_Kit->simulate(m_Scene, seconds);
    }

    // ReportTrigger and ReportContactPair, one line each.
    void ReportTrigger(NxShape* triggerShape, NxShape* otherShape, int status) override
    {
        m_Lines.push_back(Format("%d trigger %d %d status %d", m_Step, Name(triggerShape), Name(otherShape), status));
    }
    void ReportContactPair(const NxContactPair& pair, UInt32 events) override
    {
        std::string line = Format("%d contact %d %d events %u force %.9g %.9g %.9g friction %.9g %.9g %.9g", m_Step,
                                  Name(pair.actors[0]), Name(pair.actors[1]), unsigned(events), pair.sumNormalForce.x,
                                  pair.sumNormalForce.y, pair.sumNormalForce.z, pair.sumFrictionForce.x,
                                  pair.sumFrictionForce.y, pair.sumFrictionForce.z);
        for (const NxContactShapePair& shapes : pair.shapePairs)
        {
            line += Format(" | shapes %d %d flags %u", Name(shapes.shapes[0]), Name(shapes.shapes[1]),
                           unsigned(shapes.flags));
            for (const NxContactPatch& patch : shapes.patches)
                line += Format(" (%.9g %.9g %.9g / %.9g %.9g %.9g)", patch.point.x, patch.point.y, patch.point.z,
                               patch.normal.x, patch.normal.y, patch.normal.z);
        }
        m_Lines.push_back(line);
    }

    PhysicsSDK& Kit() { return *m_Kit; }
    NxScene* Scene() { return m_Scene; }
    NxActor* Actor(std::size_t index) { return m_Actors[index]; }
    const std::vector<std::string>& Lines() const { return m_Lines; }
    int CountAwake()
    {
        int awake = 0;
        for (NxActor* actor : m_Actors)
            awake += actor != nullptr && m_Kit->isDynamic(actor) && !m_Kit->isSleeping(actor) ? 1 : 0;
        return awake;
    }
    void Forget(std::size_t index) { m_Actors[index] = nullptr; }

private:
    int Name(const void* object) const
    {
        const auto found = m_Names.find(object);
        return found != m_Names.end() ? found->second : -1;
    }

    PhysicsSDK* m_Kit = nullptr;
    NxScene* m_Scene = nullptr;
    std::vector<NxActor*> m_Actors;
    std::map<const void*, int> m_Names;
    std::vector<std::string> m_Lines;
    int m_Step = 0;
};

// The scene both worlds play: a pile of columns (some inside a static
// trigger volume) that falls, settles and sleeps, a compound body, a body
// with a trigger child, and later a kinematic sweep, a body hung asleep in
// the air and woken by another falling onto it, a kinematic trigger passing
// through sleeping boxes, slow boxes meeting walls as they fall asleep, a
// launched box waking the
// pile, pushes, a body turned kinematic and back, steps of two substeps,
// released shapes and actors, changed report groups, a shape turned into a
// trigger and collisions switched off and on.
void PlayScene(ReportingWorld& world)
{
    world.Make(Vector3f(0, -0.5F, 0), {{Vector3f(20, 0.5F, 20), Vector3f(0, 0, 0), false}}, false, 0);
    world.Make(Vector3f(3, 1, 0), {{Vector3f(1.2F, 1, 1.2F), Vector3f(0, 0, 0), true}}, false, 0);
    for (int column = 0; column < 9; ++column)
        for (int level = 0; level < 3; ++level)
            world.Make(Vector3f(float(column % 3) * 3.0F - 3.0F + 0.03F * float(level), 0.6F + 1.1F * float(level),
                                float(column / 3) * 3.0F - 3.0F),
                       {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true, UInt16((column + level) % 3));
    const std::size_t compound = 29;
    world.Make(Vector3f(-7, 3, 0),
               {{kReportBoxHalf, Vector3f(-0.5F, 0, 0), false}, {kReportBoxHalf, Vector3f(0.6F, 0.2F, 0), false}}, true,
               2);
    world.Make(Vector3f(7, 4, 0),
               {{kReportBoxHalf, Vector3f(0, 0, 0), false}, {Vector3f(1, 1, 1), Vector3f(0, 0, 0), true}}, true, 2);
    const std::size_t kinematic = 31;
    world.Make(Vector3f(-9, 2.8F, 0), {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true, 2, kNxBodyKinematic);
    const std::size_t hung = 32;
    world.Make(Vector3f(0, 8, 8), {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true, 2);
    // A kinematic trigger: it wakes nothing it passes through.
    const std::size_t kinematicTrigger = 33;
    world.Make(Vector3f(-9, 0.6F, -3), {{Vector3f(0.8F, 0.8F, 0.8F), Vector3f(0, 0, 0), true}}, true, 2,
               kNxBodyKinematic);

    // Slow boxes drifting without gravity towards walls of their own: some
    // meet theirs in the step they fall asleep.
    for (int drifter = 0; drifter < 16; ++drifter)
    {
        const float z = 12.0F + 2.0F * float(drifter);
        world.Make(Vector3f(1.0F + 0.19F + 0.004F * float(drifter), 5, z), {{kReportBoxHalf, Vector3f(0, 0, 0), false}},
                   false, 0);
        NxActor* box =
            world.Make(Vector3f(0, 5, z), {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true, 2, kNxBodyDisableGravity);
        world.Kit().setLinearVelocity(box, Vector3f(0.5F, 0, 0));
    }

    for (int step = 1; step <= 460; ++step)
    {
        PhysicsSDK& kit = world.Kit();
        if (step == 10)
            kit.putToSleep(world.Actor(hung));
        if (step >= 150 && step < 250)
            kit.moveGlobalPosition(world.Actor(kinematic), Vector3f(-9 + 0.18F * float(step - 150), 2.8F, 0));
        if (step >= 120 && step < 300)
            kit.moveGlobalPosition(world.Actor(kinematicTrigger), Vector3f(-9 + 0.1F * float(step - 120), 0.6F, -3));
        if (step == 200)
            world.Make(Vector3f(0, 10, 8), {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true, 2);
        if (step == 260)
            kit.setLinearVelocity(world.Actor(20), Vector3f(0, 0, -6));
        if (step == 300)
            kit.addForce(world.Actor(5), Vector3f(3, 0, 0), kNxImpulse, true);
        if (step == 320)
            kit.raiseBodyFlag(world.Actor(8), kNxBodyKinematic);
        if (step == 330)
            kit.clearBodyFlag(world.Actor(8), kNxBodyKinematic);
        if (step == 340)
            kit.setTiming(world.Scene(), 0.01F, 8, kNxTimingVariable);
        if (step == 345)
            kit.setTiming(world.Scene(), 1.0F, 8, kNxTimingVariable);
        if (step == 380)
            kit.releaseShape(world.Actor(compound), kit.getShape(world.Actor(compound), 1));
        if (step == 390)
        {
            kit.releaseActor(world.Actor(14));
            world.Forget(14);
        }
        if (step == 400)
        {
            kit.setActorGroup(world.Actor(11), 2);
            kit.setActorGroup(world.Actor(12), 0);
        }
        if (step == 410)
            kit.setShapeFlag(kit.getShape(world.Actor(17), 0), kNxShapeTriggerFlags, true);
        if (step == 420)
            kit.raiseActorFlag(world.Actor(23), kNxActorDisableCollision);
        if (step == 430)
            kit.clearActorFlag(world.Actor(23), kNxActorDisableCollision);
        world.Step();
    }
}

// The reports walk only the pairs Bullet processed in a step (and every
// pair after a wake); walking every pair in every step instead reports the
// same events of the same pairs with the same contacts, in the same order,
// through a scene that sleeps, wakes in every way the kit knows and changes
// its actors.
TEST_F(PhysicsTest, ReportsOfTheAwakePairsAreWhatWalkingEveryPairReports)
{
    ReportingWorld everyPair(true);
    ReportingWorld awakePairs(false);
    PlayScene(everyPair);
    PlayScene(awakePairs);

    const std::vector<std::string>& expected = everyPair.Lines();
    const std::vector<std::string>& actual = awakePairs.Lines();
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    EXPECT_EQ(expected.size(), actual.size());
    if (mismatch.first != expected.end() || mismatch.second != actual.end())
        ADD_FAILURE() << "first difference: every pair \""
                      << (mismatch.first != expected.end() ? *mismatch.first : std::string("(end)"))
                      << "\", awake pairs \""
                      << (mismatch.second != actual.end() ? *mismatch.second : std::string("(end)")) << "\"";

    // The scene does what it is for: the pile rests in between, and every
    // kind of report happens.
    auto count = [&](const char* text)
    {
        return std::count_if(expected.begin(), expected.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_GT(count("events 10 "), 10);
    EXPECT_GT(count("events 8 "), 100);
    EXPECT_GT(count("events 4 "), 3);
    EXPECT_GT(count("status 1"), 3);
    EXPECT_GT(count("status 4"), 10);
    EXPECT_GT(count("status 2"), 0);
}

// Sleeping bodies report nothing new, and a step of a pile at rest walks
// none of its pairs: its reports stop until something wakes it.
TEST_F(PhysicsTest, APileAtRestReportsNothingUntilABoxWakesIt)
{
    ReportingWorld world(false);
    world.Make(Vector3f(0, -0.5F, 0), {{Vector3f(20, 0.5F, 20), Vector3f(0, 0, 0), false}}, false, 2);
    for (int level = 0; level < 4; ++level)
        world.Make(Vector3f(0.02F * float(level), 0.6F + 1.1F * float(level), 0),
                   {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true, 2);
    for (int step = 0; step < 300 && world.CountAwake() > 0; ++step)
        world.Step();
    ASSERT_EQ(world.CountAwake(), 0);
    const std::size_t reported = world.Lines().size();
    for (int step = 0; step < 50; ++step)
        world.Step();
    EXPECT_EQ(world.Lines().size(), reported);

    world.Kit().addForce(world.Actor(4), Vector3f(0, 0, 2), kNxImpulse, true);
    world.Step();
    // The stack wakes with its top box: the touching pairs continue.
    EXPECT_GE(std::count_if(world.Lines().begin() + std::ptrdiff_t(reported), world.Lines().end(),
                            [](const std::string& line) { return line.find("events 8 ") != std::string::npos; }),
              4);
}

// A touching pair whose groups report nothing is still remembered: moved to
// a reporting group while it touches, it goes on (Stay, no Enter) with every
// point its manifold holds.
TEST_F(PhysicsTest, ASilentTouchIsRememberedAndReportsAllItsPointsOnceItsGroupReports)
{
    ReportingWorld world(false);
    world.Make(Vector3f(0, -0.5F, 0), {{Vector3f(20, 0.5F, 20), Vector3f(0, 0, 0), false}}, false, 0);
    NxActor* box = world.Make(Vector3f(0, 0.5F, 0), {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true, 0);
    world.Kit().setLinearVelocity(box, Vector3f(1, 0, 0));
    for (int step = 0; step < 5; ++step)
        world.Step();
    ASSERT_TRUE(world.Lines().empty());
    ASSERT_FALSE(world.Kit().isSleeping(box));

    world.Kit().setActorGroup(box, 2);
    world.Step();
    ASSERT_EQ(world.Lines().size(), 1U);
    const std::string& line = world.Lines()[0];
    EXPECT_NE(line.find("contact 2 0 events 8 "), std::string::npos) << line;
    const int points = BulletPhysicsSDK::CountContactPoints(world.Scene());
    EXPECT_GE(points, 3);
    EXPECT_EQ(std::count(line.begin(), line.end(), '('), points) << line;
}

// Eight boxes rest on a floor while eighty boxes without gravity meet a row
// of eighty blocks, one pair at a time, each box each block once: thousands
// of touches start and end under keys never seen before, a handful at once.
// Once each box has met a few blocks, the heap stays as it is: the pairs'
// memory is that of the most pairs at once, not of every pair seen.
TEST_F(PhysicsTest, TouchesUnderEverNewKeysDoNotGrowTheReportsMemory)
{
    ReportingWorld world(false);
    PhysicsSDK& kit = world.Kit();
    world.Make(Vector3f(0, -0.5F, -20), {{Vector3f(20, 0.5F, 2), Vector3f(0, 0, 0), false}}, false, 0);
    for (int resting = 0; resting < 8; ++resting)
        world.Make(Vector3f(-14 + 4 * float(resting), 0.5F, -20), {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true,
                   0);
    const int kSide = 80;
    const auto parked = [](int box) { return Vector3f(3 * float(box), 20, 10); };
    std::vector<NxActor*> boxes;
    for (int index = 0; index < kSide; ++index)
    {
        world.Make(Vector3f(3 * float(index), 0, 0), {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, false, 0);
        boxes.push_back(
            world.Make(parked(index), {{kReportBoxHalf, Vector3f(0, 0, 0), false}}, true, 0, kNxBodyDisableGravity));
    }
    for (int step = 0; step < 300 && world.CountAwake() > 0; ++step)
        world.Step();
    ASSERT_EQ(world.CountAwake(), 0);
    const int restingPoints = BulletPhysicsSDK::CountContactPoints(world.Scene());
    ASSERT_GE(restingPoints, 8 * 4);

    // A box put onto a block touches it for a step; put back, it touches
    // nothing the next step.
    int missed = 0;
    const auto meet = [&](int box, int block)
    {
        NxActor* actor = boxes[std::size_t(box)];
        kit.setGlobalPosition(actor, Vector3f(3 * float(block), 0.995F, 0));
        kit.wakeUp(actor, 0.4F);
        world.Step();
        missed += BulletPhysicsSDK::CountContactPoints(world.Scene()) > restingPoints ? 0 : 1;
        kit.setGlobalPosition(actor, parked(box));
        kit.setLinearVelocity(actor, Vector3f(0, 0, 0));
        kit.setAngularVelocity(actor, Vector3f(0, 0, 0));
        kit.wakeUp(actor, 0.4F);
        world.Step();
        missed += BulletPhysicsSDK::CountContactPoints(world.Scene()) == restingPoints ? 0 : 1;
    };
    const int kFirstBlocks = 10;
    for (int box = 0; box < kSide; ++box)
        for (int block = 0; block < kFirstBlocks; ++block)
            meet(box, block);
    const std::int64_t heap = HeapBytesInUse();
    for (int box = 0; box < kSide; ++box)
        for (int block = kFirstBlocks; block < kSide; ++block)
            meet(box, block);
    const std::int64_t grown = HeapBytesInUse() - heap;
    EXPECT_EQ(missed, 0);
    EXPECT_LT(grown, 64 * 1024);
    EXPECT_TRUE(world.Lines().empty());
}
} // namespace
