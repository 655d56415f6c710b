/*
 * Reads a level plan from JSON and plays its steps through a SolutionPlayer. Reading turns each
 * entry into a PlanStep and refuses the whole file at the first malformed one. Playing brings the
 * player to a step's frame, applies its tap, wait or throw, then runs frames until the step's
 * condition holds. A sweep is only a range of throws to try: the caller picks one drag for it and
 * hands it to PlayPlan.
 */
#include "Tests/Game/Support/LevelPlan.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Tests/Game/Support/GameBench.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace
{
// A missing key is no error and leaves the value as it was. Negative numbers are refused, since
// PlayPlan reads a negative frame as "not given" and falls back to the step's after.
bool ReadInt(const nlohmann::json& entry, const char* key, int& value)
{
    if (!entry.contains(key))
        return true;
    if (!entry[key].is_number_integer() || entry[key].get<int>() < 0)
        return false;
    value = entry[key].get<int>();
    return true;
}

bool ReadNumbers(const nlohmann::json& value, std::vector<float>& numbers)
{
    if (!value.is_array() || value.empty())
        return false;
    // Numbers read before a bad element stay in the vector: [1, "a"] returns false and leaves 1
    // behind, so callers must drop the result on false.
    numbers.clear();
    for (const auto& number : value)
    {
        if (!number.is_number())
            return false;
        numbers.push_back(number.get<float>());
    }
    return true;
}

// The step's fields besides its timing; false when one is malformed.
bool ReadStepKind(const nlohmann::json& entry, PlanStep& step)
{
    // The first key found decides: a tap wins over a wait, and either wins over a throw, which is
    // then not looked at.
    if (entry.contains("tap") || entry.contains("wait"))
    {
        const char* key = entry.contains("tap") ? "tap" : "wait";
        step.kind = entry.contains("tap") ? PlanStep::kTap : PlanStep::kWait;
        if (!entry[key].is_string())
            return false;
        step.target = entry[key].get<std::string>();
        return !step.target.empty();
    }
    // Without any of the three keys the step keeps the kind it was built with, and only its timing
    // and condition count.
    if (!entry.contains("throw"))
        return true;
    const nlohmann::json& value = entry["throw"];
    if (value == "sweep")
    {
        step.kind = PlanStep::kSweep;
        // Starts from the step's own range, so a sweep without "angles" keeps it and still passes
        // the order check below.
        std::vector<float> angles = {step.fromDegrees, step.toDegrees};
        if (entry.contains("drags") && !ReadNumbers(entry["drags"], step.drags))
            return false;
        if (entry.contains("angles") && (!ReadNumbers(entry["angles"], angles) || angles.size() != 2))
            return false;
        step.fromDegrees = angles[0];
        step.toDegrees = angles[1];
        for (float drag : step.drags)
        {
            if (drag <= 0.0F)
                return false;
        }
        // The range must rise: [20, 60] is taken, while [60, 20] and [30, 30] are refused.
        return step.fromDegrees < step.toDegrees;
    }
    std::vector<float> drag;
    if (!ReadNumbers(value, drag) || drag.size() != 2)
        return false;
    step.kind = PlanStep::kThrow;
    step.drag = Vector3f(drag[0], drag[1], 0.0F);
    return true;
}

bool ReadCondition(const nlohmann::json& entry, PlanStep& step)
{
    if (!ReadInt(entry, "within", step.within))
        return false;
    if (!entry.contains("until"))
        return true;
    const nlohmann::json& until = entry["until"];
    if (!until.is_object() || until.size() != 1)
        return false;
    std::string& name = until.contains("gone") ? step.untilGone : step.untilShown;
    // With neither key, value falls back to the until object itself, which is not a string, so
    // {"hidden": "Door"} is refused below before anything is written to name.
    const nlohmann::json& value = until.contains("gone") ? until["gone"] : until.contains("shown") ? until["shown"] : until;
    if (!value.is_string() || value.get<std::string>().empty())
        return false;
    name = value.get<std::string>();
    return true;
}

bool IsFinished(SolutionPlayer& player) { return player.Bench().GameValue<bool>("LevelStats", "IsFinished"); }

// The caller makes sure that one of the two names is set. ReadCondition fills at most one of them,
// as it takes an until with a single key.
bool ConditionHolds(const PlanStep& step)
{
    if (!step.untilGone.empty())
        return FindActiveObject(step.untilGone) == nullptr;
    return FindActiveObject(step.untilShown) != nullptr;
}
} // namespace

// Spreads a throw over three frames: for frame 90 the press comes at 90, the move at 91 and the
// lift at 92. The launcher's position is read once, before the press, so the drag is measured from
// where it stood then. On a failure the actions already applied are not undone.
bool PlayThrow(SolutionPlayer& player, int frame, const Vector3f& drag, std::string& error)
{
    Orvex::GameObject* launcher = FindActiveObject("Launcher");
    if (launcher == nullptr)
    {
        error = "no launcher at frame " + std::to_string(frame);
        return false;
    }
    const Vector3f from = launcher->QueryTransform()->GetPosition();
    const SolutionAction actions[] = {{frame, SolutionAction::kPress, from, ""},
                                      {frame + 1, SolutionAction::kMove, from + drag, ""},
                                      {frame + 2, SolutionAction::kLift, {}, ""}};
    for (const SolutionAction& action : actions)
    {
        if (!player.Apply(action, error))
            return false;
    }
    return true;
}
std::string LevelPlansFolder()
{
    return LevelSolutionsFolder() + "/Plans";
}

