/*
 * Builds, changes and tears down a scene's actors, keeping the actor's own pose apart from the
 * pose of its Bullet body, which is always actor pose times offset. createActor checks the whole
 * descriptor, then makes the shapes, the Bullet shape and the body, and enters them in the world.
 * Adding or releasing a shape goes through RebuildActor, which takes the body out of the world,
 * swaps its shape and puts it back; pose calls meet in SetPose, flag calls in SetActorFlag and
 * SetBodyFlag. The scene's actor list, moved list, static shape count and count of dynamic actors
 * with triggers must be kept in step by each path that adds, changes or removes an actor.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"
#include "Runtime/Dynamics/ErrorStream.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// The Bullet kit's actors: each one btRigidBody (static actors with zero
// mass) carrying its shapes, its pose, flags and groups, and the separate
// objects of its triggers.

using namespace BulletKit;

namespace BulletKit
{
const MaterialSlot* FindMaterial(const NxScene& scene, NxMaterialIndex index)
{
    // Returns null both for an index past the table and for a slot that is not in use, so callers
    // have to test the result.
    if (index >= scene.materials.size() || !scene.materials[index].used)
        return nullptr;
    return &scene.materials[index];
}

// Bullet has one friction and restitution per body, so only the first shape's material counts. An
// actor without shapes, or whose material is gone, falls back to material 0; if that is missing
// too, the body keeps the values it has.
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

// Recomputes what the actor caches about its shapes: the mask of their groups, whether one of them
// is a trigger, and whether the body answers contacts. It must run after each change to the shape
// list or to a shape's group or flags.
void UpdateShapeSummary(NxActor& actor)
{
    NxScene& scene = *actor.scene;
    // The list entry is compared with the actor itself, so an actor still being built by
    // createActor is not counted here; createActor counts it once it is in the list.
    const bool inScene = actor.indexInScene < scene.actors.size() && scene.actors[actor.indexInScene] == &actor;
    // The old flag is taken out of the count here and the new one added after the loop. A dynamic
    // actor that loses its only trigger gives -1 and no +1; one whose state stays the same gives
    // -1 + 1 = 0.
    if (inScene && actor.dynamic && actor.hasTrigger)
        --scene.dynamicTriggerActors;
    actor.groupMask = 0;
    // Starting from false for an empty list keeps an actor without shapes from being treated as
    // one made of triggers only.
    bool allTriggers = !actor.shapes.empty();
    actor.hasTrigger = false;
    for (const NxShape* shape : actor.shapes)
    {
        // One bit per group: shapes in groups 0 and 3 give 1 | 8 = 9. The group has to be within
        // 0..31 for the shift to be defined.
        actor.groupMask |= 1u << shape->group;
        const bool trigger = (shape->flags & kNxShapeTriggerFlags) != 0;
        actor.hasTrigger = actor.hasTrigger || trigger;
        allTriggers = allTriggers && trigger;
    }
    if (inScene && actor.dynamic && actor.hasTrigger)
        ++scene.dynamicTriggerActors;
    if (actor.body == nullptr)
        return;
    int flags = actor.body->getCollisionFlags();
    if (allTriggers)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
        flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    actor.body->setCollisionFlags(flags);
}
} // namespace BulletKit

namespace
{
bool HasSolidShape(const NxActor& actor)
{
    for (const NxShape* shape : actor.shapes)
        if (!IsTrigger(*shape))
            return true;
    return false;
}
} // namespace

namespace BulletKit
{
// Tells whether a shape belongs to the body's own Bullet shape or needs a collision object of its
// own. Solid shapes are always in the body. Triggers are in it only when the actor has no solid
// shape: a box with a trigger sphere gives a box body and a separate sphere object, while two
// triggers alone both go into the body.
bool InActorShape(const NxActor& actor, const NxShape& shape)
{
    return !IsTrigger(shape) || !HasSolidShape(actor);
}
} // namespace BulletKit

namespace
{
void DestroyTriggerObject(NxActor& actor, NxShape& shape)
{
    if (shape.triggerObject == nullptr)
        return;
    // The world holds a pointer to the object, so it must leave the world before it is deleted.
    // Its Bullet shape stays, because it belongs to the NxShape.
    actor.scene->world->removeCollisionObject(shape.triggerObject);
    delete shape.triggerObject;
    shape.triggerObject = nullptr;
}
} // namespace

namespace BulletKit
{
void DestroyTriggerObjects(NxActor& actor)
{
    for (NxShape* shape : actor.shapes)
        DestroyTriggerObject(actor, *shape);
}

// Separate trigger objects are not attached to the body in Bullet, so their transforms must be set
// and their bounds refreshed whenever the actor moves, or they would stay behind.
void UpdateTriggerPoses(NxActor& actor)
{
    for (NxShape* shape : actor.shapes)
        if (shape->triggerObject != nullptr)
        {
            shape->triggerObject->setWorldTransform(ActorPose(actor) * LocalPose(*shape));
            actor.scene->world->updateSingleAabb(shape->triggerObject);
        }
}

// Brings the separate objects in line with InActorShape: it destroys those no longer needed,
// leaves existing ones alone and makes the missing ones. A kept object is not given a new shape or
// pose, which is why RebuildActor destroys them all first.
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
        // Bullet skips a pair when both objects are inactive. An object that never deactivates
        // keeps its overlaps evaluated even when the other body sleeps.
        object->setActivationState(DISABLE_DEACTIVATION);
        object->setUserPointer(&actor);
        object->setUserIndex2(kKitObjectTag);
        object->setWorldTransform(ActorPose(actor) * LocalPose(*shape));
        shape->triggerObject = object;
        actor.scene->world->addCollisionObject(object);
    }
}
} // namespace BulletKit

namespace
{
void RefreshBounds(NxActor& actor)
{
    actor.scene->world->updateSingleAabb(actor.body);
    // The flag guards the scene's list, so an actor moved several times between steps is entered
    // once; releaseActor relies on the same flag to know whether to search the list.
    if (!actor.moved)
    {
        actor.moved = true;
        actor.scene->moved.push_back(&actor);
    }
}
} // namespace

namespace BulletKit
{
// Takes the actor's pose, not the body's. With an offset of (0, 1, 0), an unrotated actor put at
// (5, 0, 0) has its body at (5, 1, 0). With teleport the interpolation transform follows too, so a
// kinematic body gains no velocity from the jump; without it the difference becomes the body's
// motion in the next step.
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

void ApplyGravity(NxActor& actor)
{
    if (!IsMoving(actor))
        return;
    if ((actor.bodyFlags & kNxBodyDisableGravity) != 0)
    {
        // The Bullet flag and the gravity value change together: the flag keeps the world from
        // writing its own gravity to the body, and the zero removes what was set before.
        actor.body->setFlags(actor.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        actor.body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        actor.body->setFlags(actor.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        actor.body->setGravity(actor.scene->gravity);
    }
}
} // namespace BulletKit

namespace
{
// Compares exactly. A transform that differs from identity only by rounding counts as not
// identity, which costs a compound but leaves the shape where it belongs.
bool IsIdentity(const btTransform& transform)
{
    return transform.getOrigin().isZero() && transform.getRotation() == btQuaternion::getIdentity();
}
} // namespace

namespace BulletKit
{
// Puts the actor's body flags onto the Bullet body. The frozen axes become factors of 0 or 1 per
// axis: position frozen on X and Z gives a linear factor of (0, 1, 0). The mass and inertia stay
// in the actor while it is kinematic, so that clearing the flag can restore them.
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
        // setMassProps with zero mass has just marked the body static, and it must be kinematic
        // instead, so the static flag is cleared after that call and not before.
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        if (body.getActivationState() != DISABLE_DEACTIVATION)
            body.forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(actor.mass, actor.inertia);
        // Bullet's setActivationState ignores a body in DISABLE_DEACTIVATION, so leaving that
        // state needs the forced call. The timer restarts from 0 so that the body does not fall
        // asleep on time counted earlier.
        if (body.getActivationState() == DISABLE_DEACTIVATION)
        {
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0);
        }
    }
    // setMassProps changes only the local inverse inertia; the world-space tensor the solver uses
    // has to be derived from it again.
    body.updateInertiaTensor();
}
} // namespace BulletKit

namespace
{
// The Bullet shape of the actor: its one shape as it is where it can be,
// else a compound of all, in shape order, each child at its pose in the
// body's frame (offset inverse x local pose). A static actor with one shape
// carries the shape's local pose in its offset.
btCollisionShape* BuildCollisionShape(NxActor& actor)
{
    // Frees the compound the body may still point to, so the caller must have the body out of the
    // world and give it the returned shape right away.
    delete actor.compound;
    actor.compound = nullptr;
    std::vector<NxShape*> members;
    for (NxShape* shape : actor.shapes)
        if (InActorShape(actor, *shape))
            members.push_back(shape);
    actor.bodyShape = members.empty() ? nullptr : members.front();
    if (!actor.dynamic)
        actor.offset = members.size() == 1 ? LocalPose(*members.front()) : btTransform::getIdentity();
    // A body without shapes: a point that meets nothing (an empty compound's
    // bounds are inverted, and Bullet would stop simulating the body).
    if (members.empty())
    {
        // One instance is shared by all bodies without shapes. It belongs to no actor, and
        // releasing an actor must not delete it.
        static btEmptyShape empty;
        return &empty;
    }
    const btTransform toBody = actor.offset.inverse();
    if (members.size() == 1 && IsIdentity(toBody * LocalPose(*members.front())))
        return members.front()->shape;
    // The compound refers to its children without owning them: each child's Bullet shape must
    // outlive it and is destroyed separately.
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
    // The flag is needed because a radius starting at 0 would win every minimum. Skeletons with
    // inside radii 0.3 and 0.1 give 0.1.
    bool any = false;
    for (const NxShape* shape : actor.shapes)
        if (shape->ccdSkeleton != nullptr)
        {
            radius = any ? std::min(radius, shape->ccdSkeleton->insideRadius) : shape->ccdSkeleton->insideRadius;
            any = true;
        }
    // A motion threshold of 0 turns Bullet's swept test off, so a body whose last skeleton is gone
    // returns to plain stepping.
    actor.body->setCcdMotionThreshold(any ? radius : 0.0F);
    actor.body->setCcdSweptSphereRadius(any ? radius : 0.0F);
}
} // namespace

namespace BulletKit
{
// Swaps the body's Bullet shape while the actor stays where it is. The mass, inertia and
// velocities are not recomputed, even if the set of shapes has changed. newOffset counts for
// dynamic actors only; BuildCollisionShape chooses the offset of a static one.
void RebuildActor(NxActor& actor, const btTransform& newOffset)
{
    // Both transforms are turned into actor poses with the old offset, before it changes, and
    // turned back with the new one below. A static actor that gains a second shape goes from its
    // shape's local pose to an identity offset, and without this step it would jump.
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
    // Adding a body can write the world's gravity to it, so the actor's own setting is applied
    // afterwards.
    ApplyGravity(actor);
    RefreshBounds(actor);
    SyncTriggerObjects(actor);
    RefreshJointFrames(actor);
    // A sleeping body may have lost its support or now overlap something, so it is woken to settle
    // again.
    if (IsMoving(actor))
        actor.body->activate();
}

void RebuildActor(NxActor& actor)
{
    RebuildActor(actor, actor.offset);
}
} // namespace BulletKit

namespace
{
// Expects an actor already out of the world and out of the scene's lists. The body goes first
// because it points to the compound or to a shape. It was built with placement new in the pool's
// memory, hence the explicit destructor call and Free instead of delete.
void ReleaseActorObjects(NxActor* actor)
{
    NxScene& scene = *actor->scene;
    actor->body->~btRigidBody();
    scene.bodyPool.Free(actor->body);
    delete actor->compound;
    for (NxShape* shape : actor->shapes)
    {
        DestroyBulletShape(scene, shape->type, shape->shape);
        OrvexDelete(shape, kMemPhysics);
    }
    OrvexDelete(actor, kMemPhysics);
}
} // namespace

// Every check comes before the first allocation, so a refused descriptor returns null with nothing
// to undo and the scene unchanged. A descriptor without a body makes a static actor.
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
    // Only a dynamic actor may lack shapes; its body then gets the shared empty shape.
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

    // Needs the shapes and, for a dynamic actor, the offset to be set already, since the children
    // are placed relative to it. For a static actor this call sets the offset, so the body's
    // transform can only be computed after it.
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
        // A zero inertia in the descriptor asks for one derived from the mass and the Bullet
        // shape.
        if (actor->inertia.isZero())
            shape->calculateLocalInertia(actor->mass, actor->inertia);
        // Bullet counts solver iterations per world: the last body's count
        // holds for all (the engine gives every body the same).
        scene->world->getSolverInfo().m_numIterations = int(std::max<UInt32>(1, actor->solverIterationCount));
    }
    btRigidBody::btRigidBodyConstructionInfo info(actor->dynamic ? actor->mass : 0, nullptr, shape, actor->inertia);
    actor->body = new (scene->bodyPool.Allocate()) btRigidBody(info);
    actor->body->setWorldTransform(actor->pose * actor->offset);
    actor->body->setInterpolationWorldTransform(actor->body->getWorldTransform());
    actor->body->setUserPointer(actor);
    actor->body->setUserIndex2(kKitObjectTag);
    ApplyMaterial(*actor);
    UpdateShapeSummary(*actor);
    if (actor->dynamic)
    {
        // The parameters hold squared speeds: 0.0225 gives a threshold of 0.15. A negative value
        // is raised to 0 first, as its square root would be NaN.
        actor->body->setSleepingThresholds(
            std::sqrt(std::max(0.0F, getParameter(kNxParamSleepVelocitySquared))),
            std::sqrt(std::max(0.0F, getParameter(kNxParamSleepAngularVelocitySquared))));
        actor->body->setLinearVelocity(ToBullet(desc.body->linearVelocity));
        actor->body->setAngularVelocity(ToBullet(desc.body->angularVelocity));
        ApplyBodyFlags(*actor);
        // Has to be set before the body is added, because addRigidBody gives world gravity to
        // bodies without this flag.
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
        // Kinematic bodies are left out because they never deactivate. For the others a larger
        // wake counter starts Bullet's rest timer lower and keeps the body awake longer; a counter
        // equal to kWakeCounter starts it at 0.
        if (desc.body->sleeping)
            actor->body->setActivationState(ISLAND_SLEEPING);
        else
            actor->body->setDeactivationTime(kWakeCounter - desc.body->wakeUpCounter);
    }
    // The actor remembers its place in the list, which lets releaseActor remove it without a
    // search.
    actor->indexInScene = scene->actors.size();
    scene->actors.push_back(actor);
    if (actor->dynamic && actor->hasTrigger)
        ++scene->dynamicTriggerActors;
    SyncTriggerObjects(*actor);
    return actor;
}

// Unhooks the actor from everything that points to it before its memory goes: reported pairs,
// trigger objects, joints, the world and the scene's lists. Null is accepted and does nothing.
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
    if (actor->dynamic && actor->hasTrigger)
        --scene.dynamicTriggerActors;
    if (actor->pendingQueued)
        scene.pendingActors.erase(std::remove(scene.pendingActors.begin(), scene.pendingActors.end(), actor),
                                  scene.pendingActors.end());
    // Only an actor awake in the last two substeps can be in their lists.
    if (actor->awakeSubstep + 1 >= scene.substep)
        for (std::vector<NxActor*>* awake : {&scene.awakeActors, &scene.previousAwakeActors})
            awake->erase(std::remove(awake->begin(), awake->end(), actor), awake->end());
    // The last actor takes the freed place, so the order of the list is not kept: releasing A from
    // A, B, C leaves C, B with C at index 0. When the actor is itself the last, it is written over
    // itself and then popped.
    NxActor* last = scene.actors.back();
    scene.actors[actor->indexInScene] = last;
    last->indexInScene = actor->indexInScene;
    scene.actors.pop_back();
    if (actor->moved)
        scene.moved.erase(std::remove(scene.moved.begin(), scene.moved.end(), actor), scene.moved.end());
    ReleaseActorObjects(actor);
}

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
    // An index outside the list gives null. Indices follow the order of creation and are not
    // stable, since releasing shape 0 moves shape 1 down to 0.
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

void BulletPhysicsSDK::getGlobalPose(NxActor* actor, Vector3f& position, Quaternionf& rotation) const
{
    const btTransform pose = ActorPose(*actor);
    position = FromBullet(pose.getOrigin());
    rotation = FromBullet(pose.getRotation());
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
    // Taking an actor out of the world drops its pairs and contact points, so a call that changes
    // nothing returns before that.
    if (flags == actor->actorFlags)
        return;
    // The flags are handed over as a callback so that the change happens as part of the
    // reinsertion; the overlap filter must not see new flags on pairs made under the old ones.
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
    // With several bits in flag, one of them being set is enough for true; readBodyFlag works the
    // same way.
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
    // The changed bits decide how much work is done. Raising 1 on flags 0 changes only bit 1, so
    // gravity alone is reapplied; raising 128 on flags 1 gives 129 with bit 128 changed, which
    // needs the reinsertion.
    const UInt32 changed = flags ^ actor->bodyFlags;
    if (changed == 0)
        return;
    if ((changed & kNxBodyKinematic) != 0)
    {
        // A kinematic body is in no island, so the step after does not see
        // whether it rests: the reports walk every pair once.
        actor->scene->walkAllManifolds = true;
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
    // Comes last because a body that has just stopped being kinematic has its mass back only now,
    // and setGravity derives the force from the mass.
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

void BulletPhysicsSDK::setGlobalPosition(NxActor* actor, const Vector3f& position)
{
    if (!IsFinite(position))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a pose that is not a finite number; the actor keeps its pose.");
        return;
    }
    // Starts from the current pose so that the rotation is kept; setGlobalOrientation keeps the
    // position in the same way.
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
    // The checks are left to moveGlobalPose, so a static or non-kinematic actor is refused there.
    moveGlobalPose(actor, position, getGlobalRotation(actor));
}

void BulletPhysicsSDK::moveGlobalOrientation(NxActor* actor, const Quaternionf& rotation)
{
    moveGlobalPose(actor, getGlobalPosition(actor), rotation);
}

NxShape* BulletPhysicsSDK::createShape(NxActor* actor, const NxShapeDesc& desc)
{
    if (const char* why = CheckShapeDesc(desc))
    {
        REFUSE(ErrorStream::kInvalidParameter, why);
        return nullptr;
    }
    NxShape* shape = MakeShape(*actor, desc);
    // The shape must be in the list before the rebuild, which reads the list to compose the body's
    // Bullet shape.
    actor->shapes.push_back(shape);
    if (!actor->dynamic)
        ++actor->scene->staticShapeCount;
    RebuildActor(*actor);
    return shape;
}

// A shape that is not in this actor's list is ignored. A static actor's last shape is refused, in
// keeping with createActor, which makes no static actor without shapes.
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
    // Only now does nothing use the Bullet shape any more: until the rebuild, the body or its
    // compound still pointed to it.
    DestroyBulletShape(*actor->scene, shape->type, shape->shape);
    OrvexDelete(shape, kMemPhysics);
}
