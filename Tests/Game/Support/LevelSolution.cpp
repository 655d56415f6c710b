/*
 * Keeps recorded finger actions as JSON and plays them back on a GameBench. ReadLevelSolution
 * turns a file into actions whose frames never go down, the order SolutionPlayer needs, since
 * StepTo refuses to go back. SolutionPlayer::Apply steps the bench to each action's frame,
 * performs it and appends it to m_Played, the list a recorder can put into a LevelSolution for
 * WriteLevelSolution. Taps and waits name their objects, which the scene searches here resolve
 * afresh on each call. A new player starts at frame 0, so it belongs right after StartTableLevel,
 * or needs CountFrom.
 */
#include "Tests/Game/Support/LevelSolution.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Support/TestPaths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// The finger of press, move and lift actions. TapObject uses finger 1, so a tap can be played
// while this one is held down.
const int kFinger = 0;
// Build index of Level01; LevelNN is NN − 1 after it.
const int kFirstLevelIndex = 7;

// Takes two or three numbers, z being 0 when left out: [3, 1] gives (3, 1, 0). On failure the
// point stays as it was.
bool ReadPoint(const nlohmann::json& value, Vector3f& point)
{
    if (!value.is_array() || value.size() < 2 || value.size() > 3)
        return false;
    for (const auto& coordinate : value)
    {
        if (!coordinate.is_number())
            return false;
    }
    point = Vector3f(value[0].get<float>(), value[1].get<float>(), value.size() == 3 ? value[2].get<float>() : 0.0F);
    return true;
}
} // namespace

std::string LevelSolutionsFolder()
{
    return TestsSourceFolder() + "/../Data/Game/Solutions";
}

std::vector<std::string> SolvedLevels()
{
    std::vector<std::string> levels;
    std::error_code missing;
    // With an error code the check does not throw, so a missing folder gives an empty list.
    if (!std::filesystem::is_directory(LevelSolutionsFolder(), missing))
        return levels;
    // The iterator does not descend into subfolders, which keeps the plan files in Plans out of
    // the list.
    for (const auto& entry : std::filesystem::directory_iterator(LevelSolutionsFolder()))
    {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            levels.push_back(entry.path().stem().string());
    }
    // Directory iteration has no specified order; sorting makes the list the same on every
    // machine.
    std::sort(levels.begin(), levels.end());
    return levels;
}

int LevelBuildIndex(const std::string& level)
{
    // The length is tested first, so the two digit reads stay in range. "Level16" gives 7 + 16 - 1
    // = 22.
    if (level.size() != 7 || level.compare(0, 5, "Level") != 0 || !std::isdigit(level[5]) || !std::isdigit(level[6]))
        return -1;
    return kFirstLevelIndex + std::stoi(level.substr(5)) - 1;
}

bool StartTableLevel(GameBench& bench, const std::string& level)
{
    // Seeded before the load, so that scripts drawing random numbers while the level loads get the
    // same ones in each run. The name comparison then catches an index that loaded some other
    // scene.
    SeedScriptRand(&FixedCalendarClock);
    return bench.LoadLevel(LevelBuildIndex(level)) && GetLoadedLevelName() == level;
}

