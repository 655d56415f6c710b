/*
 * Drives agents over a baked tile one simulated frame at a time and compares their state with the
 * Detour crowd's own record of them. The fixture creates the crowd manager, gives it the mesh and
 * then adds agents; each frame advances the game clock before the manager updates its agents. The
 * tests follow a destination from request to arrival, through stop bits, repathing, remaining
 * distance and the write-back to the transform. Several of them edit the crowd's entry directly to
 * reach states that are awkward to produce by walking. Turning is tested apart, by calling the
 * rotation step with chosen velocities and no crowd.
 */
#include "Runtime/NavMesh/NavMeshAgentState.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Stands for a yaw that has not been read yet, and for a remaining distance that cannot be told.
const float kInfinity = std::numeric_limits<float>::infinity();
const float kFrame = 1.0F / 30.0F;

Vector3f ToVector(const float* values)
{
    return Vector3f(values[0], values[1], values[2]);
}

// Leaves out y because the tests give heights of 0 while the baked surface lies slightly higher.
float HorizontalDistance(const Vector3f& a, const Vector3f& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class NavMeshAgentTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeNavMeshTestClasses(); }
    void SetUp() override
    {
        ASSERT_NE(m_Mesh.Get(), nullptr);
        CrowdManager::Create();
        // Has to precede MakeAgent: the crowd that agents join is expected to exist after this
        // call.
        GetCrowdManager()->SetNavMesh(m_Mesh.Get(), nullptr, false);
        ASSERT_NE(GetCrowdManager()->GetCrowd(), nullptr);
    }
    // Agents go first, while the manager and the crowd they joined still exist. The mesh is a
    // member and outlives both.
    void TearDown() override
    {
        for (TestAgentOwner* agent : m_Agents)
            DestroyAgentObject(*agent);
        CrowdManager::Destroy();
    }

    // Keeps a pointer to each agent so that TearDown can destroy it. Passing false leaves the
    // agent outside the crowd.
    TestAgentOwner& MakeAgent(const Vector3f& position, bool addToCrowd = true)
    {
        m_Agents.push_back(&MakeAgentObject(position));
        if (addToCrowd)
        {
            // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value.
            EXPECT_TRUE(m_Agents.back()->AddToCrowd());
        }
        return *m_Agents.back();
    }
    // Looks up the crowd's entry by the index the agent holds now, so the agent must already have
    // been added. The result is the live entry, and writes to it change what the agent sees.
    dtCrowdAgent& CrowdAgent(TestAgentOwner& agent)
    {
        return *GetCrowdManager()->GetCrowd()->getEditableAgent(agent.GetNavMeshAgentState().GetCrowdIndex());
    }
    void Frame(float seconds = kFrame)
    {
        // The clock moves first so that the update works with this frame's delta.
        m_Time.Frame(seconds);
        GetCrowdManager()->UpdateNavMeshAgents();
    }

    TestNavMesh m_Mesh{BakeTestTile()};
    TestGameTime m_Time;
    std::vector<TestAgentOwner*> m_Agents;
};

TEST_F(NavMeshAgentTest, WithAGameDeltaOfZeroAgentsNeitherMoveNorTurn)
{
    TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F));
    ASSERT_TRUE(agent.GetNavMeshAgentState().SetDestination(Vector3f(2.0F, 0.0F, -6.0F)));
    Transform& transform = agent.GetAgentTransform();
    const Vector3f position = transform.GetPosition();
    const Quaternionf rotation = transform.GetRotation();

    // Set after the destination, so the agent has somewhere to go and just the zero delta keeps it
    // in place.
    m_Time.Get().SetTimeScale(0.0F);
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame();
        // Confirms that the scale really gives a zero delta; otherwise the checks below would test
        // something else.
        ASSERT_EQ(m_Time.Get().GetDeltaTime(), 0.0F);
    }
    EXPECT_EQ(transform.GetPosition(), position);
    EXPECT_EQ(transform.GetRotation(), rotation);
    // The rotation step replaces an infinite yaw with the transform's heading, so infinity here
    // shows that no heading was taken over during the pause.
    EXPECT_EQ(agent.GetNavMeshAgentState().GetYaw(), kInfinity);
    EXPECT_EQ(HorizontalDistance(ToVector(CrowdAgent(agent).npos), position), 0.0F);
}

