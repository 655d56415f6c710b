// The scene utilities in the bench: the particle fader's fade-out and
// restore, the streamed loader's four ways to load a level of the build and
// its polling for a level outside it, the additive loader, the render queue
// setters, the sign-in button and the debug message.
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/GameCenterSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs scene components inside the game bench and judges them by what they leave behind: particle
// colours, journal entries, the loaded level's name, render queues, service calls and log lines. A
// test builds its objects through a call on the scene class named here, steps frames so the
// components can act, and reads the state back as text or from engine objects looked up by id. The
// journal is shared within a bench run, so a test that waits for a level's entry empties it first.
const char kLoaderScenes[] = "SceneLoaderScenes";
// The journal entry of the bench level "LevelBar" (level 4) waking.
const char kBarAwake[] = "LevelBar Marker.awake";

// The journal of the frames until it has an entry: background loads finish
// on the loading thread.
std::string JournalOnceLoaded(GameBench& bench)
{
    std::string journal;
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value. If the
    // wait runs out, the empty text also fails the caller's comparison.
    EXPECT_TRUE(bench.RunFramesUntil(
        [&]
        {
            // Taking the journal empties it, so the pieces are added up here. The wait ends at the
            // first entry; a second load in a later frame would show up only in the caller's next
            // TakeJournal.
            journal += bench.TakeJournal();
            return !journal.empty();
        }));
    return journal;
}

bool Plays(GameBench& bench, const char* name)
{
    const int id = bench.Value<int>(kLoaderScenes, "SystemID", {GameBench::String(name)});
    ParticleSystem* system = ObjectAsClass<ParticleSystem>(Object::IDToPointer(id));
    // Both flags are needed: a system whose emission was stopped can still be marked as playing
    // while its last particles live. A null system counts as not playing.
    return system != nullptr && system->GetState().playing && !system->GetState().stopEmission;
}

std::string FaderSystemsPlaying(GameBench& bench)
{
    std::string text;
    // Each entry ends in a space, the last one too, so the expected texts must keep their trailing
    // space.
    for (const char* name : {"A", "A Child", "B"})
        text += std::string(name) + (Plays(bench, name) ? " plays " : " stopped ");
    return text;
}

// The render queues of the materials of the ids in the text.
std::string QueuesOf(const std::string& ids)
{
    std::istringstream in(ids);
    std::string text;
    int id = 0;
    // Queues come out in the order of the ids, which lets callers compare by position. A null
    // material gives "none" instead of dropping out and shifting the rest.
    while (in >> id)
    {
        Orvex::Material* material = ObjectAsClass<Orvex::Material>(Object::IDToPointer(id));
        text += (text.empty() ? "" : " ") + (material != nullptr ? std::to_string(material->GetActualRenderQueue()) : "none");
    }
    return text;
}

// The fade scales the captured colours linearly down to clear, and Restore must bring back those
// captured values, not the faded ones it finds.
TEST(ParticleFaderTest, FadesOutToClearAndStopsThenRestoresTheCapturedColoursAFrameLater)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Call(kLoaderScenes, "Fader");
            bench.StepFrames(1);
            // The start colours as the systems keep them, in bytes.
            const std::string captured = "1 0 0 1 | 0 1 0 0.502";
            EXPECT_EQ(bench.Text(kLoaderScenes, "StartColors"), captured);

            // Rate 2: 15 frames of 1/30 s after the frame of the call.
            float rate = 2.0F;
            bench.Call(kLoaderScenes, "SendToFader", {GameBench::String("FadeOut"), &rate});
            // 8 of 15 frames leave 7/15 of each channel: 1 becomes 0.467. The half-transparent
            // alpha is byte 128, which scales to 59.7, is kept as 60 and reads back as 0.235.
            bench.StepFrames(8);
            EXPECT_EQ(bench.Text(kLoaderScenes, "StartColors"), "0.467 0 0 0.467 | 0 0.467 0 0.235");
            EXPECT_EQ(FaderSystemsPlaying(bench), "A plays A Child plays B plays ");
            bench.StepFrames(7);
            EXPECT_EQ(bench.Text(kLoaderScenes, "StartColors"), "0 0 0 0 | 0 0 0 0");
            // At the end of the fade A and B stop emitting, but the stop doesn't spread to A's
            // child.
            EXPECT_EQ(FaderSystemsPlaying(bench), "A stopped A Child plays B stopped ");

            bench.Call(kLoaderScenes, "SendToFader", {GameBench::String("Restore"), &rate});
            // Emission resumes within the call while the colours are still clear; they follow in
            // the next frame.
            EXPECT_EQ(FaderSystemsPlaying(bench), "A plays A Child plays B plays ");
            EXPECT_EQ(bench.Text(kLoaderScenes, "StartColors"), "0 0 0 0 | 0 0 0 0");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text(kLoaderScenes, "StartColors"), captured);
            // Further frames show that no leftover of the fade changes the restored colours again.
            bench.StepFrames(3);
            EXPECT_EQ(bench.Text(kLoaderScenes, "StartColors"), captured);
            EXPECT_EQ(FaderSystemsPlaying(bench), "A plays A Child plays B plays ");

            // The one-argument handler takes a value and changes nothing.
            bench.Call(kLoaderScenes, "SendToFader", {GameBench::String("OnFaderValue"), &rate});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text(kLoaderScenes, "StartColors"), captured);
        });
}

