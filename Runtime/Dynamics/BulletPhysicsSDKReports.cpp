#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// The Bullet kit's contact and trigger reports, made from the dispatcher's
// manifolds once the step is over, never inside Bullet. A point closer than
// kTouchDistance counts as touch (or overlap).
//
// A pair whose actors both rest (sleep or are static) reports nothing new,
// and Bullet leaves its manifold as it was, so a step walks only the
// manifolds Bullet processed in it (one object awake) in Bullet's manifold
// order: the pairs of the awake and kinematic actors, and those of the
// actors that fell asleep in the step. After a body woke (by the kit, or by
// Bullet when its island woke), a step walks every manifold, since a body
// woken after the dispatcher ran has pairs it did not process. Likewise a
// pair can end only if the step before saw it: one that was not seen then
// rested then, and stays remembered until an actor of it wakes.

using namespace BulletKit;

namespace
{
const btScalar kTouchDistance = btScalar(0.01);
// Trigger report status of an overlap that goes on.
const int kTriggerStay = 4;
// A remembered touch without an entry in the step's contact list.
const std::size_t kNoEntry = ~std::size_t(0);

// The kit shape a manifold point names on one of its objects: a trigger
// object's own shape, a compound child by the point's child index, else the
// actor's one shape in its Bullet shape.
NxShape* PointShape(const btCollisionObject* object, NxActor& actor, int childIndex)
{
    if (object != actor.body)
    {
        for (NxShape* shape : actor.shapes)
            if (shape->triggerObject == object)
                return shape;
        return nullptr;
    }
    if (actor.compound != nullptr && childIndex >= 0 && childIndex < actor.compound->getNumChildShapes())
    {
        const btCollisionShape* child = actor.compound->getChildShape(childIndex);
        if (child->getUserIndex2() == kKitObjectTag)
            return static_cast<NxShape*>(child->getUserPointer());
    }
    return actor.bodyShape;
}

// Asleep or static; Bullet leaves the points of a pair of such as they were.
bool IsResting(const NxActor& actor)
{
    if (!actor.dynamic)
        return true;
    if ((actor.bodyFlags & kNxBodyKinematic) != 0)
        return false;
    return actor.body->getActivationState() == ISLAND_SLEEPING;
}

bool PairRests(const NxActor& a, const NxActor& b)
{
    return IsResting(a) && IsResting(b);
}

ObjectPairKey UnorderedKey(const void* a, const void* b)
{
    return a < b ? ObjectPairKey{a, b} : ObjectPairKey{b, a};
}

// The step's contact entry of an actor pair that reports in this step;
// actor 0 is the one the pair was first seen with.
NxContactPair& StepContactEntry(NxScene& scene, ReportedPair& memory)
{
    memory.entry = scene.stepContactCount++;
    if (scene.stepContacts.size() < scene.stepContactCount)
    {
        scene.stepContacts.emplace_back();
        scene.stepEvents.push_back(0);
    }
    if (scene.stepShapePairCounts.size() < scene.stepContactCount)
        scene.stepShapePairCounts.push_back(0);
    NxContactPair& pair = scene.stepContacts[memory.entry];
    pair.actors[0] = memory.actors[0];
    pair.actors[1] = memory.actors[1];
    pair.sumNormalForce = Vector3f(0, 0, 0);
    pair.sumFrictionForce = Vector3f(0, 0, 0);
    // The entry's shape pairs are used again in place (with the capacity of
    // their patch lists); those left over go once the step's entries are
    // complete.
    scene.stepShapePairCounts[memory.entry] = 0;
    scene.stepEvents[memory.entry] = 0;
    return pair;
}

NxContactShapePair& ShapePairEntry(NxScene& scene, std::size_t entry, NxShape* a, NxShape* b)
{
    NxContactPair& pair = scene.stepContacts[entry];
    UInt32& used = scene.stepShapePairCounts[entry];
    for (UInt32 index = 0; index < used; ++index)
    {
        NxContactShapePair& shapes = pair.shapePairs[index];
        if (shapes.shapes[0] == a && shapes.shapes[1] == b)
            return shapes;
    }
    NxContactShapePair& shapes = used < pair.shapePairs.size() ? pair.shapePairs[used] : pair.shapePairs.emplace_back();
    ++used;
    shapes.shapes[0] = a;
    shapes.shapes[1] = b;
    shapes.flags = 0;
    shapes.patches.clear();
    return shapes;
}

Vector3f FromBulletVector(const btVector3& v)
{
    return Vector3f(float(v.x()), float(v.y()), float(v.z()));
}

// A trigger shape's overlap with another shape, seen at a manifold point.
void ReportOverlap(NxScene& scene, NxActor* actors[2], NxShape* shapes[2], int t)
{
    const ObjectPairKey key{shapes[t], shapes[1 - t]};
    UInt32 slot = scene.overlappingShapes.Find(key);
    const bool entered = slot == ReportedPairs::kNone;
    if (entered)
    {
        ReportedPair memory;
        memory.actors[0] = actors[t];
        memory.actors[1] = actors[1 - t];
        memory.shapes[0] = shapes[t];
        memory.shapes[1] = shapes[1 - t];
        slot = scene.overlappingShapes.Insert(key, memory);
    }
    ReportedPair& memory = scene.overlappingShapes[slot];
    if (memory.seenInStep == scene.reportStep)
        return;
    memory.seenInStep = scene.reportStep;
    scene.overlappingShapes.seen.push_back(slot);
    if (PairRests(*actors[0], *actors[1]) && !entered)
        return;
    if (scene.triggerReport != nullptr)
        scene.triggerReport->ReportTrigger(shapes[t], shapes[1 - t], entered ? 1 : kTriggerStay);
}

// The remembered touch of two actors, made when the pair starts to touch;
// started tells which.
UInt32 TouchingPair(NxScene& scene, NxActor* actors[2], bool& started)
{
    const ObjectPairKey key = UnorderedKey(actors[0], actors[1]);
    UInt32 slot = scene.touchingActors.Find(key);
    started = slot == ReportedPairs::kNone;
    if (started)
    {
        // A moving actor meeting one that does not move is actor 0.
        const bool swap = !IsMoving(*actors[0]);
        ReportedPair memory;
        memory.actors[0] = actors[swap ? 1 : 0];
        memory.actors[1] = actors[swap ? 0 : 1];
        slot = scene.touchingActors.Insert(key, memory);
    }
    return slot;
}

// The points of one manifold: touches of two actors and overlaps of a
// trigger shape with another.
void WalkManifold(NxScene& scene, const btPersistentManifold& manifold, float dt)
{
    const int pointCount = manifold.getNumContacts();
    if (pointCount == 0)
        return;
    const btCollisionObject* objects[2] = {manifold.getBody0(), manifold.getBody1()};
    NxActor* actors[2] = {const_cast<NxActor*>(KitActor(objects[0])), const_cast<NxActor*>(KitActor(objects[1]))};
    if (actors[0] == nullptr || actors[1] == nullptr || actors[0] == actors[1])
        return;
    const bool eitherMoves = IsMoving(*actors[0]) || IsMoving(*actors[1]);
    // Without a trigger shape a point can only add to the actors' touch.
    const bool eitherHasTrigger = actors[0]->hasTrigger || actors[1]->hasTrigger;
    if (!eitherMoves && !eitherHasTrigger)
        return;
    UInt32 touching = ReportedPairs::kNone;
    for (int p = 0; p < pointCount; ++p)
    {
        const btManifoldPoint& point = manifold.getContactPoint(p);
        if (point.getDistance() > kTouchDistance)
            continue;
        NxShape* shapes[2] = {PointShape(objects[0], *actors[0], point.m_index0),
                              PointShape(objects[1], *actors[1], point.m_index1)};
        if (shapes[0] == nullptr || shapes[1] == nullptr)
            continue;
        // Without a trigger on either actor no shape is one: the shapes
        // themselves are not read.
        const bool triggers[2] = {eitherHasTrigger && IsTrigger(*shapes[0]), eitherHasTrigger && IsTrigger(*shapes[1])};
        if (triggers[0] || triggers[1])
        {
            // Two triggers never report; a trigger pair needs a body.
            if ((triggers[0] && triggers[1]) || (!actors[0]->dynamic && !actors[1]->dynamic))
                continue;
            ReportOverlap(scene, actors, shapes, triggers[0] ? 0 : 1);
            continue;
        }
        if (!eitherMoves)
            continue;
        if (touching == ReportedPairs::kNone)
        {
            bool started = false;
            touching = TouchingPair(scene, actors, started);
            ReportedPair& memory = scene.touchingActors[touching];
            if (memory.seenInStep != scene.reportStep)
            {
                memory.seenInStep = scene.reportStep;
                scene.touchingActors.seen.push_back(touching);
                // Asleep on both sides: kept, not reported. A pair that
                // reports nothing in this step (its groups' flags, or no
                // report object) gets no entry and its points are not
                // gathered.
                UInt32 events = started ? 2u | 8u : 8u;
                if (PairRests(*actors[0], *actors[1]) && !started)
                    events = 0;
                const UInt32 flags = scene.actorGroupPairFlags[memory.actors[0]->group][memory.actors[1]->group];
                memory.entry = kNoEntry;
                // The events kept are those the flags let through: the
                // reports below read no actor again.
                if ((events & flags) != 0 && scene.contactReport != nullptr)
                {
                    StepContactEntry(scene, memory);
                    scene.stepEvents[memory.entry] = events & flags;
                }
            }
        }
        ReportedPair& memory = scene.touchingActors[touching];
        if (memory.entry == kNoEntry)
        {
            // The touch is noted and gathers no points: the manifold's
            // other points matter only for a trigger's overlaps.
            if (!eitherHasTrigger)
                break;
            continue;
        }
        NxContactPair& pair = scene.stepContacts[memory.entry];
        // Oriented so that the normal points from actor 1 towards actor 0.
        const int a0 = memory.actors[0] == actors[0] ? 0 : 1;
        const btScalar sign = a0 == 0 ? 1 : -1;
        const btVector3 normal = point.m_normalWorldOnB * sign;
        const btVector3 friction = (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                    point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) *
                                   sign;
        if (dt > 0)
        {
            pair.sumNormalForce += FromBulletVector(normal * (point.m_appliedImpulse / dt));
            pair.sumFrictionForce += FromBulletVector(friction / dt);
        }
        ShapePairEntry(scene, memory.entry, shapes[a0], shapes[1 - a0])
            .patches.push_back(
                NxContactPatch{FromBulletVector(normal),
                               FromBulletVector(a0 == 0 ? point.getPositionWorldOnB() : point.getPositionWorldOnA())});
    }
}

// Where a manifold keeps its objects and its point count: past its points.
const char* ManifoldObjects(const btPersistentManifold& manifold)
{
    return reinterpret_cast<const char*>(&manifold.getContactPoint(0)) + sizeof(btManifoldPoint) * MANIFOLD_CACHE_SIZE;
}

// Walks the manifolds of the dispatcher's indices index(0) ... index(count
// - 1) in that order. The walk is a chain of misses per manifold (the
// manifold, its objects, their actors), so what the walk reads of the
// manifolds ahead is asked for early, a stage further each step ahead.
template <class Index> void WalkManifolds(NxScene& scene, int count, Index index, float dt)
{
    btDispatcher& dispatcher = *scene.dispatcher;
    const auto manifoldAt = [&](int at) { return dispatcher.getManifoldByIndexInternal(index(at)); };
    for (int at = 0; at < count; ++at)
    {
        if (at + 4 < count)
        {
            const btPersistentManifold* ahead = manifoldAt(at + 4);
            __builtin_prefetch(ManifoldObjects(*ahead));
            __builtin_prefetch(ahead);
        }
        if (at + 2 < count)
        {
            const btPersistentManifold* ahead = manifoldAt(at + 2);
            __builtin_prefetch(ahead->getBody0());
            __builtin_prefetch(ahead->getBody1());
        }
        if (at + 1 < count)
        {
            const btPersistentManifold* ahead = manifoldAt(at + 1);
            __builtin_prefetch(ahead->getBody0()->getUserPointer());
            __builtin_prefetch(ahead->getBody1()->getUserPointer());
        }
        WalkManifold(scene, *manifoldAt(at), dt);
    }
}

void MarkManifolds(NxScene& scene, const std::vector<btPersistentManifold*>& manifolds)
{
    for (const btPersistentManifold* manifold : manifolds)
        scene.manifoldBits[std::size_t(manifold->m_index1a) / 64] |= UInt64(1) << (manifold->m_index1a % 64);
}

// The manifolds of the kinematic objects, of the awake actors and of those
// that fell asleep in the step (every manifold Bullet processed in it), in
// Bullet's manifold order.
void WalkAwakeManifolds(NxScene& scene, float dt)
{
    btDispatcher& dispatcher = *scene.dispatcher;
    const std::size_t words = (std::size_t(dispatcher.getNumManifolds()) + 63) / 64;
    if (scene.manifoldBits.size() < words)
        scene.manifoldBits.resize(words, 0);
    MarkManifolds(scene, scene.kinematicManifolds);
    for (const NxActor* actor : scene.awakeActors)
        MarkManifolds(scene, actor->manifolds);
    for (const NxActor* actor : scene.previousAwakeActors)
        if (actor->awakeSubstep != scene.substep)
            MarkManifolds(scene, actor->manifolds);
    std::vector<int>& order = scene.manifoldWalk;
    order.clear();
    for (std::size_t word = 0; word < words; ++word)
    {
        for (UInt64 bits = scene.manifoldBits[word]; bits != 0; bits &= bits - 1)
            order.push_back(int(word * 64) + __builtin_ctzll(bits));
        scene.manifoldBits[word] = 0;
    }
    WalkManifolds(
        scene, int(order.size()), [&order](int at) { return order[std::size_t(at)]; }, dt);
}

// The report object reads of each contact entry its actors (user data,
// first shape, body velocity), the user data of their first shapes and of
// the shapes of its shape pairs, and the pairs' patches: noted per entry
// (the first shape pair's only), for the next step's reports to load
// ahead.
const std::size_t kEntriesAhead = 12;
const std::size_t kEntryNotes = 12;

void NoteContactEntry(LoadAheadOrder& order, const NxContactPair& pair)
{
    for (const NxActor* actor : pair.actors)
    {
        order.Note(actor);
        order.Note(actor != nullptr && actor->body != nullptr ? &actor->body->getLinearVelocity() : nullptr);
        order.Note(actor != nullptr ? actor->shapes.data() : nullptr);
        order.Note(actor != nullptr && !actor->shapes.empty() ? &actor->shapes.front()->userData : nullptr);
    }
    const NxContactShapePair* shapes = pair.shapePairs.empty() ? nullptr : &pair.shapePairs.front();
    order.Note(pair.shapePairs.data());
    order.Note(shapes != nullptr && shapes->shapes[0] != nullptr ? &shapes->shapes[0]->userData : nullptr);
    order.Note(shapes != nullptr && shapes->shapes[1] != nullptr ? &shapes->shapes[1]->userData : nullptr);
    order.Note(shapes != nullptr ? shapes->patches.data() : nullptr);
}

// Bullet's dispatcher with the lists of manifolds the reports walk.
class ManifoldListingDispatcher : public btCollisionDispatcher
{
public:
    explicit ManifoldListingDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration)
    {
    }