bool ReadLevelSolution(const std::string& path, LevelSolution& solution, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot open " + path;
        return false;
    }
    // Parsing without exceptions: malformed text comes back as a discarded value, tested next.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        error = path + ": not a JSON object";
        return false;
    }
    if (!root.contains("level") || !root["level"].is_string() || !root.contains("stars") ||
        !root["stars"].is_number_integer() || !root.contains("actions") || !root["actions"].is_array())
    {
        error = path + ": needs \"level\", \"stars\" and \"actions\"";
        return false;
    }
    // Reset only once the top-level fields are checked: a failure before this leaves the caller's
    // solution alone, while one in the loop below leaves the actions read so far.
    solution = LevelSolution();
    solution.level = root["level"].get<std::string>();
    solution.stars = root["stars"].get<int>();
    // Starting from 0 also rejects a negative first frame. Equal frames pass, so two actions may
    // share one; 92 followed by 91 fails.
    int previous = 0;
    for (std::size_t index = 0; index < root["actions"].size(); ++index)
    {
        const nlohmann::json& entry = root["actions"][index];
        const std::string where = path + ": action " + std::to_string(index);
        if (!entry.is_object() || !entry.contains("frame") || !entry["frame"].is_number_integer())
        {
            error = where + " has no frame";
            return false;
        }
        SolutionAction action;
        action.frame = entry["frame"].get<int>();
        if (action.frame < previous)
        {
            error = where + " comes before the action ahead of it";
            return false;
        }
        previous = action.frame;
        bool known = true;
        // The first key found in this order decides the kind. For a lift only the key's presence
        // counts, its value is not read.
        if (entry.contains("press"))
        {
            action.kind = SolutionAction::kPress;
            known = ReadPoint(entry["press"], action.point);
        }
        else if (entry.contains("move"))
        {
            action.kind = SolutionAction::kMove;
            known = ReadPoint(entry["move"], action.point);
        }
        else if (entry.contains("lift"))
        {
            action.kind = SolutionAction::kLift;
        }
        else if (entry.contains("tap") && entry["tap"].is_string())
        {
            action.kind = SolutionAction::kTap;
            action.target = entry["tap"].get<std::string>();
        }
        else if (entry.contains("wait") && entry["wait"].is_string())
        {
            action.kind = SolutionAction::kWait;
            action.target = entry["wait"].get<std::string>();
        }
        else
        {
            known = false;
        }
        if (!known)
        {
            error = where + " is neither a press, move, lift, tap nor wait with its value";
            return false;
        }
        solution.actions.push_back(action);
    }
    return true;
}

void WriteLevelSolution(const std::string& path, const LevelSolution& solution)
{
    // One action a line, so a remade solution diffs by action.
    std::ostringstream out;
    out << "{\"level\": " << nlohmann::json(solution.level).dump() << ", \"stars\": " << solution.stars
        << ", \"actions\": [";
    // The first action gets a bare line break and later ones a comma before it, so no comma trails
    // the last, which JSON forbids. With no actions the array is still valid.
    const char* separator = "\n";
    for (const SolutionAction& action : solution.actions)
    {
        nlohmann::json entry;
        // The library keeps object keys sorted, and "frame" sorts before all the action keys, so
        // each line starts with its frame.
        entry["frame"] = action.frame;
        const nlohmann::json point = {action.point.x, action.point.y};
        switch (action.kind)
        {
        case SolutionAction::kPress:
            entry["press"] = point;
            break;
        case SolutionAction::kMove:
            entry["move"] = point;
            break;
        case SolutionAction::kLift:
            entry["lift"] = true;
            break;
        case SolutionAction::kTap:
            entry["tap"] = action.target;
            break;
        case SolutionAction::kWait:
            entry["wait"] = action.target;
            break;
        }
        out << separator << "  " << entry.dump();
        separator = ",\n";
    }
    out << "\n]}\n";
    std::ofstream(path) << out.str();
}

// With several matches the first in the search's order wins. The cast holds because the search
// asks for game objects only.
Orvex::GameObject* FindActiveObject(const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDGameObject, &objects, false);
    for (Object* object : objects)
    {
        auto* gameObject = static_cast<Orvex::GameObject*>(object);
        if (!gameObject->IsPersistent() && gameObject->IsActive() && name == gameObject->GetName())
            return gameObject;
    }
    return nullptr;
}

int CountSceneObjects(const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDGameObject, &objects, false);
    int count = 0;
    for (Object* object : objects)
        count += !object->IsPersistent() && name == static_cast<Orvex::GameObject*>(object)->GetName() ? 1 : 0;
    return count;
}

// Tries the cameras in the order found and takes the first that passes both tests below;
// screenPoint is written only on success.
bool ScreenPointOfObject(const std::string& name, Vector2f& screenPoint)
{
    Orvex::GameObject* target = FindActiveObject(name);
    if (target == nullptr)
        return false;
    std::vector<Object*> cameras;
    Object::FindAllDerivedObjectPointers(kClassIDCamera, &cameras, false);
    for (Object* object : cameras)
    {
        auto* camera = static_cast<Camera*>(object);
        // The culling mask has one bit per layer: an object on layer 8 needs bit 256. An enabled
        // camera on an inactive object does not count.
        if (camera->IsPersistent() || !camera->GetEnabled() || !camera->GetGameObject().IsActive() ||
            (camera->GetCullingMask() & (1U << target->GetLayer())) == 0)
            continue;
        const Vector3f position = target->QueryTransform()->GetPosition();
        const Vector3f viewport = camera->WorldToViewportPoint(position);
        // Viewport coordinates run from 0 to 1 across the camera's view and z is the depth, so x =
        // 1.2 lies off the right edge and the next camera is tried.
        if (viewport.x < 0.0F || viewport.x > 1.0F || viewport.y < 0.0F || viewport.y > 1.0F ||
            viewport.z < camera->GetNear() || viewport.z > camera->GetFar())
            continue;
        const Vector3f screen = camera->WorldToScreenPoint(position);
        screenPoint = Vector2f(screen.x, screen.y);
        return true;
    }
    return false;
}

