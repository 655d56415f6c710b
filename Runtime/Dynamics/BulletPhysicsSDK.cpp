#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/ErrorStream.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Runtime/Utilities/Format.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btUniformScalingShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <unordered_map>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace
{
// Marks the collision objects of this kit (user index 2), so that the
// process-wide hooks leave objects of other Bullet users alone.
const int kKitObjectTag = 0x4E784B74;

struct MaterialSlot
{
    bool used = false;
    NxMaterialDesc desc;
};

class ActorPairFilter;
} // namespace

struct NxCCDSkeleton
{
    std::vector<Vector3f> vertices;
    std::vector<UInt32> indices;
    // The largest sphere about the vertices' centroid that stays inside
    // every triangle's plane.
    float insideRadius = 0.0F;
};

struct NxShape
{
    NxActor* actor = nullptr;
    NxShapeType type = kNxShapeBox;
    // Box half extents; sphere radius in x; capsule radius in x and shaft
    // height in y. Unused for meshes.
    Vector3f dimensions = Vector3f(0.0F, 0.0F, 0.0F);
    NxCCDSkeleton* ccdSkeleton = nullptr;
    // A trigger of an actor that also has solid shapes is an object of its
    // own (Bullet's no-response flag is per object): it follows the actor's
    // pose and adds nothing to the mass. Owned; null otherwise.
    btCollisionObject* triggerObject = nullptr;
    // Owned; a mesh's shape is wrapped so that this shape has its own.
    btCollisionShape* shape = nullptr;
    btVector3 localPosition;
    btQuaternion localRotation;
    UInt16 group = 0;
    NxMaterialIndex materialIndex = 0;
    UInt32 flags = 0;
    void* userData = nullptr;
    // A mesh shape's cooked mesh (shared, not owned) and its mesh flags.
    PhysicsMesh* mesh = nullptr;
    UInt32 meshFlags = 0;
};

struct NxActor
{
    NxScene* scene = nullptr;
    btRigidBody* body = nullptr;
    // The Bullet shape of a dynamic actor with several shapes (or one with a
    // local pose); owned. Null when the body uses its one shape directly.
    btCompoundShape* compound = nullptr;
    std::vector<NxShape*> shapes;
    // The actor's frame; the body's transform is pose x offset. A dynamic
    // actor's offset is its centre-of-mass frame (its principal axes); a
    // static actor's its one shape's local pose (identity with several).
    // A dynamic actor's pose follows from its body's transform.
    btTransform pose;
    btTransform offset = btTransform::getIdentity();
    void* userData = nullptr;
    bool dynamic = false;
    UInt16 group = 0;
    UInt32 bodyFlags = 0;
    UInt32 actorFlags = 0;
    float mass = 0.0F;
    btVector3 inertia;
    UInt32 solverIterationCount = 0;
    // Stored as set; each step applies clamp(1 - d x dt, 0, 1).
    float linearDamping = 0.0F;
    float angularDamping = 0.0F;
    // Velocity changes owed to the next step: rates (per second of the
    // step) and amounts, linear and angular, in world axes.
    btVector3 pendingLinearRate = btVector3(0, 0, 0);
    btVector3 pendingLinearDelta = btVector3(0, 0, 0);
    btVector3 pendingAngularRate = btVector3(0, 0, 0);
    btVector3 pendingAngularDelta = btVector3(0, 0, 0);
    // Bit g set when a shape is in group g; whether a shape is a trigger.
    UInt32 groupMask = 0;
    bool hasTrigger = false;
    bool moved = false;
    std::size_t indexInScene = 0;
    // The joints on this actor, in the world or not.
    std::vector<NxJoint*> joints;
};

// A revolute joint: a generic six-degree constraint with the hinge axis free
// (the frames' X axis) and the other five locked. Frames are kept as given,
// in actor frames, and converted into the bodies' centre-of-mass frames
// whenever the constraint is built or an actor's offset changes.
struct NxJoint
{
    NxScene* scene = nullptr;
    NxRevoluteJointDesc desc;
    btGeneric6DofSpring2Constraint* constraint = nullptr;
    btJointFeedback feedback;
    // Out of the world after a break, or without its constraint once one of
    // its actors was released.
    bool inWorld = false;
    bool detached = false;
};

// A character controller: a kinematic actor with one upright capsule, and
// the values a move would use. Its record comes from the manager's
// allocator.
struct NxController
{
    NxControllerManager* manager = nullptr;
    NxActor* actor = nullptr;
    NxCapsuleControllerDesc desc;
};

struct NxControllerManager
{
    NxUserAllocator* allocator = nullptr;
    std::vector<NxController*> controllers;
};

// What the scene remembers of a pair that touched (two actors) or overlapped
// (a trigger shape and another shape) in an earlier step.
struct ReportedPairKey
{
    const void* first = nullptr;
    const void* second = nullptr;
    bool operator==(const ReportedPairKey& other) const { return first == other.first && second == other.second; }
};
struct ReportedPairKeyHash
{
    std::size_t operator()(const ReportedPairKey& key) const
    {
        return std::hash<const void*>()(key.first) * 31u ^ std::hash<const void*>()(key.second);
    }
};
struct ReportedPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    NxShape* shapes[2] = {nullptr, nullptr};
    // The last report step that saw the pair touch (or kept it while
    // asleep), and its entry in that step's contact list.
    UInt64 seenInStep = 0;
    std::size_t entry = 0;
};
typedef std::unordered_map<ReportedPairKey, ReportedPair, ReportedPairKeyHash> ReportedPairs;

namespace
{
// Pairs of actors of one scene: what the group table, the flags and the
// triggers allow. Objects of other Bullet users (without the kit's tag)
// keep Bullet's own group and mask test.
class ActorPairFilter : public btOverlapFilterCallback
{
public:
    explicit ActorPairFilter(const NxScene& scene) : m_Scene(scene) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

private:
    const NxScene& m_Scene;
};
} // namespace

struct NxScene
{
    BulletPhysicsSDK* sdk = nullptr;
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    ActorPairFilter* filter = nullptr;
    UInt32 flags = 0;
    btVector3 gravity = btVector3(0, 0, 0);
    float maxTimestep = 1.0F / 60.0F;
    UInt32 maxIterations = 8;
    int timingMethod = kNxTimingFixed;
    // Bit b of row a: shape groups a and b collide.
    UInt32 groupCollision[kNxShapeGroupCount];
    UInt32 actorGroupPairFlags[kNxActorGroupCount][kNxActorGroupCount] = {};
    std::vector<MaterialSlot> materials;
    std::vector<NxActor*> actors;
    std::vector<NxJoint*> joints;
    int staticShapeCount = 0;
    std::vector<NxActor*> moved;
    NxUserNotify* notify = nullptr;
    NxUserTriggerReport* triggerReport = nullptr;
    NxUserContactReport* contactReport = nullptr;
    // Contact and trigger memory between steps, and the step's contact
    // list (kept with its capacity from step to step).
    ReportedPairs touchingActors;
    ReportedPairs overlappingShapes;
    UInt64 reportStep = 0;
    std::vector<NxContactPair> stepContacts;
    std::vector<UInt32> stepEvents;
    std::size_t stepContactCount = 0;
    // Shape pairs and patches of earlier steps, kept with their lists'
    // capacity for the next ones: a steady scene allocates nothing.
    std::vector<NxContactShapePair> spareShapePairs;
    std::vector<NxContactPatch> sparePatches;
};

