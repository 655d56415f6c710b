/*
 * Turns revolute joint descriptions into Bullet constraints and keeps three records in step: the
 * scene's joint list, the list on each joined actor, and membership of the Bullet world. Creation
 * fills the lists and then builds the constraint. Around a step, PrepareJointMotors decides which
 * motors run and BreakJoints reads the solver's feedback afterwards. A broken joint leaves the
 * world but keeps its constraint, while a joint whose actor goes away loses its constraint and is
 * marked detached; either way the joint record lives until releaseJoint.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The Bullet kit's revolute joints: a generic six-degree constraint each,
// their motors, and their breaking after a step.

using namespace BulletKit;

namespace
{
// The joint frame of one side in its actor frame: X the hinge axis, Y the
// normal.
btTransform JointFrame(const NxRevoluteJointDesc& desc, int index)
{
    // Only the part of the normal perpendicular to the axis is kept, so the two must not be
    // parallel. With axis (0,0,1) and normal (1,0,1) the dot product is 1, the normal becomes
    // (1,0,0) and the binormal (0,1,0).
    const btVector3 axis = ToBullet(desc.localAxis[index]).normalized();
    btVector3 normal = ToBullet(desc.localNormal[index]);
    normal = (normal - axis * axis.dot(normal)).normalized();
    const btVector3 binormal = axis.cross(normal);
    // The matrix constructor takes rows, so listing the x parts first makes axis, normal and
    // binormal the columns.
    const btMatrix3x3 basis(axis.x(), normal.x(), binormal.x(), axis.y(), normal.y(), binormal.y(), axis.z(),
                            normal.z(), binormal.z());
    return btTransform(basis, ToBullet(desc.localAnchor[index]));
}

// The side's frame in its body's frame (the world's for no actor).
btTransform BodyJointFrame(const NxJoint& joint, int index)
{
    const NxActor* actor = joint.desc.actor[index];
    const btTransform frame = JointFrame(joint.desc, index);
    // The body's transform is pose x offset, so undoing the offset turns an actor-frame value into
    // a body-frame one. With an unrotated offset of (0,1,0), an anchor at (0,3,0) becomes (0,2,0).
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
    // Equal lower and upper limits lock an axis, here all three linear ones. The zeros in the
    // angular limits below lock Y and Z the same way.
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
    // Index 3 is the first angular axis, the hinge; 0 to 2 are linear. Motor and spring values are
    // written even when switched off, so applying a new description leaves nothing behind from the
    // old one.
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
    // BreakJoints depends on this feedback. Bullet keeps the pointer, which stays valid because
    // the struct lives in the joint and the constraint is deleted first.
    joint.constraint->setJointFeedback(&joint.feedback);
    joint.constraint->enableFeedback(true);
    ApplyJointSettings(joint);
    // The second argument turns off collision between the two joined bodies.
    joint.scene->world->addConstraint(joint.constraint, true);
    joint.inWorld = true;
    // Sleeping bodies are woken so that the new constraint acts on them at once.
    for (int index = 0; index < 2; ++index)
        if (NxActor* actor = joint.desc.actor[index])
            actor->body->activate();
}

void RemoveJointFromWorld(NxJoint& joint)
{
    // The flag makes repeated calls harmless, as when a joint that has already broken is later
    // released or detached.
    if (joint.inWorld)
        joint.scene->world->removeConstraint(joint.constraint);
    joint.inWorld = false;
}
} // namespace

namespace BulletKit
{
void DetachJoints(NxActor& actor)
{
    // Walks a copy, because the loop body erases the joint from this very list.
    for (NxJoint* joint : std::vector<NxJoint*>(actor.joints))
    {
        // The constraint has to leave the world before it is deleted, or the world would keep a
        // dangling pointer.
        RemoveJointFromWorld(*joint);
        delete joint->constraint;
        joint->constraint = nullptr;
        // The description still holds the actor pointers, one of which is about to go stale; this
        // flag tells later calls not to follow them. The joint stays in the scene's list until its
        // owner releases it.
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
} // namespace BulletKit

namespace
{
// The relative angular speed about the hinge axis (body A against B).
btScalar HingeSpeed(const NxJoint& joint)
{
    // Column 0 is the hinge axis in world space. It is as fresh as the last calculateTransforms
    // call, which is why PrepareJointMotors makes one first.
    const btVector3 axis = joint.constraint->getCalculatedTransformA().getBasis().getColumn(0);
    return axis.dot(JointBody(joint, 0).getAngularVelocity() - JointBody(joint, 1).getAngularVelocity());
}
} // namespace

namespace BulletKit
{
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
            // With a target of 5, a speed of 8 switches the motor off, while 3 or -8 leaves it on.
            // A target of 0 makes the product 0, so the motor stays on and holds the hinge.
            enable = !(speed * target > 0 && std::fabs(speed) > std::fabs(target));
        }
        // Set on every call, so a motor switched off for one step comes back once the hinge slows
        // down.
        joint->constraint->enableMotor(3, enable);
    }
}

void BreakJoints(BulletPhysicsSDK& sdk, NxScene& scene)
{
    // Broken joints are collected first, since releaseJoint erases from the scene list being
    // walked here.
    std::vector<std::pair<NxJoint*, float>> broken;
    for (NxJoint* joint : scene.joints)
    {
        if (!joint->inWorld)
            continue;
        const btVector3& force = joint->feedback.m_appliedForceBodyA;
        const btRigidBody& body = JointBody(*joint, 0);
        const btVector3 anchor = joint->constraint->getCalculatedTransformA().getOrigin();
        // The feedback torque is about the centre of mass and includes the force's lever arm,
        // which is removed to get the torque at the anchor. With an arm of (2,0,0), a force of
        // (0,10,0) and a feedback torque of (0,0,25), the cross product is (0,0,20) and 5 remains.
        const btVector3 torque =
            joint->feedback.m_appliedTorqueBodyA - (anchor - body.getCenterOfMassPosition()).cross(force);
        const float forceSize = float(force.length());
        const float torqueSize = float(torque.length());
        // A value exactly at its limit holds. When both limits are passed, the force is the one
        // reported.
        if (forceSize > joint->desc.maxForce)
            broken.emplace_back(joint, forceSize);
        else if (torqueSize > joint->desc.maxTorque)
            broken.emplace_back(joint, torqueSize);
    }
    for (const auto& [joint, value] : broken)
    {
        joint->constraint->setEnabled(false);
        RemoveJointFromWorld(*joint);
        // The bodies it held move freely now: one asleep (its joint broke on
        // the force of its last solved step) would otherwise hang in place.
        for (NxActor* actor : joint->desc.actor)
            if (actor != nullptr)
                actor->body->activate();
        // The joint is already out of the world when the callback runs. Returning true releases
        // it; otherwise it stays allocated and listed until its owner releases it.
        if (scene.notify != nullptr && scene.notify->ReportJointBreak(value, *joint, joint->desc.userData))
            sdk.releaseJoint(joint);
    }
}
} // namespace BulletKit

NxJoint* BulletPhysicsSDK::createJoint(NxScene* scene, const NxRevoluteJointDesc& desc)
{
    // One missing actor means the world on that side; two missing, or the same actor twice, would
    // leave nothing to join.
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
    // A detached joint was already taken off its actors' lists, and its actor pointers may be
    // stale, so they are not touched.
    if (!joint->detached)
        for (NxActor* actor : joint->desc.actor)
            if (actor != nullptr)
                actor->joints.erase(std::remove(actor->joints.begin(), actor->joints.end(), joint),
                                    actor->joints.end());
    std::vector<NxJoint*>& joints = joint->scene->joints;
    joints.erase(std::remove(joints.begin(), joints.end(), joint), joints.end());
    // Does nothing for a detached joint, whose constraint is already null.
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
    // The whole description is copied over, actor pointers included, so the saved pair is put back
    // right after.
    joint->desc = desc;
    joint->desc.actor[0] = actors[0];
    joint->desc.actor[1] = actors[1];
    // A detached joint keeps the new values in its description but has no constraint to apply them
    // to.
    if (joint->constraint == nullptr)
        return;
    // The constraint is changed in place and not added to the world again, so a broken joint stays
    // broken.
    ApplyJointFrames(*joint);
    ApplyJointSettings(*joint);
    for (NxActor* actor : actors)
        if (actor != nullptr)
            actor->body->activate();
}

void BulletPhysicsSDK::setJointBreakable(NxJoint* joint, float maxForce, float maxTorque)
{
    // BreakJoints reads these limits from the description on each call, so the change needs no
    // update of the constraint.
    joint->desc.maxForce = maxForce;
    joint->desc.maxTorque = maxTorque;
}