TEST_F(NavMeshAgentTest, AnAgentSentTenUnitsArrivesWithinItsStoppingDistanceAndStops)
{
    TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F));
    NavMeshAgentState& state = agent.GetNavMeshAgentState();
    state.SetStoppingDistance(0.5F);
    const Vector3f destination(2.0F, 0.0F, -6.0F);
    ASSERT_TRUE(state.SetDestination(destination));
    EXPECT_EQ(HorizontalDistance(state.GetDestination(), destination), 0.0F);

    int frames = 0;
    // The limit is 20 seconds of game time. Ten units at a speed of 3.5 take about three seconds,
    // so reaching it means the agent did not arrive.
    while ((state.GetFlags() & NavMeshAgentState::kStoppedAtDestination) == 0 && frames < 600)
    {
        Frame();
        ++frames;
    }
    ASSERT_LT(frames, 600);
    EXPECT_TRUE(state.IsHeld());
    // A held agent is stopped through its crowd parameters: with a maximum speed of 0 the crowd
    // brakes it.
    EXPECT_EQ(CrowdAgent(agent).params.maxSpeed, 0.0F);
    EXPECT_LT(state.GetRemainingDistance(), 0.5F);

    // Held, it slows to a standstill and keeps the stop bit.
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    // Two seconds after the stop the agent should have come to rest, so one more frame must not
    // move it measurably.
    const Vector3f rest = agent.GetAgentTransform().GetPosition();
    Frame();
    EXPECT_LT(HorizontalDistance(agent.GetAgentTransform().GetPosition(), rest), 1e-4F);
    // Measured after braking, so this also catches an agent that slides out of its stopping
    // distance.
    EXPECT_LT(HorizontalDistance(rest, destination), 0.5F);
    EXPECT_NE(state.GetFlags() & NavMeshAgentState::kStoppedAtDestination, 0);
    EXPECT_LT(dtVlen(CrowdAgent(agent).vel), 1e-3F);
}

TEST_F(NavMeshAgentTest, ResetPathClearsTheStopBitsAndTheTarget)
{
    TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F));
    NavMeshAgentState& state = agent.GetNavMeshAgentState();
    ASSERT_TRUE(state.SetDestination(Vector3f(2.0F, 0.0F, -6.0F)));
    EXPECT_NE(state.GetTargetReference(), -1);
    // Sets both stop bits by hand, which saves walking to the destination first.
    state.SetFlags(state.GetFlags() | NavMeshAgentState::kStoppedAtDestination | NavMeshAgentState::kStopRequested);

    state.ResetPath();
    // An exact comparison: the two stop bits are gone and the two update bits have survived.
    EXPECT_EQ(state.GetFlags(), NavMeshAgentState::kUpdatePosition | NavMeshAgentState::kUpdateRotation);
    // -1 means that there is no target.
    EXPECT_EQ(state.GetTargetReference(), -1);
    EXPECT_EQ(CrowdAgent(agent).targetState, DT_CROWDAGENT_TARGET_NONE);
}

TEST_F(NavMeshAgentTest, AStopRequestHoldsTheAgentUntilANewDestinationClearsIt)
{
    TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F));
    NavMeshAgentState& state = agent.GetNavMeshAgentState();
    ASSERT_TRUE(state.SetDestination(Vector3f(2.0F, 0.0F, -6.0F)));
    // The bit alone does not touch the crowd's parameters; the next frame applies it.
    state.SetFlags(state.GetFlags() | NavMeshAgentState::kStopRequested);
    Frame();
    EXPECT_TRUE(state.IsHeld());
    EXPECT_EQ(CrowdAgent(agent).params.maxSpeed, 0.0F);

    ASSERT_TRUE(state.SetDestination(Vector3f(2.0F, 0.0F, -5.0F)));
    Frame();
    EXPECT_FALSE(state.IsHeld());
    // The agent's speed comes back from its own setting, which the test has not changed, and not
    // from the crowd's zeroed value.
    EXPECT_EQ(CrowdAgent(agent).params.maxSpeed, 3.5F);
}

