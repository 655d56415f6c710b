// A level's plan: how the recorder plays a level to remake its solution, as
// Data/Game/Solutions/Plans/LevelNN.json stores it. Steps play in order, each
// at a frame from the level's load ("frame") or some frames after the step
// before it ended ("after", default 0):
//
//   {"level": "Level16", "steps": [
//     {"wait": "Level Bar"},                        frames until the object is active
//     {"frame": 90, "throw": "sweep",               throws swept around the launcher; kept:
//      "drags": [5], "angles": [0, 90],              the first after which the condition holds
//      "until": {"gone": "Star 2"}, "within": 300},
//     {"after": 10, "tap": "Lock Tap"},             press and lift on a named object
//     {"after": 30, "throw": [4, 1]},               a throw dragged to launcher + offset
//     {"after": 0, "until": {"shown": "Goal"}},     frames until the condition holds
//     {"after": 20, "throw": "sweep"}               the last: kept when it finishes with three stars
//   ]}
//
// A throw presses on the launcher (where it stands then), moves to the drag
// point a frame later and lifts the frame after. A step's "until" waits after
// it for an object to be gone ("gone": it must be active before the step) or
// active ("shown"), at most "within" frames. A swept throw other than the last
// step needs an "until". A tap on "Launcher" pops the body in flight (with
// none, it throws at the launcher itself).
#pragma once

#include "Tests/Game/Support/LevelSolution.h"

#include <string>
#include <vector>

struct PlanStep
{
    enum Kind
    {
        // Only the frame and the condition: a pause or a wait for the condition.
        kIdle,
        kTap,
        kWait,
        kThrow,
        kSweep,
    };
    Kind kind = kIdle;
    // Frame from the level's load; -1 to count "after" from the step before.
    int frame = -1;
    int after = 0;
    // The object a tap or a wait names.
    std::string target;
    // A fixed throw's drag: the release point's offset from the launcher.
    Vector3f drag;
    // A sweep's drag lengths and angles (degrees, counterclockwise from +x,
    // the end excluded), tried length by length in half-degree steps.
    std::vector<float> drags = {10.0F, 5.0F, 3.0F};
    float fromDegrees = 0.0F;
    float toDegrees = 360.0F;
    // The condition after the step: the object named gone or shown.
    std::string untilGone;
    std::string untilShown;
    int within = 300;
};

struct LevelPlan
{
    std::string level;
    std::vector<PlanStep> steps;
};

// The plans folder of the checkout (Data/Game/Solutions/Plans).
std::string LevelPlansFolder();
// The plan a level without a plan file is remade with: one throw swept at
// the level's frame 90, once the bar is there.
LevelPlan SingleThrowPlan(const std::string& level);
// Reads a plan file; false with the reason in error on a missing or
// malformed file.
bool ReadLevelPlan(const std::string& path, LevelPlan& plan, std::string& error);

// A throw from the launcher where it stands at the frame: a press on it at
// that frame, a move to launcher + drag (world units) at the next and a lift
// at the one after, which shows in the frame that follows. False with the
// reason when there is no launcher or the frame has passed.
bool PlayThrow(SolutionPlayer& player, int frame, const Vector3f& drag, std::string& error);

// Plays a plan's steps up to and including the last one given on the level
// loaded last, a swept step thrown with the drag of sweepDrags (one entry per
// step, read for sweeps). False with the reason when an action cannot be
// played or a condition does not come; finishing the level before the last
// step counts as a failure too. failedStep (when given) is set to the index
// of the step that failed.
bool PlayPlan(SolutionPlayer& player, const LevelPlan& plan, std::size_t lastStep,
              const std::vector<Vector3f>& sweepDrags, std::string& error, std::size_t* failedStep = nullptr);
