/*
 * Applies an engine's requests on an actor to its Bullet rigid body, with the lasting values kept
 * on the actor. Velocities are read from and written to the body directly, while mass, inertia and
 * centre of mass are stored on the actor first and then carried over by ApplyBodyFlags or
 * RebuildActor. Forces and torques share one path: impulses change the body's velocity at once,
 * and the other modes add up in the actor's pending sums, with the actor listed in its scene's
 * pendingActors. Input that is not finite is turned away before it reaches an actor or a body.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"
#include "Runtime/Dynamics/ErrorStream.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstddef>
#include <vector>

// The Bullet kit's dynamic bodies: velocities, forces and torques, mass
// properties, damping and sleep.

using namespace BulletKit;

namespace
{
// The volume a shape's share of its body's mass follows.
btScalar ShapeVolume(const NxShape& shape)
{
    const Vector3f& d = shape.dimensions;
    switch (shape.type)
    {
    case kNxShapeBox:
        // The dimensions are half extents: (1, 2, 3) gives 8 * 6 = 48, the volume of a 2 by 4 by 6
        // box.
        return 8 * btScalar(d.x) * d.y * d.z;
    case kNxShapeSphere:
        return btScalar(4.0 / 3.0 * SIMD_PI) * d.x * d.x * d.x;
    case kNxShapeCapsule:
        // The cylinder between the caps has the full height y, and the two caps together make one
        // sphere: radius 1 and height 2 give about 6.28 + 4.19 = 10.47.
        return SIMD_PI * d.x * d.x * d.y + btScalar(4.0 / 3.0 * SIMD_PI) * d.x * d.x * d.x;
    default:
    {
        btVector3 minimum, maximum;
        // Any other shape counts as its whole bounding box in its own frame. The result serves
        // only as a weight against the other shapes of the actor.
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
    // Setting a zero velocity leaves a sleeping body asleep. Bullet's activate without the force
    // argument also passes over kinematic bodies.
    if (velocity.x != 0 || velocity.y != 0 || velocity.z != 0)
        actor.body->activate();
}
} // namespace

void BulletPhysicsSDK::setLinearVelocity(NxActor* actor, const Vector3f& velocity)
{
    SetBodyVelocity(*actor, velocity, &btRigidBody::setLinearVelocity);
}

Vector3f BulletPhysicsSDK::getLinearVelocity(NxActor* actor) const
{
    return FromBullet(actor->body->getLinearVelocity());
}

namespace
{
// The velocity change a force or torque of a mode asks for, as a rate over
// the next step or an amount; false for a mode the kit does not know.
// inverseMass turns a force into an acceleration (the inverse inertia for a
// torque).
bool QueueVelocityChange(const btVector3& value, int mode, const btMatrix3x3& inverseMass, btVector3& rate,
                         btVector3& delta, btVector3& now)
{
    // Each mode adds to exactly one of the three sums, so repeated calls accumulate. The caller
    // applies now itself; rate and delta live on the actor and outlast the call. With a mass of 2
    // the inverse is 0.5, so a force of 10 adds 5 to rate, while an acceleration of 10 adds the
    // full 10.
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
    // None of the sums has changed here, so the caller can refuse the call with nothing to undo.
    return false;
}
} // namespace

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
    // Only the rotation of the pose is applied: a force or torque is a direction, and the actor's
    // position must not shift it.
    if (local)
        world = ActorPose(*actor).getBasis() * world;
    btVector3 now(0, 0, 0);
    bool known;
    if (torque)
    {
        // The value is in world axes by now, so the inverse inertia has to be the world one too.
        const btMatrix3x3 inverseInertia = body.getInvInertiaTensorWorld();
        known = QueueVelocityChange(world, mode, inverseInertia, actor->pendingAngularRate, actor->pendingAngularDelta,
                                    now);
        // Bullet's velocity setters do not apply the body's factors, so they are multiplied in
        // here, axis by axis; a factor of 0 keeps a locked axis still. For the queued modes now
        // stays zero and the body is not touched.
        if (known && !now.isZero())
            body.setAngularVelocity(body.getAngularVelocity() + now * body.getAngularFactor());
    }
    else
    {
        // A mass of zero gives an inverse of zero, so forces and impulses then have no effect,
        // while the modes that ignore mass still work.
        const btScalar inverseMass = actor->mass > 0 ? 1 / btScalar(actor->mass) : 0;
        // The inverse mass becomes a diagonal matrix so that forces can go through the same helper
        // as torques, which need a full matrix.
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
    // The flag keeps the actor in the scene's list at most once, however many forces arrive. An
    // impulse alone leaves the pending sums at zero and queues nothing.
    if (!actor->pendingQueued && (!actor->pendingLinearRate.isZero() || !actor->pendingLinearDelta.isZero() ||
                                  !actor->pendingAngularRate.isZero() || !actor->pendingAngularDelta.isZero()))
    {
        actor->pendingQueued = true;
        actor->scene->pendingActors.push_back(actor);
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

void BulletPhysicsSDK::setMass(NxActor* actor, float mass)
{
    if (!actor->dynamic)
        return;
    if (!IsFinite(mass) || mass <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a mass that is not a positive number.");
        return;
    }
    // ApplyBodyFlags is handed only the actor, so the new mass must be stored before the call. The
    // stored inertia is not rescaled here.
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
    // Only the origin of the mass frame moves; its rotation is kept, because the stored inertia is
    // given along those axes.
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
    // Zero is accepted on an axis; a negative component is refused along with the non-finite ones.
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
    // Filled in step with the compound's children, so an index means the same shape in both; a
    // skipped shape must be left out of both.
    std::vector<btScalar> volumes;
    btScalar totalVolume = 0;
    for (const NxShape* shape : actor->shapes)
    {
        // A triangle mesh has no inside to weigh: it takes no share, and a
        // body of triangle meshes alone weighs as one of triggers alone.
        if (IsTrigger(*shape) || shape->type == kNxShapeMesh)
            continue;
        // The compound only borrows the child shapes: Bullet does not delete them when this
        // temporary goes away.
        solids.addChildShape(LocalPose(*shape), shape->shape);
        volumes.push_back(ShapeVolume(*shape));
        totalVolume += volumes.back();
    }
    actor->mass = totalMass;
    // With nothing solid to weigh, the body still gets the full mass, with a unit inertia about
    // the actor's own origin.
    if (volumes.empty())
    {
        actor->inertia = btVector3(1, 1, 1);
        RebuildActor(*actor, btTransform::getIdentity());
        ApplyBodyFlags(*actor);
        return;
    }
    std::vector<btScalar> masses(volumes.size());
    // Volumes 1 and 3 with a total mass of 8 give masses 2 and 6. If the volumes sum to zero or
    // overflow, two shapes get 4 each, which also avoids a division by zero.
    for (std::size_t index = 0; index < volumes.size(); ++index)
        masses[index] = totalVolume > 0 && std::isfinite(totalVolume) ? totalMass * volumes[index] / totalVolume
                                                                      : totalMass / btScalar(volumes.size());
    btTransform principal;
    btVector3 inertia;
    // The resulting transform holds the centre of mass and the principal axes in the actor's
    // space. The inertia is the diagonal along those axes, so the two belong together.
    solids.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    if (!std::isfinite(inertia.x()) || !std::isfinite(inertia.y()) || !std::isfinite(inertia.z()))
        inertia = btVector3(1, 1, 1);
    actor->inertia = inertia;
    RebuildActor(*actor, principal);
    ApplyBodyFlags(*actor);
}

void BulletPhysicsSDK::setLinearDamping(NxActor* actor, float damping)
{
    // The value is only stored on the actor; the body's own damping is not changed here. A value
    // that is not finite is dropped without a message.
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
    // A body that has merely come to rest but is not yet put to sleep by its island still counts
    // as awake.
    return IsMoving(*actor) && actor->body->getActivationState() == ISLAND_SLEEPING;
}

void BulletPhysicsSDK::WakeBody(NxActor& actor, float wakeCounter)
{
    if (!IsMoving(actor))
        return;
    actor.body->activate(true);
    // Bullet counts the time at rest upwards while the wake counter runs down, so a full
    // kWakeCounter becomes 0 and half of it leaves half the time. This must follow activate, which
    // resets the time to 0.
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
    // The velocities are cleared so that the body does not resume its old motion when it is woken
    // later.
    actor->body->setLinearVelocity(btVector3(0, 0, 0));
    actor->body->setAngularVelocity(btVector3(0, 0, 0));
    actor->body->setActivationState(ISLAND_SLEEPING);
    // Asleep now: an island waking it again counts as a wake.
    actor->awakeSubstep = 0;
}

bool BulletPhysicsSDK::saveBodyToDesc(NxActor* actor, NxBodyDesc& desc) const
{
    // For a static actor the description is left untouched, so the caller must check the result
    // before using it.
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
    // The reverse of the conversion in WakeBody: a time at rest of 0 reads as the full
    // kWakeCounter, and passing the value to wakeUp restores the same time.
    desc.wakeUpCounter = kWakeCounter - actor->body->getDeactivationTime();
    return true;
}