TEST_F(NavMeshAgentTest, SettingADestinationOnTheSamePolygonMovesTheTargetInPlace)
{
    TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F));
    NavMeshAgentState& state = agent.GetNavMeshAgentState();
    ASSERT_TRUE(state.SetDestination(Vector3f(-4.0F, 0.0F, -6.0F)));
    // Gives the crowd a frame to turn the request into a valid path; moving the target in place
    // needs one.
    Frame();
    ASSERT_EQ(CrowdAgent(agent).targetState, DT_CROWDAGENT_TARGET_VALID);
    const int reference = state.GetTargetReference();
    const int pathCount = CrowdAgent(agent).corridor.getPathCount();

    // A shift of 0.2 and 0.3 units, small enough to stay on the polygon, which the assertion on
    // the reference confirms.
    const Vector3f nearby(-4.2F, 0.0F, -6.3F);
    ASSERT_TRUE(state.SetDestination(nearby));
    ASSERT_EQ(state.GetTargetReference(), reference);
    // Kept the path: no new request, the corridor's end moved.
    EXPECT_EQ(CrowdAgent(agent).targetState, DT_CROWDAGENT_TARGET_VALID);
    EXPECT_EQ(CrowdAgent(agent).corridor.getPathCount(), pathCount);
    EXPECT_LT(HorizontalDistance(ToVector(CrowdAgent(agent).corridor.getTarget()), nearby), 1e-4F);
    // The target is held twice, as the corridor's end and as the agent's target position, and both
    // have to move together.
    EXPECT_LT(HorizontalDistance(ToVector(CrowdAgent(agent).targetPos), nearby), 1e-4F);
    EXPECT_LT(HorizontalDistance(state.GetDestination(), nearby), 1e-4F);
}

// The box's top is an island reached only over the off-mesh link; with links
// excluded from the agent's filter a path to it ends short on the plane.
class NavMeshAgentRepathTest : public NavMeshAgentTest, public testing::WithParamInterface<bool>
{
};

TEST_P(NavMeshAgentRepathTest, AutoRepathRequestsAgainWhenThePathEndsShortOfTheTarget)
{
    const bool autoRepath = GetParam();
    // Polygons that carry flag 1 become impassable for agents using filter 0, which rules out the
    // link.
    GetCrowdManager()->GetCrowd()->getEditableFilter(0)->setExcludeFlags(1);
    TestAgentOwner& agent = MakeAgent(Vector3f(-2.0F, 0.0F, -6.0F));
    NavMeshAgentState& state = agent.GetNavMeshAgentState();
    state.SetAutoRepath(autoRepath);
    // Far above the 8.5 units between start and island, so with repathing on the agent asks again
    // at once rather than after walking closer.
    state.SetRepathThreshold(100.0F);
    const Vector3f island(4.0F, 1.0F, 0.0F);
    ASSERT_TRUE(state.SetDestination(island));
    // The target is the island's polygon even though no path can reach it.
    const int islandPolygon = state.GetTargetReference();

    int partialFrames = 0;
    int requestedAgain = 0;
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame();
        const dtCrowdAgent& crowdAgent = CrowdAgent(agent);
        // A request made by the agent step: the crowd update handled every
        // request made before it.
        if (crowdAgent.targetState == DT_CROWDAGENT_TARGET_REQUESTING)
            ++requestedAgain;
        if (crowdAgent.targetState == DT_CROWDAGENT_TARGET_VALID && crowdAgent.partial)
        {
            ++partialFrames;
            // A partial path ends on some other polygon, the nearest the search could get to.
            EXPECT_NE(crowdAgent.corridor.getLastPoly(), dtPolyRef(islandPolygon));
        }
        EXPECT_EQ(state.GetTargetReference(), islandPolygon);
    }
    // With repathing on, a partial path is answered by a new request within the same frame, so a
    // valid partial path is not seen between frames. With it off, the partial path stays and
    // nothing is requested.
    if (autoRepath)
    {
        EXPECT_GT(requestedAgain, 0);
        EXPECT_EQ(partialFrames, 0);
    }
    else
    {
        EXPECT_EQ(requestedAgain, 0);
        EXPECT_GT(partialFrames, 0);
    }
    // The agent still reports the island as its destination, not the place where the path ends.
    EXPECT_LT(HorizontalDistance(state.GetDestination(), island), 1e-4F);
}

