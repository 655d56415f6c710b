// The press relay through fingers and the touch router (a tap clicks once, a
// slide off cancels, a release without a press on the relay still clicks,
// the input consumed or not), the toggles against stored settings with both
// looks, the lock button, the step-lock hider, and the action buttons' clicks
// as a table of effects.
#include "Classes/OpenURL.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/UrlOpener.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/GameCenterSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Key code passed to SetKeyState in the lock test, where a new press of it flips the step-lock
// toggle.
constexpr int kLockKey = 'l';
// Scene points for the fingers: a press at the origin lands on the relay's button, and 3 units
// higher is far enough off it for a slide there to cancel the press.
const Vector3f kOnButton(0.0F, 0.0F, 0.0F);
const Vector3f kOffButton(0.0F, 3.0F, 0.0F);

// The player's start-up hands the script's addresses to the shell's opener.
void InstallShellOpener()
{
    SetApplicationOpenURLFunction(&OpenURL);
    // Empties the record of opened addresses, so a count taken right after this starts at zero.
    ClearOpenedUrls();
}

// Leaves a started relay and an empty journal: the frame lets the relay start, and taking the
// journal drops whatever the making logged, so the caller's first expectation covers its own
// fingers only.
void MakeRelay(GameBench& bench, bool consumeInput)
{
    bench.Call("ButtonScenes", "MakeRelay", {&consumeInput});
    bench.StepFrames(1);
    bench.TakeJournal();
}

// Taking the journal also empties it, so an expectation covers the frames since the previous take.
// Where two steps share one take, the string also fixes the order of their messages.
TEST(ButtonTest, TheRelayClicksOnceForATapAndCancelsWhenTheFingerSlidesOff)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeRelay(bench, true);
            bench.Fingers().PressAt(0, kOnButton);
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "Button.down");
            // Held: no further message of the relay.
            bench.StepFrames(2);
            EXPECT_EQ(bench.TakeJournal(), "");
            // The router follows the end with an exit in the same frame: the
            // relay's cancel comes after the click.
            bench.Fingers().Lift(0);
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "Button.clicked Button.click Button.cancel");
            // The pressed state must be gone after a finished tap, or the next press in this test
            // would start from a stale one.
            EXPECT_FALSE(bench.Value<bool>("ButtonScenes", "WasPressed"));

            // Pressed, then the finger slides off and is lifted elsewhere.
            bench.Fingers().PressAt(0, kOnButton);
            bench.StepFrames(1);
            bench.Fingers().MoveTo(0, kOffButton);
            bench.StepFrames(1);
            // The down and the cancel come from two frames read together: the press logged the
            // first, the slide off the second, with no click between them.
            EXPECT_EQ(bench.TakeJournal(), "Button.down Button.cancel");
            bench.Fingers().Lift(0);
            bench.StepFrames(2);
            // The slide has already ended the press, so lifting the finger off the button adds
            // neither a click nor a second cancel.
            EXPECT_EQ(bench.TakeJournal(), "");

            // A finger pressed elsewhere and lifted on the button: the
            // button went up in that frame, so it clicks without a down.
            bench.Fingers().PressAt(0, kOffButton);
            bench.StepFrames(1);
            bench.Fingers().MoveTo(0, kOnButton);
            bench.StepFrames(1);
            bench.Fingers().Lift(0);
            bench.StepFrames(1);
            // This take spans the press elsewhere, the slide on and the lift, so it also shows
            // that sliding onto the button logs no down.
            EXPECT_EQ(bench.TakeJournal(), "Button.clicked Button.click Button.cancel");
        });
}

// The relay resets the input axes when it consumes a press, but resetting
// them changes nothing on this platform: another reader of the fire button
// sees the press either way.
TEST(ButtonTest, AnotherReaderSeesTheFirePressWithAndWithoutConsumingRelay)
{
    for (bool consume : {true, false})
    {
        SCOPED_TRACE(consume ? "consuming" : "not consuming");
        RunInGameBench(
            [consume](GameBench& bench)
            {
                // The journal is emptied in here before the reader is added, so the string
                // expected below holds just the frame of the press, with the relay's message ahead
                // of the reader's.
                MakeRelay(bench, consume);
                bench.Call("ButtonScenes", "AddFireReader");
                bench.Fingers().PressAt(0, kOnButton);
                bench.StepFrames(1);
                EXPECT_EQ(bench.TakeJournal(), "Button.down fire");
            });
    }
}

