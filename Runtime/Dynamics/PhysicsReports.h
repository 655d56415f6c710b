#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

class Collider;
class Rigidbody;

// The records the kit's callbacks leave for the physics manager to deliver
// after the step, and the report objects that write them. The report objects
// only append: they run inside the step, where nothing may change the scene.

// One trigger contact: status 1 enter, 2 leave, anything else stay.
struct TriggerRecord
{
    int status = 0;
    Collider* triggerCollider = nullptr;
    Collider* otherCollider = nullptr;
    // The body of the other shape's actor when the record was made: the
    // other side's receiver even if a message before it released the shape.
    Rigidbody* otherRigidbody = nullptr;
};

// One contact as stored: the colliders of its shape pair (null for a removed
// shape), the world point and its patch's normal.
struct ContactPoint
{
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f point;
    Vector3f normal;
};

// One reported actor pair.
struct Collision
{
    // 2 start of touch, 4 end of touch, 8 touch continues.
    UInt32 events = 0;
    // Which side the message being delivered is for (0 or 1).
    UInt8 receiverSide = 0;
    Rigidbody* rigidbody[2] = {nullptr, nullptr};
    // The user data of each actor's first shape.
    Collider* collider[2] = {nullptr, nullptr};
    Vector3f normalForce;
    Vector3f frictionForce;
    // Actor 0's linear velocity minus actor 1's; a static actor counts as 0.
    Vector3f relativeVelocity;
    std::vector<ContactPoint> contacts;
};

// A Collision as its receiver sees it (the side named by receiverSide): the
// other side's body and collider, the velocity relative to the receiver,
// and the contacts with the receiver's collider first and the normal
// pointing towards the receiver. Side 0 sees the contacts as stored; side 1
// sees the colliders swapped and the normals negated.
struct CollisionSideView
{
    Vector3f relativeVelocity;
    Rigidbody* rigidbody = nullptr;
    Collider* collider = nullptr;
    // Multiplies each stored normal; whether thisCollider is colliderB.
    float normalSign = 1.0F;
    bool swapColliders = false;

    // Contact index of the record, as this side sees it.
    ContactPoint GetContact(const Collision& collision, std::size_t index) const;
};
CollisionSideView GetCollisionSideView(const Collision& collision);

struct JointBreakRecord
{
    float impulse = 0.0F;
    InstanceID joint = 0;
};

typedef std::vector<TriggerRecord> TriggerQueue;

// The collision records of a step, used like a vector. Emptying it keeps the
// records it held with their contact lists' capacity, so that a steady scene
// allocates nothing per step.
class CollisionQueue
{
public:
    // A record at the end with no contacts.
    Collision& Append();
    void push_back(const Collision& collision) { Append() = collision; }
    void clear() { m_Count = 0; }
    bool empty() const { return m_Count == 0; }
    std::size_t size() const { return m_Count; }
    Collision& operator[](std::size_t index) { return m_Records[index]; }
    const Collision& operator[](std::size_t index) const { return m_Records[index]; }
    Collision* begin() { return m_Records.data(); }
    Collision* end() { return m_Records.data() + m_Count; }
    const Collision* begin() const { return m_Records.data(); }
    const Collision* end() const { return m_Records.data() + m_Count; }

private:
    std::vector<Collision> m_Records;
    std::size_t m_Count = 0;
};
typedef std::vector<JointBreakRecord> JointBreakQueue;

// The trigger report: appends a record per trigger contact.
class TriggerMessage : public NxUserTriggerReport
{
public:
    TriggerMessage(PhysicsSDK& sdk, TriggerQueue& queue) : m_SDK(sdk), m_Queue(queue) {}
    void ReportTrigger(NxShape* triggerShape, NxShape* otherShape, int status) override;
    const TriggerQueue& GetQueue() const { return m_Queue; }

private:
    PhysicsSDK& m_SDK;
    TriggerQueue& m_Queue;
};

// The contact report: appends a Collision per reported pair.
class ContactMessage : public NxUserContactReport
{
public:
    ContactMessage(PhysicsSDK& sdk, CollisionQueue& queue) : m_SDK(sdk), m_Queue(queue) {}
    void ReportContactPair(const NxContactPair& pair, UInt32 events) override;
    const CollisionQueue& GetQueue() const { return m_Queue; }

private:
    PhysicsSDK& m_SDK;
    CollisionQueue& m_Queue;
};

// The notify object: only joint breaks are used. Appends the impulse and the
// joint component (the kit joint's user data, an engine Object) and lets the
// kit release the joint.
class BrokenJointMessage : public NxUserNotify
{
public:
    explicit BrokenJointMessage(JointBreakQueue& queue) : m_Queue(queue) {}
    // The joint component (the kit joint's user data) loses its kit joint,
    // which the kit releases on true; the value and the component's
    // InstanceID join the queue.
    bool ReportJointBreak(float breakingImpulse, NxJoint& joint, void* jointUserData) override;
    const JointBreakQueue& GetQueue() const { return m_Queue; }

private:
    JointBreakQueue& m_Queue;
};
