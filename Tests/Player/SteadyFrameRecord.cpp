/*
 * Samples running allocation totals and physics and object counts once a frame, then judges frames
 * by subtracting neighbouring samples: the figures of frame n are sample n + 1 less sample n. A
 * query up to end therefore needs sample end recorded too. The sampling thread's own count stands
 * for the main thread, and what remains of the total is the other threads' share. Snapshots by
 * thread, taken at both ends of a stretch, serve to name the threads behind that share.
 */
#include "Tests/Player/SteadyFrameRecord.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/LevelLoading.h"

#include <algorithm>
#include <sstream>

#include <unistd.h>

void SteadyFrameRecord::Record(int frame)
{
    if (frame < 0 || frame >= kMostFrames)
        return;
    const size_t at = size_t(frame);
    // The totals are read before the other figures, so whatever the sampling below allocates falls
    // to the frame starting now, not to the one just ended.
    m_MainCounts[at] = GetThreadEngineAllocationCount();
    m_AllCounts[at] = GetEngineAllocationCount();
    m_Levels[at] = GetLoadedLevel();
    NxScene* scene = GetPhysicsScene();
    PhysicsSDK* kit = GetPhysicsSDK();
    m_ObjectPairs[at] = scene != nullptr ? BulletPhysicsSDK::CountObjectPairs(scene) : 0;
    m_Actors[at] = scene != nullptr && kit != nullptr ? kit->getNbActors(scene) : 0;
    m_StaticShapes[at] = scene != nullptr && kit != nullptr ? kit->getNbStaticShapes(scene) : 0;
    m_DestroyedObjects[at] = Object::GetDestroyedObjectCount();
    m_ManifoldsMade[at] = scene != nullptr ? BulletPhysicsSDK::CountManifoldsMade(scene) : 0;
    m_SleepingBodies[at] = CountSleepingBodies();
}

// Lists the bodies once per level and keeps instance IDs, not pointers, since a body may be
// destroyed between frames; its lookup then gives null and it counts as not sleeping. Bodies made
// after the listing are not counted.
int SteadyFrameRecord::CountSleepingBodies()
{
    if (m_BodiesLevel != GetLoadedLevel())
    {
        m_BodiesLevel = GetLoadedLevel();
        m_Listed.clear();
        Object::FindAllDerivedObjectPointers(kClassIDRigidbody, &m_Listed, false);
        m_Bodies.clear();
        for (const Object* body : m_Listed)
            m_Bodies.push_back(body->GetInstanceID());
    }
    int sleeping = 0;
    for (InstanceID id : m_Bodies)
    {
        const Object* body = Object::LookupInstanceID(id);
        sleeping += body != nullptr && static_cast<const Rigidbody*>(body)->IsSleeping() ? 1 : 0;
    }
    return sleeping;
}

void SteadyFrameRecord::Snapshot(ThreadSnapshot& snapshot)
{
    snapshot.count = GetEngineAllocationsByThread(snapshot.threads.data(), kMostThreads);
}

void SteadyFrameRecord::MarkStretchStart(int stretch)
{
    Snapshot(m_StretchStarts[size_t(stretch)]);
}

void SteadyFrameRecord::MarkStretchEnd(int stretch)
{
    Snapshot(m_StretchEnds[size_t(stretch)]);
}

std::string SteadyFrameRecord::AllocatingFrames(int first, int end, bool levelEvents) const
{
    std::ostringstream allocating;
    // A pair counts as new when there are more than in the stretch so far and
    // the ten frames before it.
    int mostPairs = 0;
    for (int frame = std::max(first - 10, 0); frame < first; ++frame)
        mostPairs = std::max(mostPairs, m_ObjectPairs[size_t(frame)]);
    for (int frame = first; frame < end; ++frame)
    {
        const size_t at = size_t(frame);
        // With 4 the most pairs so far, going from 2 to 4 is not new, but reaching 5 is. The inner
        // max matters in the first frame, whose starting sample the loop above leaves out.
        const bool newPair = m_ObjectPairs[at + 1] > std::max(mostPairs, m_ObjectPairs[at]);
        mostPairs = std::max(mostPairs, m_ObjectPairs[at + 1]);
        const bool fellAsleep = m_SleepingBodies[at + 1] > m_SleepingBodies[at];
        // Wider than newPair: a rise from 2 to 4 pairs counts here even below an earlier peak. It
        // excuses a frame only when levelEvents is set.
        const bool levelEvent = m_Actors[at + 1] != m_Actors[at] || m_StaticShapes[at + 1] != m_StaticShapes[at] ||
                                m_DestroyedObjects[at + 1] != m_DestroyedObjects[at] ||
                                m_ManifoldsMade[at + 1] != m_ManifoldsMade[at] ||
                                m_ObjectPairs[at + 1] > m_ObjectPairs[at];
        const unsigned long made = m_MainCounts[at + 1] - m_MainCounts[at];
        if (made != 0 && !newPair && !fellAsleep && !(levelEvents && levelEvent))
            allocating << " frame " << frame << ": " << made << ";";
    }
    return allocating.str();
}

unsigned long SteadyFrameRecord::OtherThreadAllocations(int first, int end) const
{
    const unsigned long all = m_AllCounts[size_t(end)] - m_AllCounts[size_t(first)];
    const unsigned long main = m_MainCounts[size_t(end)] - m_MainCounts[size_t(first)];
    // If all threads together go from 900 to 950 and the main one from 600 to 645, the others made
    // 5.
    return all - main;
}

// A thread that started within the stretch counts from 0.
std::string SteadyFrameRecord::OtherThreadsThatAllocated(int stretch) const
{
    const ThreadSnapshot& start = m_StretchStarts[size_t(stretch)];
    const ThreadSnapshot& end = m_StretchEnds[size_t(stretch)];
    std::ostringstream text;
    // Has to run on the thread that called Record: that thread is left out here, as
    // AllocatingFrames judges it.
    const long self = static_cast<long>(gettid());
    for (size_t i = 0; i < std::min(end.count, kMostThreads); ++i)
    {
        const ThreadEngineAllocations& now = end.threads[i];
        if (now.threadID == self)
            continue;
        unsigned long before = 0;
        for (size_t j = 0; j < std::min(start.count, kMostThreads); ++j)
            if (start.threads[j].threadID == now.threadID)
                before = start.threads[j].count;
        if (now.count != before)
            text << " thread " << now.threadID << " \"" << now.name << "\": " << now.count - before << ";";
    }
    return text.str();
}