// One toggle component with one look, the settings stored before it starts, and the state text
// expected at each step. Music and sound are shown as two figures each, which agree in every row.
struct ToggleCase
{
    const char* component;
    bool withSprite;
    float storedMusic;
    float storedSound;
    bool storedLock;
    // At start, after one click, after two.
    std::vector<std::string> states;
};

TEST(ButtonTest, TogglesStartFromTheStoredSettingsAndClicksFlipAndStoreThem)
{
    // The volumes between 0 and 1 show two rules: such a volume counts as on, and switching back
    // on stores 1 rather than the earlier volume. Music stored as 0.5 goes to 0 at the first click
    // and to 1 at the second; sound stored as 0.25 does the same.
    const ToggleCase cases[] = {
        {"MusicToggleButton", false, 0.5F, 1.0F, false,
         {"on look=on texture locked=false music=0.5/0.5 sound=1/1",
          "off look=off texture locked=false music=0/0 sound=1/1",
          "on look=on texture locked=false music=1/1 sound=1/1"}},
        {"MusicToggleButton", true, 0.0F, 1.0F, false,
         {"off look=off locked=false music=0/0 sound=1/1", "on look=on locked=false music=1/1 sound=1/1",
          "off look=off locked=false music=0/0 sound=1/1"}},
        {"SoundToggleButton", false, 1.0F, 0.0F, false,
         {"off look=off texture locked=false music=1/1 sound=0/0",
          "on look=on texture locked=false music=1/1 sound=1/1",
          "off look=off texture locked=false music=1/1 sound=0/0"}},
        {"SoundToggleButton", true, 1.0F, 0.25F, false,
         {"on look=on locked=false music=1/1 sound=0.25/0.25", "off look=off locked=false music=1/1 sound=0/0",
          "on look=on locked=false music=1/1 sound=1/1"}},
        // A starting step-lock toggle writes its own state (on) into the
        // flag, whatever the flag was.
        {"StepLockToggleButton", false, 1.0F, 1.0F, false,
         {"on look=on texture locked=true music=1/1 sound=1/1",
          "off look=off texture locked=false music=1/1 sound=1/1",
          "on look=on texture locked=true music=1/1 sound=1/1"}},
        {"StepLockToggleButton", true, 1.0F, 1.0F, true,
         {"on look=on locked=true music=1/1 sound=1/1", "off look=off locked=false music=1/1 sound=1/1",
          "on look=on locked=true music=1/1 sound=1/1"}},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // The rows share one bench, so what a row's clicks stored is still there for the next.
            // That is why a row writes all three settings, including those its own toggle leaves
            // alone.
            for (const ToggleCase& row : cases)
            {
                SCOPED_TRACE(std::string(row.component) + (row.withSprite ? " sprite" : " texture"));
                // Call takes the addresses of its arguments as non-const pointers, and the row is
                // const, so the values are copied into locals first.
                float music = row.storedMusic;
                float sound = row.storedSound;
                bool locked = row.storedLock;
                bench.Call("ButtonScenes", "StoreSettings", {&music, &sound, &locked});
                bool withSprite = row.withSprite;
                // The settings must be stored before this point, because the toggle takes its
                // first state from them when it starts. Waking it and stepping a frame completes
                // that start before the state is read.
                bench.Call("ButtonScenes", "MakeToggle", {GameBench::String(row.component), &withSprite});
                bench.Call("ButtonScenes", "Wake", {GameBench::String("Toggle")});
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("ButtonScenes", "ToggleState"), row.states[0]);
                for (size_t click = 1; click < row.states.size(); ++click)
                {
                    bench.Call("ButtonScenes", "Click", {GameBench::String("Toggle")});
                    // No frame is stepped after the click, so the look, the flag and the volumes
                    // must all have changed within the click itself.
                    EXPECT_EQ(bench.Text("ButtonScenes", "ToggleState"), row.states[click]) << "click " << click;
                }
                // The next row makes another object named Toggle and clicks it by that name, so
                // this one is cleared and a frame passed first.
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(ButtonTest, TheLockButtonTogglesTheStepLockAndTheHiderFollowsTheFlagAtStart)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bool withSprite = false;
            bench.Call("ButtonScenes", "MakeToggle", {GameBench::String("StepLockToggleButton"), &withSprite});
            bench.Call("ButtonScenes", "Wake", {GameBench::String("Toggle")});
            bench.StepFrames(1);
            // Sets the key, runs one frame and returns the first three characters of the state:
            // "off", or "on " with the space that follows the shorter word.
            const auto lockKeyFrame = [&bench](bool down)
            {
                GetInputManager().SetKeyState(kLockKey, down);
                bench.StepFrames(1);
                return bench.Text("ButtonScenes", "ToggleState").substr(0, 3);
            };
            // A step-lock toggle starts on, so the first press turns it off.
            EXPECT_EQ(lockKeyFrame(true), "off");
            // Held and released: no further toggle.
            EXPECT_EQ(lockKeyFrame(true), "off");
            EXPECT_EQ(lockKeyFrame(false), "off");
            // The key was up for a frame, so this counts as a new press and flips the toggle back
            // on.
            EXPECT_EQ(lockKeyFrame(true), "on ");
            // Lets go of the key so that it is not still down during the frames that follow.
            GetInputManager().SetKeyState(kLockKey, false);

            // The fire button (mouse 0, the first finger) is not the lock button.
            bench.Fingers().Press(0, Vector2f(240.0F, 160.0F));
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("ButtonScenes", "ToggleState").substr(0, 3), "on ");
            bench.Fingers().Lift(0);
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);

            for (bool locked : {true, false})
            {
                SCOPED_TRACE(locked ? "locked" : "unlocked");
                float volume = 1.0F;
                // The toggle above left the flag on, so each pass stores its own value, and does
                // so before the hider is made, since the hider reads it at start. The one volume
                // serves for both music and sound, which play no part here.
                bench.Call("ButtonScenes", "StoreSettings", {&volume, &volume, &locked});
                bench.Call("ButtonScenes", "MakeHider");
                bench.StepFrames(1);
                // The hider's own object stays active in both passes; the lock switches off its
                // child.
                EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Hider")}), "active");
                EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Hider Child")}),
                          locked ? "inactive" : "active");
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

