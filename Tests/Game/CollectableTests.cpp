// Collectors and collectables in the bench: the collector's operations as a
// table of small scripts (what the items and collectors say, what each holds
// after), a collector cleared by its object's destruction but not by a level
// load, and the collect sounds on and off screen.
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One row of a script table. Statements are separated by semicolons and journal entries by spaces,
// and both results must match exactly. The state text lists collectors and items in the order in
// which the scripts first mention them, so "C2.Add(none)" in a set-up adds nothing but puts C2
// ahead of a C1 that is first named in the action.
struct ScriptCase
{
    const char* name;
    // Statements of CollectableScenes.Run: the set-up (a frame follows it),
    // then the action whose journal is compared.
    const char* setup;
    // Runs after the set-up's frame, so an item destroyed in the set-up is already dead here.
    const char* action;
    const char* journal;
    // CollectableScenes.State after the action.
    const char* state;
};

// Each row on a cleared scene: the set-up, a frame (destructions land), the
// action.
void RunScriptCases(GameBench& bench, const ScriptCase* begin, const ScriptCase* end)
{
    // The checks are EXPECTs, so a failing row is reported under its name and the rows after it
    // still run.
    for (const ScriptCase* row = begin; row != end; ++row)
    {
        SCOPED_TRACE(row->name);
        bench.Call("CollectableScenes", "Clear");
        bench.StepFrames(1);
        bench.Call("CollectableScenes", "Run", {GameBench::String(row->setup)});
        bench.StepFrames(1);
        // Throws away what the set-up wrote, so that the comparison below sees the action's
        // entries alone.
        bench.TakeJournal();
        bench.Call("CollectableScenes", "Run", {GameBench::String(row->action)});
        EXPECT_EQ(bench.TakeJournal(), row->journal);
        // Read straight after the action with no frame between, so the state shows what the calls
        // did immediately.
        EXPECT_EQ(bench.Text("CollectableScenes", "State"), row->state);
    }
}

// Takes the table by reference to an array, which lets the compiler deduce N and keeps the end
// pointer right when rows are added. The whole table shares one bench run.
template <size_t N> void RunScriptCases(const ScriptCase (&cases)[N])
{
    RunInGameBench([&](GameBench& bench) { RunScriptCases(bench, cases, cases + N); });
}

TEST(CollectableTest, AddRemoveTryAddAndGetItemsTellTheItemsAndRaiseChanged)
{
    // Removing P1 from [P1 P2 P1] leaves [P2 P1], and P1 reads as free although one entry for it
    // remains. For TryAdd, having no accept-only list differs from having an empty one: the first
    // accepts every item, the second refuses every item. Lookups by type keep the order of adding,
    // so [H1 P1 O1 H2] gives [H1 H2] for Hiding.
    const ScriptCase cases[] = {
        {"add", "", "C1.Add(P1)", "P1.collected(C1) C1.changed", "C1[P1] P1:collected"},
        {"add takes duplicates", "", "C1.Add(P1);C1.Add(P1)", "P1.collected(C1) C1.changed P1.collected(C1) C1.changed",
         "C1[P1 P1] P1:collected"},
        {"add of none", "", "C1.Add(none)", "", "C1[]"},
        {"remove takes the first occurrence", "C1.Add(P1);C1.Add(P2);C1.Add(P1)", "C1.Remove(P1)",
         "P1.released(C1) C1.changed", "C1[P2 P1] P1:free P2:collected"},
        {"remove of an item not held still tells it", "", "C1.Remove(P1)", "P1.released(C1) C1.changed",
         "C1[] P1:free"},
        {"remove of none", "C1.Add(P1)", "C1.Remove(none)", "", "C1[P1] P1:collected"},
        // A destroyed item counts as none for Add and Remove.
        {"a destroyed item", "C1.Add(P1);P1.Destroy()", "C1.Remove(P1);C1.Add(P1)", "", "C1[dead] P1:dead"},
        {"try-add accepting all", "", "C1.TryAdd(P1)", "P1.collected(C1) C1.changed C1.TryAdd=true",
         "C1[P1] P1:collected"},
        {"try-add with an accept-only list", "C1.Only(P1,H1)", "C1.TryAdd(P2);C1.TryAdd(P1)",
         "C1.TryAdd=false P1.collected(C1) C1.changed C1.TryAdd=true", "C1[P1] P1:collected H1:free P2:free"},
        {"try-add with an empty accept-only list", "C1.Only()", "C1.TryAdd(P1)", "C1.TryAdd=false", "C1[] P1:free"},
        {"items by type", "C1.Add(H1);C1.Add(P1);C1.Add(O1);C1.Add(H2)",
         "C1.Hiding();C1.Handover();C1.Behaviours();C1.All()",
         "C1.Hiding=[H1 H2] C1.Handover=[O1] C1.Behaviours=[H1 P1 O1 H2] C1.All=[H1 P1 O1 H2]",
         "C1[H1 P1 O1 H2] H1:collected,hidden P1:collected O1:collected,hidden H2:collected,hidden"},
        {"items by type of an empty collector", "", "C1.Hiding()", "C1.Hiding=[]", "C1[]"},
    };
    RunScriptCases(cases);
}

