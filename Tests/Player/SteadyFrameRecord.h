#pragma once

// The engine allocations of a headless player run, frame by frame, with what
// each frame did beside a steady frame's work, recorded from the frame hook
// without allocating. The main thread is measured frame by frame, from the
// hook before a frame to the hook before the next one, so the shell's own
// work between frames (input, the run loop, presenting) counts with the
// frame. Every other thread (the audio mixer, the job workers, the loading
// thread, the runtime's) is measured over a stretch of frames as a whole,
// which it runs beside.
//
// What makes a frame other than steady: more pairs of physics objects near
// or touching than ever before in the stretch (the step makes the memory for
// a new pair on the main thread), or a body falls asleep (Bullet's broadphase
// takes it among the resting objects); and, where a level's own timers make,
// switch or destroy objects (a spawner's copies arriving, meeting what they
// fly into and expiring), a frame in which that happens. A touch that starts
// between objects already near, whose manifold an earlier frame made, is
// steady work: the memory it needs was made with the manifold.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseTypes.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class Object;

class SteadyFrameRecord
{
public:
    static constexpr int kMostFrames = 2048;
    static constexpr int kMostStretches = 4;
    static constexpr size_t kMostThreads = 128;

    // Called first in the frame hook: the frame's counts and the scene's
    // state. Frames past kMostFrames are not recorded. In the first frame of
    // a level its rigid bodies are listed, which allocates: no stretch starts
    // there.
    void Record(int frame);
    // Every thread's count, from the hook after Record, at the first frame of
    // a stretch and at its end frame (the first one not measured).
    void MarkStretchStart(int stretch);
    void MarkStretchEnd(int stretch);

    int LoadedLevelAt(int frame) const { return m_Levels[size_t(frame)]; }
    // " frame <f>: <count>;" for every frame of [first, end) whose main
    // thread allocated and that did nothing but steady work. With
    // levelEvents, what a level's own timers make happen is not steady work
    // either: a frame that makes or releases physics actors or static
    // shapes, destroys objects, makes a manifold (a pair of objects starts
    // to near), or has more pairs near or touching than the frame before.
    std::string AllocatingFrames(int first, int end, bool levelEvents) const;
    // The allocations of every thread but the main one over [first, end).
    unsigned long OtherThreadAllocations(int first, int end) const;
    // " thread <id> \"<name>\": <count>;" for each thread but the calling
    // one that allocated over the stretch.
    std::string OtherThreadsThatAllocated(int stretch) const;
    // How many threads the snapshot at the stretch's end found (more than
    // kMostThreads when they did not all fit).
    size_t ThreadsAtStretchEnd(int stretch) const { return m_StretchEnds[size_t(stretch)].count; }

private:
    struct ThreadSnapshot
    {
        std::array<ThreadEngineAllocations, kMostThreads> threads{};
        size_t count = 0;
    };
    static void Snapshot(ThreadSnapshot& snapshot);
    int CountSleepingBodies();

    std::array<unsigned long, kMostFrames> m_MainCounts{};
    std::array<unsigned long, kMostFrames> m_AllCounts{};
    std::array<int, kMostFrames> m_Levels{};
    std::array<int, kMostFrames> m_ObjectPairs{};
    std::array<int, kMostFrames> m_SleepingBodies{};
    std::array<int, kMostFrames> m_Actors{};
    std::array<int, kMostFrames> m_StaticShapes{};
    std::array<unsigned, kMostFrames> m_DestroyedObjects{};
    std::array<unsigned long long, kMostFrames> m_ManifoldsMade{};
    std::array<ThreadSnapshot, kMostStretches> m_StretchStarts;
    std::array<ThreadSnapshot, kMostStretches> m_StretchEnds;
    // The loaded level's rigid bodies, listed in its first frame by instance
    // ID: a level may destroy one later (a prop that falls into a hazard).
    std::vector<Object*> m_Listed;
    std::vector<InstanceID> m_Bodies;
    int m_BodiesLevel = -1;
};