// Each combination of the two flags must wake the level exactly once and then end the loader's
// polling.
TEST(StreamedLevelLoaderTest, LoadsALevelOfTheBuildOnceInEachOfItsFourWays)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct LoadRow
            {
                bool additive;
                bool async;
                const char* loadedLevel;  // the loaded level's name afterwards
            };
            // An additive load keeps the running level's name, "Bench"; a replacing load changes
            // it to "LevelBar".
            const LoadRow rows[] = {
                {true, true, "Bench"}, {true, false, "Bench"}, {false, true, "LevelBar"}, {false, false, "LevelBar"}};
            for (LoadRow row : rows)
            {
                SCOPED_TRACE(std::string(row.additive ? "additive" : "replacing") + (row.async ? " async" : ""));
                // Every row starts again from level 0, since a replacing row leaves another level
                // loaded.
                ASSERT_TRUE(bench.LoadLevel(0));
                bench.StepFrames(1);
                // Drops the entries of the reload, so that the next entry can only come from the
                // loader.
                bench.TakeJournal();
                bench.Call(kLoaderScenes, "StreamedLoader", {GameBench::String("LevelBar"), &row.additive, &row.async});
                EXPECT_EQ(JournalOnceLoaded(bench), kBarAwake);
                EXPECT_EQ(bench.Text(kLoaderScenes, "LoadedLevel"), row.loadedLevel);
                EXPECT_FALSE(bench.Value<bool>(kLoaderScenes, "LoaderPolls"));
                // JournalOnceLoaded stops at the first entry, so these extra frames are what would
                // reveal a repeated load.
                bench.StepFrames(40);
                EXPECT_EQ(bench.TakeJournal(), "");
            }
        });
}

// A level that isn't in the build is no reason to give up: after 75 frames the loader still polls,
// and nothing has been loaded or replaced.
TEST(StreamedLevelLoaderTest, KeepsPollingForALevelOutsideTheBuild)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bool no = false;
            bench.Call(kLoaderScenes, "StreamedLoader", {GameBench::String("Nowhere"), &no, &no});
            bench.StepFrames(75);
            EXPECT_TRUE(bench.Value<bool>(kLoaderScenes, "LoaderPolls"));
            EXPECT_EQ(bench.Text(kLoaderScenes, "LoadedLevel"), "Bench");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(AdditiveLevelLoaderTest, LoadsIntoTheRunningSceneAtOnceOrInTheBackground)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            for (bool async : {false, true})
            {
                SCOPED_TRACE(async ? "async" : "at once");
                // Both passes share one scene without a reload, so the first pass's entries must
                // be gone before the second load.
                bench.TakeJournal();
                bench.Call(kLoaderScenes, "LoadAdditively", {GameBench::String("LevelBar"), &async});
                EXPECT_EQ(JournalOnceLoaded(bench), kBarAwake);
                EXPECT_EQ(bench.Text(kLoaderScenes, "LoadedLevel"), "Bench");
            }
        });
}

TEST(RenderQueueTest, TheSetterSkipsMissingMaterialsAndGoesAndTheChildQueueReachesNestedRenderers)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call(kLoaderScenes, "QueueSetter");
            // The ids and queues are read before the frame in which the setter acts, as the last
            // material is compared with its own earlier queue.
            const std::string queued = bench.Text(kLoaderScenes, "QueuedIDs");
            const std::string before = QueuesOf(queued);
            bench.StepFrames(1);
            // The text after the last space is the fourth material's queue. It is taken from the
            // scene rather than written as a number, so the test holds whatever that queue is.
            const std::string untouched = before.substr(before.rfind(' ') + 1);
            EXPECT_EQ(QueuesOf(queued), "3100 3100 2500 " + untouched);
            // The setter removes itself once it has done its work.
            EXPECT_FALSE(bench.Value<bool>(kLoaderScenes, "SetterPresent"));

            int queue = 3300;
            bench.Call(kLoaderScenes, "ChildQueue", {&queue});
            // The shared sprite material's queue is noted before the child queue is applied, for
            // the comparison after the loop.
            const std::string shared = std::to_string(bench.Value<int>(kLoaderScenes, "SpriteMaterialID"));
            const std::string sharedQueue = QueuesOf(shared);
            bench.StepFrames(1);
            for (const char* name : {"Root", "Grandchild", "Sibling"})
            {
                SCOPED_TRACE(name);
                const std::string ids = bench.Text(kLoaderScenes, "RendererMaterialIDs", {GameBench::String(name)});
                // The grandchild's renderer has two materials, and both must get the queue.
                const std::string expected = std::string(name) == "Grandchild" ? "3300 3300" : "3300";
                EXPECT_EQ(QueuesOf(ids), expected);
            }
            // Per-renderer instances: the shared material keeps its queue.
            EXPECT_EQ(QueuesOf(shared), sharedQueue);
        });
}

TEST(SignInButtonTest, AClickAsksTheGameServiceToSignIn)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            GameCenterService& service = GameCenterService::Get();
            bench.Call(kLoaderScenes, "SignInButton");
            bench.StepFrames(1);
            SettleGameCenter(bench);
            // Settling without any call proves that the button does nothing until it is clicked.
            EXPECT_TRUE(service.GetCalls().empty());
            bench.Call(kLoaderScenes, "Click", {GameBench::String("Sign In")});
            SettleGameCenter(bench);
            // One sign-in, then the loads and report that follow every
            // sign-in.
            const std::vector<std::string> calls = service.GetCalls();
            // ASSERT, because front() on an empty vector is undefined.
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front(), "authenticate");
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "authenticate"), 1);
        });
}

TEST(DebugMessageTest, LogsItsLineWithTheComponentAsContext)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // Discards the lines logged so far, so that the count below covers the component's
            // message alone.
            bench.Log().TakeLines();
            bench.Call(kLoaderScenes, "DebugMessage");
            const std::vector<std::string> lines = bench.Log().TakeLines();
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_NE(lines[0].find("Debug message reached."), std::string::npos) << lines[0];
        });
}
}  // namespace
