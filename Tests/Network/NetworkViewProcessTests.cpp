// Network views across processes: a server and three clients, each a fresh
// process of this binary running the engine on the same small scene (a
// transform the server moves, a rigid body it moves, an object that never
// moves), over 127.0.0.1. The third client joins late.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Network/Support/FreshProcesses.h"
#include "Tests/Network/Support/ManagerDriving.h"
#include "Tests/Network/Support/RecordedLog.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace NetworkTestDriving;
using namespace NetworkTestLog;

namespace
{
// The limit of each wait for another process; a wait that runs out fails its ASSERT_TRUE and ends
// that process's part.
constexpr double kProcessWait = 60.0;

// Pointers to what the helpers move and compare; it owns none of it. StartProcess fills in
// network, MakeScene the rest.
struct Scene
{
    NetworkManager* network = nullptr;
    Transform* mover = nullptr;
    Rigidbody* body = nullptr;
    Transform* still = nullptr;
};

// The object must have been created with a NetworkView, because the component found is used
// unchecked. The scene ID has to be the same in each process, as it is what ties a view to its
// counterpart.
NetworkView& ViewOn(Orvex::GameObject& object, Orvex::Component& observed, UInt32 sceneID)
{
    NetworkView& view = *static_cast<NetworkView*>(object.FindComponent(kClassIDNetworkView));
    view.SetObserved(&observed);
    EXPECT_TRUE(view.SetViewID(NetworkViewID::Scene(sceneID, 0)));
    return view;
}

// The same three views in every process.
void MakeScene(Scene& scene)
{
    Orvex::GameObject& mover = CreateGameObject("mover", {"Transform", "NetworkView"});
    Orvex::GameObject& body = CreateGameObject("body", {"Transform", "Rigidbody", "NetworkView"});
    Orvex::GameObject& still = CreateGameObject("still", {"Transform", "NetworkView"});
    scene.mover = mover.QueryTransform();
    scene.body = static_cast<Rigidbody*>(body.FindComponent(kClassIDRigidbody));
    // Without gravity the body's motion comes from the positions and velocities it is given, so it
    // can settle on the server's final values.
    scene.body->SetUseGravity(false);
    scene.still = still.QueryTransform();
    // Placed alike in all processes before any connection, so this view never changes, yet it
    // still owes the late joiner a full state.
    scene.still->SetLocalTRS(Vector3f(7, 8, 9), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    ViewOn(mover, *scene.mover, 1);
    ViewOn(body, *scene.body, 2);
    ViewOn(still, *scene.still, 3);
}

Scene StartProcess()
{
    Scene scene;
    EXPECT_TRUE(StartPlayer(DefaultDataFolder()));
    NetworkManager::SetBindAddress("127.0.0.1");
    // Recording has to be on before the network starts, since the server's checks later count
    // messages in gLog.
    SetLogPreprocessCallback(&RecordLog);
    scene.network = &GetNetworkManager();
    // Every frame is a send pass.
    scene.network->SetSendRate(1.0e6F);
    return scene;
}

// Step n of the server's motion; small steps too, so that the deltas'
// accumulation below the largest ignored difference is exercised.
void Move(Scene& scene, int step)
{
    const float t = float(step);
    // The quaternion turns by twice this angle about Y, so 0.1 radians a step, and its length
    // stays 1.
    const float angle = 0.05F * t;
    scene.mover->SetLocalTRS(Vector3f(0.5F * t, 1.0F + 0.000004F * t, 2), Quaternionf(0, std::sin(angle), 0, std::cos(angle)),
                             Vector3f(1, 1, 1));
    // The velocity equals the change of position per step: at step 4 the body is at (-4, 3, 1), at
    // step 5 at (-5, 3, 1.25).
    scene.body->SetPosition(Vector3f(-t, 3, 0.25F * t));
    scene.body->SetVelocity(Vector3f(-1, 0, 0.25F));
}

// Counts by send passes rather than frames: it runs frames until the time of the last send
// changes, so that each call covers a pass.
void RunPass(NetworkManager& network)
{
    const double before = network.GetLastSendTime();
    EXPECT_TRUE(RunFrames(network, {}, [&] { return network.GetLastSendTime() != before; }));
}

// Sixteen values: the mover's position and rotation, the body's position and velocity, then the
// still object's position. The order must match kTolerances, entry for entry, and both sides of
// the comparison use it.
std::vector<float> ValuesOf(const Scene& scene)
{
    const Vector3f position = scene.mover->GetLocalPosition();
    const Quaternionf rotation = scene.mover->GetLocalRotation();
    const Vector3f bodyPosition = scene.body->GetPosition();
    const Vector3f velocity = scene.body->GetVelocity();
    const Vector3f still = scene.still->GetLocalPosition();
    return {position.x,     position.y,     position.z,     rotation.x, rotation.y, rotation.z, rotation.w,
            bodyPosition.x, bodyPosition.y, bodyPosition.z, velocity.x, velocity.y, velocity.z, still.x,
            still.y,        still.z};
}

// The largest ignored difference of each value above.
const std::vector<float> kTolerances = {kPositionMaxDelta, kPositionMaxDelta, kPositionMaxDelta, kRotationMaxDelta,
                                        kRotationMaxDelta, kRotationMaxDelta, kRotationMaxDelta, kPositionMaxDelta,
                                        kPositionMaxDelta, kPositionMaxDelta, kPositionMaxDelta, kPositionMaxDelta,
                                        kPositionMaxDelta, kPositionMaxDelta, kPositionMaxDelta, kPositionMaxDelta};

std::string Text(const std::vector<float>& values)
{
    // Nine significant digits are enough for a float to come back unchanged when the client parses
    // the text.
    std::ostringstream text;
    text.precision(9);
    for (float value : values)
        text << value << ' ';
    return text.str();
}

// Both lists must have the length of kTolerances; RunClient checks that before calling.
bool Within(const std::vector<float>& values, const std::vector<float>& expected)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Written as a negated "less than" so that a NaN counts as a difference.
        if (!(std::fabs(values[i] - expected[i]) < kTolerances[i]))
            return false;
    }
    return true;
}

