// A level's solution: finger actions by frame from the level's load (frame 0
// is the first frame after the load), as Data/Game/Solutions/LevelNN.json
// stores them, and the stars the finish collects. Points are world points,
// turned into screen points through the level's main camera when replayed.
//
//   {"level": "Level01", "stars": 3, "actions": [
//     {"frame": 90, "press": [-6, -2]},   finger 0 down on a world point
//     {"frame": 91, "move": [3, 1]},      finger 0 moves to a world point
//     {"frame": 92, "lift": true},        finger 0 up where it last was
//     {"frame": 95, "tap": "Lock Tap"},   press and lift on a named object
//     {"frame": 96, "wait": "Level Bar"}  frames until the object is active,
//                                          once the level's background loads
//                                          are in place
//   ]}
#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <ctime>
#include <string>
#include <vector>

class GameBench;
namespace Orvex
{
class GameObject;
}

struct SolutionAction
{
    enum Kind
    {
        kPress,
        kMove,
        kLift,
        kTap,
        kWait,
    };
    int frame = 0;
    Kind kind = kPress;
    Vector3f point;
    // The object a tap or a wait names.
    std::string target;
};

// Frames a level may take to finish after a solution's last action.
constexpr int kSolutionFinishFrames = 600;

struct LevelSolution
{
    std::string level;
    int stars = 0;
    std::vector<SolutionAction> actions;
};

// The solutions folder of the checkout (Data/Game/Solutions).
std::string LevelSolutionsFolder();
// The levels with a solution in that folder, by name, in order.
std::vector<std::string> SolvedLevels();
// The build index of the level table's "LevelNN" in the game's data; -1 for
// another name.
int LevelBuildIndex(const std::string& level);
// Loads the level of the table on a started bench, the scripts' generator
// seeded from FixedCalendarClock first, as every solution is played; false
// when that level did not load.
bool StartTableLevel(GameBench& bench, const std::string& level);
// Reads a solution file; false with the reason in error on a missing file or
// a malformed one.
bool ReadLevelSolution(const std::string& path, LevelSolution& solution, std::string& error);
void WriteLevelSolution(const std::string& path, const LevelSolution& solution);

// The active scene object of the name; null when there is none.
Orvex::GameObject* FindActiveObject(const std::string& name);
// The scene objects of the name, active or not (copies of a prefab are named
// "<prefab>(Clone)").
int CountSceneObjects(const std::string& name);
// Where the active object of the name shows on the screen (pixels from the
// bottom left), through the camera that draws its layer and sees it. False
// when there is no such object or camera.
bool ScreenPointOfObject(const std::string& name, Vector2f& screenPoint);
// A tap (press, then lift a frame later) on the active object of the name,
// through the camera that draws its layer and sees it. False when there is
// no such object or camera.
bool TapObject(GameBench& bench, const std::string& name);

// A signed preference of the game (SignedPrefs.GetInt); -1 when absent.
int SignedPrefsInt(GameBench& bench, const std::string& key);
// A calendar clock fixed at one time, to seed the scripts' generator with.
std::time_t FixedCalendarClock(std::time_t* out);

// Plays finger actions on the level loaded last, counting frames from its
// load, and records them as a solution: the replay and the recorder share it.
class SolutionPlayer
{
public:
    explicit SolutionPlayer(GameBench& bench) : m_Bench(bench) {}

    GameBench& Bench() { return m_Bench; }

    // Frames since the level's load.
    int Frame() const { return m_Frame; }
    // Counts the present frame as the given one: a solution's actions from
    // that frame on then play relative to now (a level reached from a menu).
    void CountFrom(int frame) { m_Frame = frame; }
    // Steps until the frame; false (and nothing stepped) if it is past.
    bool StepTo(int frame);
    void Step(int frames) { StepTo(m_Frame + frames); }
    // Applies the action at its frame (stepping there first); false with a
    // reason when its frame has passed or a tap or wait finds no object.
    bool Apply(const SolutionAction& action, std::string& error);
    // Runs frames until the level is finished or the frames run out.
    bool RunUntilFinished(int maxFrames);

    const std::vector<SolutionAction>& Played() const { return m_Played; }

private:
    GameBench& m_Bench;
    int m_Frame = 0;
    std::vector<SolutionAction> m_Played;
};