    btPersistentManifold* getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(body0, body1);
        ++m_ManifoldsMade;
        NxActor* actors[2] = {const_cast<NxActor*>(KitActor(body0)), const_cast<NxActor*>(KitActor(body1))};
        for (int side = 0; side < 2; ++side)
            if (actors[side] != nullptr && (side == 0 || actors[1] != actors[0]))
            {
                actors[side]->manifolds.push_back(manifold);
                ReportedPairs::ReserveFor(*actors[side]);
            }
        NxActor* actor = actors[0] != nullptr ? actors[0] : actors[1];
        if (actor != nullptr && (body0->isKinematicObject() || body1->isKinematicObject()))
            actor->scene->kinematicManifolds.push_back(manifold);
        return manifold;
    }

    void releaseManifold(btPersistentManifold* manifold) override
    {
        const btCollisionObject* bodies[2] = {manifold->getBody0(), manifold->getBody1()};
        NxActor* actors[2] = {const_cast<NxActor*>(KitActor(bodies[0])), const_cast<NxActor*>(KitActor(bodies[1]))};
        for (NxActor* actor : actors)
            if (actor != nullptr)
                Unlist(actor->manifolds, manifold);
        NxActor* actor = actors[0] != nullptr ? actors[0] : actors[1];
        if (actor != nullptr && (bodies[0]->isKinematicObject() || bodies[1]->isKinematicObject()))
            Unlist(actor->scene->kinematicManifolds, manifold);
        btCollisionDispatcher::releaseManifold(manifold);
    }

    UInt64 ManifoldsMade() const { return m_ManifoldsMade; }

