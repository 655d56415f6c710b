#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// The Bullet kit's contact and trigger reports, made from the dispatcher's
// manifolds once the step is over, never inside Bullet. A point closer than
// kTouchDistance counts as touch (or overlap).

using namespace BulletKit;

namespace
{
const btScalar kTouchDistance = btScalar(0.01);
// Trigger report status of an overlap that goes on.
const int kTriggerStay = 4;

// The kit shape a manifold point names on one of its objects: a trigger
// object's own shape, a compound child by the point's child index, else the
// actor's one shape in its Bullet shape.
NxShape* PointShape(const btCollisionObject* object, NxActor& actor, int childIndex)
{
    for (NxShape* shape : actor.shapes)
        if (shape->triggerObject == object)
            return shape;
    if (actor.compound != nullptr && childIndex >= 0 && childIndex < actor.compound->getNumChildShapes())
    {
        const btCollisionShape* child = actor.compound->getChildShape(childIndex);
        if (child->getUserIndex2() == kKitObjectTag)
            return static_cast<NxShape*>(child->getUserPointer());
    }
    for (NxShape* shape : actor.shapes)
        if (InActorShape(actor, *shape))
            return shape;
    return nullptr;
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

ReportedPairKey UnorderedKey(const void* a, const void* b)
{
    return a < b ? ReportedPairKey{a, b} : ReportedPairKey{b, a};
}
} // namespace

namespace BulletKit
{
void ForgetReportedPairs(NxScene& scene, const NxActor* actor, const NxShape* shape)
{
    for (ReportedPairs* pairs : {&scene.touchingActors, &scene.overlappingShapes})
        for (ReportedPairs::iterator it = pairs->begin(); it != pairs->end();)
        {
            const ReportedPair& pair = it->second;
            const bool names = (actor != nullptr && (pair.actors[0] == actor || pair.actors[1] == actor)) ||
                               (shape != nullptr && (pair.shapes[0] == shape || pair.shapes[1] == shape));
            it = names ? pairs->erase(it) : std::next(it);
        }
}
} // namespace BulletKit

namespace
{
// The step's contact entry of an actor pair, new or found; actor 0 is the
// one the pair was first seen with.
NxContactPair& StepContactEntry(NxScene& scene, ReportedPair& memory)
{
    if (memory.seenInStep == scene.reportStep)
        return scene.stepContacts[memory.entry];
    memory.seenInStep = scene.reportStep;
    memory.entry = scene.stepContactCount++;
    if (scene.stepContacts.size() < scene.stepContactCount)
    {
        scene.stepContacts.emplace_back();
        scene.stepEvents.push_back(0);
    }
    NxContactPair& pair = scene.stepContacts[memory.entry];
    pair.actors[0] = memory.actors[0];
    pair.actors[1] = memory.actors[1];
    pair.sumNormalForce = Vector3f(0, 0, 0);
    pair.sumFrictionForce = Vector3f(0, 0, 0);
    // The entry's shape pairs and patches go back to the spares.
    for (NxContactShapePair& shapes : pair.shapePairs)
    {
        for (NxContactPatch& patch : shapes.patches)
            scene.sparePatches.push_back(std::move(patch));
        shapes.patches.clear();
        scene.spareShapePairs.push_back(std::move(shapes));
    }
    pair.shapePairs.clear();
    scene.stepEvents[memory.entry] = 0;
    return pair;
}

// Appends an element to list: a spare one (with the capacity of its own
// lists) when there is.
template <class T> T& AppendFromSpares(std::vector<T>& list, std::vector<T>& spares)
{
    if (spares.empty())
        return list.emplace_back();
    list.push_back(std::move(spares.back()));
    spares.pop_back();
    return list.back();
}

NxContactShapePair& ShapePairEntry(NxScene& scene, NxContactPair& pair, NxShape* a, NxShape* b)
{
    for (NxContactShapePair& shapes : pair.shapePairs)
        if (shapes.shapes[0] == a && shapes.shapes[1] == b)
            return shapes;
    NxContactShapePair& shapes = AppendFromSpares(pair.shapePairs, scene.spareShapePairs);
    shapes.shapes[0] = a;
    shapes.shapes[1] = b;
    shapes.flags = 0;
    shapes.patches.clear();
    return shapes;
}

// A patch of one point appended to the shape pair.
void AppendPatch(NxScene& scene, NxContactShapePair& shapes, const Vector3f& normal, const Vector3f& point)
{
    NxContactPatch& patch = AppendFromSpares(shapes.patches, scene.sparePatches);
    patch.normal = normal;
    patch.points.clear();
    patch.points.push_back(point);
}

Vector3f FromBulletVector(const btVector3& v)
{
    return Vector3f(float(v.x()), float(v.y()), float(v.z()));
}
} // namespace

namespace BulletKit
{
void ReportContactsAndTriggers(NxScene& scene, float dt)
{
    ++scene.reportStep;
    scene.stepContactCount = 0;
    btDispatcher& dispatcher = *scene.dispatcher;
    const int manifoldCount = dispatcher.getNumManifolds();
    for (int index = 0; index < manifoldCount; ++index)
    {
        btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(index);
        const btCollisionObject* objects[2] = {manifold.getBody0(), manifold.getBody1()};
        NxActor* actors[2] = {const_cast<NxActor*>(KitActor(objects[0])), const_cast<NxActor*>(KitActor(objects[1]))};
        if (actors[0] == nullptr || actors[1] == nullptr || actors[0] == actors[1])
            continue;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            if (point.getDistance() > kTouchDistance)
                continue;
            NxShape* shapes[2] = {PointShape(objects[0], *actors[0], point.m_index0),
                                  PointShape(objects[1], *actors[1], point.m_index1)};
            if (shapes[0] == nullptr || shapes[1] == nullptr)
                continue;
            const bool triggers[2] = {IsTrigger(*shapes[0]), IsTrigger(*shapes[1])};
            if (triggers[0] || triggers[1])
            {
                // Two triggers never report; a trigger pair needs a body.
                if ((triggers[0] && triggers[1]) || (!actors[0]->dynamic && !actors[1]->dynamic))
                    continue;
                const int t = triggers[0] ? 0 : 1;
                const ReportedPairKey key{shapes[t], shapes[1 - t]};
                ReportedPairs::iterator found = scene.overlappingShapes.find(key);
                const bool entered = found == scene.overlappingShapes.end();
                if (entered)
                {
                    ReportedPair memory;
                    memory.actors[0] = actors[t];
                    memory.actors[1] = actors[1 - t];
                    memory.shapes[0] = shapes[t];
                    memory.shapes[1] = shapes[1 - t];
                    found = scene.overlappingShapes.emplace(key, memory).first;
                }
                if (found->second.seenInStep == scene.reportStep)
                    continue;
                found->second.seenInStep = scene.reportStep;
                if (PairRests(*actors[0], *actors[1]) && !entered)
                    continue;
                if (scene.triggerReport != nullptr)
                    scene.triggerReport->ReportTrigger(shapes[t], shapes[1 - t], entered ? 1 : kTriggerStay);
                continue;
            }
            if (!IsMoving(*actors[0]) && !IsMoving(*actors[1]))
                continue;
            const ReportedPairKey key = UnorderedKey(actors[0], actors[1]);
            ReportedPairs::iterator found = scene.touchingActors.find(key);
            bool started = false;
            if (found == scene.touchingActors.end())
            {
                // A moving actor meeting one that does not move is actor 0.
                const bool swap = !IsMoving(*actors[0]);
                ReportedPair memory;
                memory.actors[0] = actors[swap ? 1 : 0];
                memory.actors[1] = actors[swap ? 0 : 1];
                found = scene.touchingActors.emplace(key, memory).first;
                started = true;
            }
            ReportedPair& memory = found->second;
            const bool newEntry = memory.seenInStep != scene.reportStep;
            NxContactPair& pair = StepContactEntry(scene, memory);
            if (newEntry)
            {
                scene.stepEvents[memory.entry] = started ? 2u | 8u : 8u;
                // Asleep on both sides: kept, not reported.
                if (PairRests(*actors[0], *actors[1]) && !started)
                    scene.stepEvents[memory.entry] = 0;
            }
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
            AppendPatch(scene, ShapePairEntry(scene, pair, shapes[a0], shapes[1 - a0]), FromBulletVector(normal),
                        FromBulletVector(a0 == 0 ? point.getPositionWorldOnB() : point.getPositionWorldOnA()));
        }
    }