// One button and its effect on the pause: "before" sets up the state, "component" and "text" go to
// MakeAction, and "state" is what PauseAndScale must give after the click.
struct ActionCase
{
    const char* name;
    std::function<void(GameBench&)> before;
    const char* component;
    const char* text;
    std::string state;
};

// Sets the paused flag and leaves the time scale as it was. The lambda is mutable because Call
// needs a non-const address, here that of the captured copy.
std::function<void(GameBench&)> PauseFlag(bool paused)
{
    return [paused](GameBench& bench) mutable { bench.Call("PauseMenuChecks", "SetGamePaused", {&paused}); };
}

// Sets the pause together with the time scale, unlike PauseFlag, so rows can begin with time
// really stopped or running.
std::function<void(GameBench&)> PauseThroughMenu(bool paused)
{
    return [paused](GameBench& bench) mutable { bench.Call("ButtonScenes", "SetPaused", {&paused}); };
}

// "paused=<flag> scale=<time scale>".
std::string PauseAndScale(GameBench& bench)
{
    std::ostringstream text;
    text << "paused=" << (bench.Value<bool>("ButtonScenes", "Paused") ? "true" : "false")
         << " scale=" << GetTimeManager().GetTimeScale();
    return text.str();
}

// Copies the addresses opened after the first "count" ones. The count is capped at the list's
// size, so a list cleared to fewer entries gives an empty result instead of a start beyond its
// end: with count 3 and one entry, nothing is returned.
std::vector<std::string> OpenedSince(size_t count)
{
    const std::vector<std::string>& opened = GetOpenedUrls();
    return std::vector<std::string>(opened.begin() + std::min(count, opened.size()), opened.end());
}