// Asks with a wait of 0.0, which lets it serve as the condition of a loop that has to keep the
// network running.
bool Published(const std::string& key)
{
    std::string value;
    return WaitForFreshProcessValue(key, value, 0.0);
}

// The server's initial-state sends of a view logged since the log was
// cleared.
int InitialSends(const std::string& viewText)
{
    int count = 0;
    // Each entry that holds both texts adds 1. The quotes around the ID make it match as a whole,
    // not as part of a longer one.
    for (const LogEntry& entry : gLog)
        count += entry.message.find("Sending generic initial state update") != std::string::npos &&
                 entry.message.find("'" + viewText + "'") != std::string::npos;
    return count;
}

// The processes keep step through published keys: port, late, final, synced-N, done and left-N, in
// that order. Each side waits for the other's key before it goes on.
void RunServer()
{
    Scene scene = StartProcess();
    NetworkManager& network = *scene.network;
    // Port 0 lets the system choose a free one; the real number is read back with GetPort and
    // published, only after the scene exists.
    ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
    MakeScene(scene);
    PublishToFreshProcesses("port", std::to_string(network.GetPort()));
    // Only the first two clients can arrive here, as the third waits for the late key.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            network.NetworkUpdate();
            return network.GetPlayers().size() == 2;
        },
        kProcessWait));
    int step = 0;
    for (; step < 20; ++step)
    {
        Move(scene, step);
        RunPass(network);
    }

    // The late joiner: every view's one full state goes to it alone.
    network.SetDebugLevel(2);
    // Drops what was logged for the first two clients. This must come before the late key is
    // published, or a send to the third could be lost from the count.
    gLog.clear();
    PublishToFreshProcesses("late", "1");
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // Motion goes on while the third client joins, so its full states are sent amid
            // ordinary changes.
            Move(scene, step++);
            RunPass(network);
            return network.GetPlayers().size() == 3;
        },
        kProcessWait));
    // Further passes after the join would expose a full state sent a second time, which would
    // raise the count above 1.
    for (int more = 0; more < 20; ++more)
    {
        Move(scene, step++);
        RunPass(network);
    }
    network.SetDebugLevel(0);
    for (const char* view : {"SceneID: 1 Level Prefix: 0", "SceneID: 2 Level Prefix: 0", "SceneID: 3 Level Prefix: 0"})
        EXPECT_EQ(InitialSends(view), 1) << view << "\n" << LogText();
    EXPECT_FALSE(LogContains("Failed to send")) << LogText();

    // Nothing moves any more: the clients reach the final values, and from
    // then on no state message leaves the server.
    scene.body->SetVelocity(Vector3f(0, 0, 0));
    // Taken after the velocity is set to zero, so the clients are asked to match the resting
    // state.
    PublishToFreshProcesses("final", Text(ValuesOf(scene)));
    // The server has to go on running frames here, since the last changes may still have to be
    // sent.
    ASSERT_TRUE(RunFrames(network, {}, [&] { return Published("synced-1") && Published("synced-2") && Published("synced-3"); }));
    // The baseline is read only once all three clients report the final values; twenty more passes
    // must not raise it.
    const UInt64 sent = network.GetPeer().GetStatistics().messagesSent;
    for (int pass = 0; pass < 20; ++pass)
        RunPass(network);
    EXPECT_EQ(network.GetPeer().GetStatistics().messagesSent, sent);
    // Published after the count is checked, so the clients are still connected during the silent
    // passes.
    PublishToFreshProcesses("done", "1");
    ASSERT_TRUE(RunFrames(network, {}, [&] { return Published("left-1") && Published("left-2") && Published("left-3"); }));
}