namespace
{
const NxActor* KitActor(const btCollisionObject* object)
{
    if (object == nullptr || object->getUserIndex2() != kKitObjectTag)
        return nullptr;
    return static_cast<const NxActor*>(object->getUserPointer());
}

bool GroupsMeet(const NxScene& scene, UInt32 groupsA, UInt32 groupsB)
{
    for (UInt32 rest = groupsA; rest != 0; rest &= rest - 1)
    {
        const int group = __builtin_ctz(rest);
        if ((scene.groupCollision[group] & groupsB) != 0)
            return true;
    }
    return false;
}

bool IsMoving(const NxActor& actor)
{
    return actor.dynamic && (actor.bodyFlags & kNxBodyKinematic) == 0;
}

bool ActorPairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const NxActor* a = KitActor(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const NxActor* b = KitActor(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    if (a == nullptr || b == nullptr)
        return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
               (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    if (a == b || ((a->actorFlags | b->actorFlags) & kNxActorDisableCollision) != 0)
        return false;
    if (!GroupsMeet(m_Scene, a->groupMask, b->groupMask))
        return false;
    if (IsMoving(*a) || IsMoving(*b))
        return true;
    return (a->hasTrigger || b->hasTrigger) && (a->dynamic || b->dynamic);
}

// The group of a kit shape (its user index), or -1 for shapes of other
// Bullet users and for a compound itself.
int ShapeGroup(const btCollisionShape* shape)
{
    if (shape->getUserIndex2() != kKitObjectTag)
        return -1;
    return shape->getUserIndex();
}

// The compound child hooks: each child by its own group.
bool ShapesMeet(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    const int group0 = ShapeGroup(shape0);
    const int group1 = ShapeGroup(shape1);
    if (group0 < 0 || group1 < 0)
        return true;
    const NxShape* kitShape = static_cast<const NxShape*>(shape0->getUserPointer());
    return (kitShape->actor->scene->groupCollision[group0] >> group1 & 1u) != 0;
}

// Equal values stay as they are; different ones meet at their average.
// Objects of other Bullet users combine as Bullet does.
btScalar CombineFriction(const btCollisionObject* body0, const btCollisionObject* body1)
{
    if (KitActor(body0) == nullptr || KitActor(body1) == nullptr)
        return btManifoldResult::calculateCombinedFriction(body0, body1);
    const btScalar a = body0->getFriction();
    const btScalar b = body1->getFriction();
    return a == b ? a : (a + b) * btScalar(0.5);
}

btScalar CombineRestitution(const btCollisionObject* body0, const btCollisionObject* body1)
{
    if (KitActor(body0) == nullptr || KitActor(body1) == nullptr)
        return btManifoldResult::calculateCombinedRestitution(body0, body1);
    const btScalar a = body0->getRestitution();
    const btScalar b = body1->getRestitution();
    return a == b ? a : (a + b) * btScalar(0.5);
}

void InstallProcessHooks()
{
    gCompoundChildShapePairCallback = &ShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ShapesMeet;
    gCalculateCombinedFrictionCallback = &CombineFriction;
    gCalculateCombinedRestitutionCallback = &CombineRestitution;
}

btVector3 ToBullet(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}

btQuaternion ToBullet(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

Vector3f FromBullet(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}

Quaternionf FromBullet(const btQuaternion& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}

// The counter of a wake-up without one, and Bullet's deactivation time: a
// body sleeps after this long below both sleep speeds.
const float kWakeCounter = 0.4F;

bool IsFinite(float value)
{
    return std::isfinite(value);
}

bool IsFinite(const Vector3f& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

bool IsFinite(const Quaternionf& q)
{
    return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w);
}

// A rotation the kit can use: finite and not of zero length.
bool IsUsableRotation(const Quaternionf& q)
{
    return IsFinite(q) && q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12F;
}

#define REFUSE(code, text) ErrorStream::LogError((code), (text), __FILE__, __LINE__)

const MaterialSlot* FindMaterial(const NxScene& scene, NxMaterialIndex index)
{
    if (index >= scene.materials.size() || !scene.materials[index].used)
        return nullptr;
    return &scene.materials[index];
}

// An object's friction and restitution come from its first shape's
// material (material 0 without shapes, or when the shape's is gone).
void ApplyMaterial(NxActor& actor)
{
    const NxMaterialIndex index = actor.shapes.empty() ? 0 : actor.shapes.front()->materialIndex;
    const MaterialSlot* slot = FindMaterial(*actor.scene, index);
    if (slot == nullptr)
        slot = FindMaterial(*actor.scene, 0);
    if (slot == nullptr)
        return;
    actor.body->setFriction(slot->desc.dynamicFriction);
    actor.body->setRestitution(slot->desc.restitution);
}

void UpdateShapeSummary(NxActor& actor)
{
    actor.groupMask = 0;
    bool allTriggers = !actor.shapes.empty();
    actor.hasTrigger = false;
    for (const NxShape* shape : actor.shapes)
    {
        actor.groupMask |= 1u << shape->group;
        const bool trigger = (shape->flags & kNxShapeTriggerFlags) != 0;
        actor.hasTrigger = actor.hasTrigger || trigger;
        allTriggers = allTriggers && trigger;
    }
    if (actor.body == nullptr)
        return;
    int flags = actor.body->getCollisionFlags();
    if (allTriggers)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
        flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    actor.body->setCollisionFlags(flags);
}

bool IsTrigger(const NxShape& shape)
{
    return (shape.flags & kNxShapeTriggerFlags) != 0;
}

bool HasSolidShape(const NxActor& actor)
{
    for (const NxShape* shape : actor.shapes)
        if (!IsTrigger(*shape))
            return true;
    return false;
}

// Whether the shape is part of the actor's own Bullet shape: every solid
// shape, and the triggers of an actor of triggers only.
bool InActorShape(const NxActor& actor, const NxShape& shape)
{
    return !IsTrigger(shape) || !HasSolidShape(actor);
}

btTransform ActorPose(const NxActor& actor);
btTransform LocalPose(const NxShape& shape);

void DestroyTriggerObject(NxActor& actor, NxShape& shape)
{
    if (shape.triggerObject == nullptr)
        return;
    actor.scene->world->removeCollisionObject(shape.triggerObject);
    delete shape.triggerObject;
    shape.triggerObject = nullptr;
}

void DestroyTriggerObjects(NxActor& actor)
{
    for (NxShape* shape : actor.shapes)
        DestroyTriggerObject(actor, *shape);
}

void UpdateTriggerPoses(NxActor& actor)
{
    for (NxShape* shape : actor.shapes)
        if (shape->triggerObject != nullptr)
        {
            shape->triggerObject->setWorldTransform(ActorPose(actor) * LocalPose(*shape));
            actor.scene->world->updateSingleAabb(shape->triggerObject);
        }
}

// The trigger objects the actor's shapes call for, made or released.
void SyncTriggerObjects(NxActor& actor)
{
    for (NxShape* shape : actor.shapes)
    {
        const bool separate = !InActorShape(actor, *shape);
        if (!separate)
        {
            DestroyTriggerObject(actor, *shape);
            continue;
        }
        if (shape->triggerObject != nullptr)
            continue;
        btCollisionObject* object = new btCollisionObject();
        object->setCollisionShape(shape->shape);
        object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        object->setActivationState(DISABLE_DEACTIVATION);
        object->setUserPointer(&actor);
        object->setUserIndex2(kKitObjectTag);
        object->setWorldTransform(ActorPose(actor) * LocalPose(*shape));
        shape->triggerObject = object;
        actor.scene->world->addCollisionObject(object);
    }
}

// Takes the actor's object out of its world, lets change alter it, and adds
// it again: its pairs and contact points go, and the broadphase asks the
// filter about every pair it overlaps again.
// A body whose pairs went is woken: what held it may be gone.
template <class Change> void Reinsert(NxActor& actor, Change change)
{
    btDiscreteDynamicsWorld& world = *actor.scene->world;
    DestroyTriggerObjects(actor);
    world.removeRigidBody(actor.body);
    change();
    world.addRigidBody(actor.body);
    SyncTriggerObjects(actor);
    if (IsMoving(actor))
        actor.body->activate();
}

void RefreshBounds(NxActor& actor)
{
    actor.scene->world->updateSingleAabb(actor.body);
    if (!actor.moved)
    {
        actor.moved = true;
        actor.scene->moved.push_back(&actor);
    }
}

// Sets the actor's frame; a teleport also sets where Bullet's kinematic
// velocity is measured from, so that a kinematic body gets none.
void SetPose(NxActor& actor, const btTransform& pose, bool teleport)
{
    actor.pose = pose;
    const btTransform transform = pose * actor.offset;
    actor.body->setWorldTransform(transform);
    if (teleport)
        actor.body->setInterpolationWorldTransform(transform);
    RefreshBounds(actor);
    UpdateTriggerPoses(actor);
}

// Contact and trigger reports ------------------------------------------------------
// Made from the dispatcher's manifolds once the step is over, never inside
// Bullet. A point closer than kTouchDistance counts as touch (or overlap).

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

// Ray queries --------------------------------------------------------------------
// Each object the broadphase finds along the ray is tested shape by shape
// with each shape's own Bullet shape at its world pose, never through the
// actor's compound: the hit then names its exact shape whatever that shape
// reports of itself (a compound child gives its index, a mesh its part and
// triangle), and a shape's group and flags are tested before its ray.

// The part of a ray handed to Bullet: t from start to end along origin +
// t x direction. Bullet squares a segment's length, so a ray as long as
// 3.4028235e38 cannot go to it as it is: the segment is clipped to the given
// bounds (widened so that no surface lies on its ends), and hits are
// reported in t of the whole ray.
struct RaySegment
{
    btVector3 from;
    btVector3 to;
    double start = 0.0;
    double end = 0.0;
};

bool ClipRay(const NxRay& ray, float maxDist, btVector3 low, btVector3 high, RaySegment& segment)
{
    if (!IsFinite(ray.orig) || !IsFinite(ray.dir) || !(maxDist > 0.0F) || ray.dir == Vector3f(0.0F, 0.0F, 0.0F))
        return false;
    const btVector3 margin(1, 1, 1);
    const btVector3 widen = margin + (high - low).absolute() * btScalar(0.001);
    low -= widen;
    high += widen;
    double start = 0.0;
    double end = double(maxDist);
    for (int axis = 0; axis < 3; ++axis)
    {
        const double origin = ray.orig[axis];
        const double direction = ray.dir[axis];
        if (direction == 0.0)
        {
            if (origin < low[axis] || origin > high[axis])
                return false;
            continue;
        }
        const double a = (double(low[axis]) - origin) / direction;
        const double b = (double(high[axis]) - origin) / direction;
        start = std::max(start, std::min(a, b));
        end = std::min(end, std::max(a, b));
    }
    if (start > end)
        return false;
    segment.start = start;
    segment.end = end;
    segment.from = btVector3(btScalar(ray.orig.x + start * ray.dir.x), btScalar(ray.orig.y + start * ray.dir.y),
                             btScalar(ray.orig.z + start * ray.dir.z));
    segment.to = btVector3(btScalar(ray.orig.x + end * ray.dir.x), btScalar(ray.orig.y + end * ray.dir.y),
                           btScalar(ray.orig.z + end * ray.dir.z));
    return true;
}

btTransform ShapeWorldPose(const NxShape& shape)
{
    return ActorPose(*shape.actor) * LocalPose(shape);
}

// The closest hit Bullet reports on one shape, below the fraction it starts
// with.
struct ShapeRayResult : btCollisionWorld::RayResultCallback
{
    btVector3 normal = btVector3(0, 0, 0);
    bool normalInWorldSpace = true;
    int part = -1;
    int triangle = -1;
    bool hit = false;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool inWorldSpace) override
    {
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = result.m_hitNormalLocal;
        normalInWorldSpace = inWorldSpace;
        part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
        triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        hit = true;
        return result.m_hitFraction;
    }
};

// The three world vertices of a mesh shape's triangle; false when the
// shape is no triangle mesh or the part or triangle is not in it.
bool MeshTriangle(const NxShape& shape, int part, int triangle, btVector3 vertices[3])
{
    if (shape.type != kNxShapeMesh || part < 0 || triangle < 0)
        return false;
    const btScaledBvhTriangleMeshShape& scaled = *static_cast<const btScaledBvhTriangleMeshShape*>(shape.shape);
    btStridingMeshInterface& mesh = *const_cast<btBvhTriangleMeshShape*>(scaled.getChildShape())->getMeshInterface();
    if (part >= mesh.getNumSubParts())
        return false;
    const unsigned char* vertexBase = nullptr;
    const unsigned char* indexBase = nullptr;
    int vertexCount = 0, vertexStride = 0, indexStride = 0, faceCount = 0;
    PHY_ScalarType vertexType, indexType;
    mesh.getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, vertexType, vertexStride, &indexBase, indexStride,
                                          faceCount, indexType, part);
    bool found = triangle < faceCount;
    const btVector3 scaling = mesh.getScaling() * scaled.getLocalScaling();
    const btTransform pose = ShapeWorldPose(shape);
    for (int corner = 0; found && corner < 3; ++corner)
    {
        const unsigned char* indices = indexBase + std::size_t(triangle) * std::size_t(indexStride);
        int index = 0;
        if (indexType == PHY_SHORT)
            index = reinterpret_cast<const unsigned short*>(indices)[corner];
        else if (indexType == PHY_UCHAR)
            index = indices[corner];
        else
            index = reinterpret_cast<const int*>(indices)[corner];
        found = index >= 0 && index < vertexCount;
        if (!found)
            break;
        const unsigned char* vertex = vertexBase + std::size_t(index) * std::size_t(vertexStride);
        btVector3 local;
        if (vertexType == PHY_DOUBLE)
        {
            const double* v = reinterpret_cast<const double*>(vertex);
            local = btVector3(btScalar(v[0]), btScalar(v[1]), btScalar(v[2]));
        }
        else
        {
            const float* v = reinterpret_cast<const float*>(vertex);
            local = btVector3(v[0], v[1], v[2]);
        }
        vertices[corner] = pose * (local * scaling);
    }
    mesh.unLockReadOnlyVertexBase(part);
    return found;
}

// The closest hit of the segment on one shape below limitFraction (of the
// segment), filled in as a kit hit.
bool RayAgainstShape(const NxShape& shape, const btCollisionObject& object, const NxRay& ray, const RaySegment& segment,
                     btScalar limitFraction, NxRaycastHit& hit, btScalar* fraction)
{
    const btTransform pose = ShapeWorldPose(shape);
    ShapeRayResult result;
    result.m_closestHitFraction = limitFraction;
    result.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), segment.from),
                                    btTransform(btQuaternion::getIdentity(), segment.to),
                                    const_cast<btCollisionObject*>(&object), shape.shape, pose, result);
    if (!result.hit)
        return false;
    const double t = segment.start + double(result.m_closestHitFraction) * (segment.end - segment.start);
    hit = NxRaycastHit();
    hit.shape = const_cast<NxShape*>(&shape);
    hit.distance = float(t);
    hit.worldImpact = Vector3f(float(ray.orig.x + t * ray.dir.x), float(ray.orig.y + t * ray.dir.y),
                               float(ray.orig.z + t * ray.dir.z));
    btVector3 normal = result.normalInWorldSpace ? result.normal : pose.getBasis() * result.normal;
    if (normal.length2() > 0)
        normal.normalize();
    hit.worldNormal = FromBullet(normal);
    btVector3 corners[3];
    if (MeshTriangle(shape, result.part, result.triangle, corners))
    {
        // Barycentric coordinates of the point in the triangle.
        const btVector3 point = ToBullet(hit.worldImpact);
        const btVector3 edge1 = corners[1] - corners[0];
        const btVector3 edge2 = corners[2] - corners[0];
        const btVector3 toPoint = point - corners[0];
        const btScalar d11 = edge1.dot(edge1), d12 = edge1.dot(edge2), d22 = edge2.dot(edge2);
        const btScalar p1 = toPoint.dot(edge1), p2 = toPoint.dot(edge2);
        const btScalar denominator = d11 * d22 - d12 * d12;
        hit.faceID = UInt32(result.triangle);
        if (denominator != 0)
        {
            hit.u = float((d22 * p1 - d12 * p2) / denominator);
            hit.v = float((d11 * p2 - d12 * p1) / denominator);
        }
    }
    if (fraction != nullptr)
        *fraction = result.m_closestHitFraction;
    return true;
}

// The scene queries: the broadphase walks the objects along the segment;
// each object's shapes are tested one by one.
class SceneRayQuery : public btBroadphaseRayCallback
{
public:
    enum Mode
    {
        kClosest,
        kAny,
        kAll,
    };

    SceneRayQuery(const NxRay& ray, const RaySegment& segment, UInt32 groups, Mode mode, NxUserRaycastReport* report)
        : m_Ray(ray), m_Segment(segment), m_Groups(groups), m_Mode(mode), m_Report(report)
    {
        // What the broadphase's ray walk reads (as btCollisionWorld sets it).
        btVector3 direction = segment.to - segment.from;
        m_lambda_max = direction.length();
        if (m_lambda_max > 0)
            direction /= m_lambda_max;
        for (int axis = 0; axis < 3; ++axis)
        {
            m_rayDirectionInverse[axis] = direction[axis] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[axis];
            m_signs[axis] = m_rayDirectionInverse[axis] < 0 ? 1u : 0u;
        }
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Done)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        NxActor* actor = const_cast<NxActor*>(KitActor(object));
        if (actor == nullptr)
            return true;
        for (NxShape* shape : actor->shapes)
        {
            const bool carried =
                shape->triggerObject != nullptr ? shape->triggerObject == object : object == actor->body;
            if (!carried || (m_Groups >> shape->group & 1u) == 0 || (shape->flags & kNxShapeDisableRaycasting) != 0)
                continue;
            NxRaycastHit hit;
            btScalar fraction = 1;
            if (!RayAgainstShape(*shape, *object, m_Ray, m_Segment, m_Mode == kClosest ? m_Best : btScalar(1), hit,
                                 &fraction))
                continue;
            ++m_Count;
            if (m_Mode == kClosest)
            {
                m_Best = fraction;
                m_Hit = hit;
            }
            else if (m_Mode == kAny || !m_Report->ReportHit(hit))
            {
                m_Done = true;
                return false;
            }
        }
        return true;
    }

    UInt32 GetCount() const { return m_Count; }
    const NxRaycastHit& GetClosest() const { return m_Hit; }