TEST(ButtonTest, ActionButtonsActOnTheirClick)
{
    const ActionCase cases[] = {
        {"pause when running", PauseThroughMenu(false), "PauseButton", "", "paused=true scale=0"},
        // Paused by the flag alone (time still runs): the button does nothing.
        {"pause when paused",
         [](GameBench& bench)
         {
             // The row before ended paused with a scale of 0, so time is set running first; then
             // the flag alone is raised, which gives the expected scale of 1.
             PauseThroughMenu(false)(bench);
             PauseFlag(true)(bench);
         },
         "PauseButton", "", "paused=true scale=1"},
        {"resume when paused", PauseThroughMenu(true), "ResumeButton", "", "paused=false scale=1"},
        {"resume when running", PauseThroughMenu(false), "ResumeButton", "", "paused=false scale=1"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const ActionCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                // The pause state carries over from row to row, so it is set before the button is
                // made and clicked.
                row.before(bench);
                bench.Call("ButtonScenes", "MakeAction", {GameBench::String(row.component), GameBench::String(row.text)});
                bench.Call("ButtonScenes", "Click", {GameBench::String("Action")});
                EXPECT_EQ(PauseAndScale(bench), row.state);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }

            // The pausing overlay closed, which ends its pause.
            bool active = true;
            bench.Call("GameStateChecks", "MakeOverlay", {&active});
            bench.StepFrames(1);
            // Compares the flag alone: "paused=true" is 11 characters and "paused=false" 12, so
            // the time scale after them is cut off.
            EXPECT_EQ(PauseAndScale(bench).substr(0, 11), "paused=true");
            bench.Call("ButtonScenes", "MakeAction", {GameBench::String("DialogCloseButton"), GameBench::String("")});
            bench.Call("ButtonScenes", "Click", {GameBench::String("Action")});
            EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Overlay")}), "inactive");
            EXPECT_EQ(PauseAndScale(bench).substr(0, 12), "paused=false");
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);

            // The leaderboard view requested from the game service.
            const auto leaderboardViews = []
            {
                // The call list also holds earlier requests, so the test compares the count before
                // and after the click rather than expecting a fixed number.
                const std::vector<std::string> calls = GameCenterService::Get().GetCalls();
                return std::count(calls.begin(), calls.end(), "createLeaderboardView");
            };
            bench.Call("SocialChecks", "Authenticate");
            // Sign-in is settled before the first count, so the one extra view can be put down to
            // the click.
            SettleGameCenter(bench);
            const auto viewsBefore = leaderboardViews();
            bench.Call("ButtonScenes", "MakeAction", {GameBench::String("SocialScreenButton"), GameBench::String("")});
            bench.Call("ButtonScenes", "Click", {GameBench::String("Action")});
            SettleGameCenter(bench);
            EXPECT_EQ(leaderboardViews(), viewsBefore + 1);
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);

            // Addresses: a well-formed one opened, another scheme refused
            // with one log line.
            InstallShellOpener();
            const size_t openedBefore = GetOpenedUrls().size();
            bench.Call("ButtonScenes", "MakeAction",
                       {GameBench::String("OpenUrlButton"), GameBench::String("https://example.org/orvex?a=1")});
            bench.Call("ButtonScenes", "Click", {GameBench::String("Action")});
            // The whole list is compared, so the click must open exactly one address, with its
            // query unchanged.
            EXPECT_EQ(OpenedSince(openedBefore), std::vector<std::string>{"https://example.org/orvex?a=1"});
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            bench.Call("ButtonScenes", "MakeAction",
                       {GameBench::String("OpenUrlButton"), GameBench::String("file:///etc/passwd")});
            bench.Call("ButtonScenes", "Click", {GameBench::String("Action")});
            // Still counted from before the first address, so 1 means that the second click added
            // nothing.
            EXPECT_EQ(OpenedSince(openedBefore).size(), 1U);
            EXPECT_EQ(bench.Log().CountLines("OpenURL: not an http, https or mailto URL; nothing opened."), 1);
        });
}

// Buttons that load a level, each in a process of its own: the level loaded
// (index and name) after the click.
TEST(ButtonTest, LoadRestartAndPlayButtonsLoadTheirLevel)
{
    // A start level of 0 means that none is loaded before the click; "loaded" is the index and
    // name expected afterwards.
    struct LoadCase
    {
        const char* component;
        const char* text;
        int startLevel;
        std::string loaded;
    };
    const LoadCase cases[] = {
        {"LoadLevelButton", "Level07", 0, "2 Level07"},
        {"RestartButton", "", 1, "1 Level01"},
        // No stored progress: the second level of the table.
        {"PlayButton", "", 0, "3 Level02"},
    };
    for (const LoadCase& row : cases)
    {
        SCOPED_TRACE(row.component);
        RunInGameBench(
            [&row](GameBench& bench)
            {
                if (row.startLevel != 0)
                {
                    ASSERT_TRUE(bench.LoadLevel(row.startLevel));
                }
                bench.Call("ButtonScenes", "MakeAction", {GameBench::String(row.component), GameBench::String(row.text)});
                bench.Call("ButtonScenes", "Click", {GameBench::String("Action")});
                // Restart reloads the level it stands in, so "1 Level01" is already true before
                // the click and waiting for that text alone would end at once. The button
                // disappearing with the old level is the sign that a load took place.
                bench.RunFramesUntil([&bench]
                                     { return bench.Text("BenchScene", "Active", {GameBench::String("Action")}) == "missing"; });
                bench.RunFramesUntil([&bench, &row] { return bench.Text("ButtonScenes", "LoadedLevel") == row.loaded; });
                // The waits' results are not used; this comparison decides, and on failure it
                // prints the level that was actually loaded.
                EXPECT_EQ(bench.Text("ButtonScenes", "LoadedLevel"), row.loaded);
            });
    }
}
} // namespace
