// Hit counters in the bench: the setter's zero effects and notifications over
// a table of assignments; hit targets struck by real bodies carrying stars
// (the count, the collector messages, the consumed stars and what a lost body
// shows again) and the effect tiers of a hit; tag filters; the counter's
// listeners over a table of counts.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What the zero effects journal: the spark copied at the counter's position,
// then the door's child enabled.
const char kZero[] = "Spark(Clone)@(1.00, 2.00, 0.00) Door Child.enabled";

// Each row makes a new counter and sets its values one after another, comparing the journal after
// every set. The expected text puts the spark and the door before "heard", so it pins the order as
// well as the effects. The listeners hear each set, including one that repeats the present value.
TEST(HitCounterTest, TheZeroEffectsRunOnceOnTheStepFromPositiveToZeroOrBelowBeforeTheListenersHear)
{
    // One set in a row's sequence, with the complete journal that this set alone must leave.
    struct Assignment
    {
        int value;
        std::string journal;
    };
    struct SetterCase
    {
        const char* name;
        int start;
        std::vector<Assignment> assignments;
    };
    // The re-arming row starts at 1: the set to 0 runs the effects, the second 0 only reaches the
    // listeners, 2 and then 1 stay positive, and the last 0 runs the effects again. A counter that
    // starts at 0 never makes the step down from a positive value, so its row expects no spark.
    const SetterCase cases[] = {
        {"positive to below zero, then lower", 3, {{-2, std::string(kZero) + " heard(-2)"}, {-3, "heard(-3)"}}},
        {"zero at start, then lower", 0, {{-1, "heard(-1)"}, {0, "heard(0)"}}},
        {"back above zero re-arms", 1, {{0, std::string(kZero) + " heard(0)"}, {0, "heard(0)"}, {2, "heard(2)"},
                                       {1, "heard(1)"}, {0, std::string(kZero) + " heard(0)"}}},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const SetterCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                int start = row.start;
                bench.Call("HitScenes", "MakeCounter", {&start});
                bench.StepFrames(1);
                // Drops whatever making the counter has journaled, so that the first comparison
                // holds only what the first set wrote.
                bench.TakeJournal();
                for (const Assignment& assignment : row.assignments)
                {
                    int value = assignment.value;
                    bench.Call("HitScenes", "Set", {&value});
                    EXPECT_EQ(bench.TakeJournal(), assignment.journal) << "set " << value;
                    // The value is kept as given: a counter set to -2 reads -2 and is not clamped
                    // to zero.
                    EXPECT_EQ(bench.Value<int>("HitScenes", "Value"), value);
                }
                bench.Call("HitScenes", "Clear");
                bench.StepFrames(1);
            }
        });
}

// One body flown at one hit target. The first fields set the scene up, and the last three hold the
// journal of the hit and the state texts before and after the body is lost.
struct TargetHitCase
{
    const char* name;
    const char* bodyTag;
    int stars;
    // How many of the carried stars are already used up before the hit. They add nothing to it:
    // with 2 stars, 1 of them consumed, and a base of 0, a count of 5 falls to 4.
    int consumed;
    int start;
    // What a hit takes off the count before the fresh stars are added: a base of 1 with two fresh
    // stars turns 5 into 2.
    int baseHits;
    // The tiers' limits, separated by commas and compared with the size of the hit, not with the
    // count that is left. An empty text goes with the rows that expect no tier effect.
    const char* thresholds;
    // Whether a hit that brings the counter to zero or below still leaves its tier effect.
    bool effectAtZero;
    // The journal of the flight and hit, the state after it, and after the
    // body lets its stars go.
    std::string journal;
    const char* after;
    // Fresh stars are shown again once the body has let them go, while consumed ones stay hidden.
    const char* lost;
};

// Plays all rows in one bench, so every row has to clear its scene before the next is made. The
// rows differ only in their data; the flight is the same for each.
void RunHits(const std::vector<TargetHitCase>& cases)
{
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const TargetHitCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                int stars = row.stars;
                int consumed = row.consumed;
                int start = row.start;
                int baseHits = row.baseHits;
                bool effectAtZero = row.effectAtZero;
                // The arguments are matched by position, so their order here has to follow the
                // parameters of MakeHit.
                bench.Call("HitScenes", "MakeHit",
                           {GameBench::String(row.bodyTag), &stars, &consumed, &start, &baseHits,
                            GameBench::String(row.thresholds), &effectAtZero});
                bench.StepFrames(1);
                bench.TakeJournal();
                // 1.25 units to the box's face at 6 units a second.
                bench.StepFrames(15);
                // The whole text is compared, so a second hit within these frames, or an
                // additional message, fails the row.
                EXPECT_EQ(bench.TakeJournal(), row.journal);
                EXPECT_EQ(bench.Text("HitScenes", "HitState"), row.after);
                bench.Call("HitScenes", "LoseBody");
                // Read with no frame in between: the stars must be released and shown within the
                // call itself.
                EXPECT_EQ(bench.Text("HitScenes", "HitState"), row.lost);
                bench.Call("HitScenes", "Clear");
                bench.StepFrames(1);
            }
        });
}

