#pragma once

// The game bench: the headless player on a data folder of the game (the
// engine assembly, the game's assembly GameScripts.dll and the bench's
// fixtures GameBenchFixtures.dll in its Managed folder), stepped frame by
// frame as the shell's display link does, under a manual clock, so that game
// time, fixed steps and physics repeat exactly from run to run. Fingers go on
// the platform's touch table (TouchFingers), C# fixtures build scenes and
// journal what the game's components do, and a log guard fails the test on
// any error, assertion or exception entry it did not expect. The engine
// exists once per process: every test runs in a fresh child process
// (RunInGameBench, GameBenchProcess.h). Tests/Game/README.md shows how a game test is written.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Tests/Game/Support/GameLogGuard.h"
#include "Tests/Game/Support/TouchFingers.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

struct GameBenchOptions
{
    // The data folder to play; GameBenchDataFolder() when empty.
    std::string dataFolder;
    // The folder that stands for the phone's application folders (the player
    // preferences live under it); a new temporary folder when empty. Two
    // processes given one root share their preferences, as two runs of the
    // game on one phone do.
    std::string root;
    // Counts managed allocations (ManagedAllocationCounter), which has to be
    // set up before the managed runtime starts.
    bool countManagedAllocations = false;
    // Web requests go to loopback addresses only (a LoopbackHttpServer of the
    // test), with the test certificates trusted; the run loop then delivers
    // their events (RunFramesUntil).
    bool loopbackWeb = false;
    // The data's audio manager plays on the audio kit's loopback output from
    // the start, mixed only when the test asks (RenderLoopback of
    // Tests/Mono/Objects/AudioScriptTestSupport.h on GetAudioManager()), so
    // that the first level's sounds are heard too. A sound moves on only as
    // the test mixes, not with the real clock: one that is never mixed plays
    // (and its one-shot stays) until it is stopped, however slow the machine.
    bool loopbackAudio = false;
    // Runs once the engine has loaded the script assemblies, before a level
    // wakes any script (nothing when empty): for a setting of the managed
    // runtime that the first compiled script method must already see.
    std::function<void()> afterAssembliesLoad;
};

// The bench's data folders, as the build makes them from Tests/Game/Data:
// "GameBench", a debug build with the game's tags, layers, virtual buttons,
// physics settings and an audio manager on the audio kit's null device
// (levels 0 "Bench", empty; 1 "Level01" and 2 "Level07", each with a camera,
// a scene copy of the touch router and a box; 3 "Level02" with a level
// bootstrap; 4 to 6 the shared scenes a bootstrap adds; 7 "Authoring" with
// authoring records and an object registry; 8 "LoadingOverlay", the loading
// overlay with a child "Loading Cover"; effect prefabs and a styled text
// material among the resources),
// and "GameBenchRelease", a release build with a signing salt among its
// resources (level 0 "Bench", empty, and 1 "Level Été 1" with a camera).
std::string GameBenchDataFolder();
std::string ReleaseGameBenchDataFolder();
// The game's own data folder (<build>/Game/Data, made from Data/Game), which
// has no fixtures: tests on it call the game's classes (CallGame).
std::string GameDataFolder();

// The class of the fixtures' assembly; on a data folder without it (the
// game's own), the bench data's copy is loaded beside the game's assemblies
// it was built against. Null when no such class exists.
MonoClass* FindFixtureClass(const char* className);

class GameBench;

// The internal calls of the fixtures' BenchHooks. GameBench::Start installs
// them; a test that starts the player itself (the golden images) installs
// them once the managed runtime runs, before a fixture uses them.
void InstallGameBenchHooks();

// One step of a table of frames: what happens before it (finger events,
// fixture calls; nothing when empty), the frames it runs, and the journal
// those frames leave (what the step's action journals included).
struct JournalStep
{
    std::function<void(GameBench&)> before;
    int frames;
    std::string journal;
};

// One step of a table of frames checked by a fixture's text: what happens
// before it (nothing when empty), the frames it runs, and the text a
// fixture's method gives after them.
struct TextStep
{
    std::function<void(GameBench&)> before;
    int frames;
    std::string text;
};

// A step's action: a fixture's static method without arguments.
std::function<void(GameBench&)> FixtureCall(const char* className, const char* method);
// A step's action: a fixture's static method of a name (given as a managed
// string) and one value (an int, float or bool).
template <class T>
std::function<void(GameBench&)> FixtureCall(const char* className, const char* method, const char* name, T value);

class GameBench
{
public:
    // Game time the clock starts at, and the time between two frames (the
    // display link's 30 frames a second).
    static constexpr double kStartSeconds = 50.0;
    static constexpr double kFrameSeconds = 1.0 / 30.0;
    // The frames RunFramesUntil runs at most unless given its own bound: ten
    // minutes of game time, far beyond anything a test waits for.
    static constexpr int kWaitFrames = 10 * 60 * 30;
    // The screen in pixels, landscape, as scripts see it (touch positions from
    // the bottom left).
    static constexpr int kScreenWidth = 480;
    static constexpr int kScreenHeight = 320;

    // Starts the player on the options' data: the log guard, the manual
    // clock, the platform root, the managed runtime with the fixtures' hooks,
    // the engine on the null graphics device, the 480 × 320 screen and the
    // first level; the touch table stands behind the engine's touches. Once per process; false when
    // start-up failed.
    static bool Start(const GameBenchOptions& options = GameBenchOptions());
    static GameBench& Get();