// Bool() supplies false and true, and the lambda names the two runs Off and On.
INSTANTIATE_TEST_SUITE_P(AutoRepath, NavMeshAgentRepathTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST_F(NavMeshAgentTest, RemainingDistanceIsStraightAndInfiniteShortOfThePathEnd)
{
    TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F));
    NavMeshAgentState& state = agent.GetNavMeshAgentState();
    ASSERT_TRUE(state.SetDestination(Vector3f(2.0F, 0.0F, -6.0F)));
    // The crowd computes the corners during its update, so there are none to measure before a
    // frame has run.
    Frame();
    dtCrowdAgent& crowdAgent = CrowdAgent(agent);
    ASSERT_GT(crowdAgent.ncorners, 0);
    // The end flag on the last corner means that the corners reach the end of the path, which
    // makes the distance known.
    ASSERT_NE(crowdAgent.cornerFlags[crowdAgent.ncorners - 1] & DT_STRAIGHTPATH_END, 0);
    EXPECT_FLOAT_EQ(state.GetRemainingDistance(),
                    dtVdist(crowdAgent.npos, &crowdAgent.cornerVerts[(crowdAgent.ncorners - 1) * 3]));

    // The corners as the library left them, then changed by hand.
    const float corner[3] = {crowdAgent.npos[0] + 3.0F, crowdAgent.npos[1], crowdAgent.npos[2] + 4.0F};
    // The corner is offset by 3 and 4, which gives a distance of 5, and the target by 2. The
    // different lengths show which point was measured.
    const float target[3] = {crowdAgent.npos[0], crowdAgent.npos[1], crowdAgent.npos[2] - 2.0F};
    // Offset 3 is the second corner, the last one when the count is 2.
    dtVcopy(&crowdAgent.cornerVerts[3], corner);
    dtVcopy(crowdAgent.targetPos, target);
    // A last corner with the end flag gives the distance to it, 5. With no corners a valid target
    // gives the distance to the target position, 2. The remaining combinations are infinite,
    // because the rest of the path is not known.
    const struct
    {
        int corners;
        unsigned char lastFlags;
        unsigned char targetState;
        float expected;
    } cases[] = {
        {2, DT_STRAIGHTPATH_END, DT_CROWDAGENT_TARGET_VALID, 5.0F},
        {2, 0, DT_CROWDAGENT_TARGET_VALID, kInfinity},
        {2, DT_STRAIGHTPATH_OFFMESH_CONNECTION, DT_CROWDAGENT_TARGET_VALID, kInfinity},
        {0, 0, DT_CROWDAGENT_TARGET_VALID, 2.0F},
        {0, 0, DT_CROWDAGENT_TARGET_WAITING_FOR_PATH, kInfinity},
        {0, 0, DT_CROWDAGENT_TARGET_NONE, kInfinity},
    };
    for (const auto& entry : cases)
    {
        // No frame runs between these writes and the check, as a crowd update would compute the
        // corners afresh.
        crowdAgent.ncorners = entry.corners;
        crowdAgent.cornerFlags[1] = entry.lastFlags;
        crowdAgent.targetState = entry.targetState;
        EXPECT_FLOAT_EQ(state.GetRemainingDistance(), entry.expected)
            << entry.corners << " corners, flags " << int(entry.lastFlags);
    }
}

TEST_F(NavMeshAgentTest, OperationsOutsideTheCrowdLogTheirTexts)
{
    // Passing false keeps the agent out of the crowd, which is what each call below has to notice.
    TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F), false);
    NavMeshAgentState& state = agent.GetNavMeshAgentState();
    LogCapture log;
    // The return value reports the failure as well as the log. ResetPath returns nothing, so the
    // log is its one sign.
    EXPECT_FALSE(state.SetDestination(Vector3f(2.0F, 0.0F, -6.0F)));
    state.ResetPath();
    EXPECT_EQ(state.GetRemainingDistance(), kInfinity);

    const std::vector<LoggedEntry> entries = log.Entries();
    // Fatal, because the entries are indexed below.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message,
              "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.");
    EXPECT_EQ(entries[1].message,
              "\"ResetPath\" can only be called on an active agent that has been placed on a NavMesh.");
    EXPECT_EQ(entries[2].message,
              "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.");
    for (const LoggedEntry& entry : entries)
        EXPECT_EQ(LogTypeFromMode(entry.mode), kLogTypeError) << entry.message;
}