void RunClient(int index, bool late)
{
    std::string value;
    // Waits before the engine is started, so nothing of this process reaches the server until its
    // first twenty steps are over.
    if (late)
    {
        ASSERT_TRUE(WaitForFreshProcessValue("late", value, kProcessWait));
    }
    std::string port;
    ASSERT_TRUE(WaitForFreshProcessValue("port", port, kProcessWait));
    Scene scene = StartProcess();
    NetworkManager& network = *scene.network;
    // The views exist before the server's first states can arrive; scene
    // views are the server's.
    MakeScene(scene);
    ASSERT_EQ(network.Connect("127.0.0.1", std::stoi(port), ""), 0);
    ASSERT_TRUE(RunFrames(network, {}, [&] { return network.IsClient(); }));
    EXPECT_TRUE(network.FindView(NetworkViewID::Scene(1, 0))->GetOwnerAddress().IsUnassigned());
    std::string finalText;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // The network is updated between looks at the key, so states keep being received while
            // the server is still moving things.
            network.NetworkUpdate();
            return WaitForFreshProcessValue("final", finalText, 0.0);
        },
        kProcessWait));
    std::vector<float> expected;
    std::istringstream values(finalText);
    for (float number; values >> number;)
        expected.push_back(number);
    // Within indexes both lists by position, so a short or garbled text must stop the test here.
    ASSERT_EQ(expected.size(), kTolerances.size());
    // A mismatch is recorded without leaving the function, so the synced key is still published
    // and the server does not wait for it in vain.
    EXPECT_TRUE(RunFrames(network, {}, [&] { return Within(ValuesOf(scene), expected); }))
        << "client " << index << ": " << Text(ValuesOf(scene)) << "\nserver: " << finalText;
    PublishToFreshProcesses("synced-" + std::to_string(index), "1");
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            network.NetworkUpdate();
            return Published("done");
        },
        kProcessWait));
    // Leaves only after done, and before left-N is published, which the server awaits before it
    // ends.
    network.Disconnect(200);
    PublishToFreshProcesses("left-" + std::to_string(index), "1");
}
} // namespace

// The indexes 1 to 3 form the key names the server waits for, so they must stay distinct and match
// RunServer.
TEST(NetworkViewProcessTest, AServerAndThreeClientsKeepMovingObjectsInStepAndALateJoinerGetsOneFullState)
{
    RunInFreshProcesses({[] { RunServer(); }, [] { RunClient(1, false); }, [] { RunClient(2, false); },
                         [] { RunClient(3, true); }},
                        240);
}