LevelPlan SingleThrowPlan(const std::string& level)
{
    LevelPlan plan;
    plan.level = level;
    PlanStep wait;
    wait.kind = PlanStep::kWait;
    wait.target = "Level Bar";
    PlanStep sweep;
    sweep.kind = PlanStep::kSweep;
    // Counted on the player's own frames, not from the end of the wait. As the last step, the
    // sweep needs no until.
    sweep.frame = 90;
    plan.steps = {wait, sweep};
    return plan;
}

bool ReadLevelPlan(const std::string& path, LevelPlan& plan, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot open " + path;
        return false;
    }
    // With exceptions turned off, broken JSON gives a discarded value, which the next test reports
    // like a missing key.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("level") || !root["level"].is_string() ||
        !root.contains("steps") || !root["steps"].is_array() || root["steps"].empty())
    {
        error = path + ": needs \"level\" and \"steps\"";
        return false;
    }
    // Cleared only once the outline is sound: an unreadable file leaves the caller's plan alone,
    // but a malformed step leaves the steps read before it. Use the plan only when true is
    // returned.
    plan = LevelPlan();
    plan.level = root["level"].get<std::string>();
    for (std::size_t index = 0; index < root["steps"].size(); ++index)
    {
        const nlohmann::json& entry = root["steps"][index];
        PlanStep step;
        if (!entry.is_object() || !ReadInt(entry, "frame", step.frame) || !ReadInt(entry, "after", step.after) ||
            !ReadStepKind(entry, step) || !ReadCondition(entry, step))
        {
            error = path + ": step " + std::to_string(index) + " is malformed";
            return false;
        }
        // In a plan of three steps, only the sweep at index 2 may go without a condition.
        const bool last = index + 1 == root["steps"].size();
        if (step.kind == PlanStep::kSweep && !last && step.untilGone.empty() && step.untilShown.empty())
        {
            error = path + ": step " + std::to_string(index) + " sweeps without an \"until\" to keep a throw by";
            return false;
        }
        plan.steps.push_back(step);
    }
    return true;
}

// Plays the steps up to and including lastStep, or all of them when it lies past the end.
// sweepDrags is indexed by step number, not by sweep: for a wait followed by a sweep, the drag
// belongs at index 1. A vector too short for a sweep makes at() throw std::out_of_range.
bool PlayPlan(SolutionPlayer& player, const LevelPlan& plan, std::size_t lastStep,
              const std::vector<Vector3f>& sweepDrags, std::string& error, std::size_t* failedStep)
{
    for (std::size_t index = 0; index <= lastStep && index < plan.steps.size(); ++index)
    {
        // Written before the step is tried, so that every failure below leaves the right index.
        // After a success it names the last step played.
        if (failedStep != nullptr)
            *failedStep = index;
        const PlanStep& step = plan.steps[index];
        // A given frame wins over after. Otherwise after counts from where the step before ended,
        // its condition included: at frame 120, an after of 30 gives 150.
        const int frame = step.frame >= 0 ? step.frame : player.Frame() + step.after;
        if (!player.StepTo(frame))
        {
            error = "step " + std::to_string(index) + " of frame " + std::to_string(frame) + " comes at frame " +
                    std::to_string(player.Frame());
            return false;
        }
        // The object must be there first; otherwise the condition would hold at once, whether or
        // not the step did anything.
        if (!step.untilGone.empty() && FindActiveObject(step.untilGone) == nullptr)
        {
            error = "no \"" + step.untilGone + "\" before step " + std::to_string(index) + " to be gone after it";
            return false;
        }
        bool played = true;
        switch (step.kind)
        {
        case PlanStep::kIdle: break;
        case PlanStep::kTap:
        case PlanStep::kWait:
            played = player.Apply(
                {frame, step.kind == PlanStep::kTap ? SolutionAction::kTap : SolutionAction::kWait, {}, step.target},
                error);
            break;
        case PlanStep::kThrow: played = PlayThrow(player, frame, step.drag, error); break;
        case PlanStep::kSweep: played = PlayThrow(player, frame, sweepDrags.at(index), error); break;
        }
        if (!played)
            return false;
        if (!step.untilGone.empty() || !step.untilShown.empty())
        {
            // The condition is tested before each frame, so one that already holds costs none, and
            // a within of 0 allows no waiting at all.
            int waited = 0;
            while (!ConditionHolds(step) && waited < step.within)
            {
                player.Step(1);
                ++waited;
            }
            if (!ConditionHolds(step))
            {
                error = "the condition of step " + std::to_string(index) + " did not come";
                return false;
            }
        }
        // Compared with the whole plan, not with lastStep: a run that stops early also fails if
        // the level finishes before the plan's final step.
        if (index + 1 < plan.steps.size() && IsFinished(player))
        {
            error = "the level finished at step " + std::to_string(index);
            return false;
        }
    }
    return true;
}
