/*
 * Gives the class registry one entry per physics class: its ID, the function that registers its
 * type, and optional callbacks for class-wide start and stop. The order of the calls matters,
 * since a class has to come after the one it derives from.
 */
#include "Runtime/Dynamics/DynamicsRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"

void RegisterDynamicsClasses()
{
    // This is the one entry with a stop callback. It stands ahead of the joints, which ask for the
    // manager's kit and scene when they are created.
    Object::RegisterClassIDCallbacks(kClassIDPhysicsManager, &PhysicsManager::RegisterClass, &InitializePhysics,
                                     &CleanupPhysics);
    // Bases first.
    Object::RegisterClassIDCallbacks(kClassIDCollider, &Collider::RegisterClass, &Collider::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDRigidbody, &Rigidbody::RegisterClass, &Rigidbody::InitializeClass,
                                     nullptr);
    Object::RegisterClassIDCallbacks(kClassIDBoxCollider, &BoxCollider::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDSphereCollider, &SphereCollider::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDCapsuleCollider, &CapsuleCollider::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDConstantForce, &ConstantForce::RegisterClass, nullptr, nullptr);
    // Joint is abstract and registers without a factory, but it still needs an entry ahead of
    // HingeJoint, which derives from it.
    Object::RegisterClassIDCallbacks(kClassIDJoint, &Orvex::Joint::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDHingeJoint, &Orvex::HingeJoint::RegisterClass, nullptr, nullptr);
    // Unlike the box, sphere and capsule, this collider has a start callback of its own.
    Object::RegisterClassIDCallbacks(kClassIDMeshCollider, &MeshCollider::RegisterClass, &MeshCollider::InitializeClass,
                                     nullptr);
    Object::RegisterClassIDCallbacks(kClassIDCharacterController, &CharacterController::RegisterClass, nullptr, nullptr);
}
