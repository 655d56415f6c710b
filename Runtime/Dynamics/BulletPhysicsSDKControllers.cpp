/*
 * Keeps a descriptor and a kinematic capsule actor for each controller and treats the descriptor
 * as the record of its state: setters for position, radius and height write it first and then pass
 * the value to the actor, while position reads come straight from it. A controller belongs to one
 * manager, whose list holds it and whose allocator supplies its memory, so the manager has to
 * outlive its controllers. Creation makes the actor, then the memory, then the list entry; release
 * undoes the list entry, the actor and the memory in that order.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"
#include "Runtime/Dynamics/ErrorStream.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// The Bullet kit's character controllers. Nothing moves a controller by a
// displacement, so a controller is no more than a kinematic capsule placed
// where it is told.

using namespace BulletKit;

NxControllerManager* BulletPhysicsSDK::createControllerManager(NxUserAllocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    // The manager's own record does not come from the caller's allocator. That allocator is stored
    // for the controllers, so it has to stay valid until the last of them is released.
    NxControllerManager* manager = OrvexNew<NxControllerManager>(kMemPhysics);
    manager->allocator = allocator;
    m_ControllerManagers.push_back(manager);
    return manager;
}

void BulletPhysicsSDK::releaseControllerManager(NxControllerManager* manager)
{
    if (manager == nullptr)
        return;
    // Controllers go first, because releasing them still needs the manager's list and allocator.
    purgeControllers(manager);
    m_ControllerManagers.erase(std::remove(m_ControllerManagers.begin(), m_ControllerManagers.end(), manager),
                               m_ControllerManagers.end());
    OrvexDelete(manager, kMemPhysics);
}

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
    // The actor description points at the local capsule and body descriptions, so both have to
    // stay in scope until createActor returns.
    actorDesc.shapes.push_back(&capsule);
    actorDesc.body = &body;
    actorDesc.globalPosition = Vector3f(float(desc.position.x), float(desc.position.y), float(desc.position.z));
    NxActor* actor = createActor(scene, actorDesc);
    if (actor == nullptr)
        return nullptr;
    void* memory = manager->allocator->malloc(sizeof(NxController));
    if (memory == nullptr)
    {
        // The actor is already in the scene here; without this release a failed allocation would
        // leave it there with no controller to own it.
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
    // A controller of another manager is left alone, since its memory must return to the allocator
    // it came from.
    if (manager == nullptr || controller == nullptr || controller->manager != manager)
        return;
    std::vector<NxController*>& list = manager->controllers;
    list.erase(std::remove(list.begin(), list.end(), controller), list.end());
    releaseActor(controller->actor);
    // The controller was built with placement new, so its destructor is run by hand before the raw
    // memory is given back.
    controller->~NxController();
    manager->allocator->free(controller);
}

void BulletPhysicsSDK::purgeControllers(NxControllerManager* manager)
{
    // Each release removes the last entry from the list, which ends the loop. Reading back()
    // afresh each time avoids holding an iterator across that erase.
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
        // Places every actor at its stored position again, overriding whatever pose it had.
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
    // Checked before anything is written, so a refused position leaves both the descriptor and the
    // actor where they were.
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
    // This is the value as it was set, before the narrowing to float that the actor receives.
    return controller->desc.position;
}

void BulletPhysicsSDK::setControllerRadius(NxController* controller, float radius)
{
    // Zero, negative, infinite and NaN radii are ignored without a log entry, and the old radius
    // stays.
    if (!(IsFinite(radius) && radius > 0))
        return;
    controller->desc.radius = radius;
    // The front shape is the one capsule that createController gave the actor.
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
    // The actor flag disables collision, so enabling means clearing it.
    if (enabled)
        clearActorFlag(controller->actor, kNxActorDisableCollision);
    else
        raiseActorFlag(controller->actor, kNxActorDisableCollision);
}

void BulletPhysicsSDK::saveControllerToDesc(NxController* controller, NxCapsuleControllerDesc& desc) const
{
    desc = controller->desc;
}
