#include "Tests/Game/Support/HandPacedPlayer.h"

#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Game/Support/GameBench.h"

#include <algorithm>
#include <cmath>

namespace
{
// The tests' own finger numbers, as SolutionPlayer and TapObject use them.
const int kThrowFinger = 0;
const int kTapFinger = 1;
// A hand's drag: moves over this many frames, then as many frames still
// before the lift; a tap holds its finger down this many frames.
const int kFewestMoves = 5;
const int kMostMoves = 10;
const int kMostHolds = 2;
const int kFewestTapFrames = 1;
const int kMostTapFrames = 3;
// Game time a wait, or a press held back by a body in flight, may take.
const double kLongestWait = 20.0;
// The hand's choices come from a generator of their own, so that how far
// the plan looks ahead does not change the frames drawn.
const std::uint32_t kHandSeedOffset = 0x9E3779B9U;

int Draw(std::mt19937& generator, int low, int high)
{
    return low + int(generator() % std::uint32_t(high - low + 1));
}

// The point at fraction t of the way along the path's legs, each leg as long
// as the others in time.
Vector3f PointAlong(const std::vector<Vector3f>& path, float t)
{
    if (path.size() == 1 || t <= 0.0F)
        return path.front();
    if (t >= 1.0F)
        return path.back();
    const float legs = float(path.size() - 1);
    const std::size_t leg = std::min(std::size_t(t * legs), path.size() - 2);
    const float within = t * legs - float(leg);
    return path[leg] + (path[leg + 1] - path[leg]) * within;
}
} // namespace

HandPacedPlayer::HandPacedPlayer(GameBench& bench, std::uint32_t seed)
    : m_Bench(bench), m_Frames(seed), m_Hand(seed + kHandSeedOffset), m_Start(GetTimeManager().GetCurTime())
{
}

double HandPacedPlayer::Now() const
{
    return GetTimeManager().GetCurTime() - m_Start;
}

std::vector<double> HandPacedPlayer::RecordedFrameTimes(const LevelSolution& solution)
{
    const int last = solution.actions.empty() ? 0 : solution.actions.back().frame;
    // Whether frame n shows a touch: a press applied at frame F shows from
    // F + 1, its lift at L up to L + 1 (the frame that shows it ended); a tap
    // at F shows in F + 1 and F + 2.
    std::vector<bool> touched(std::size_t(last) + 4, false);
    int pressed = -1;
    for (const SolutionAction& action : solution.actions)
    {
        switch (action.kind)
        {
        case SolutionAction::kPress:
            pressed = action.frame;
            break;
        case SolutionAction::kLift:
            for (int frame = pressed + 1; pressed >= 0 && frame <= action.frame + 1; ++frame)
                touched[std::size_t(frame)] = true;
            pressed = -1;
            break;
        case SolutionAction::kTap:
            touched[std::size_t(action.frame) + 1] = true;
            touched[std::size_t(action.frame) + 2] = true;
            break;
        case SolutionAction::kMove:
        case SolutionAction::kWait:
            break;
        }
    }
    std::vector<double> times(touched.size(), 0.0);
    for (std::size_t frame = 1; frame < times.size(); ++frame)
        times[frame] = times[frame - 1] + GameBench::kFrameSeconds * (touched[frame - 1] ? kFastScale : 1.0);
    return times;
}

double HandPacedPlayer::FrameLength(std::size_t ahead)
{
    while (m_Ahead.size() <= ahead)
    {
        const double unit = double(m_Frames()) / 4294967296.0;
        m_Ahead.push_back(kShortestFrame + unit * (kLongestFrame - kShortestFrame));
    }
    return m_Ahead[ahead];
}

void HandPacedPlayer::StepFrame()
{
    const double seconds = FrameLength(0);
    m_Ahead.erase(m_Ahead.begin());
    m_Bench.StepFrameLasting(seconds);
}

double HandPacedPlayer::Predict(int idle, int frames)
{
    // The time scale the last frame left applies to the next one; an idle
    // frame shows no touch, so the bar's fast forward ends after it.
    double time = Now();
    double scale = GetTimeManager().GetTimeScale();
    std::size_t ahead = 0;
    for (int frame = 0; frame < idle; ++frame)
    {
        time += FrameLength(ahead++) * scale;
        scale = 1.0;
    }
    time += FrameLength(ahead++) * scale;
    for (int frame = 0; frame < frames; ++frame)
        time += FrameLength(ahead++) * kFastScale;
    return time;
}

bool HandPacedPlayer::IdleUntilDue(double time, int frames, const std::function<bool()>& blocked, bool& heldBack)
{
    const double giveUp = std::max(Now(), time) + kLongestWait;
    for (;;)
    {
        const double now = Predict(0, frames);
        const bool due = now >= time || time - now <= Predict(1, frames) - time;
        if (due && !(blocked && blocked()))
            return true;
        heldBack = heldBack || due;
        if (Now() > giveUp)
            return false;
        StepFrame();
    }
}

