#pragma once

// The Bullet kit's objects (the kit's opaque handles as BulletPhysicsSDK
// keeps them) and what the kit's sources share. Only the kit's own sources
// (BulletPhysicsSDK*.cpp) include this header; nothing outside the kit sees
// Bullet.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Dynamics/BulletObjectPool.h"
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/ErrorStream.h"
#include "Runtime/Dynamics/ObjectPairIndex.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LoadAheadOrder.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransform.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

class btCollisionDispatcher;
class btCollisionConfiguration;
class btPersistentManifold;
class btCompoundShape;
class btDbvtBroadphase;
class btDefaultCollisionConfiguration;
class btGeneric6DofSpring2Constraint;
class btSequentialImpulseConstraintSolver;
struct PhysicsMesh;

namespace BulletKit
{

// Marks the collision objects of this kit (user index 2), so that the
// process-wide hooks leave objects of other Bullet users alone.
inline constexpr int kKitObjectTag = 0x4E784B74;

// The counter of a wake-up without one, and Bullet's deactivation time: a
// body sleeps after this long below both sleep speeds.
inline constexpr float kWakeCounter = 0.4F;

struct MaterialSlot
{
    bool used = false;
    NxMaterialDesc desc;
};

// What the scene remembers of a pair that touched (two actors) or overlapped
// (a trigger shape and another shape) in an earlier step.
struct ReportedPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    NxShape* shapes[2] = {nullptr, nullptr};
    // The last report step that saw the pair touch (or overlap), and its
    // entry in that step's contact list.
    UInt64 seenInStep = 0;
    std::size_t entry = 0;
    bool live = false;
};

// The remembered pairs of one kind, in slots that are used again once
// their pair is forgotten; each actor lists the slots that name it (its
// reportedPairs[list]), so that forgetting an actor's pairs costs what it
// touches. seen lists the slots seen by the last report step in the order
// they were first seen; previouslySeen those of the step before. Slots are
// taken and freed in the order pairs start and end, whichever pairs a
// step walks.
//
// A pair starts only on a manifold, and a manifold may be made steps before
// its objects touch: the memory a pair needs is made when its manifold is
// (ReserveFor) or when there are more pairs than ever, so that a touch that
// starts on an older manifold, and every end, allocates nothing.
//
// The index from a pair's key to its slot keeps room for as many pairs as
// there are slots, and slots are made only when more pairs are remembered at
// once than ever before: pairs that come and go under ever new keys (new
// actors, or actors meeting for the first time) take neither more slots nor
// more of the index.
class ReportedPairs
{
public:
    static const UInt32 kNone = 0xFFFFFFFFu;

    explicit ReportedPairs(int list);
    // Called as a manifold of the actor is made: its lists of slots keep
    // room for two pairs of each kind per live manifold of the actor (a
    // pair whose manifold went in this step is remembered until the step's
    // end).
    static void ReserveFor(NxActor& actor);
    UInt32 Find(const ObjectPairKey& key) const;
    UInt32 Insert(const ObjectPairKey& key, const ReportedPair& pair);
    void Erase(UInt32 slot);
    ReportedPair& operator[](UInt32 slot) { return m_Slots[slot]; }
    UInt32 SlotCount() const { return UInt32(m_Slots.size()); }
    // Starts a report step: seen becomes previouslySeen.
    void BeginStep();

    std::vector<UInt32> seen;
    std::vector<UInt32> previouslySeen;
    // A bit per slot, for visiting slots in order.
    std::vector<UInt64> slotBits;

private:
    int m_List;
    ObjectPairIndex m_Index;
    std::vector<ReportedPair> m_Slots;
    std::vector<UInt32> m_FreeSlots;
};

class ActorPairFilter;
} // namespace BulletKit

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
    // First, together: what the step's per-actor loops, the reports and the
    // write-back read of every actor.
    btRigidBody* body = nullptr;
    void* userData = nullptr;
    bool dynamic = false;
    bool hasTrigger = false;
    UInt16 group = 0;
    UInt32 bodyFlags = 0;
    // The Bullet shape of a dynamic actor with several shapes (or one with a
    // local pose); owned. Null when the body uses its one shape directly.
    btCompoundShape* compound = nullptr;
    // The shape a contact on the body's own object names when the body has
    // no compound (its first shape that is part of the body), or null.
    NxShape* bodyShape = nullptr;
    NxScene* scene = nullptr;
    std::vector<NxShape*> shapes;
    // The actor's frame; the body's transform is pose x offset. A dynamic
    // actor's offset is its centre-of-mass frame (its principal axes); a
    // static actor's its one shape's local pose (identity with several).
    // A dynamic actor's pose follows from its body's transform.
    btTransform pose;
    btTransform offset = btTransform::getIdentity();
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
    // Bit g set when a shape is in group g (hasTrigger above: whether a
    // shape is a trigger).
    UInt32 groupMask = 0;
    bool moved = false;
    // Queued in the scene's list of actors with velocity changes owed.
    bool pendingQueued = false;
    std::size_t indexInScene = 0;
    // The joints on this actor, in the world or not.
    std::vector<NxJoint*> joints;
    // The scene's substep in which the body was last in an awake island
    // (0: not since it was made or put to sleep by the kit).
    UInt64 awakeSubstep = 0;
    // The slots of the remembered pairs naming this actor: touching pairs,
    // overlapping trigger pairs.
    std::vector<UInt32> reportedPairs[2];
    // The live manifolds of the actor's objects (its body and its trigger
    // objects).
    std::vector<btPersistentManifold*> manifolds;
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