// A tagged hit journals "give" before the counter changes and "take" after its listeners have
// heard. They hear the final count once, not once per star: 5 less a base of 1 and two stars is
// heard as 2 only. The untagged body leaves the journal empty and keeps its stars fresh.
TEST(CounterHitTargetTest, TaggedBodiesLowerTheCountByTheBaseAndTheirFreshStarsWhichTheTargetUsesUp)
{
    RunHits({
        {"an untagged body", "Untagged", 2, 0, 5, 1, "", false, "",
         "value=5 target=[] body=[H1,H2] H1=fresh/hidden H2=fresh/hidden",
         "value=5 target=[] body=[] H1=fresh/shown H2=fresh/shown"},
        {"a tagged body without stars", "Body", 0, 0, 5, 1, "", false, "give(Target) heard(4) take(Target)",
         "value=4 target=[] body=[]", "value=4 target=[] body=[]"},
        {"the second tag, two fresh stars", "Block", 2, 0, 5, 1, "", false, "give(Target) heard(2) take(Target)",
         "value=2 target=[] body=[H1,H2] H1=consumed/hidden H2=consumed/hidden",
         "value=2 target=[] body=[] H1=consumed/hidden H2=consumed/hidden"},
        {"one used and one fresh star", "Body", 2, 1, 5, 0, "", false, "give(Target) heard(4) take(Target)",
         "value=4 target=[] body=[H1,H2] H1=consumed/hidden H2=consumed/hidden",
         "value=4 target=[] body=[] H1=consumed/hidden H2=consumed/hidden"},
    });
}

// With limits 1, 3, 3 and 5, a hit of 4 reaches the first three, and only the last of those leaves
// its effect. The emptying hits both go from 3 to -2, one by a base of 4 plus a star, the other by
// a base of 5. Both reach the limit of 1, so effectAtZero alone decides whether the tier effect
// follows.
TEST(CounterHitTargetTest, AHitLeavesTheEffectOfTheLastTierItReachesUnlessItEmptiedTheCounter)
{
    RunHits({
        {"repeated thresholds: the last qualifying tier", "Body", 0, 0, 9, 4, "1,3,3,5", false,
         "give(Target) heard(5) take(Target) Tier3(Clone)@(3.00, 30.00, 0.00)", "value=5 target=[] body=[]",
         "value=5 target=[] body=[]"},
        {"no qualifying tier", "Body", 0, 0, 9, 1, "2,3", false, "give(Target) heard(8) take(Target)",
         "value=8 target=[] body=[]", "value=8 target=[] body=[]"},
        {"the emptying hit without effectAtZero", "Body", 1, 0, 3, 4, "1", false,
         "give(Target) Spark(Clone)@(0.00, 20.00, 0.00) Door Child.enabled heard(-2) take(Target)",
         "value=-2 target=[] body=[H1] H1=consumed/hidden", "value=-2 target=[] body=[] H1=consumed/hidden"},
        {"the emptying hit with effectAtZero", "Body", 0, 0, 3, 5, "1", true,
         "give(Target) Spark(Clone)@(0.00, 20.00, 0.00) Door Child.enabled heard(-2) take(Target) Tier1(Clone)@(1.00, 30.00, 0.00)",
         "value=-2 target=[] body=[]", "value=-2 target=[] body=[]"},
    });
}

// One shared tag is enough to pass, and an empty list of tags lets nothing through.
TEST(TagFilterTest, AnObjectPassesWhenItCarriesOneOfTheTagsAndAConnectionIsReported)
{
    struct TagCase
    {
        const char* tags;
        const char* objectTag;
        bool result;
    };
    const TagCase cases[] = {
        {"Body,Block", "Block", true}, {"Body", "Untagged", false}, {"", "Body", false},
        {"none", "Body", false},       {"Body", "missing", false},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const TagCase& row : cases)
                EXPECT_EQ(bench.Value<bool>("TagChecks", "HasAnyTag",
                                            {GameBench::String(row.tags), GameBench::String(row.objectTag)}),
                          row.result)
                    << row.tags << " / " << row.objectTag;
            // The message is announced before the call that leads to it, so that the log already
            // expects it when it arrives.
            bench.Log().Expect("TagFilter ignores the connection to a server");
            bench.Call("TagChecks", "Connect");
            bench.StepFrames(1);
        });
}