private:
    const NxRay& m_Ray;
    const RaySegment& m_Segment;
    UInt32 m_Groups;
    Mode m_Mode;
    NxUserRaycastReport* m_Report;
    btScalar m_Best = 1;
    NxRaycastHit m_Hit;
    UInt32 m_Count = 0;
    bool m_Done = false;
};

// The segment of a scene query: the ray clipped to the bounds of the
// scene's objects; false when it reaches none.
bool SceneRaySegment(const NxScene& scene, const NxRay& ray, float maxDist, RaySegment& segment)
{
    btVector3 low, high;
    scene.broadphase->getBroadphaseAabb(low, high);
    return ClipRay(ray, maxDist, low, high, segment);
}

void ApplyGravity(NxActor& actor)
{
    if (!IsMoving(actor))
        return;
    if ((actor.bodyFlags & kNxBodyDisableGravity) != 0)
    {
        actor.body->setFlags(actor.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        actor.body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        actor.body->setFlags(actor.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        actor.body->setGravity(actor.scene->gravity);
    }
}

btTransform LocalPose(const NxShape& shape)
{
    return btTransform(shape.localRotation, shape.localPosition);
}

bool IsIdentity(const btTransform& transform)
{
    return transform.getOrigin().isZero() && transform.getRotation() == btQuaternion::getIdentity();
}

// The actor's frame in the world.
btTransform ActorPose(const NxActor& actor)
{
    if (!actor.dynamic)
        return actor.pose;
    return actor.body->getWorldTransform() * actor.offset.inverse();
}

// The frozen axes and the mass properties for the body flags: a kinematic
// body has no inverse mass (contacts do not move it) and never sleeps.
void ApplyBodyFlags(NxActor& actor)
{
    btRigidBody& body = *actor.body;
    const UInt32 flags = actor.bodyFlags;
    body.setLinearFactor(btVector3((flags & kNxBodyFrozenPositionX) != 0 ? 0 : 1,
                                   (flags & kNxBodyFrozenPositionY) != 0 ? 0 : 1,
                                   (flags & kNxBodyFrozenPositionZ) != 0 ? 0 : 1));
    body.setAngularFactor(btVector3((flags & kNxBodyFrozenRotationX) != 0 ? 0 : 1,
                                    (flags & kNxBodyFrozenRotationY) != 0 ? 0 : 1,
                                    (flags & kNxBodyFrozenRotationZ) != 0 ? 0 : 1));
    if ((flags & kNxBodyKinematic) != 0)
    {
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        if (body.getActivationState() != DISABLE_DEACTIVATION)
            body.forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(actor.mass, actor.inertia);
        if (body.getActivationState() == DISABLE_DEACTIVATION)
        {
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0);
        }
    }
    body.updateInertiaTensor();
}

// A new Bullet box keeps a margin of at most a tenth of its smallest half
// extent (its constructor's safe margin), so that a flat box's margin does
// not stand out of it; resizing makes a new one for the same reason.
btCollisionShape* MakeBox(const Vector3f& halfExtents)
{
    return new btBoxShape(ToBullet(halfExtents));
}

// Why a shape description cannot be made, or null.
const char* CheckShapeDesc(const NxShapeDesc& desc)
{
    if (!IsFinite(desc.localPosition) || !IsUsableRotation(desc.localRotation))
        return "The physics kit refused a shape whose local pose is not a finite number.";
    if (desc.group >= kNxShapeGroupCount)
        return "The physics kit refused a shape whose group is above 31.";
    switch (desc.type)
    {
    case kNxShapeBox:
    case kNxShapeSphere:
    case kNxShapeCapsule:
        if (!IsValidShapeDesc(desc))
            return "The physics kit refused a shape whose dimensions are not finite, or a box dimension below 0, or "
                   "a radius or height that is not positive.";
        return nullptr;
    case kNxShapeMesh:
    {
        btCollisionShape* mesh =
            PhysicsMeshCooking::GetShape(static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData);
        if (mesh == nullptr || mesh->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
            return "The physics kit refused a mesh shape without a triangle mesh.";
        return nullptr;
    }
    case kNxShapeConvex:
    {
        btCollisionShape* hull = PhysicsMeshCooking::GetShape(static_cast<const NxConvexShapeDesc&>(desc).meshData);
        if (hull == nullptr || !hull->isConvex())
            return "The physics kit refused a convex shape without a convex mesh.";
        return nullptr;
    }
    }
    return "The physics kit refused a shape of a type it does not know.";
}

// The Bullet shape of a primitive from its dimensions.
btCollisionShape* MakePrimitive(NxShapeType type, const Vector3f& dimensions)
{
    switch (type)
    {
    case kNxShapeSphere:
        return new btSphereShape(dimensions.x);
    case kNxShapeCapsule:
        return new btCapsuleShape(dimensions.x, dimensions.y);
    default:
        return MakeBox(dimensions);
    }
}

void TagShape(NxShape& shape)
{
    shape.shape->setUserPointer(&shape);
    shape.shape->setUserIndex(shape.group);
    shape.shape->setUserIndex2(kKitObjectTag);
}

NxShape* MakeShape(NxActor& actor, const NxShapeDesc& desc)
{
    NxShape* shape = OrvexNew<NxShape>(kMemPhysics);
    shape->actor = &actor;
    shape->type = desc.type;
    shape->localPosition = ToBullet(desc.localPosition);
    shape->localRotation = ToBullet(desc.localRotation).normalized();
    shape->group = desc.group;
    shape->materialIndex = desc.materialIndex;
    shape->flags = desc.flags;
    shape->userData = desc.userData;
    shape->ccdSkeleton = desc.ccdSkeleton;
    switch (desc.type)
    {
    case kNxShapeBox:
        shape->dimensions = static_cast<const NxBoxShapeDesc&>(desc).dimensions;
        shape->shape = MakePrimitive(desc.type, shape->dimensions);
        break;
    case kNxShapeSphere:
        shape->dimensions = Vector3f(static_cast<const NxSphereShapeDesc&>(desc).radius, 0, 0);
        shape->shape = MakePrimitive(desc.type, shape->dimensions);
        break;
    case kNxShapeCapsule:
        shape->dimensions = Vector3f(static_cast<const NxCapsuleShapeDesc&>(desc).radius,
                                     static_cast<const NxCapsuleShapeDesc&>(desc).height, 0);
        shape->shape = MakePrimitive(desc.type, shape->dimensions);
        break;
    case kNxShapeMesh:
        shape->mesh = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData;
        shape->meshFlags = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshFlags;
        shape->shape =
            new btScaledBvhTriangleMeshShape(static_cast<btBvhTriangleMeshShape*>(PhysicsMeshCooking::GetShape(
                                                 static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData)),
                                             btVector3(1, 1, 1));
        break;
    case kNxShapeConvex:
        shape->mesh = static_cast<const NxConvexShapeDesc&>(desc).meshData;
        shape->meshFlags = static_cast<const NxConvexShapeDesc&>(desc).meshFlags;
        shape->shape = new btUniformScalingShape(static_cast<btConvexShape*>(PhysicsMeshCooking::GetShape(
                                                     static_cast<const NxConvexShapeDesc&>(desc).meshData)),
                                                 1);
        break;
    }
    TagShape(*shape);
    return shape;
}

// The Bullet shape of the actor: its one shape as it is where it can be,
// else a compound of all, in shape order, each child at its pose in the
// body's frame (offset inverse x local pose). A static actor with one shape
// carries the shape's local pose in its offset.
btCollisionShape* BuildCollisionShape(NxActor& actor)
{
    delete actor.compound;
    actor.compound = nullptr;
    std::vector<NxShape*> members;
    for (NxShape* shape : actor.shapes)
        if (InActorShape(actor, *shape))
            members.push_back(shape);
    if (!actor.dynamic)
        actor.offset = members.size() == 1 ? LocalPose(*members.front()) : btTransform::getIdentity();
    // A body without shapes: a point that meets nothing (an empty compound's
    // bounds are inverted, and Bullet would stop simulating the body).
    if (members.empty())
    {
        static btEmptyShape empty;
        return &empty;
    }
    const btTransform toBody = actor.offset.inverse();
    if (members.size() == 1 && IsIdentity(toBody * LocalPose(*members.front())))
        return members.front()->shape;
    actor.compound = new btCompoundShape(true, int(members.size()));
    for (NxShape* shape : members)
        actor.compound->addChildShape(toBody * LocalPose(*shape), shape->shape);
    return actor.compound;
}

// The swept-sphere continuous collision of a body from its shapes'
// skeletons: the smallest inside radius of them, none without a skeleton.
void ApplyContinuousCollision(NxActor& actor)
{
    if (!actor.dynamic)
        return;
    float radius = 0.0F;
    bool any = false;
    for (const NxShape* shape : actor.shapes)
        if (shape->ccdSkeleton != nullptr)
        {
            radius = any ? std::min(radius, shape->ccdSkeleton->insideRadius) : shape->ccdSkeleton->insideRadius;
            any = true;
        }
    actor.body->setCcdMotionThreshold(any ? radius : 0.0F);
    actor.body->setCcdSweptSphereRadius(any ? radius : 0.0F);
}

// After a change of the actor's shapes or its mass frame: the Bullet shape
// is built again and the body taken out of its world and added again, so
// bounds and pairs are fresh. The actor's frame stays where it is.
// Joints ---------------------------------------------------------------------
// The joint frame of one side in its actor frame: X the hinge axis, Y the
// normal.
btTransform JointFrame(const NxRevoluteJointDesc& desc, int index)
{
    const btVector3 axis = ToBullet(desc.localAxis[index]).normalized();
    btVector3 normal = ToBullet(desc.localNormal[index]);
    normal = (normal - axis * axis.dot(normal)).normalized();
    const btVector3 binormal = axis.cross(normal);
    const btMatrix3x3 basis(axis.x(), normal.x(), binormal.x(), axis.y(), normal.y(), binormal.y(), axis.z(),
                            normal.z(), binormal.z());
    return btTransform(basis, ToBullet(desc.localAnchor[index]));
}

// The side's frame in its body's frame (the world's for no actor).
btTransform BodyJointFrame(const NxJoint& joint, int index)
{
    const NxActor* actor = joint.desc.actor[index];
    const btTransform frame = JointFrame(joint.desc, index);
    return actor != nullptr ? actor->offset.inverse() * frame : frame;
}

void ApplyJointFrames(NxJoint& joint)
{
    joint.constraint->setFrames(BodyJointFrame(joint, 0), BodyJointFrame(joint, 1));
}

void ApplyJointSettings(NxJoint& joint)
{
    btGeneric6DofSpring2Constraint& c = *joint.constraint;
    const NxRevoluteJointDesc& desc = joint.desc;
    c.setLinearLowerLimit(btVector3(0, 0, 0));
    c.setLinearUpperLimit(btVector3(0, 0, 0));
    if ((desc.flags & kNxRevoluteLimitEnabled) != 0)
    {
        c.setAngularLowerLimit(btVector3(desc.limit.low.value, 0, 0));
        c.setAngularUpperLimit(btVector3(desc.limit.high.value, 0, 0));
    }
    else
    {
        // Lower above upper: the axis turns freely.
        c.setAngularLowerLimit(btVector3(1, 0, 0));
        c.setAngularUpperLimit(btVector3(-1, 0, 0));
    }
    // One bounce per axis: the larger of the two limits'.
    c.setBounce(3, std::max(desc.limit.low.restitution, desc.limit.high.restitution));
    const bool motor = (desc.flags & kNxRevoluteMotorEnabled) != 0;
    c.enableMotor(3, motor);
    c.setTargetVelocity(3, desc.motor.velTarget);
    c.setMaxMotorForce(3, desc.motor.maxForce);
    const bool spring = (desc.flags & kNxRevoluteSpringEnabled) != 0;
    c.enableSpring(3, spring);
    c.setStiffness(3, desc.spring.spring);
    c.setDamping(3, desc.spring.damper);
    c.setEquilibriumPoint(3, desc.spring.targetValue);
}

btRigidBody& JointBody(const NxJoint& joint, int index)
{
    const NxActor* actor = joint.desc.actor[index];
    return actor != nullptr ? *actor->body : btTypedConstraint::getFixedBody();
}

void BuildJointConstraint(NxJoint& joint)
{
    joint.constraint = new btGeneric6DofSpring2Constraint(JointBody(joint, 0), JointBody(joint, 1),
                                                          BodyJointFrame(joint, 0), BodyJointFrame(joint, 1), RO_XYZ);
    joint.constraint->setJointFeedback(&joint.feedback);
    joint.constraint->enableFeedback(true);
    ApplyJointSettings(joint);
    joint.scene->world->addConstraint(joint.constraint, true);
    joint.inWorld = true;
    for (int index = 0; index < 2; ++index)
        if (NxActor* actor = joint.desc.actor[index])
            actor->body->activate();
}

void RemoveJointFromWorld(NxJoint& joint)
{
    if (joint.inWorld)
        joint.scene->world->removeConstraint(joint.constraint);
    joint.inWorld = false;
}

// An actor goes: its joints leave the world, lose their constraint and act
// on nothing from now on.
void DetachJoints(NxActor& actor)
{
    for (NxJoint* joint : std::vector<NxJoint*>(actor.joints))
    {
        RemoveJointFromWorld(*joint);
        delete joint->constraint;
        joint->constraint = nullptr;
        joint->detached = true;
        for (NxActor* other : joint->desc.actor)
            if (other != nullptr)
                other->joints.erase(std::remove(other->joints.begin(), other->joints.end(), joint),
                                    other->joints.end());
    }
    actor.joints.clear();
}

void RefreshJointFrames(NxActor& actor)
{
    for (NxJoint* joint : actor.joints)
        if (joint->constraint != nullptr)
            ApplyJointFrames(*joint);
}

// The relative angular speed about the hinge axis (body A against B).
btScalar HingeSpeed(const NxJoint& joint)
{
    const btVector3 axis = joint.constraint->getCalculatedTransformA().getBasis().getColumn(0);
    return axis.dot(JointBody(joint, 0).getAngularVelocity() - JointBody(joint, 1).getAngularVelocity());
}

// Free spin: a motor does not brake a hinge already turning faster than the
// target in the target's direction; approximated by switching the motor off
// for that step.
void PrepareJointMotors(NxScene& scene)
{
    for (NxJoint* joint : scene.joints)
    {
        if (!joint->inWorld || (joint->desc.flags & kNxRevoluteMotorEnabled) == 0)
            continue;
        bool enable = true;
        if (joint->desc.motor.freeSpin)
        {
            joint->constraint->calculateTransforms();
            const btScalar target = joint->desc.motor.velTarget;
            const btScalar speed = HingeSpeed(*joint);
            enable = !(speed * target > 0 && std::fabs(speed) > std::fabs(target));
        }
        joint->constraint->enableMotor(3, enable);
    }
}

// After a step: a joint whose force or torque on its first body passes its
// limit leaves the world and is reported with the value that passed.
void BreakJoints(BulletPhysicsSDK& sdk, NxScene& scene)
{
    std::vector<std::pair<NxJoint*, float>> broken;
    for (NxJoint* joint : scene.joints)
    {
        if (!joint->inWorld)
            continue;
        const btVector3& force = joint->feedback.m_appliedForceBodyA;
        const btRigidBody& body = JointBody(*joint, 0);
        const btVector3 anchor = joint->constraint->getCalculatedTransformA().getOrigin();
        const btVector3 torque =
            joint->feedback.m_appliedTorqueBodyA - (anchor - body.getCenterOfMassPosition()).cross(force);
        const float forceSize = float(force.length());
        const float torqueSize = float(torque.length());
        if (forceSize > joint->desc.maxForce)
            broken.emplace_back(joint, forceSize);
        else if (torqueSize > joint->desc.maxTorque)
            broken.emplace_back(joint, torqueSize);
    }
    for (const auto& [joint, value] : broken)
    {
        joint->constraint->setEnabled(false);
        RemoveJointFromWorld(*joint);
        if (scene.notify != nullptr && scene.notify->ReportJointBreak(value, *joint, joint->desc.userData))
            sdk.releaseJoint(joint);
    }
}

void RebuildActor(NxActor& actor, const btTransform& newOffset)
{
    const btTransform pose = ActorPose(actor);
    const btTransform interpolation = actor.body->getInterpolationWorldTransform() * actor.offset.inverse();
    btDiscreteDynamicsWorld& world = *actor.scene->world;
    DestroyTriggerObjects(actor);
    world.removeRigidBody(actor.body);
    if (actor.dynamic)
        actor.offset = newOffset;
    actor.body->setCollisionShape(BuildCollisionShape(actor));
    actor.pose = pose;
    actor.body->setWorldTransform(pose * actor.offset);
    actor.body->setInterpolationWorldTransform(interpolation * actor.offset);
    ApplyMaterial(actor);
    UpdateShapeSummary(actor);
    ApplyContinuousCollision(actor);
    world.addRigidBody(actor.body);
    ApplyGravity(actor);
    RefreshBounds(actor);
    SyncTriggerObjects(actor);
    RefreshJointFrames(actor);
    if (IsMoving(actor))
        actor.body->activate();
}

void RebuildActor(NxActor& actor)
{
    RebuildActor(actor, actor.offset);
}

// The volume a shape's share of its body's mass follows.
btScalar ShapeVolume(const NxShape& shape)
{
    const Vector3f& d = shape.dimensions;
    switch (shape.type)
    {
    case kNxShapeBox:
        return 8 * btScalar(d.x) * d.y * d.z;
    case kNxShapeSphere:
        return btScalar(4.0 / 3.0 * SIMD_PI) * d.x * d.x * d.x;
    case kNxShapeCapsule:
        return SIMD_PI * d.x * d.x * d.y + btScalar(4.0 / 3.0 * SIMD_PI) * d.x * d.x * d.x;
    default:
    {
        btVector3 minimum, maximum;
        shape.shape->getAabb(btTransform::getIdentity(), minimum, maximum);
        const btVector3 size = maximum - minimum;
        return size.x() * size.y() * size.z();
    }
    }
}

// Sets one velocity of a dynamic actor's body through set (the linear or
// the angular setter); a velocity that is not finite is refused, a non-zero
// one wakes the body. Static actors have no velocity to set.
void SetBodyVelocity(NxActor& actor, const Vector3f& velocity, void (btRigidBody::*set)(const btVector3&))
{
    if (!actor.dynamic)
        return;
    if (!IsFinite(velocity))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a velocity that is not a finite number; the body keeps its velocity.");
        return;
    }
    (actor.body->*set)(ToBullet(velocity));
    if (velocity.x != 0 || velocity.y != 0 || velocity.z != 0)
        actor.body->activate();
}

// Velocity changes owed to the step and the step's own additions of this
// kit: damping as clamp(1 - d x dt, 0, 1) and the maximum angular speed.
void ApplyPendingVelocities(NxActor& actor, btScalar step)
{
    btRigidBody& body = *actor.body;
    const btVector3 linear = actor.pendingLinearRate * step + actor.pendingLinearDelta;
    const btVector3 angular = actor.pendingAngularRate * step + actor.pendingAngularDelta;
    if (!linear.isZero())
        body.setLinearVelocity(body.getLinearVelocity() + linear * body.getLinearFactor());
    if (!angular.isZero())
        body.setAngularVelocity(body.getAngularVelocity() + angular * body.getAngularFactor());
    actor.pendingLinearRate.setZero();
    actor.pendingLinearDelta.setZero();
    actor.pendingAngularRate.setZero();
    actor.pendingAngularDelta.setZero();
}

btScalar DampingFactor(float damping, btScalar step)
{
    return std::clamp(btScalar(1) - btScalar(damping) * step, btScalar(0), btScalar(1));
}

void FinishStep(NxActor& actor, btScalar step, float maxAngularVelocity)
{
    btRigidBody& body = *actor.body;
    if (!body.isActive())
        return;
    body.setLinearVelocity(body.getLinearVelocity() * DampingFactor(actor.linearDamping, step));
    btVector3 angular = body.getAngularVelocity() * DampingFactor(actor.angularDamping, step);
    const btScalar speed = angular.length();
    if (speed > maxAngularVelocity && speed > 0)
        angular *= btScalar(maxAngularVelocity) / speed;
    body.setAngularVelocity(angular);
}

void ReleaseActorObjects(NxActor* actor)
{
    delete actor->body;
    delete actor->compound;
    for (NxShape* shape : actor->shapes)
    {
        delete shape->shape;
        OrvexDelete(shape, kMemPhysics);
    }
    OrvexDelete(actor, kMemPhysics);
}

const float kStartParameters[][2] = {
    {kNxParamMinPenetration, 0.0F},
    {kNxParamSleepVelocitySquared, 0.64F},
    {kNxParamSleepAngularVelocitySquared, 1.0F},
    {kNxParamBounceThreshold, -0.2F},
    {kNxParamMaxAngularVelocity, 100.0F},
};

NxMaterialIndex InsertMaterial(NxScene& scene, const NxMaterialDesc& desc)
{
    std::size_t index = 1;
    while (index < scene.materials.size() && scene.materials[index].used)
        ++index;
    if (index >= 0xFFFF)
        return 0;
    if (index == scene.materials.size())
        scene.materials.emplace_back();
    scene.materials[index].used = true;
    scene.materials[index].desc = desc;
    return NxMaterialIndex(index);
}

bool IsFiniteMaterial(const NxMaterialDesc& desc)
{
    return IsFinite(desc.dynamicFriction) && IsFinite(desc.staticFriction) && IsFinite(desc.restitution) &&
           IsFinite(desc.dynamicFrictionV) && IsFinite(desc.staticFrictionV) && IsFinite(desc.dirOfAnisotropy);
}
} // namespace