    // Trigger pairs not seen: left, unless both sides rest.
    for (ReportedPairs::iterator it = scene.overlappingShapes.begin(); it != scene.overlappingShapes.end();)
    {
        ReportedPair& memory = it->second;
        if (memory.seenInStep == scene.reportStep || PairRests(*memory.actors[0], *memory.actors[1]))
        {
            ++it;
            continue;
        }
        if (scene.triggerReport != nullptr)
            scene.triggerReport->ReportTrigger(memory.shapes[0], memory.shapes[1], 2);
        it = scene.overlappingShapes.erase(it);
    }

    // Contact pairs: the touching ones, then the ones whose touch ended.
    for (std::size_t entry = 0; entry < scene.stepContactCount; ++entry)
    {
        NxContactPair& pair = scene.stepContacts[entry];
        const UInt32 flags = scene.actorGroupPairFlags[pair.actors[0]->group][pair.actors[1]->group];
        const UInt32 events = scene.stepEvents[entry] & flags;
        if (events != 0 && scene.contactReport != nullptr)
            scene.contactReport->ReportContactPair(pair, events);
    }
    for (ReportedPairs::iterator it = scene.touchingActors.begin(); it != scene.touchingActors.end();)
    {
        ReportedPair& memory = it->second;
        if (memory.seenInStep == scene.reportStep || PairRests(*memory.actors[0], *memory.actors[1]))
        {
            ++it;
            continue;
        }
        const UInt32 flags = scene.actorGroupPairFlags[memory.actors[0]->group][memory.actors[1]->group];
        if ((flags & 4u) != 0 && scene.contactReport != nullptr)
        {
            NxContactPair ended;
            ended.actors[0] = memory.actors[0];
            ended.actors[1] = memory.actors[1];
            scene.contactReport->ReportContactPair(ended, 4u);
        }
        it = scene.touchingActors.erase(it);
    }
}
} // namespace BulletKit