struct NxScene
{
    // The bodies and primitive shapes of the scene's actors, side by side.
    BulletObjectPool bodyPool{sizeof(btRigidBody), 64};
    BulletObjectPool shapePool{std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)}), 64};
    BulletPhysicsSDK* sdk = nullptr;
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    BulletKit::ActorPairFilter* filter = nullptr;
    UInt32 flags = 0;
    btVector3 gravity = btVector3(0, 0, 0);
    float maxTimestep = 1.0F / 60.0F;
    UInt32 maxIterations = 8;
    int timingMethod = kNxTimingFixed;
    // Bit b of row a: shape groups a and b collide.
    UInt32 groupCollision[kNxShapeGroupCount];
    UInt32 actorGroupPairFlags[kNxActorGroupCount][kNxActorGroupCount] = {};
    std::vector<BulletKit::MaterialSlot> materials;
    std::vector<NxActor*> actors;
    std::vector<NxJoint*> joints;
    int staticShapeCount = 0;
    std::vector<NxActor*> moved;
    NxUserNotify* notify = nullptr;
    NxUserTriggerReport* triggerReport = nullptr;
    NxUserContactReport* contactReport = nullptr;
    // Contact and trigger memory between steps, and the step's contact
    // list (kept with its capacity from step to step).
    BulletKit::ReportedPairs touchingActors{0};
    BulletKit::ReportedPairs overlappingShapes{1};
    UInt64 reportStep = 0;
    std::vector<NxContactPair> stepContacts;
    std::vector<UInt32> stepEvents;
    // How many of each entry's shape pairs the step has filled: an entry's
    // shape pairs and their patch lists keep their capacity from step to
    // step, so a steady scene allocates nothing.
    std::vector<UInt32> stepShapePairCounts;
    std::size_t stepContactCount = 0;
    // What the report object read of the last step's contact entries.
    LoadAheadOrder contactReportOrder;
    // Bookkeeping that sleeps with the bodies. Each Bullet step counts a
    // substep; the solver lists the actors of its awake islands (the bodies
    // awake after the step) and notes one that was not awake in the step
    // before. The dispatcher lists each actor's manifolds, and the scene's
    // manifolds with a kinematic object (kinematic bodies and trigger
    // objects never sleep); a step's reports walk those of the awake actors,
    // of the actors awake in the step before and the kinematic ones, in
    // Bullet's manifold order. A step after a body woke (or after a change
    // the islands do not see) walks them all.
    UInt64 substep = 1;
    std::vector<NxActor*> awakeActors;
    std::vector<NxActor*> previousAwakeActors;
    bool newlyAwake = false;
    bool walkAllManifolds = true;
    // Every step walks every manifold (the reports' behaviour without the
    // bookkeeping that sleeps, which tests compare it with).
    bool walkEveryPair = false;
    std::vector<btPersistentManifold*> kinematicManifolds;
    std::vector<UInt64> manifoldBits;
    // The indices of the manifolds a step's reports walk, in order (kept
    // with its capacity from step to step).
    std::vector<int> manifoldWalk;
    // Actors with velocity changes owed to the next step.
    std::vector<NxActor*> pendingActors;
    // Dynamic actors with a trigger shape (their trigger objects follow them
    // after every step).
    int dynamicTriggerActors = 0;
};

namespace BulletKit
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

#define REFUSE(code, text) ErrorStream::LogError((code), (text), __FILE__, __LINE__)

// The kit actor of a Bullet object, or null for an object of another user.
inline const NxActor* KitActor(const btCollisionObject* object)
{
    if (object == nullptr || object->getUserIndex2() != kKitObjectTag)
        return nullptr;
    return static_cast<const NxActor*>(object->getUserPointer());
}

inline bool IsMoving(const NxActor& actor)
{
    return actor.dynamic && (actor.bodyFlags & kNxBodyKinematic) == 0;
}

inline bool IsTrigger(const NxShape& shape)
{
    return (shape.flags & kNxShapeTriggerFlags) != 0;
}