// SDK ------------------------------------------------------------------------

BulletPhysicsSDK::BulletPhysicsSDK(UInt32, const NxPhysicsSDKDesc& desc) : m_Desc(desc)
{
    NovodexAllocator::Install();
    static std::once_flag hooksInstalled;
    std::call_once(hooksInstalled, &InstallProcessHooks);
    // Bodies sleep after this long below their sleep speeds; a wake-up with
    // a counter starts the body's own deactivation time that much short.
    gDeactivationTime = kWakeCounter;
}

BulletPhysicsSDK::~BulletPhysicsSDK()
{
    while (!m_ControllerManagers.empty())
        releaseControllerManager(m_ControllerManagers.back());
    while (!m_Scenes.empty())
        releaseScene(m_Scenes.back());
}

PhysicsSDK* BulletPhysicsSDK::Create(UInt32 version, const NxPhysicsSDKDesc& desc)
{
    return OrvexNew<BulletPhysicsSDK>(kMemPhysics, version, desc);
}

float BulletPhysicsSDK::GetStartParameter(int parameter)
{
    for (const float* entry : kStartParameters)
        if (int(entry[0]) == parameter)
            return entry[1];
    return 0.0F;
}

void BulletPhysicsSDK::release()
{
    OrvexDelete(this, kMemPhysics);
}

bool BulletPhysicsSDK::NxInitCooking()
{
    // Cooking (PhysicsMeshCooking) needs no preparation.
    return true;
}

void BulletPhysicsSDK::setParameter(int parameter, float value)
{
    if (!IsFinite(value))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a parameter value that is not a finite number.");
        return;
    }
    std::vector<std::pair<int, float>>::iterator found =
        std::find_if(m_Parameters.begin(), m_Parameters.end(),
                     [parameter](const std::pair<int, float>& entry) { return entry.first == parameter; });
    if (found == m_Parameters.end())
        m_Parameters.emplace_back(parameter, value);
    else
        found->second = value;
    if (parameter == kNxParamSleepVelocitySquared || parameter == kNxParamSleepAngularVelocitySquared)
        ApplySleepThresholds();
    if (parameter == kNxParamBounceThreshold)
        for (NxScene* scene : m_Scenes)
            scene->world->getSolverInfo().m_restitutionVelocityThreshold = -value;
}

float BulletPhysicsSDK::getParameter(int parameter) const
{
    for (const std::pair<int, float>& entry : m_Parameters)
        if (entry.first == parameter)
            return entry.second;
    return GetStartParameter(parameter);
}

void BulletPhysicsSDK::ApplySleepThresholds()
{
    const float linear = std::sqrt(std::max(0.0F, getParameter(kNxParamSleepVelocitySquared)));
    const float angular = std::sqrt(std::max(0.0F, getParameter(kNxParamSleepAngularVelocitySquared)));
    for (NxScene* scene : m_Scenes)
        for (NxActor* actor : scene->actors)
            if (actor->dynamic)
                actor->body->setSleepingThresholds(linear, angular);
}

