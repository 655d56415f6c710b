/*
 * Turns the physics kit's trigger, contact and joint-break callbacks into queued records, and
 * presents a stored collision from either participant's side. During the step the report objects
 * resolve kit shapes and actors to engine components through their user data and append the
 * result. Afterwards a reader sets the receiving side on a collision and asks for a view of it,
 * which leaves the shared record unchanged.
 */
#include "Runtime/Dynamics/PhysicsReports.h"

#include "Runtime/Dynamics/Joint.h"

#include "Runtime/BaseClasses/Object.h"

#include <utility>

void TriggerMessage::ReportTrigger(NxShape* triggerShape, NxShape* otherShape, int status)
{
    TriggerRecord record;
    record.status = status;
    record.triggerCollider = static_cast<Collider*>(m_SDK.getShapeUserData(triggerShape));
    record.otherCollider = static_cast<Collider*>(m_SDK.getShapeUserData(otherShape));
    // The body stays null when the shape has no actor.
    if (NxActor* actor = m_SDK.getShapeActor(otherShape))
        record.otherRigidbody = static_cast<Rigidbody*>(m_SDK.getActorUserData(actor));
    m_Queue.push_back(record);
}

// Hands out the next slot, growing the storage only when all kept records are in use: after
// clearing a queue of 3, the next three calls reuse slots 0 to 2. The reference may dangle once a
// later call grows the storage.
Collision& CollisionQueue::Append()
{
    if (m_Count == m_Records.size())
        m_Records.emplace_back();
    Collision& record = m_Records[m_Count++];
    // The contact list is set aside while the other fields are reset, because assigning a fresh
    // Collision directly would lose the list's capacity.
    std::vector<ContactPoint> contacts = std::move(record.contacts);
    contacts.clear();
    record = Collision();
    record.contacts = std::move(contacts);
    return record;
}

void ContactMessage::ReportContactPair(const NxContactPair& pair, UInt32 events)
{
    Collision& collision = m_Queue.Append();
    collision.events = events;
    Vector3f velocity[2];
    for (int side = 0; side < 2; ++side)
    {
        NxActor* actor = pair.actors[side];
        if (actor == nullptr)
            continue;
        collision.rigidbody[side] = static_cast<Rigidbody*>(m_SDK.getActorUserData(actor));
        if (m_SDK.getNbShapes(actor) > 0)
            collision.collider[side] = static_cast<Collider*>(m_SDK.getShapeUserData(m_SDK.getShape(actor, 0)));
        if (m_SDK.isDynamic(actor))
            velocity[side] = m_SDK.getLinearVelocity(actor);
    }
    collision.normalForce = pair.sumNormalForce;
    collision.frictionForce = pair.sumFrictionForce;
    // With actor 0 moving at (3, 0, 0) and actor 1 at (1, 0, 0) this stores (2, 0, 0).
    collision.relativeVelocity = velocity[0] - velocity[1];
    for (const NxContactShapePair& shapes : pair.shapePairs)
    {
        // A removed shape may no longer exist, so its flag is tested before the pointer is used
        // for a lookup.
        Collider* a = (shapes.flags & NxContactShapePair::kFirstShapeRemoved) != 0 || shapes.shapes[0] == nullptr
                          ? nullptr
                          : static_cast<Collider*>(m_SDK.getShapeUserData(shapes.shapes[0]));
        Collider* b = (shapes.flags & NxContactShapePair::kSecondShapeRemoved) != 0 || shapes.shapes[1] == nullptr
                          ? nullptr
                          : static_cast<Collider*>(m_SDK.getShapeUserData(shapes.shapes[1]));
        for (const NxContactPatch& patch : shapes.patches)
            collision.contacts.push_back(ContactPoint{a, b, patch.point, patch.normal});
    }
}

bool BrokenJointMessage::ReportJointBreak(float breakingImpulse, NxJoint&, void* jointUserData)
{
    // The void pointer must have been stored as an Object*, since it is cast back to exactly that.
    // The dynamic_cast then gives null for a missing object or one of another type, and the break
    // is still queued, with ID 0 if there is no object.
    Object* object = static_cast<Object*>(jointUserData);
    if (Orvex::Joint* joint = dynamic_cast<Orvex::Joint*>(object))
        joint->ClearKitJoint();
    m_Queue.push_back(JointBreakRecord{breakingImpulse, object != nullptr ? object->GetInstanceID() : 0});
    return true;
}

CollisionSideView GetCollisionSideView(const Collision& collision)
{
    CollisionSideView view;
    const bool side1 = collision.receiverSide != 0;
    // The view wants the other side's velocity minus the receiver's. A stored (2, 0, 0), actor 0
    // minus actor 1, already fits side 1, while side 0 gets (-2, 0, 0).
    view.relativeVelocity = side1 ? collision.relativeVelocity : -collision.relativeVelocity;
    view.rigidbody = collision.rigidbody[side1 ? 0 : 1];
    view.collider = collision.collider[side1 ? 0 : 1];
    view.normalSign = side1 ? -1.0F : 1.0F;
    view.swapColliders = side1;
    return view;
}

ContactPoint CollisionSideView::GetContact(const Collision& collision, std::size_t index) const
{
    // Works on a copy, so the same record can serve both receivers. The index is not checked and
    // must be below the number of contacts.
    ContactPoint contact = collision.contacts[index];
    if (swapColliders)
        std::swap(contact.colliderA, contact.colliderB);
    contact.normal = contact.normal * normalSign;
    return contact;
}