inline btVector3 ToBullet(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}

inline btQuaternion ToBullet(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

inline Vector3f FromBullet(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}

inline Quaternionf FromBullet(const btQuaternion& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}

inline bool IsFinite(float value)
{
    return std::isfinite(value);
}

inline bool IsFinite(const Vector3f& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

inline bool IsFinite(const Quaternionf& q)
{
    return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w);
}

// A rotation the kit can use: finite and not of zero length.
inline bool IsUsableRotation(const Quaternionf& q)
{
    return IsFinite(q) && q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12F;
}

inline btTransform LocalPose(const NxShape& shape)
{
    return btTransform(shape.localRotation, shape.localPosition);
}

// The actor's frame in the world.
inline btTransform ActorPose(const NxActor& actor)
{
    if (!actor.dynamic)
        return actor.pose;
    // Most bodies have their centre of mass at their origin on their own
    // axes: their pose is the body's, without a product per read.
    const btTransform& world = actor.body->getWorldTransform();
    if (actor.offset.getOrigin().isZero() && actor.offset.getBasis() == btMatrix3x3::getIdentity())
        return world;
    return world * actor.offset.inverse();
}

// The scene's material of that index, or null for a free index.
const MaterialSlot* FindMaterial(const NxScene& scene, NxMaterialIndex index);

// An object's friction and restitution come from its first shape's
// material (material 0 without shapes, or when the shape's is gone).
void ApplyMaterial(NxActor& actor);

// The actor's group mask and trigger flag from its shapes; an actor of
// triggers only has no contact response.
void UpdateShapeSummary(NxActor& actor);

// Whether the shape is part of the actor's own Bullet shape: every solid
// shape, and the triggers of an actor of triggers only.
bool InActorShape(const NxActor& actor, const NxShape& shape);

// The separate trigger objects of the actor's shapes leave the world.
void DestroyTriggerObjects(NxActor& actor);

// The separate trigger objects follow the actor's pose.
void UpdateTriggerPoses(NxActor& actor);

// The trigger objects the actor's shapes call for, made or released.
void SyncTriggerObjects(NxActor& actor);

// Sets the actor's frame; a teleport also sets where Bullet's kinematic
// velocity is measured from, so that a kinematic body gets none.
void SetPose(NxActor& actor, const btTransform& pose, bool teleport);

// A moving body's own gravity: the scene's, or none with body flag 1.
void ApplyGravity(NxActor& actor);

// The frozen axes and the mass properties for the body flags: a kinematic
// body has no inverse mass (contacts do not move it) and never sleeps.
void ApplyBodyFlags(NxActor& actor);

// After a change of the actor's shapes or its mass frame: the Bullet shape
// is built again and the body taken out of its world and added again, so
// bounds and pairs are fresh. The actor's frame stays where it is.
void RebuildActor(NxActor& actor, const btTransform& newOffset);

// The same with the actor's centre-of-mass frame kept.
void RebuildActor(NxActor& actor);

// Why a shape description cannot be made, or null.
const char* CheckShapeDesc(const NxShapeDesc& desc);

// A kit shape of the actor from a description CheckShapeDesc accepted (not
// yet one of the actor's shapes).
NxShape* MakeShape(NxActor& actor, const NxShapeDesc& desc);

// Destroys the Bullet shape of a kit shape of that type (a primitive's goes
// back to its scene's pool).
void DestroyBulletShape(NxScene& scene, NxShapeType type, btCollisionShape* shape);

// An actor goes: its joints leave the world, lose their constraint and act
// on nothing from now on.
void DetachJoints(NxActor& actor);

// The joints on the actor take its new centre-of-mass frame.
void RefreshJointFrames(NxActor& actor);

// Free spin: a motor does not brake a hinge already turning faster than the
// target in the target's direction; approximated by switching the motor off
// for that step.
void PrepareJointMotors(NxScene& scene);

// After a step: a joint whose force or torque on its first body passes its
// limit leaves the world and is reported with the value that passed.
void BreakJoints(BulletPhysicsSDK& sdk, NxScene& scene);

// The contact and trigger memory of pairs naming the actor or the shape
// goes (they are being released).
void ForgetReportedPairs(NxScene& scene, const NxActor* actor, const NxShape* shape);

// After a step of dt seconds: the contact and trigger reports of the
// scene's pairs, through its report objects.
void ReportContactsAndTriggers(NxScene& scene, float dt);

// Bullet's dispatcher, listing every manifold it makes under the actors of
// its objects (and the scene's kinematic manifolds) until it releases it.
btCollisionDispatcher* MakeManifoldListingDispatcher(btCollisionConfiguration* configuration);
// The manifolds such a dispatcher has made since it was made.
UInt64 CountManifoldsMade(const btCollisionDispatcher& dispatcher);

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
} // namespace BulletKit