NxScene* BulletPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    NxScene* scene = OrvexNew<NxScene>(kMemPhysics);
    scene->sdk = this;
    scene->flags = desc.flags;
    // Bullet links every element of its contact and pair pools when it
    // builds them, so their size is paid in touched pages at each scene's
    // creation; a scene that outgrows them takes further blocks from the
    // physics allocator. The sizes cover a level of this game.
    btDefaultCollisionConstructionInfo poolSizes;
    poolSizes.m_defaultMaxPersistentManifoldPoolSize = 256;
    poolSizes.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    scene->configuration = new btDefaultCollisionConfiguration(poolSizes);
    scene->dispatcher = new btCollisionDispatcher(scene->configuration);
    scene->broadphase = new btDbvtBroadphase();
    scene->solver = new btSequentialImpulseConstraintSolver();
    scene->world =
        new btDiscreteDynamicsWorld(scene->dispatcher, scene->broadphase, scene->solver, scene->configuration);
    scene->world->setGravity(scene->gravity);
    scene->world->getSolverInfo().m_restitutionVelocityThreshold = -getParameter(kNxParamBounceThreshold);
    // Objects move only through a step (which refreshes the active ones) or
    // a set (which refreshes the object at once).
    scene->world->setForceUpdateAllAabbs(false);
    scene->filter = OrvexNew<ActorPairFilter>(kMemPhysics, *scene);
    scene->world->getPairCache()->setOverlapFilterCallback(scene->filter);
    std::fill(std::begin(scene->groupCollision), std::end(scene->groupCollision), 0xFFFFFFFFu);
    scene->materials.resize(1);
    scene->materials[0].used = true;
    m_Scenes.push_back(scene);
    return scene;
}

void BulletPhysicsSDK::releaseScene(NxScene* scene)
{
    if (scene == nullptr)
        return;
    // A controller's actor dies with its scene: the controller goes first.
    for (NxControllerManager* manager : m_ControllerManagers)
        for (NxController* controller : std::vector<NxController*>(manager->controllers))
            if (controller->actor->scene == scene)
                releaseController(manager, controller);
    while (!scene->actors.empty())
        releaseActor(scene->actors.back());
    while (!scene->joints.empty())
        releaseJoint(scene->joints.back());
    delete scene->world;
    delete scene->solver;
    delete scene->broadphase;
    delete scene->dispatcher;
    delete scene->configuration;
    OrvexDelete(scene->filter, kMemPhysics);
    m_Scenes.erase(std::remove(m_Scenes.begin(), m_Scenes.end(), scene), m_Scenes.end());
    OrvexDelete(scene, kMemPhysics);
}

NxControllerManager* BulletPhysicsSDK::createControllerManager(NxUserAllocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    NxControllerManager* manager = OrvexNew<NxControllerManager>(kMemPhysics);
    manager->allocator = allocator;
    m_ControllerManagers.push_back(manager);
    return manager;
}

void BulletPhysicsSDK::releaseControllerManager(NxControllerManager* manager)
{
    if (manager == nullptr)
        return;
    purgeControllers(manager);
    m_ControllerManagers.erase(std::remove(m_ControllerManagers.begin(), m_ControllerManagers.end(), manager),
                               m_ControllerManagers.end());
    OrvexDelete(manager, kMemPhysics);
}

// Scenes ---------------------------------------------------------------------

void BulletPhysicsSDK::setGravity(NxScene* scene, const Vector3f& gravity)
{
    if (!IsFinite(gravity))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a gravity that is not a finite number; the scene keeps its gravity.");
        return;
    }
    scene->gravity = ToBullet(gravity);
    // The world's own setter reaches only the bodies active right now; every
    // body keeps a copy.
    scene->world->setGravity(scene->gravity);
    for (NxActor* actor : scene->actors)
        ApplyGravity(*actor);
}

Vector3f BulletPhysicsSDK::getGravity(NxScene* scene) const
{
    return FromBullet(scene->gravity);
}

void BulletPhysicsSDK::setTiming(NxScene* scene, float maxTimestep, UInt32 maxIterations, int method)
{
    if (!IsFinite(maxTimestep) || maxTimestep <= 0 || maxIterations == 0)
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a timing without a positive maximum step and at least one iteration.");
        return;
    }
    scene->maxTimestep = maxTimestep;
    scene->maxIterations = maxIterations;
    scene->timingMethod = method;
}

NxActor* BulletPhysicsSDK::createActor(NxScene* scene, const NxActorDesc& desc)
{
    if (!IsFinite(desc.globalPosition) || !IsUsableRotation(desc.globalRotation))
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused an actor whose pose is not a finite number.");
        return nullptr;
    }
    for (const NxShapeDesc* shapeDesc : desc.shapes)
    {
        const char* why = shapeDesc == nullptr ? "The physics kit refused an actor with a missing shape."
                                               : CheckShapeDesc(*shapeDesc);
        if (why != nullptr)
        {
            REFUSE(ErrorStream::kInvalidParameter, why);
            return nullptr;
        }
    }
    if (desc.body != nullptr &&
        (!IsFinite(desc.body->mass) || desc.body->mass <= 0 || !IsFinite(desc.body->linearVelocity) ||
         !IsFinite(desc.body->angularVelocity) || !IsFinite(desc.body->massSpaceInertia) ||
         !IsFinite(desc.body->massLocalPosition) || !IsUsableRotation(desc.body->massLocalRotation) ||
         !IsFinite(desc.body->linearDamping) || !IsFinite(desc.body->angularDamping) ||
         !IsFinite(desc.body->wakeUpCounter)))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a body whose mass is not positive or whose velocity is not a finite number.");
        return nullptr;
    }
    if (desc.body == nullptr && desc.shapes.empty())
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a static actor without shapes.");
        return nullptr;
    }

    NxActor* actor = OrvexNew<NxActor>(kMemPhysics);
    actor->scene = scene;
    actor->dynamic = desc.body != nullptr;
    actor->pose = btTransform(ToBullet(desc.globalRotation).normalized(), ToBullet(desc.globalPosition));
    actor->group = desc.group;
    actor->actorFlags = desc.flags;
    actor->userData = desc.userData;
    for (const NxShapeDesc* shapeDesc : desc.shapes)
        actor->shapes.push_back(MakeShape(*actor, *shapeDesc));
    if (actor->dynamic)
        actor->offset =
            btTransform(ToBullet(desc.body->massLocalRotation).normalized(), ToBullet(desc.body->massLocalPosition));

    btCollisionShape* shape = BuildCollisionShape(*actor);
    actor->inertia = btVector3(0, 0, 0);
    if (actor->dynamic)
    {
        actor->mass = desc.body->mass;
        actor->bodyFlags = desc.body->flags;
        actor->solverIterationCount = desc.body->solverIterationCount;
        actor->linearDamping = desc.body->linearDamping;
        actor->angularDamping = desc.body->angularDamping;
        actor->inertia = ToBullet(desc.body->massSpaceInertia);
        if (actor->inertia.isZero())
            shape->calculateLocalInertia(actor->mass, actor->inertia);
        // Bullet counts solver iterations per world: the last body's count
        // holds for all (the engine gives every body the same).
        scene->world->getSolverInfo().m_numIterations = int(std::max<UInt32>(1, actor->solverIterationCount));
    }
    btRigidBody::btRigidBodyConstructionInfo info(actor->dynamic ? actor->mass : 0, nullptr, shape, actor->inertia);
    actor->body = new btRigidBody(info);
    actor->body->setWorldTransform(actor->pose * actor->offset);
    actor->body->setInterpolationWorldTransform(actor->body->getWorldTransform());
    actor->body->setUserPointer(actor);
    actor->body->setUserIndex2(kKitObjectTag);
    ApplyMaterial(*actor);
    UpdateShapeSummary(*actor);
    if (actor->dynamic)
    {
        actor->body->setSleepingThresholds(
            std::sqrt(std::max(0.0F, getParameter(kNxParamSleepVelocitySquared))),
            std::sqrt(std::max(0.0F, getParameter(kNxParamSleepAngularVelocitySquared))));
        actor->body->setLinearVelocity(ToBullet(desc.body->linearVelocity));
        actor->body->setAngularVelocity(ToBullet(desc.body->angularVelocity));
        ApplyBodyFlags(*actor);
        if ((actor->bodyFlags & kNxBodyDisableGravity) != 0)
            actor->body->setFlags(actor->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        ApplyContinuousCollision(*actor);
    }
    else
    {
        scene->staticShapeCount += int(actor->shapes.size());
    }
    scene->world->addRigidBody(actor->body);
    ApplyGravity(*actor);
    if (actor->dynamic && (actor->bodyFlags & kNxBodyKinematic) == 0)
    {
        if (desc.body->sleeping)
            actor->body->setActivationState(ISLAND_SLEEPING);
        else
            actor->body->setDeactivationTime(kWakeCounter - desc.body->wakeUpCounter);
    }
    actor->indexInScene = scene->actors.size();
    scene->actors.push_back(actor);
    SyncTriggerObjects(*actor);
    return actor;
}

void BulletPhysicsSDK::releaseActor(NxActor* actor)
{
    if (actor == nullptr)
        return;
    NxScene& scene = *actor->scene;
    ForgetReportedPairs(scene, actor, nullptr);
    DestroyTriggerObjects(*actor);
    DetachJoints(*actor);
    scene.world->removeRigidBody(actor->body);
    if (!actor->dynamic)
        scene.staticShapeCount -= int(actor->shapes.size());
    NxActor* last = scene.actors.back();
    scene.actors[actor->indexInScene] = last;
    last->indexInScene = actor->indexInScene;
    scene.actors.pop_back();
    if (actor->moved)
        scene.moved.erase(std::remove(scene.moved.begin(), scene.moved.end(), actor), scene.moved.end());
    ReleaseActorObjects(actor);
}

NxMaterialIndex BulletPhysicsSDK::createMaterial(NxScene* scene, const NxMaterialDesc& desc)
{
    if (!IsFiniteMaterial(desc))
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a material whose values are not finite.");
        return 0;
    }
    return InsertMaterial(*scene, desc);
}

void BulletPhysicsSDK::releaseMaterial(NxScene* scene, NxMaterialIndex index)
{
    // The default material stays.
    if (index == 0 || FindMaterial(*scene, index) == nullptr)
        return;
    scene->materials[index].used = false;
    for (NxActor* actor : scene->actors)
        ApplyMaterial(*actor);
}

bool BulletPhysicsSDK::getMaterialDesc(NxScene* scene, NxMaterialIndex index, NxMaterialDesc& desc) const
{
    const MaterialSlot* slot = FindMaterial(*scene, index);
    if (slot == nullptr)
        return false;
    desc = slot->desc;
    return true;
}

void BulletPhysicsSDK::setMaterialDesc(NxScene* scene, NxMaterialIndex index, const NxMaterialDesc& desc)
{
    if (FindMaterial(*scene, index) == nullptr)
        return;
    if (!IsFiniteMaterial(desc))
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a material whose values are not finite.");
        return;
    }
    scene->materials[index].desc = desc;
    for (NxActor* actor : scene->actors)
        ApplyMaterial(*actor);
}

void BulletPhysicsSDK::setGroupCollisionFlag(NxScene* scene, int a, int b, bool collide)
{
    if (a < 0 || b < 0 || a >= kNxShapeGroupCount || b >= kNxShapeGroupCount)
        return;
    if (getGroupCollisionFlag(scene, a, b) == collide)
        return;
    if (collide)
    {
        scene->groupCollision[a] |= 1u << b;
        scene->groupCollision[b] |= 1u << a;
    }
    else
    {
        scene->groupCollision[a] &= ~(1u << b);
        scene->groupCollision[b] &= ~(1u << a);
    }
    const UInt32 concerned = (1u << a) | (1u << b);
    for (NxActor* actor : scene->actors)
        if ((actor->groupMask & concerned) != 0)
            Reinsert(*actor, [] {});
}

bool BulletPhysicsSDK::getGroupCollisionFlag(NxScene* scene, int a, int b) const
{
    if (a < 0 || b < 0 || a >= kNxShapeGroupCount || b >= kNxShapeGroupCount)
        return false;
    return (scene->groupCollision[a] >> b & 1u) != 0;
}

void BulletPhysicsSDK::setActorGroupPairFlags(NxScene* scene, int a, int b, UInt32 flags)
{
    if (a < 0 || b < 0 || a >= kNxActorGroupCount || b >= kNxActorGroupCount)
        return;
    scene->actorGroupPairFlags[a][b] = flags;
}

UInt32 BulletPhysicsSDK::getActorGroupPairFlags(NxScene* scene, int a, int b) const
{
    if (a < 0 || b < 0 || a >= kNxActorGroupCount || b >= kNxActorGroupCount)
        return 0;
    return scene->actorGroupPairFlags[a][b];
}

void BulletPhysicsSDK::setUserNotify(NxScene* scene, NxUserNotify* notify)
{
    scene->notify = notify;
}

NxUserNotify* BulletPhysicsSDK::getUserNotify(NxScene* scene) const
{
    return scene->notify;
}

void BulletPhysicsSDK::setUserTriggerReport(NxScene* scene, NxUserTriggerReport* report)
{
    scene->triggerReport = report;
}

NxUserTriggerReport* BulletPhysicsSDK::getUserTriggerReport(NxScene* scene) const
{
    return scene->triggerReport;
}