    ManualPlatformClock& Clock() { return m_Clock; }
    TouchFingers& Fingers() { return m_Fingers; }
    GameLogGuard& Log() { return m_Log; }
    const std::string& Root() const { return m_Root; }

    // Runs count frames as the display link does: the clock moves by
    // kFrameSeconds, the touch phases settle, one player loop.
    void StepFrames(int count = 1);
    // The first two frames after the player starts step game time by the
    // time manager's default step (0.02 s), whatever the clock does; this
    // runs those of them not run yet, so that game time follows the clock in
    // the frames after.
    void FollowTheClock();
    // One frame whose game time lasts seconds, for delta times a table
    // chooses: the clock moves by seconds (the time manager's largest step is
    // raised above seconds when it is not), the touch phases settle, one
    // player loop. A frame shorter than the data's vertical sync allows
    // (1/60 s on the bench's data) lasts until the player's wait for it ends;
    // a time scale makes shorter game steps.
    void StepFrameLasting(double seconds);
    // Frames (with the run loop's pending events before each) until done
    // holds; false once maxFrames frames ran without it. The bound is game
    // time: a slow machine runs the same frames, only later. A pause of about
    // a millisecond after each frame lets the work of other threads (web
    // requests, levels loading in the background) go on meanwhile. A
    // wall-clock guard of five minutes ends only a true hang.
    bool RunFramesUntil(const std::function<bool()>& done, int maxFrames = kWaitFrames);
    // Frames (with the run loop's pending events before each) until done
    // holds, without a pause between them; false once maxFrames frames ran
    // without it. For what game time alone brings about (a coroutine's
    // waits, a screen counting up): on a loaded machine each pause of
    // RunFramesUntil lasts until the scheduler runs the test again, which
    // over thousands of frames adds minutes.
    bool StepFramesUntil(const std::function<bool()>& done, int maxFrames);
    // Runs the steps in order and expects the journal of each; a failure
    // names the step by its index.
    void ExpectJournalSteps(const std::vector<JournalStep>& steps);
    // Runs the steps in order and expects the text of the fixture's static
    // method without arguments after each; a failure names the step by its
    // index.
    void ExpectTextSteps(const std::vector<TextStep>& steps, const char* className, const char* method);
    // Replaces the running level by the level of that index and runs the
    // frame that loads it; false when the level did not load.
    bool LoadLevel(int index);

    // A static method of a fixture class (GameBenchFixtures.dll, global
    // namespace) by name. Arguments as the runtime takes them: pointers to
    // values, managed objects themselves (String). A method that raises logs
    // the exception, which the log guard reports, and gives null.
    MonoObject* Call(const char* className, const char* method, std::vector<void*> arguments = {});
    // The call's string result as UTF-8.
    std::string Text(const char* className, const char* method, std::vector<void*> arguments = {});
    // A static method of a class of the game's assembly (GameScripts.dll,
    // global namespace) by name, for data without fixtures; as Call.
    MonoObject* CallGame(const char* className, const char* method, std::vector<void*> arguments = {});
    template <class T> T GameValue(const char* className, const char* method, std::vector<void*> arguments = {});
    // A static field of a value type of a game class; the type's zero when
    // the class has no such field (the test fails).
    template <class T> T GameStatic(const char* className, const char* field)
    {
        T value{};
        ReadGameStatic(className, field, &value);
        return value;
    }
    // The call's value-type result.
    template <class T> T Value(const char* className, const char* method, std::vector<void*> arguments = {});
    // The journal's entries since the last call, separated by spaces.
    std::string TakeJournal();
    // A managed string for an argument.
    static MonoString* String(const std::string& utf8);
    MonoClass* FixtureClass(const char* className);

private:
    explicit GameBench();
    bool StartPlayerOn(const GameBenchOptions& options);
    // One frame as the display link runs it, seconds after the last.
    void RunFrame(double seconds);
    // The run loop's pending events, one frame; whether done holds after it.
    bool StepFrameWithEvents(const std::function<bool()>& done);
    static void* Unbox(MonoObject* boxed);
    void ReadGameStatic(const char* className, const char* field, void* value);

    ManualPlatformClock m_Clock;
    TouchFingers m_Fingers;
    GameLogGuard m_Log;
    std::string m_Root;
    // Frames run since the player started.
    int m_FramesRun = 0;
};

template <class T> T GameBench::GameValue(const char* className, const char* method, std::vector<void*> arguments)
{
    T value{};
    if (void* data = Unbox(CallGame(className, method, std::move(arguments))))
        std::memcpy(&value, data, sizeof(T));
    return value;
}

template <class T> T GameBench::Value(const char* className, const char* method, std::vector<void*> arguments)
{
    T value{};
    if (void* data = Unbox(Call(className, method, std::move(arguments))))
        std::memcpy(&value, data, sizeof(T));
    return value;
}

template <class T>
std::function<void(GameBench&)> FixtureCall(const char* className, const char* method, const char* name, T value)
{
    return [className, method, name, value](GameBench& bench)
    {
        T argument = value;
        bench.Call(className, method, {GameBench::String(name), &argument});
    };
}