TEST(CollectableTest, ReleaseAllLetsEveryItemGoInOrderAndTheItemsReactByTheirKind)
{
    // Changed is raised once, after the items have been told, and even when there was nothing to
    // release. A handover happens during the release, which is why C2.changed comes before
    // C1.changed. C2 has an empty accept-only list in one row and still receives O1, so the
    // handover doesn't obey the list as TryAdd does.
    const ScriptCase cases[] = {
        {"release all", "C1.Add(P1);C1.Add(H1);C1.Add(P2)", "C1.ReleaseAll()",
         "P1.released(C1) P2.released(C1) C1.changed", "C1[] P1:free H1:free P2:free"},
        {"release all of an empty collector", "", "C1.ReleaseAll()", "C1.changed", "C1[]"},
        // Its object is gone: telling it would touch a destroyed object.
        {"release all drops a destroyed item", "C1.Add(O1);C1.Add(P1);O1.Destroy()", "C1.ReleaseAll()",
         "P1.released(C1) C1.changed", "C1[] O1:dead P1:free"},
        {"a star collected hides with its child", "", "C1.Add(H1)", "C1.changed", "C1[H1] H1:collected,hidden"},
        {"a star released shows again", "C1.Add(H1)", "C1.Remove(H1)", "C1.changed", "C1[] H1:free"},
        {"a consumed star stays hidden", "C1.Add(H1);H1.Consume()", "C1.ReleaseAll()", "C1.changed",
         "C1[] H1:free,hidden"},
        {"a handover item without a next collector shows again", "C1.Add(O1)", "C1.ReleaseAll()", "C1.changed",
         "C1[] O1:free"},
        {"a handover item goes on to its next collector hidden, past its accept-only list",
         "C2.Only();O1.Next(C2);C1.Add(O1)", "C1.ReleaseAll()", "C2.changed C1.changed",
         "C2[O1] O1:collected,hidden C1[]"},
        {"a redirect names the next collector", "C1.Add(P1);C1.Add(O1)", "C1.RedirectAll(C2);C1.ReleaseAll()",
         "P1.redirected(C2) P1.released(C1) C2.changed C1.changed", "C1[] P1:free O1:collected,hidden C2[O1]"},
    };
    RunScriptCases(cases);
}

