// Plays a level's solution as a person plays it on a busy phone: every frame
// lasts a time drawn from a seeded generator between kShortestFrame and
// kLongestFrame, and the fingers come at a hand's pace. Each throw's release
// and each tap comes on the frame whose game time is nearest to the game time
// the solution's own replay (frames of GameBench::kFrameSeconds) shows it at;
// a throw's press and drag come over the frames before its release: the press
// on the launcher, several moves easing towards the release point, perhaps a
// moment still, then the lift.
//
// While a finger is down the bar's fast forward runs game time at kFastScale,
// so the frames of a drag (and of a tap) hold more game time than idle ones;
// both the solution's times and the plan of each gesture count them so. A
// throw's press waits while the body of the throw before is still in flight
// (a press then would pop it), and a drag that then has too little time left
// is shortened, down to a single move.
#pragma once

#include "Tests/Game/Support/LevelSolution.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

class GameBench;

class HandPacedPlayer
{
public:
    // Frame lengths, seconds of the clock.
    static constexpr double kShortestFrame = 1.0 / 45.0;
    static constexpr double kLongestFrame = 1.0 / 20.0;
    // The time scale of the bar's fast forward while a finger is down.
    static constexpr double kFastScale = 4.0;

    // A throw's release or a tap's press: its game time (seconds since the
    // level's load frame) in the solution's replay and in this one. A throw
    // is held back when its press had to wait for the body in flight, or
    // when the hand was still busy with the tap before it, too late for the
    // shortest drag; it may then come later than its frame.
    struct Moment
    {
        SolutionAction::Kind kind = SolutionAction::kLift;
        double recorded = 0.0;
        double played = 0.0;
        bool heldBack = false;
    };

    // On the level loaded last: its load frame is game time 0.
    HandPacedPlayer(GameBench& bench, std::uint32_t seed);

    // Plays the solution's actions; false with the reason when a wait does
    // not end, a tap finds no object or the actions are not whole gestures
    // (a press, moves, a lift).
    bool Play(const LevelSolution& solution, std::string& error);
    // Frames until the level is finished or seconds of game time have passed.
    bool RunUntilFinished(double seconds);

    const std::vector<Moment>& Moments() const { return m_Moments; }
    // Game time since the level's load frame.
    double Now() const;

    // Game time after each frame of the solution's replay, from its load
    // frame (entry 0, time 0) to three frames past its last action: a frame
    // lasts kFrameSeconds, times kFastScale after a frame that showed a touch.
    static std::vector<double> RecordedFrameTimes(const LevelSolution& solution);

private:
    struct Gesture
    {
        // Frames from the press's frame to the frame that shows the lift.
        int Frames() const { return moves + holds + 1; }
        int moves = 1;
        int holds = 0;
    };

    // One frame of the next drawn length.
    void StepFrame();
    // Length of the frame ahead frames after the next one.
    double FrameLength(std::size_t ahead);
    // Game time of the frame that shows a gesture's last event when idle
    // frames come before its press, and frames more after the frame that
    // shows the press.
    double Predict(int idle, int frames);
    // Idle frames until pressing now brings the frame frames after the
    // press nearest to time; false (no press due) when the next frame would
    // be nearer. blocked holds the press while it is true.
    bool IdleUntilDue(double time, int frames, const std::function<bool()>& blocked, bool& heldBack);
    bool Wait(const std::string& target, std::string& error);
    bool Tap(const std::string& target, double time, std::string& error);
    bool Throw(const std::vector<Vector3f>& path, double time, std::string& error);

    GameBench& m_Bench;
    // Frame lengths, and the hand's choices (moves, holds, a tap's length).
    std::mt19937 m_Frames;
    std::mt19937 m_Hand;
    // Frame lengths drawn and not stepped yet, the next first.
    std::vector<double> m_Ahead;
    double m_Start = 0.0;
    std::vector<Moment> m_Moments;
};