private:
    static void Unlist(std::vector<btPersistentManifold*>& list, btPersistentManifold* manifold)
    {
        const auto found = std::find(list.begin(), list.end(), manifold);
        if (found == list.end())
            return;
        *found = list.back();
        list.pop_back();
    }

    UInt64 m_ManifoldsMade = 0;
};

// The pairs that could have ended in this step, in the order of their
// slots: those the step before saw, or (after a wake) every remembered one.
// The order does not depend on which resting pairs a step walked.
template <class Visit> void VisitEndCandidates(ReportedPairs& pairs, bool all, Visit visit)
{
    if (all)
    {
        for (UInt32 slot = 0; slot < pairs.SlotCount(); ++slot)
            if (pairs[slot].live)
                visit(slot);
        return;
    }
    std::vector<UInt64>& bits = pairs.slotBits;
    const std::size_t words = (std::size_t(pairs.SlotCount()) + 63) / 64;
    if (bits.size() < words)
        bits.resize(words, 0);
    for (UInt32 slot : pairs.previouslySeen)
        bits[slot / 64] |= UInt64(1) << (slot % 64);
    for (std::size_t word = 0; word < words; ++word)
    {
        for (UInt64 set = bits[word]; set != 0; set &= set - 1)
        {
            const UInt32 slot = UInt32(word * 64) + UInt32(__builtin_ctzll(set));
            if (pairs[slot].live)
                visit(slot);
        }
        bits[word] = 0;
    }
}
} // namespace