// Steps the bench two frames itself, one with the finger down and one after the lift;
// SolutionPlayer::Apply counts on exactly two. The point is worked out once, so an object that
// moves in between is not followed.
bool TapObject(GameBench& bench, const std::string& name)
{
    Vector2f screenPoint;
    if (!ScreenPointOfObject(name, screenPoint))
        return false;
    bench.Fingers().Press(1, screenPoint);
    bench.StepFrames(1);
    bench.Fingers().Lift(1);
    bench.StepFrames(1);
    return true;
}

int SignedPrefsInt(GameBench& bench, const std::string& key)
{
    int fallback = -1;
    return bench.GameValue<int>("SignedPrefs", "GetInt", {GameBench::String(key), &fallback});
}

// Has the signature of std::time, so it can stand wherever a clock function is taken, and fills
// out in the same way when given.
std::time_t FixedCalendarClock(std::time_t* out)
{
    const std::time_t fixed = 1700000000;
    if (out != nullptr)
        *out = fixed;
    return fixed;
}

// The present frame is allowed and steps nothing. From frame 90, StepTo(92) runs two frames.
bool SolutionPlayer::StepTo(int frame)
{
    if (frame < m_Frame)
        return false;
    m_Bench.StepFrames(frame - m_Frame);
    m_Frame = frame;
    return true;
}

// An action is recorded only after it succeeds. Frames stepped before a failure stay counted, so
// the player cannot retry at an earlier frame.
bool SolutionPlayer::Apply(const SolutionAction& action, std::string& error)
{
    if (!StepTo(action.frame))
    {
        error = "the action of frame " + std::to_string(action.frame) + " comes at frame " + std::to_string(m_Frame);
        return false;
    }
    SolutionAction played = action;
    switch (action.kind)
    {
    // Press, move and lift run no frame themselves: the game sees them when a later action or the
    // caller steps on.
    case SolutionAction::kPress:
        m_Bench.Fingers().PressAt(kFinger, action.point);
        break;
    case SolutionAction::kMove:
        m_Bench.Fingers().MoveTo(kFinger, action.point);
        break;
    case SolutionAction::kLift:
        m_Bench.Fingers().Lift(kFinger);
        break;
    case SolutionAction::kTap:
        if (!TapObject(m_Bench, action.target))
        {
            error = "no object \"" + action.target + "\" to tap at frame " + std::to_string(m_Frame);
            return false;
        }
        // TapObject stepped the bench directly, past StepTo, so the count catches up here. A tap
        // at frame 95 leaves the player at 97, the earliest frame for the next action.
        m_Frame += 2;
        break;
    case SolutionAction::kWait:
        // The scenes the level queued in the background (its bar, pause menu
        // and results) come in place first, between frames: game time then
        // does not depend on how fast the loading thread is, and a finish
        // never comes before the results screen that waits for it.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        // The length of the wait is not known beforehand, so the frames are counted inside the
        // condition.
        if (!m_Bench.RunFramesUntil(
                [&]
                {
                    ++m_Frame;
                    return FindActiveObject(action.target) != nullptr;
                }))
        {
            error = "\"" + action.target + "\" did not come";
            return false;
        }
        break;
    }
    // Keeps the frame the action was due at, not the one a tap or wait ended on, so a replay
    // starts it at the same time.
    m_Played.push_back(played);
    return true;
}

// Checks before each step, so a level already finished runs no frames; the check after the loop
// covers the last step, and is the only one when maxFrames is 0.
bool SolutionPlayer::RunUntilFinished(int maxFrames)
{
    for (int frame = 0; frame < maxFrames; ++frame)
    {
        if (m_Bench.GameValue<bool>("LevelStats", "IsFinished"))
            return true;
        Step(1);
    }
    return m_Bench.GameValue<bool>("LevelStats", "IsFinished");
}