void BulletPhysicsSDK::setUserContactReport(NxScene* scene, NxUserContactReport* report)
{
    scene->contactReport = report;
}

NxUserContactReport* BulletPhysicsSDK::getUserContactReport(NxScene* scene) const
{
    return scene->contactReport;
}

void BulletPhysicsSDK::simulate(NxScene* scene, float elapsedTime)
{
    if (!IsFinite(elapsedTime) || elapsedTime < 0)
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused to simulate a time that is not a finite number of at least 0.");
        return;
    }
    if (elapsedTime > 0)
    {
        int steps = 1;
        if (elapsedTime > scene->maxTimestep)
            steps = int(std::min<double>(std::ceil(double(elapsedTime) / scene->maxTimestep), scene->maxIterations));
        const float step = elapsedTime / float(steps);
        for (int index = 0; index < steps; ++index)
        {
            if (m_StepLog != nullptr)
                m_StepLog->push_back(Format("step(%.9g)", step));
            for (NxActor* actor : scene->actors)
                if (IsMoving(*actor))
                    ApplyPendingVelocities(*actor, step);
            PrepareJointMotors(*scene);
            scene->world->stepSimulation(step, 0);
            BreakJoints(*this, *scene);
            const float maxAngularVelocity = getParameter(kNxParamMaxAngularVelocity);
            for (NxActor* actor : scene->actors)
            {
                if (IsMoving(*actor))
                    FinishStep(*actor, step, maxAngularVelocity);
                if (actor->dynamic && actor->hasTrigger)
                    UpdateTriggerPoses(*actor);
            }
        }
        ReportContactsAndTriggers(*scene, step);
    }
    else
    {
        // The paused step: queries must find what moved since the last step.
        for (NxActor* actor : scene->moved)
            scene->world->updateSingleAabb(actor->body);
    }
    for (NxActor* actor : scene->moved)
        actor->moved = false;
    scene->moved.clear();
}

void BulletPhysicsSDK::flushStream(NxScene*)
{
}

bool BulletPhysicsSDK::fetchResults(NxScene*, bool)
{
    // simulate stepped synchronously: the results are there.
    return true;
}

NxShape* BulletPhysicsSDK::raycastClosestShape(NxScene* scene, const NxRay& ray, NxRaycastHit& hit, UInt32 groups,
                                               float maxDist)
{
    RaySegment segment;
    if (!SceneRaySegment(*scene, ray, maxDist, segment))
        return nullptr;
    SceneRayQuery query(ray, segment, groups, SceneRayQuery::kClosest, nullptr);
    scene->broadphase->rayTest(segment.from, segment.to, query);
    if (query.GetCount() == 0)
        return nullptr;
    hit = query.GetClosest();
    return hit.shape;
}

bool BulletPhysicsSDK::raycastAnyShape(NxScene* scene, const NxRay& ray, UInt32 groups, float maxDist)
{
    RaySegment segment;
    if (!SceneRaySegment(*scene, ray, maxDist, segment))
        return false;
    SceneRayQuery query(ray, segment, groups, SceneRayQuery::kAny, nullptr);
    scene->broadphase->rayTest(segment.from, segment.to, query);
    return query.GetCount() != 0;
}

UInt32 BulletPhysicsSDK::raycastAllShapes(NxScene* scene, const NxRay& ray, NxUserRaycastReport& report, UInt32 groups,
                                          float maxDist)
{
    RaySegment segment;
    if (!SceneRaySegment(*scene, ray, maxDist, segment))
        return 0;
    SceneRayQuery query(ray, segment, groups, SceneRayQuery::kAll, &report);
    scene->broadphase->rayTest(segment.from, segment.to, query);
    return query.GetCount();
}

int BulletPhysicsSDK::getNbActors(NxScene* scene) const
{
    return int(scene->actors.size());
}

int BulletPhysicsSDK::getNbStaticShapes(NxScene* scene) const
{
    return scene->staticShapeCount;
}

int BulletPhysicsSDK::getNbJoints(NxScene* scene) const
{
    return int(scene->joints.size());
}

NxJoint* BulletPhysicsSDK::createJoint(NxScene* scene, const NxRevoluteJointDesc& desc)
{
    if (!IsValidRevoluteJointDesc(desc) || (desc.actor[0] == nullptr && desc.actor[1] == nullptr) ||
        desc.actor[0] == desc.actor[1])
        return nullptr;
    for (const NxActor* actor : desc.actor)
        if (actor != nullptr && actor->scene != scene)
            return nullptr;
    NxJoint* joint = OrvexNew<NxJoint>(kMemPhysics);
    joint->scene = scene;
    joint->desc = desc;
    for (NxActor* actor : desc.actor)
        if (actor != nullptr)
            actor->joints.push_back(joint);
    scene->joints.push_back(joint);
    BuildJointConstraint(*joint);
    return joint;
}

void BulletPhysicsSDK::releaseJoint(NxJoint* joint)
{
    if (joint == nullptr)
        return;
    RemoveJointFromWorld(*joint);
    if (!joint->detached)
        for (NxActor* actor : joint->desc.actor)
            if (actor != nullptr)
                actor->joints.erase(std::remove(actor->joints.begin(), actor->joints.end(), joint),
                                    actor->joints.end());
    std::vector<NxJoint*>& joints = joint->scene->joints;
    joints.erase(std::remove(joints.begin(), joints.end(), joint), joints.end());
    delete joint->constraint;
    OrvexDelete(joint, kMemPhysics);
}

void BulletPhysicsSDK::saveRevoluteJointToDesc(NxJoint* joint, NxRevoluteJointDesc& desc) const
{
    desc = joint->desc;
    // A detached joint names no actor, so that its owner makes a new one.
    if (joint->detached)
        desc.actor[0] = desc.actor[1] = nullptr;
}

void BulletPhysicsSDK::loadRevoluteJointFromDesc(NxJoint* joint, const NxRevoluteJointDesc& desc)
{
    if (!IsValidRevoluteJointDesc(desc))
        return;
    // The actors stay; a change of actors is a new joint.
    NxActor* actors[2] = {joint->desc.actor[0], joint->desc.actor[1]};
    joint->desc = desc;
    joint->desc.actor[0] = actors[0];
    joint->desc.actor[1] = actors[1];
    if (joint->constraint == nullptr)
        return;
    ApplyJointFrames(*joint);
    ApplyJointSettings(*joint);
    for (NxActor* actor : actors)
        if (actor != nullptr)
            actor->body->activate();
}

void BulletPhysicsSDK::setJointBreakable(NxJoint* joint, float maxForce, float maxTorque)
{
    joint->desc.maxForce = maxForce;
    joint->desc.maxTorque = maxTorque;
}

// Actors ---------------------------------------------------------------------

NxScene* BulletPhysicsSDK::getActorScene(NxActor* actor) const
{
    return actor->scene;
}

void BulletPhysicsSDK::setActorUserData(NxActor* actor, void* userData)
{
    actor->userData = userData;
}

void* BulletPhysicsSDK::getActorUserData(NxActor* actor) const
{
    return actor->userData;
}

bool BulletPhysicsSDK::isDynamic(NxActor* actor) const
{
    return actor->dynamic;
}

int BulletPhysicsSDK::getNbShapes(NxActor* actor) const
{
    return int(actor->shapes.size());
}

NxShape* BulletPhysicsSDK::getShape(NxActor* actor, int index) const
{
    if (index < 0 || std::size_t(index) >= actor->shapes.size())
        return nullptr;
    return actor->shapes[std::size_t(index)];
}

void BulletPhysicsSDK::setGlobalPose(NxActor* actor, const Vector3f& position, const Quaternionf& rotation)
{
    if (!IsFinite(position) || !IsUsableRotation(rotation))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a pose that is not a finite number; the actor keeps its pose.");
        return;
    }
    SetPose(*actor, btTransform(ToBullet(rotation).normalized(), ToBullet(position)), true);
}

Vector3f BulletPhysicsSDK::getGlobalPosition(NxActor* actor) const
{
    return FromBullet(ActorPose(*actor).getOrigin());
}

Quaternionf BulletPhysicsSDK::getGlobalRotation(NxActor* actor) const
{
    return FromBullet(ActorPose(*actor).getRotation());
}

void BulletPhysicsSDK::setActorGroup(NxActor* actor, UInt16 group)
{
    actor->group = group;
}

UInt16 BulletPhysicsSDK::getActorGroup(NxActor* actor) const
{
    return actor->group;
}

void BulletPhysicsSDK::SetActorFlag(NxActor* actor, UInt32 flag, bool value)
{
    const UInt32 flags = value ? actor->actorFlags | flag : actor->actorFlags & ~flag;
    if (flags == actor->actorFlags)
        return;
    Reinsert(*actor, [actor, flags] { actor->actorFlags = flags; });
}

void BulletPhysicsSDK::raiseActorFlag(NxActor* actor, UInt32 flag)
{
    SetActorFlag(actor, flag, true);
}

void BulletPhysicsSDK::clearActorFlag(NxActor* actor, UInt32 flag)
{
    SetActorFlag(actor, flag, false);
}

bool BulletPhysicsSDK::readActorFlag(NxActor* actor, UInt32 flag) const
{
    return (actor->actorFlags & flag) != 0;
}

void BulletPhysicsSDK::SetBodyFlag(NxActor* actor, UInt32 flag, bool value)
{
    if (!actor->dynamic)
    {
        REFUSE(ErrorStream::kInvalidOperation, "The physics kit cannot change a body flag of a static actor.");
        return;
    }
    const UInt32 flags = value ? actor->bodyFlags | flag : actor->bodyFlags & ~flag;
    const UInt32 changed = flags ^ actor->bodyFlags;
    if (changed == 0)
        return;
    if ((changed & kNxBodyKinematic) != 0)
    {
        Reinsert(*actor,
                 [actor, flags]
                 {
                     actor->bodyFlags = flags;
                     ApplyBodyFlags(*actor);
                 });
    }
    actor->bodyFlags = flags;
    if ((changed & kNxBodyFrozen) != 0)
        ApplyBodyFlags(*actor);
    ApplyGravity(*actor);
}

void BulletPhysicsSDK::raiseBodyFlag(NxActor* actor, UInt32 flag)
{
    SetBodyFlag(actor, flag, true);
}

void BulletPhysicsSDK::clearBodyFlag(NxActor* actor, UInt32 flag)
{
    SetBodyFlag(actor, flag, false);
}

bool BulletPhysicsSDK::readBodyFlag(NxActor* actor, UInt32 flag) const
{
    return (actor->bodyFlags & flag) != 0;
}

void BulletPhysicsSDK::setLinearVelocity(NxActor* actor, const Vector3f& velocity)
{
    SetBodyVelocity(*actor, velocity, &btRigidBody::setLinearVelocity);
}

Vector3f BulletPhysicsSDK::getLinearVelocity(NxActor* actor) const
{
    return FromBullet(actor->body->getLinearVelocity());
}

// The velocity change a force or torque of a mode asks for, as a rate over
// the next step or an amount; false for a mode the kit does not know.
// inverseMass turns a force into an acceleration (the inverse inertia for a
// torque).
bool QueueVelocityChange(const btVector3& value, int mode, const btMatrix3x3& inverseMass, btVector3& rate,
                         btVector3& delta, btVector3& now)
{
    switch (mode)
    {
    case kNxForce:
        rate += inverseMass * value;
        return true;
    case kNxAcceleration:
        rate += value;
        return true;
    case kNxImpulse:
        now += inverseMass * value;
        return true;
    case kNxVelocityChange:
        now += value;
        return true;
    case kNxSmoothImpulse:
        delta += inverseMass * value;
        return true;
    case kNxSmoothVelocityChange:
        delta += value;
        return true;
    }
    return false;
}

void BulletPhysicsSDK::AddForceOrTorque(NxActor* actor, const Vector3f& value, int mode, bool wakeUp, bool local,
                                        bool torque)
{
    if (!IsMoving(*actor))
        return;
    if (!IsFinite(value))
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a force that is not a finite number.");
        return;
    }
    btRigidBody& body = *actor->body;
    btVector3 world = ToBullet(value);
    if (local)
        world = ActorPose(*actor).getBasis() * world;
    btVector3 now(0, 0, 0);
    bool known;
    if (torque)
    {
        const btMatrix3x3 inverseInertia = body.getInvInertiaTensorWorld();
        known = QueueVelocityChange(world, mode, inverseInertia, actor->pendingAngularRate, actor->pendingAngularDelta,
                                    now);
        if (known && !now.isZero())
            body.setAngularVelocity(body.getAngularVelocity() + now * body.getAngularFactor());
    }
    else
    {
        const btScalar inverseMass = actor->mass > 0 ? 1 / btScalar(actor->mass) : 0;
        btMatrix3x3 scale;
        scale.setIdentity();
        scale = scale.scaled(btVector3(inverseMass, inverseMass, inverseMass));
        known = QueueVelocityChange(world, mode, scale, actor->pendingLinearRate, actor->pendingLinearDelta, now);
        if (known && !now.isZero())
            body.setLinearVelocity(body.getLinearVelocity() + now * body.getLinearFactor());
    }
    if (!known)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a force of a mode it does not know.");
        return;
    }
    if (wakeUp)
        WakeBody(*actor, kWakeCounter);
}

