#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LinkedList.h"

struct NxActor;
struct RigidbodyInterpolationInfo;
class Collider;

// Makes its game object one dynamic body of the physics kit. The body owns
// one kit actor: in the main scene while the game object is active, in the
// scene of inactive bodies otherwise (velocities, flags and mass carried
// across). The actor's shapes belong to the colliders of this game object
// and of descendants that chose this body. Transform changes made by
// scripts, animation and the hierarchy are pushed into the actor.
//
// A body whose actor could not be made (or before it is made): setters only
// store their field, getters answer the stored field (mass, drags,
// kinematic) or zero, and every other operation does nothing.
class Rigidbody : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Orvex::Component, kClassIDRigidbody, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    Rigidbody(MemLabel label, ObjectCreationMode mode);
    // Releases the actor; the colliders are not created again.
    ~Rigidbody() override;

    // Object
    void AfterLoad(AfterLoadMode mode) override;
    // m_Mass becomes 1e-7 unless it is greater (NaN included).
    void CheckConsistency() override;
    void Reset() override;

    // Orvex::Component
    // Actor group 2 for OnCollisionStay, 1 for enter or exit, else 0.
    void SupportedMessagesDidChange(int mask) override;
    // Unless the game object is being destroyed, the actor moves into the
    // scene of inactive bodies; the body leaves its depth list.
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // Makes the actor in the main scene (true) or the inactive one; nothing
    // when it already lives there. A moving actor keeps its body's state.
    void Create(bool inMainScene);
    // Releases the actor and the shapes on it; recreateColliders makes the
    // active and enabled colliders again with this body ignored.
    void ReleaseActor(bool recreateColliders);

    // Mass: with the implicit distribution the shapes give centre and
    // inertia; a set centre of mass turns it off.
    void SetMass(float mass);
    float GetMass() const;
    void SetCenterOfMass(const Vector3f& localCenter);
    void UpdateMassDistribution();

    void SetDrag(float drag);
    // The kit's linear damping.
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;

    // World space, straight to and from the actor.
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;

    // Nothing for a kinematic body; otherwise the kit's force of that mode
    // (world or local), waking the body.
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // Script access: a kinematic body is set and moved there (the next
    // write-back copies the pose into the transform); another is marked
    // teleported and set.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);

    bool IsSleeping() const;
    // The kit's kinematic flag.
    bool IsKinematic() const;
    void SetIsKinematic(bool kinematic);
    bool GetUseGravity() const { return m_UseGravity; }
    // true wakes the body with a counter of 0.4 seconds.
    void SetUseGravity(bool useGravity);
    int GetConstraints() const { return m_Constraints; }
    // Keeps the freeze bits (value & 0x7E).
    void SetConstraints(int constraints);
    // Not stored.
    void SetDetectCollisions(bool detect);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    // Re-creates the colliders on the actor when the value differs from the
    // one they were built with.
    void SetCollisionDetectionMode(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int interpolation);

    // Interpolation info exactly while m_Interpolate is not 0 and the actor
    // lives in the main scene.
    void UpdateInterpolationNode();
    // Enters the manager's depth list of the transform's depth (main scene
    // only), leaving any other first.
    void AddToDepthList();
    // The actor to the transform's world pose; a kinematic one is also
    // moved there and marked as posed by its transform.
    void UpdatePoseFromTransform();
    // The OnTransformChanged handler (TransformChangeMask bits).
    void TransformChanged(int mask);

    NxActor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    bool GetPoseFromTransform() const { return m_PoseFromTransform; }
    RigidbodyInterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    ListNode<Rigidbody>& GetDepthNode() { return m_DepthNode; }
    // The game object's Transform while the body is in a depth list (a
    // Transform leaves only with its game object, which takes the body out
    // of the list first).
    Transform* GetDepthListTransform() const { return m_DepthListTransform; }
    // Marks the body's pose as written back in the manager's write-back
    // pass; its own OnTransformChanged then ignores that pass's telling.
    void SetWrittenBackInPass(UInt32 pass) { m_WrittenBackInPass = pass; }

    static void RegisterClass();
    static void InitializeClass();

private:
    ListNode<Rigidbody> m_DepthNode;
    Transform* m_DepthListTransform = nullptr;
    UInt32 m_WrittenBackInPass = 0;
    NxActor* m_Actor = nullptr;
    float m_Mass = 1.0F;
    float m_Drag = 0.0F;
    float m_AngularDrag = 0.05F;
    bool m_InMainScene = false;
    bool m_ImplicitMassDistribution = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int m_Constraints = 0;
    int m_CollisionDetection = 0;
    int m_AppliedCollisionDetection = 0;
    UInt8 m_Interpolate = 0;
    bool m_PoseFromTransform = false;
    RigidbodyInterpolationInfo* m_InterpolationInfo = nullptr;
};

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", kDebugPropertyMask);
    transfer.Transfer(m_Drag, "m_Drag", kDebugPropertyMask);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kDebugPropertyMask);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kDebugPropertyMask);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kHideInEditorMask | 0x400000);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