namespace BulletKit
{
ReportedPairs::ReportedPairs(int list) : m_List(list)
{
}

void ReportedPairs::ReserveFor(NxActor& actor)
{
    const std::size_t room = std::max<std::size_t>(4, 2 * actor.manifolds.size());
    for (std::vector<UInt32>& slots : actor.reportedPairs)
        if (slots.capacity() < room)
            slots.reserve(std::max(room, 2 * slots.capacity()));
}

UInt32 ReportedPairs::Find(const ObjectPairKey& key) const
{
    return m_Index.Find(key);
}

UInt32 ReportedPairs::Insert(const ObjectPairKey& key, const ReportedPair& pair)
{
    UInt32 slot;
    if (!m_FreeSlots.empty())
    {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        slot = UInt32(m_Slots.size());
        m_Slots.emplace_back();
        // Never more free, or seen in a step, or in the index, than there
        // are slots.
        m_FreeSlots.reserve(m_Slots.capacity());
        seen.reserve(m_Slots.capacity());
        previouslySeen.reserve(m_Slots.capacity());
        m_Index.Reserve(m_Slots.capacity());
    }
    m_Slots[slot] = pair;
    m_Slots[slot].live = true;
    m_Index.Insert(key, slot);
    for (NxActor* actor : pair.actors)
        actor->reportedPairs[m_List].push_back(slot);
    return slot;
}

void ReportedPairs::Erase(UInt32 slot)
{
    ReportedPair& pair = m_Slots[slot];
    if (m_List == 0)
        m_Index.Erase(UnorderedKey(pair.actors[0], pair.actors[1]));
    else
        m_Index.Erase(ObjectPairKey{pair.shapes[0], pair.shapes[1]});
    for (NxActor* actor : pair.actors)
    {
        std::vector<UInt32>& slots = actor->reportedPairs[m_List];
        const auto found = std::find(slots.begin(), slots.end(), slot);
        if (found != slots.end())
        {
            *found = slots.back();
            slots.pop_back();
        }
    }
    pair = ReportedPair();
    m_FreeSlots.push_back(slot);
}

void ReportedPairs::BeginStep()
{
    std::swap(seen, previouslySeen);
    seen.clear();
}

void ForgetReportedPairs(NxScene& scene, const NxActor* actor, const NxShape* shape)
{
    if (actor != nullptr)
    {
        NxActor& named = *const_cast<NxActor*>(actor);
        for (int list = 0; list < 2; ++list)
        {
            ReportedPairs& pairs = list == 0 ? scene.touchingActors : scene.overlappingShapes;
            while (!named.reportedPairs[list].empty())
                pairs.Erase(named.reportedPairs[list].back());
        }
    }
    if (shape != nullptr)
    {
        // Only trigger pairs name shapes; both of a pair's shapes belong to
        // actors of the pair.
        // Walked from the end: an erase moves the last slot (already
        // visited) into the place of the one it erases.
        std::vector<UInt32>& slots = shape->actor->reportedPairs[1];
        for (std::size_t index = slots.size(); index-- > 0;)
        {
            const ReportedPair& pair = scene.overlappingShapes[slots[index]];
            if (pair.shapes[0] == shape || pair.shapes[1] == shape)
                scene.overlappingShapes.Erase(slots[index]);
        }
    }
}

btCollisionDispatcher* MakeManifoldListingDispatcher(btCollisionConfiguration* configuration)
{
    return new ManifoldListingDispatcher(configuration);
}

UInt64 CountManifoldsMade(const btCollisionDispatcher& dispatcher)
{
    return static_cast<const ManifoldListingDispatcher&>(dispatcher).ManifoldsMade();
}

void ReportContactsAndTriggers(NxScene& scene, float dt)
{
    ++scene.reportStep;
    scene.stepContactCount = 0;
    scene.touchingActors.BeginStep();
    scene.overlappingShapes.BeginStep();
    const bool walkAll = scene.walkAllManifolds || scene.newlyAwake || scene.walkEveryPair;
    if (walkAll)
    {
        WalkManifolds(
            scene, scene.dispatcher->getNumManifolds(), [](int at) { return at; }, dt);
    }
    else
    {
        WalkAwakeManifolds(scene, dt);
    }
    scene.walkAllManifolds = false;
    scene.newlyAwake = false;

    // Trigger pairs not seen: left, unless both sides rest.
    VisitEndCandidates(scene.overlappingShapes, walkAll,
                       [&](UInt32 slot)
                       {
                           ReportedPair& memory = scene.overlappingShapes[slot];
                           if (memory.seenInStep == scene.reportStep || PairRests(*memory.actors[0], *memory.actors[1]))
                               return;
                           if (scene.triggerReport != nullptr)
                               scene.triggerReport->ReportTrigger(memory.shapes[0], memory.shapes[1], 2);
                           scene.overlappingShapes.Erase(slot);
                       });

    // Contact pairs: the touching ones, then the ones whose touch ended.
    scene.contactReportOrder.Begin();
    for (std::size_t entry = 0; entry < scene.stepContactCount; ++entry)
    {
        scene.contactReportOrder.LoadAhead(kEntriesAhead * kEntryNotes, kEntryNotes);
        NoteContactEntry(scene.contactReportOrder, scene.stepContacts[entry]);
        NxContactPair& pair = scene.stepContacts[entry];
        pair.shapePairs.resize(scene.stepShapePairCounts[entry]);
        const UInt32 events = scene.stepEvents[entry];
        if (events != 0 && scene.contactReport != nullptr)
            scene.contactReport->ReportContactPair(pair, events);
    }
    VisitEndCandidates(scene.touchingActors, walkAll,
                       [&](UInt32 slot)
                       {
                           ReportedPair& memory = scene.touchingActors[slot];
                           if (memory.seenInStep == scene.reportStep || PairRests(*memory.actors[0], *memory.actors[1]))
                               return;
                           const UInt32 flags =
                               scene.actorGroupPairFlags[memory.actors[0]->group][memory.actors[1]->group];
                           if ((flags & 4u) != 0 && scene.contactReport != nullptr)
                           {
                               NxContactPair ended;
                               ended.actors[0] = memory.actors[0];
                               ended.actors[1] = memory.actors[1];
                               scene.contactReport->ReportContactPair(ended, 4u);
                           }
                           scene.touchingActors.Erase(slot);
                       });
}
} // namespace BulletKit