// The first two words of each state are the shown object and its child. The third is the object
// without a counter, which no set reaches, so it keeps its first state through all the steps.
TEST(CounterListenerTest, CounterVisibilityShowsItsObjectForListedValuesAndHearsNothingOnceItHidItself)
{
    auto activate = [](GameBench& bench) { bench.Call("ListenerScenes", "Activate", {GameBench::String("Shown")}); };
    auto set = [](int value) { return FixtureCall("ListenerScenes", "Set", "Shown", value); };
    // Shown values 3 and 2; "Shown Child" follows its parent.
    const std::vector<TextStep> steps = {
        {{}, 1, "active active active"},
        {set(2), 0, "active active active"},
        {set(1), 0, "inactive inactive active"},
        // Hidden, it no longer listens.
        {set(3), 0, "inactive inactive active"},
        {set(7), 0, "inactive inactive active"},
        // Activated from outside it listens again, unrefreshed until the next change.
        {activate, 0, "active active active"},
        {set(2), 0, "active active active"},
        {set(5), 0, "inactive inactive active"},
    };
    // Starting hidden, the object appears only through the activation from outside. The listed 2
    // then keeps it, and the unlisted 0 hides it again.
    const std::vector<TextStep> hiddenAtStart = {
        {{}, 1, "inactive inactive inactive"},
        {activate, 0, "active active inactive"},
        {set(2), 0, "active active inactive"},
        {set(0), 0, "inactive inactive inactive"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // Starts at 3 (listed); the uncounted one shows for 0.
            int start = 3;
            int uncountedShown = 0;
            bench.Call("ListenerScenes", "MakeVisibility", {&start, &uncountedShown});
            bench.ExpectTextSteps(steps, "ListenerScenes", "Visibility");
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            // Starts at 1 (unlisted); the uncounted one hides for 0.
            start = 1;
            uncountedShown = 3;
            bench.Call("ListenerScenes", "MakeVisibility", {&start, &uncountedShown});
            bench.ExpectTextSteps(hiddenAtStart, "ListenerScenes", "Visibility");
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            // While it hides its object, the count the child's listener sets
            // (a listed one) is ignored: the object stays hidden.
            start = 3;
            bench.Call("ListenerScenes", "MakeVisibility", {&start, &uncountedShown});
            bench.StepFrames(1);
            int echo = 2;
            bench.Call("ListenerScenes", "Echo", {&echo});
            int unlisted = 1;
            bench.Call("ListenerScenes", "Set", {GameBench::String("Shown"), &unlisted});
            EXPECT_EQ(bench.Text("ListenerScenes", "Visibility"), "inactive inactive inactive");
            // The value 2 proves that the child's listener did set the count during the hiding.
            // Without this check, the object could be hidden merely because the echo never ran.
            EXPECT_EQ(bench.Value<int>("ListenerScenes", "ValueOf", {GameBench::String("Shown")}), 2);
        });
}

TEST(CounterListenerTest, TheZeroListenersActOnEveryValueAtOrBelowZero)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("ListenerScenes", "MakeZeroListeners");
            bench.StepFrames(1);
            // Sets the value and reads the state in one call, with no frame between them, so it
            // shows what has happened by the end of the set.
            auto setAndLook = [&](const char* name, int value)
            { return bench.Text("ListenerScenes", "SetAndLook", {GameBench::String(name), &value}); };
            // Destruction waits for the next frame, also when asked twice.
            EXPECT_EQ(setAndLook("Doomed", 2), "active");
            EXPECT_EQ(setAndLook("Doomed", 0), "active");
            EXPECT_EQ(setAndLook("Doomed", -1), "active");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Doomed")}), "missing");

            auto gate = [&] { return bench.Text("BenchScene", "Active", {GameBench::String("Gate")}); };
            setAndLook("Opener", 1);
            EXPECT_EQ(gate(), "inactive");
            setAndLook("Opener", 0);
            EXPECT_EQ(gate(), "active");
            // The gate is closed by hand while the count is already 0. The set to -1 must open it
            // again, which shows that the opener acts on the value itself and needs no step down
            // from a positive one, unlike the counter's zero effects.
            bench.Call("ListenerScenes", "Deactivate", {GameBench::String("Gate")});
            setAndLook("Opener", -1);
            EXPECT_EQ(gate(), "active");
        });
}

// The steps are written as value:emission. A count of 2 matches both 2:20 and 2:30, which are
// applied in order, so 30 remains. A count of 3 matches none and leaves the emission at 7.
TEST(CounterListenerTest, EmissionByCountAppliesEveryMatchingStepAndClipByCountTheFirst)
{
    struct EmissionCase
    {
        const char* name;
        int value;
        const char* emission;
    };
    const EmissionCase cases[] = {
        {"no step", 3, "7/7"},
        {"one step", 1, "10/10"},
        {"two steps: the last wins", 2, "30/30"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const EmissionCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                bench.Call("ListenerScenes", "MakeEmission", {GameBench::String("1:10,2:20,2:30")});
                bench.StepFrames(1);
                int value = row.value;
                bench.Call("ListenerScenes", "Set", {GameBench::String("Emitter"), &value});
                EXPECT_EQ(bench.Text("ListenerScenes", "Emission"), row.emission);
                // A new emitter for each row keeps the emission set by one row from passing for
                // the result of the next.
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
            bench.Call("ListenerScenes", "MakeClips");
            bench.StepFrames(1);
            // Making the counter starts no clip, so the "walk" read below can only come from the
            // set to 1.
            EXPECT_EQ(bench.Text("ListenerScenes", "Clip"), "0 none");
            int value = 1;
            bench.Call("ListenerScenes", "SetClipCounter", {&value});
            EXPECT_EQ(bench.Text("ListenerScenes", "Clip"), "1 walk");
        });
}
} // namespace