bool HandPacedPlayer::Wait(const std::string& target, std::string& error)
{
    // As SolutionPlayer's wait: the level's background scenes in place
    // first, so game time does not depend on the loading thread.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    const double giveUp = Now() + kLongestWait;
    do
    {
        GetMainRunLoop().RunPendingSources();
        StepFrame();
        if (FindActiveObject(target) != nullptr)
            return true;
    } while (Now() < giveUp);
    error = "\"" + target + "\" did not come";
    return false;
}

bool HandPacedPlayer::Tap(const std::string& target, double time, std::string& error)
{
    const int frames = Draw(m_Hand, kFewestTapFrames, kMostTapFrames);
    bool heldBack = false;
    IdleUntilDue(time, 0, nullptr, heldBack);
    Vector2f point;
    if (!ScreenPointOfObject(target, point))
    {
        error = "no object \"" + target + "\" to tap at " + std::to_string(Now()) + " s";
        return false;
    }
    m_Bench.Fingers().Press(kTapFinger, point);
    StepFrame();
    m_Moments.push_back({SolutionAction::kTap, time, Now(), false});
    for (int frame = 1; frame < frames; ++frame)
        StepFrame();
    m_Bench.Fingers().Lift(kTapFinger);
    StepFrame();
    return true;
}

bool HandPacedPlayer::Throw(const std::vector<Vector3f>& path, double time, std::string& error)
{
    Gesture gesture;
    gesture.moves = Draw(m_Hand, kFewestMoves, kMostMoves);
    gesture.holds = Draw(m_Hand, 0, kMostHolds);
    // A press while the throw before is still in flight would pop it.
    const auto inFlight = [this] { return !m_Bench.Value<bool>("LevelDesignBench", "LauncherIdle"); };
    bool heldBack = false;
    // Late from the start: the tap before still held the hand.
    const bool busy = Predict(0, 2) > time;
    if (!IdleUntilDue(time, gesture.Frames(), inFlight, heldBack))
    {
        error = "the launcher was not idle by " + std::to_string(time) + " s";
        return false;
    }
    if (Predict(0, gesture.Frames()) > time)
    {
        // Too little time is left for the whole drag (the tap before it came
        // late, or the body in flight went late): the one that brings the
        // release nearest to its time, down to a single move.
        Gesture best = gesture;
        for (int moves = gesture.moves; moves >= 1; --moves)
        {
            for (int holds = std::min(gesture.holds, moves - 1); holds >= 0; --holds)
            {
                const Gesture shorter{moves, holds};
                if (std::fabs(Predict(0, shorter.Frames()) - time) < std::fabs(Predict(0, best.Frames()) - time))
                    best = shorter;
            }
        }
        gesture = best;
    }
    m_Bench.Fingers().PressAt(kThrowFinger, path.front());
    StepFrame();
    for (int move = 1; move <= gesture.moves; ++move)
    {
        // Eased in and out, as a finger starts and stops.
        const float t = float(move) / float(gesture.moves);
        m_Bench.Fingers().MoveTo(kThrowFinger, PointAlong(path, t * t * (3.0F - 2.0F * t)));
        StepFrame();
    }
    for (int hold = 0; hold < gesture.holds; ++hold)
        StepFrame();
    m_Bench.Fingers().Lift(kThrowFinger);
    StepFrame();
    m_Moments.push_back({SolutionAction::kLift, time, Now(), heldBack || busy});
    return true;
}

bool HandPacedPlayer::Play(const LevelSolution& solution, std::string& error)
{
    const std::vector<double> times = RecordedFrameTimes(solution);
    const std::vector<SolutionAction>& actions = solution.actions;
    for (std::size_t index = 0; index < actions.size(); ++index)
    {
        const SolutionAction& action = actions[index];
        bool played = false;
        switch (action.kind)
        {
        case SolutionAction::kWait:
            played = Wait(action.target, error);
            break;
        case SolutionAction::kTap:
            played = Tap(action.target, times[std::size_t(action.frame) + 1], error);
            break;
        case SolutionAction::kPress:
        {
            std::vector<Vector3f> path = {action.point};
            std::size_t next = index + 1;
            for (; next < actions.size() && actions[next].kind == SolutionAction::kMove; ++next)
                path.push_back(actions[next].point);
            if (next == actions.size() || actions[next].kind != SolutionAction::kLift)
            {
                error = "the press of frame " + std::to_string(action.frame) + " has no lift";
                return false;
            }
            played = Throw(path, times[std::size_t(actions[next].frame) + 1], error);
            index = next;
            break;
        }
        case SolutionAction::kMove:
        case SolutionAction::kLift:
            error = "the action of frame " + std::to_string(action.frame) + " comes without a press";
            return false;
        }
        if (!played)
            return false;
    }
    return true;
}

bool HandPacedPlayer::RunUntilFinished(double seconds)
{
    const double giveUp = Now() + seconds;
    while (!m_Bench.GameValue<bool>("LevelStats", "IsFinished"))
    {
        if (Now() > giveUp)
            return false;
        StepFrame();
    }
    return true;
}