TEST_F(NavMeshAgentTest, TheWriteBackUsesTheBaseOffsetAndDoesNotTellTheOwner)
{
    for (const float baseOffset : {0.0F, 0.5F})
    {
        // The first agent is still in the crowd during the second pass. Offsets 0 and 0.5 give
        // lanes at z = -6 and z = -4, so the two do not push each other aside.
        TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F + baseOffset * 4.0F));
        NavMeshAgentState& state = agent.GetNavMeshAgentState();
        state.SetBaseOffset(baseOffset);
        ASSERT_TRUE(state.SetDestination(Vector3f(2.0F, 0.0F, -6.0F + baseOffset * 4.0F)));
        // Counted just before the frame, so messages from the setup do not enter the comparison.
        const int ownerMessages = agent.m_TransformChangedMessages;
        const int probeMessages = GetProbe(agent).m_TransformChangedMessages;

        Frame();
        // The crowd's position lies on the mesh; the transform is raised above it by the base
        // offset.
        const Vector3f expected = ToVector(CrowdAgent(agent).npos) + Vector3f(0.0F, baseOffset, 0.0F);
        EXPECT_TRUE(CompareApproximately(agent.GetAgentTransform().GetPosition(), expected, 1e-5F)) << baseOffset;
        EXPECT_EQ(agent.m_TransformChangedMessages, ownerMessages) << baseOffset;
        // The position, then the rotation.
        EXPECT_EQ(GetProbe(agent).m_TransformChangedMessages, probeMessages + 2) << baseOffset;
        // The agent class does handle this message, so the unchanged count above is not explained
        // by a missing callback. Reacting to its own write-back would make the agent treat it as a
        // move from outside.
        EXPECT_TRUE(GetMessageHandler().HasMessageCallback(kClassIDNavMeshAgent, kOnTransformChanged.messageID));
    }
}

// UpdateRotation: the heading, the velocity, the angular speed and the time
// step, and the heading expected after.
struct TurningCase
{
    const char* name;
    // In radians about the y axis, with 0 facing +Z and pi/2 facing +X. Infinity stands for not
    // read yet.
    float yaw;
    float velocityX;
    float velocityZ;
    // In degrees per second, unlike the yaws.
    float angularSpeed;
    float dt;
    float expectedYaw;
};

class NavMeshAgentTurningTest : public testing::TestWithParam<TurningCase>
{
protected:
    static void SetUpTestSuite() { InitializeNavMeshTestClasses(); }
};

TEST_P(NavMeshAgentTurningTest, TurnsTowardTheVelocityAndSetsTheRotation)
{
    const TurningCase turning = GetParam();
    TestAgentOwner& agent = MakeAgentObject(Vector3f(0.0F, 0.0F, 0.0F));
    Transform& transform = agent.GetAgentTransform();
    // Facing along 0.5 rad: the heading read while the yaw is +infinity.
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.5F));
    NavMeshAgentState& state = agent.GetNavMeshAgentState();
    state.SetYaw(turning.yaw);
    state.SetAngularSpeed(turning.angularSpeed);

    // Called directly with a velocity and a time step, so neither a crowd nor a clock is needed.
    state.UpdateRotation(transform, turning.velocityX, turning.velocityZ, turning.dt);
    EXPECT_NEAR(state.GetYaw(), turning.expectedYaw, 1e-5F);
    const Quaternionf expected = AxisAngleToQuaternion(Vector3f::yAxis, turning.expectedYaw);
    const Quaternionf rotation = transform.GetRotation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(Dot(rotation, expected)), 1.0F, 1e-6F);
    // This fixture keeps no list of agents, so the test destroys its own.
    DestroyAgentObject(agent);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavMeshAgentTurningTest,
                         testing::Values(
                             // Facing +Z, moving along +X: min(pi/2 * (1 + 1), 120 degrees) * 0.1.
                             TurningCase{"TowardPlusX", 0.0F, 1.0F, 0.0F, 120.0F, 0.1F, 0.20943952F},
                             TurningCase{"YawReadFromTheTransform", kInfinity, 0.0F, 0.0F, 120.0F, 0.1F, 0.5F},
                             // s^2 = 0.0009: no turn, but the rotation is set from the heading.
                             TurningCase{"TooSlowToTurn", 0.3F, 0.03F, 0.0F, 120.0F, 0.1F, 0.3F},
                             // Delta pi + 0.1 wraps to -pi + 0.1: a turn the other way, by
                             // min(|delta| * 2, 720 degrees) * 0.1.
                             TurningCase{"WrapsPastPi", -0.2F, std::sin(kPI - 0.1F), std::cos(kPI - 0.1F), 720.0F, 0.1F,
                                         -0.2F - 2.0F * (kPI - 0.1F) * 0.1F},
                             // A step larger than the turn ends at the target.
                             TurningCase{"StopsAtTheTarget", 0.0F, 1.0F, 0.0F, 7200.0F, 1.0F, kPI / 2.0F}),
                         [](const testing::TestParamInfo<TurningCase>& info) { return std::string(info.param.name); });
} // namespace