void BulletPhysicsSDK::addForce(NxActor* actor, const Vector3f& force, int mode, bool wakeUp)
{
    AddForceOrTorque(actor, force, mode, wakeUp, false, false);
}

void BulletPhysicsSDK::addLocalForce(NxActor* actor, const Vector3f& force, int mode, bool wakeUp)
{
    AddForceOrTorque(actor, force, mode, wakeUp, true, false);
}

void BulletPhysicsSDK::addTorque(NxActor* actor, const Vector3f& torque, int mode, bool wakeUp)
{
    AddForceOrTorque(actor, torque, mode, wakeUp, false, true);
}

void BulletPhysicsSDK::addLocalTorque(NxActor* actor, const Vector3f& torque, int mode, bool wakeUp)
{
    AddForceOrTorque(actor, torque, mode, wakeUp, true, true);
}

void BulletPhysicsSDK::setGlobalPosition(NxActor* actor, const Vector3f& position)
{
    if (!IsFinite(position))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a pose that is not a finite number; the actor keeps its pose.");
        return;
    }
    btTransform pose = ActorPose(*actor);
    pose.setOrigin(ToBullet(position));
    SetPose(*actor, pose, true);
}

void BulletPhysicsSDK::setGlobalOrientation(NxActor* actor, const Quaternionf& rotation)
{
    if (!IsUsableRotation(rotation))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a pose that is not a finite number; the actor keeps its pose.");
        return;
    }
    btTransform pose = ActorPose(*actor);
    pose.setRotation(ToBullet(rotation).normalized());
    SetPose(*actor, pose, true);
}

void BulletPhysicsSDK::moveGlobalPose(NxActor* actor, const Vector3f& position, const Quaternionf& rotation)
{
    if (!actor->dynamic || (actor->bodyFlags & kNxBodyKinematic) == 0)
    {
        REFUSE(ErrorStream::kInvalidOperation, "The physics kit moves kinematic bodies only.");
        return;
    }
    if (!IsFinite(position) || !IsUsableRotation(rotation))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a pose that is not a finite number; the actor keeps its pose.");
        return;
    }
    // Bullet measures a kinematic body's velocity at the step from the
    // interpolation transform to the world transform: only the latter moves.
    SetPose(*actor, btTransform(ToBullet(rotation).normalized(), ToBullet(position)), false);
}

void BulletPhysicsSDK::moveGlobalPosition(NxActor* actor, const Vector3f& position)
{
    moveGlobalPose(actor, position, getGlobalRotation(actor));
}

void BulletPhysicsSDK::moveGlobalOrientation(NxActor* actor, const Quaternionf& rotation)
{
    moveGlobalPose(actor, getGlobalPosition(actor), rotation);
}

void BulletPhysicsSDK::setMass(NxActor* actor, float mass)
{
    if (!actor->dynamic)
        return;
    if (!IsFinite(mass) || mass <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a mass that is not a positive number.");
        return;
    }
    actor->mass = mass;
    ApplyBodyFlags(*actor);
}

float BulletPhysicsSDK::getMass(NxActor* actor) const
{
    return actor->dynamic ? actor->mass : 0.0F;
}

void BulletPhysicsSDK::setCMassOffsetLocalPosition(NxActor* actor, const Vector3f& position)
{
    if (!actor->dynamic)
        return;
    if (!IsFinite(position))
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a centre of mass that is not a finite number.");
        return;
    }
    RebuildActor(*actor, btTransform(actor->offset.getRotation(), ToBullet(position)));
}

Vector3f BulletPhysicsSDK::getCMassLocalPosition(NxActor* actor) const
{
    return actor->dynamic ? FromBullet(actor->offset.getOrigin()) : Vector3f(0, 0, 0);
}

void BulletPhysicsSDK::setMassSpaceInertiaTensor(NxActor* actor, const Vector3f& inertia)
{
    if (!actor->dynamic)
        return;
    if (!IsFinite(inertia) || inertia.x < 0 || inertia.y < 0 || inertia.z < 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused an inertia that is not a finite number.");
        return;
    }
    actor->inertia = ToBullet(inertia);
    ApplyBodyFlags(*actor);
}

Vector3f BulletPhysicsSDK::getMassSpaceInertiaTensor(NxActor* actor) const
{
    return actor->dynamic ? FromBullet(actor->inertia) : Vector3f(0, 0, 0);
}

void BulletPhysicsSDK::updateMassFromShapes(NxActor* actor, float, float totalMass)
{
    if (!actor->dynamic)
        return;
    if (!IsFinite(totalMass) || totalMass <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a mass that is not a positive number.");
        return;
    }
    // Each solid shape's share follows its volume; shapes of no volume at
    // all share equally.
    btCompoundShape solids(false, int(actor->shapes.size()));
    std::vector<btScalar> volumes;
    btScalar totalVolume = 0;
    for (const NxShape* shape : actor->shapes)
    {
        // A triangle mesh has no inside to weigh: it takes no share, and a
        // body of triangle meshes alone weighs as one of triggers alone.
        if (IsTrigger(*shape) || shape->type == kNxShapeMesh)
            continue;
        solids.addChildShape(LocalPose(*shape), shape->shape);
        volumes.push_back(ShapeVolume(*shape));
        totalVolume += volumes.back();
    }
    actor->mass = totalMass;
    if (volumes.empty())
    {
        actor->inertia = btVector3(1, 1, 1);
        RebuildActor(*actor, btTransform::getIdentity());
        ApplyBodyFlags(*actor);
        return;
    }
    std::vector<btScalar> masses(volumes.size());
    for (std::size_t index = 0; index < volumes.size(); ++index)
        masses[index] = totalVolume > 0 && std::isfinite(totalVolume) ? totalMass * volumes[index] / totalVolume
                                                                      : totalMass / btScalar(volumes.size());
    btTransform principal;
    btVector3 inertia;
    solids.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    if (!std::isfinite(inertia.x()) || !std::isfinite(inertia.y()) || !std::isfinite(inertia.z()))
        inertia = btVector3(1, 1, 1);
    actor->inertia = inertia;
    RebuildActor(*actor, principal);
    ApplyBodyFlags(*actor);
}

void BulletPhysicsSDK::setLinearDamping(NxActor* actor, float damping)
{
    if (actor->dynamic && IsFinite(damping))
        actor->linearDamping = damping;
}

float BulletPhysicsSDK::getLinearDamping(NxActor* actor) const
{
    return actor->linearDamping;
}

void BulletPhysicsSDK::setAngularDamping(NxActor* actor, float damping)
{
    if (actor->dynamic && IsFinite(damping))
        actor->angularDamping = damping;
}

float BulletPhysicsSDK::getAngularDamping(NxActor* actor) const
{
    return actor->angularDamping;
}

void BulletPhysicsSDK::setAngularVelocity(NxActor* actor, const Vector3f& velocity)
{
    SetBodyVelocity(*actor, velocity, &btRigidBody::setAngularVelocity);
}

Vector3f BulletPhysicsSDK::getAngularVelocity(NxActor* actor) const
{
    return FromBullet(actor->body->getAngularVelocity());
}

bool BulletPhysicsSDK::isSleeping(NxActor* actor) const
{
    return IsMoving(*actor) && actor->body->getActivationState() == ISLAND_SLEEPING;
}

void BulletPhysicsSDK::WakeBody(NxActor& actor, float wakeCounter)
{
    if (!IsMoving(actor))
        return;
    actor.body->activate(true);
    actor.body->setDeactivationTime(kWakeCounter - wakeCounter);
}

void BulletPhysicsSDK::wakeUp(NxActor* actor, float wakeCounter)
{
    if (IsFinite(wakeCounter))
        WakeBody(*actor, wakeCounter);
}

void BulletPhysicsSDK::putToSleep(NxActor* actor)
{
    if (!IsMoving(*actor))
        return;
    actor->body->setLinearVelocity(btVector3(0, 0, 0));
    actor->body->setAngularVelocity(btVector3(0, 0, 0));
    actor->body->setActivationState(ISLAND_SLEEPING);
}

bool BulletPhysicsSDK::saveBodyToDesc(NxActor* actor, NxBodyDesc& desc) const
{
    if (!actor->dynamic)
        return false;
    desc.mass = actor->mass;
    desc.massSpaceInertia = FromBullet(actor->inertia);
    desc.massLocalPosition = FromBullet(actor->offset.getOrigin());
    desc.massLocalRotation = FromBullet(actor->offset.getRotation());
    desc.linearDamping = actor->linearDamping;
    desc.angularDamping = actor->angularDamping;
    desc.linearVelocity = FromBullet(actor->body->getLinearVelocity());
    desc.angularVelocity = FromBullet(actor->body->getAngularVelocity());
    desc.flags = actor->bodyFlags;
    desc.solverIterationCount = actor->solverIterationCount;
    desc.sleeping = isSleeping(actor);
    desc.wakeUpCounter = kWakeCounter - actor->body->getDeactivationTime();
    return true;
}

NxShape* BulletPhysicsSDK::createShape(NxActor* actor, const NxShapeDesc& desc)
{
    if (const char* why = CheckShapeDesc(desc))
    {
        REFUSE(ErrorStream::kInvalidParameter, why);
        return nullptr;
    }
    NxShape* shape = MakeShape(*actor, desc);
    actor->shapes.push_back(shape);
    if (!actor->dynamic)
        ++actor->scene->staticShapeCount;
    RebuildActor(*actor);
    return shape;
}

void BulletPhysicsSDK::releaseShape(NxActor* actor, NxShape* shape)
{
    std::vector<NxShape*>::iterator found = std::find(actor->shapes.begin(), actor->shapes.end(), shape);
    if (found == actor->shapes.end())
        return;
    if (!actor->dynamic && actor->shapes.size() == 1)
    {
        REFUSE(ErrorStream::kInvalidOperation, "The physics kit keeps a static actor's last shape.");
        return;
    }
    ForgetReportedPairs(*actor->scene, nullptr, shape);
    DestroyTriggerObject(*actor, *shape);
    actor->shapes.erase(found);
    if (!actor->dynamic)
        --actor->scene->staticShapeCount;
    RebuildActor(*actor);
    delete shape->shape;
    OrvexDelete(shape, kMemPhysics);
}

// Shapes ---------------------------------------------------------------------

NxActor* BulletPhysicsSDK::getShapeActor(NxShape* shape) const
{
    return shape->actor;
}

void BulletPhysicsSDK::setShapeUserData(NxShape* shape, void* userData)
{
    shape->userData = userData;
}

void* BulletPhysicsSDK::getShapeUserData(NxShape* shape) const
{
    return shape->userData;
}

void BulletPhysicsSDK::setShapeGroup(NxShape* shape, UInt16 group)
{
    if (group >= kNxShapeGroupCount)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a shape group above 31.");
        return;
    }
    if (group == shape->group)
        return;
    NxActor& actor = *shape->actor;
    Reinsert(actor,
             [shape, group, &actor]
             {
                 shape->group = group;
                 shape->shape->setUserIndex(group);
                 UpdateShapeSummary(actor);
             });
}

UInt16 BulletPhysicsSDK::getShapeGroup(NxShape* shape) const
{
    return shape->group;
}

void BulletPhysicsSDK::setShapeFlag(NxShape* shape, UInt32 flag, bool value)
{
    const UInt32 flags = value ? shape->flags | flag : shape->flags & ~flag;
    if (flags == shape->flags)
        return;
    NxActor& actor = *shape->actor;
    if (((flags ^ shape->flags) & kNxShapeTriggerFlags) == 0)
    {
        shape->flags = flags;
        return;
    }
    // A trigger joins or leaves the actor's own shape.
    shape->flags = flags;
    RebuildActor(actor);
}

bool BulletPhysicsSDK::getShapeFlag(NxShape* shape, UInt32 flag) const
{
    return (shape->flags & flag) != 0;
}

NxMaterialIndex BulletPhysicsSDK::getShapeMaterial(NxShape* shape) const
{
    return shape->materialIndex;
}

void BulletPhysicsSDK::setShapeMaterial(NxShape* shape, NxMaterialIndex index)
{
    shape->materialIndex = index;
    ApplyMaterial(*shape->actor);
}

NxShapeType BulletPhysicsSDK::getShapeType(NxShape* shape) const
{
    return shape->type;
}