TEST(CollectableTest, GivingAndTakingItemsMovesThemSilentlyAndOnlyTheReceiverRaisesChanged)
{
    // Moved items write no collected or released entry and keep reading as collected. They are
    // appended behind what the receiver holds: [P3] given [P1 P2] becomes [P3 P1 P2]. The receiver
    // raises changed even when nothing arrives, but giving to none or to itself raises nothing. In
    // the message row P1 joins P2 in C2 first, and C3 then takes both as [P2 P1].
    const ScriptCase cases[] = {
        {"give items to another", "C1.Add(P1);C1.Add(P2);C2.Add(P3)", "C1.GiveItemsTo(C2)", "C2.changed",
         "C1[] P1:collected P2:collected C2[P3 P1 P2] P3:collected"},
        {"give items to an empty collector", "C1.Add(P1);C2.Add(none)", "C1.GiveItemsTo(C2)", "C2.changed",
         "C1[] P1:collected C2[P1]"},
        {"give from an empty collector", "C2.Add(none)", "C1.GiveItemsTo(C2)", "C2.changed", "C2[] C1[]"},
        {"take items", "C1.Add(P1);C2.Add(P2)", "C2.TakeItemsFrom(C1)", "C2.changed",
         "C1[] P1:collected C2[P2 P1] P2:collected"},
        {"give items to none", "C1.Add(P1)", "C1.GiveItemsTo(none)", "", "C1[P1] P1:collected"},
        // Appending its items to itself, then clearing, would lose them.
        {"give items to itself keeps them", "C1.Add(P1)", "C1.GiveItemsTo(C1)", "", "C1[P1] P1:collected"},
        {"the give-items and take-items messages", "C1.Add(P1);C2.Add(P2)", "C1.GiveMessage(C2);C3.TakeMessage(C2)",
         "C2.changed C3.changed", "C1[] P1:collected C2[] P2:collected C3[P2 P1]"},
    };
    RunScriptCases(cases);
}

TEST(CollectableTest, TheCollectorsObjectReleasesItsItemsWhenDestroyedButNotWhenALevelUnloads)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("CollectorClearChecks", "Make");
            bench.StepFrames(1);
            // Taking the journal also empties it, so each expectation in this test covers only
            // what happened since the one before.
            EXPECT_EQ(bench.TakeJournal(), "P1.collected(Body) Body.changed");
            bench.Call("CollectorClearChecks", "DestroyBody");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "P1.released(Body) Body.changed");

            // Builds the scene a second time, because the first body is gone. The journal check
            // below confirms that the item is held again; without that, the silence after the
            // level load would prove nothing.
            bench.Call("CollectorClearChecks", "Make");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "P1.collected(Body) Body.changed");
            ASSERT_TRUE(bench.LoadLevel(1));
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

struct SoundCase
{
    const char* name;
    Vector3f position;
    bool onlyOnScreen;
    bool enabled;
    const char* oneShots;
};

TEST(CollectableTest, CollectSoundsPlaysOnceAtTheSoundVolumeWhileEnabledAndOnScreenWhenAsked)
{
    // The point (1, 1) counts as on screen and x 20 as off screen. The two rows at x 20 differ
    // only in the on-screen flag, so together they show that the flag, and not the distance,
    // silences the sound.
    const SoundCase cases[] = {
        {"on screen", Vector3f(1.0F, 1.0F, 0.0F), true, true, "collect 1@0.5 release 1@0.5"},
        {"off screen", Vector3f(20.0F, 0.0F, 0.0F), true, true, "collect 0@0 release 0@0"},
        {"off screen, everywhere", Vector3f(20.0F, 0.0F, 0.0F), false, true, "collect 1@0.5 release 1@0.5"},
        {"disabled", Vector3f(1.0F, 1.0F, 0.0F), true, false, "collect 0@0 release 0@0"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // A volume other than 1, so that the "@0.5" in the expected texts shows that the
            // setting is really applied. It is set once and holds for all the rows.
            float volume = 0.5F;
            bench.Call("CollectSoundsChecks", "SetSoundVolume", {&volume});
            for (const SoundCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                bench.Call("CollectableScenes", "Clear");
                bench.StepFrames(1);
                // The row is const, so its values are copied into locals whose addresses can be
                // passed to the call.
                Vector3f position = row.position;
                bool onlyOnScreen = row.onlyOnScreen;
                bool enabled = row.enabled;
                bench.Call("CollectSoundsChecks", "Make", {&position, &onlyOnScreen, &enabled});
                bench.StepFrames(1);
                // Adds and releases the item within one call, so both sounds are triggered before
                // the counts are read on the next line.
                bench.Call("CollectableScenes", "Run", {GameBench::String("C1.Add(H1);C1.ReleaseAll()")});
                EXPECT_EQ(bench.Text("CollectSoundsChecks", "OneShots"), row.oneShots);
            }
        });
}
} // namespace