void BulletPhysicsSDK::setShapeLocalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation)
{
    if (!IsFinite(position) || !IsUsableRotation(rotation))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a shape pose that is not a finite number; the shape keeps its pose.");
        return;
    }
    shape->localPosition = ToBullet(position);
    shape->localRotation = ToBullet(rotation).normalized();
    RebuildActor(*shape->actor);
}

void BulletPhysicsSDK::getShapeLocalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const
{
    position = FromBullet(shape->localPosition);
    rotation = FromBullet(shape->localRotation);
}

void BulletPhysicsSDK::setShapeGlobalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation)
{
    if (!IsFinite(position) || !IsUsableRotation(rotation))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a pose that is not a finite number; the actor keeps its pose.");
        return;
    }
    const btTransform global(ToBullet(rotation).normalized(), ToBullet(position));
    SetPose(*shape->actor, global * LocalPose(*shape).inverse(), true);
}

void BulletPhysicsSDK::getShapeGlobalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const
{
    const btTransform global = ActorPose(*shape->actor) * LocalPose(*shape);
    position = FromBullet(global.getOrigin());
    rotation = FromBullet(global.getRotation());
}

void BulletPhysicsSDK::getShapeWorldBounds(NxShape* shape, Vector3f& minimum, Vector3f& maximum) const
{
    btVector3 low, high;
    shape->shape->getAabb(ActorPose(*shape->actor) * LocalPose(*shape), low, high);
    minimum = FromBullet(low);
    maximum = FromBullet(high);
}

bool BulletPhysicsSDK::raycastShape(NxShape* shape, const NxRay& ray, NxRaycastHit& hit, float maxDist)
{
    btVector3 low, high;
    shape->shape->getAabb(ShapeWorldPose(*shape), low, high);
    RaySegment segment;
    if (!ClipRay(ray, maxDist, low, high, segment))
        return false;
    const btCollisionObject& object =
        shape->triggerObject != nullptr ? *shape->triggerObject : *static_cast<btCollisionObject*>(shape->actor->body);
    return RayAgainstShape(*shape, object, ray, segment, 1, hit, nullptr);
}

NxCCDSkeleton* BulletPhysicsSDK::getShapeCCDSkeleton(NxShape* shape) const
{
    return shape->ccdSkeleton;
}

void BulletPhysicsSDK::ResizeShape(NxShape& shape, NxShapeType type, const Vector3f& dimensions)
{
    if (shape.type != type)
    {
        REFUSE(ErrorStream::kInvalidOperation, "The physics kit cannot set a dimension the shape does not have.");
        return;
    }
    if (dimensions == shape.dimensions)
        return;
    // A new Bullet shape: one resized in place would keep the margin it
    // was made with.
    btCollisionShape* old = shape.shape;
    shape.dimensions = dimensions;
    shape.shape = MakePrimitive(type, dimensions);
    TagShape(shape);
    RebuildActor(*shape.actor);
    delete old;
}

void BulletPhysicsSDK::setBoxDimensions(NxShape* shape, const Vector3f& halfExtents)
{
    if (!IsFinite(halfExtents) || halfExtents.x < 0 || halfExtents.y < 0 || halfExtents.z < 0)
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused box dimensions that are not finite numbers of at least 0.");
        return;
    }
    ResizeShape(*shape, kNxShapeBox, halfExtents);
}

Vector3f BulletPhysicsSDK::getBoxDimensions(NxShape* shape) const
{
    return shape->type == kNxShapeBox ? shape->dimensions : Vector3f(0, 0, 0);
}

void BulletPhysicsSDK::setSphereRadius(NxShape* shape, float radius)
{
    if (!IsFinite(radius) || radius <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a radius that is not a positive number.");
        return;
    }
    ResizeShape(*shape, kNxShapeSphere, Vector3f(radius, 0, 0));
}

float BulletPhysicsSDK::getSphereRadius(NxShape* shape) const
{
    return shape->type == kNxShapeSphere ? shape->dimensions.x : 0.0F;
}

void BulletPhysicsSDK::setCapsuleRadius(NxShape* shape, float radius)
{
    if (!IsFinite(radius) || radius <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a radius that is not a positive number.");
        return;
    }
    ResizeShape(*shape, kNxShapeCapsule, Vector3f(radius, shape->dimensions.y, 0));
}

float BulletPhysicsSDK::getCapsuleRadius(NxShape* shape) const
{
    return shape->type == kNxShapeCapsule ? shape->dimensions.x : 0.0F;
}

void BulletPhysicsSDK::setCapsuleHeight(NxShape* shape, float height)
{
    if (!IsFinite(height) || height <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a height that is not a positive number.");
        return;
    }
    ResizeShape(*shape, kNxShapeCapsule, Vector3f(shape->dimensions.x, height, 0));
}

float BulletPhysicsSDK::getCapsuleHeight(NxShape* shape) const
{
    return shape->type == kNxShapeCapsule ? shape->dimensions.y : 0.0F;
}

// Skeletons ------------------------------------------------------------------

// Character controllers ------------------------------------------------------
// Nothing moves a controller by a displacement, so a controller is no more
// than a kinematic capsule placed where it is told.

NxController* BulletPhysicsSDK::createController(NxControllerManager* manager, NxScene* scene,
                                                 const NxCapsuleControllerDesc& desc)
{
    if (manager == nullptr || scene == nullptr || !IsValidCapsuleControllerDesc(desc))
        return nullptr;
    NxCapsuleShapeDesc capsule;
    capsule.radius = desc.radius;
    capsule.height = desc.height;
    NxBodyDesc body;
    body.flags = kNxBodyKinematic;
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&capsule);
    actorDesc.body = &body;
    actorDesc.globalPosition = Vector3f(float(desc.position.x), float(desc.position.y), float(desc.position.z));
    NxActor* actor = createActor(scene, actorDesc);
    if (actor == nullptr)
        return nullptr;
    void* memory = manager->allocator->malloc(sizeof(NxController));
    if (memory == nullptr)
    {
        releaseActor(actor);
        return nullptr;
    }
    NxController* controller = new (memory) NxController();
    controller->manager = manager;
    controller->actor = actor;
    controller->desc = desc;
    manager->controllers.push_back(controller);
    return controller;
}

void BulletPhysicsSDK::releaseController(NxControllerManager* manager, NxController* controller)
{
    if (manager == nullptr || controller == nullptr || controller->manager != manager)
        return;
    std::vector<NxController*>& list = manager->controllers;
    list.erase(std::remove(list.begin(), list.end(), controller), list.end());
    releaseActor(controller->actor);
    controller->~NxController();
    manager->allocator->free(controller);
}

void BulletPhysicsSDK::purgeControllers(NxControllerManager* manager)
{
    while (manager != nullptr && !manager->controllers.empty())
        releaseController(manager, manager->controllers.back());
}

int BulletPhysicsSDK::getNbControllers(NxControllerManager* manager) const
{
    return manager != nullptr ? int(manager->controllers.size()) : 0;
}

void BulletPhysicsSDK::updateControllers(NxControllerManager* manager)
{
    if (manager == nullptr)
        return;
    for (NxController* controller : manager->controllers)
    {
        const NxExtendedVec3& p = controller->desc.position;
        setGlobalPosition(controller->actor, Vector3f(float(p.x), float(p.y), float(p.z)));
    }
}

NxActor* BulletPhysicsSDK::getControllerActor(NxController* controller) const
{
    return controller->actor;
}

void BulletPhysicsSDK::setControllerPosition(NxController* controller, const NxExtendedVec3& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a controller position that is not a finite number.");
        return;
    }
    controller->desc.position = position;
    setGlobalPosition(controller->actor, Vector3f(float(position.x), float(position.y), float(position.z)));
}

NxExtendedVec3 BulletPhysicsSDK::getControllerPosition(NxController* controller) const
{
    return controller->desc.position;
}

void BulletPhysicsSDK::setControllerRadius(NxController* controller, float radius)
{
    if (!(IsFinite(radius) && radius > 0))
        return;
    controller->desc.radius = radius;
    setCapsuleRadius(controller->actor->shapes.front(), radius);
}

void BulletPhysicsSDK::setControllerHeight(NxController* controller, float height)
{
    if (!(IsFinite(height) && height > 0))
        return;
    controller->desc.height = height;
    setCapsuleHeight(controller->actor->shapes.front(), height);
}

void BulletPhysicsSDK::setControllerCollision(NxController* controller, bool enabled)
{
    if (enabled)
        clearActorFlag(controller->actor, kNxActorDisableCollision);
    else
        raiseActorFlag(controller->actor, kNxActorDisableCollision);
}

void BulletPhysicsSDK::saveControllerToDesc(NxController* controller, NxCapsuleControllerDesc& desc) const
{
    desc = controller->desc;
}

PhysicsMesh* BulletPhysicsSDK::getShapeMesh(NxShape* shape) const
{
    return shape->mesh;
}

UInt32 BulletPhysicsSDK::getShapeMeshFlags(NxShape* shape) const
{
    return shape->meshFlags;
}

NxCCDSkeleton* BulletPhysicsSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    if (mesh.points == nullptr || mesh.triangles == nullptr || mesh.numVertices == 0 || mesh.numTriangles == 0 ||
        mesh.pointStrideBytes < 12 || mesh.triangleStrideBytes < 12)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a skeleton without vertices or triangles.");
        return nullptr;
    }
    NxCCDSkeleton* skeleton = OrvexNew<NxCCDSkeleton>(kMemPhysics);
    const UInt8* points = static_cast<const UInt8*>(mesh.points);
    const UInt8* triangles = static_cast<const UInt8*>(mesh.triangles);
    Vector3f centroid(0, 0, 0);
    for (UInt32 index = 0; index < mesh.numVertices; ++index)
    {
        Vector3f vertex;
        std::memcpy(&vertex.x, points + std::size_t(index) * mesh.pointStrideBytes, 12);
        skeleton->vertices.push_back(vertex);
        centroid += vertex;
    }
    centroid /= float(mesh.numVertices);
    float radius = std::numeric_limits<float>::max();
    for (UInt32 index = 0; index < mesh.numTriangles; ++index)
    {
        UInt32 corner[3];
        std::memcpy(corner, triangles + std::size_t(index) * mesh.triangleStrideBytes, 12);
        for (UInt32 vertex : corner)
        {
            if (vertex >= mesh.numVertices)
            {
                OrvexDelete(skeleton, kMemPhysics);
                REFUSE(ErrorStream::kInvalidParameter,
                       "The physics kit refused a skeleton whose triangle names a vertex it does not have.");
                return nullptr;
            }
            skeleton->indices.push_back(vertex);
        }
        const btVector3 a = ToBullet(skeleton->vertices[corner[0]]);
        const btVector3 b = ToBullet(skeleton->vertices[corner[1]]);
        const btVector3 c = ToBullet(skeleton->vertices[corner[2]]);
        const btVector3 normal = (b - a).cross(c - a);
        if (normal.length2() > 0)
            radius = std::min(radius, float(btFabs(normal.normalized().dot(ToBullet(centroid) - a))));
    }
    skeleton->insideRadius = radius == std::numeric_limits<float>::max() ? 0.0F : radius;
    return skeleton;
}

void BulletPhysicsSDK::releaseCCDSkeleton(NxCCDSkeleton* skeleton)
{
    OrvexDelete(skeleton, kMemPhysics);
}

const std::vector<Vector3f>& BulletPhysicsSDK::GetSkeletonVertices(const NxCCDSkeleton& skeleton)
{
    return skeleton.vertices;
}

const std::vector<UInt32>& BulletPhysicsSDK::GetSkeletonIndices(const NxCCDSkeleton& skeleton)
{
    return skeleton.indices;
}

float BulletPhysicsSDK::GetSkeletonInsideRadius(const NxCCDSkeleton& skeleton)
{
    return skeleton.insideRadius;
}

// Tests and benchmarks --------------------------------------------------------

btDiscreteDynamicsWorld* BulletPhysicsSDK::GetWorld(NxScene* scene)
{
    return scene != nullptr ? scene->world : nullptr;
}

btRigidBody* BulletPhysicsSDK::GetBody(NxActor* actor)
{
    return actor != nullptr ? actor->body : nullptr;
}

int BulletPhysicsSDK::CountObjectPairs(NxScene* scene)
{
    int count = scene->broadphase->getOverlappingPairCache()->getNumOverlappingPairs();
    btDispatcher* dispatcher = scene->world->getDispatcher();
    for (int index = 0; index < dispatcher->getNumManifolds(); ++index)
        count += dispatcher->getManifoldByIndexInternal(index)->getNumContacts() > 0 ? 1 : 0;
    return count;
}

int BulletPhysicsSDK::CountContactPoints(NxScene* scene)
{
    int count = 0;
    btDispatcher* dispatcher = scene->world->getDispatcher();
    for (int index = 0; index < dispatcher->getNumManifolds(); ++index)
        count += dispatcher->getManifoldByIndexInternal(index)->getNumContacts();
    return count;
}
