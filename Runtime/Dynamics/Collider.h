#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

struct NxShape;
struct NxShapeDesc;
struct NxCCDSkeleton;
class Ray;
class Rigidbody;
class Transform;
struct RaycastHit;

// The base of every collision shape component. It owns at most one kit
// shape, which hangs on the actor of the nearest active Rigidbody on its game
// object or an ancestor, or else on a static actor of its own in the main
// scene. The subclasses describe the geometry (scaled by the transform's
// lossy world scale, never in the pose); the base decides where the shape
// goes and keeps it in step with enabling, triggers, materials, layers,
// parents and poses. A collider has a shape exactly while it is enabled, its
// game object is active and the last creation succeeded.
class Collider : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(Collider, Orvex::Component, kClassIDCollider, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    Collider(MemLabel label, ObjectCreationMode mode);
    // Releases the shape (no mass update).
    ~Collider() override;

    // Object: inactive or disabled, the shape goes; otherwise material and
    // trigger are applied again to a live shape, and a missing one made.
    void AfterLoad(AfterLoadMode mode) override;

    // Orvex::Component
    // A static actor's group: 2 for OnCollisionStay, 1 for enter or exit.
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // Nothing when unchanged; else stores, releases and makes the shape when
    // it should exist.
    virtual void SetEnabled(bool enabled);
    // The shape's world bounds; without one the transform's position.
    virtual AABB GetBounds();
    // Builds the shape (replacing a live one), with ignore left out of the
    // search for a body.
    virtual void Create(Rigidbody* ignore) = 0;
    // Create with body left out of the search: a body letting its
    // colliders go hands them to another body or a static actor.
    void CreateIgnoring(Rigidbody& body) { Create(&body); }
    // Refits the shape's dimensions to the transform's scale.
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    // With a shape: Cleanup, then Create with no body ignored.
    virtual void ReCreate();
    // The collider's pose in the body's frame; false (logged) when it is not
    // finite. Identity when both are one transform.
    virtual bool GetRelativeToParentPose(Transform& colliderTransform, Transform& bodyTransform, Matrix4x4f& out);
    // A parent change that changes the attached body makes the shape again.
    virtual void TransformChanged(int mask);
    // A static shape's world pose from the transform.
    virtual void UpdateGlobalPoseFromTransform();
    // None here.
    virtual NxCCDSkeleton* CreateCCDSkeleton(float scale);

    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    // Flags 7 and (unless raycasts hit triggers) 0x40, then the body's mass.
    void SetIsTrigger(bool trigger);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    // The kit index of the material; 0 while the reference resolves to
    // nothing (no physic-material class exists yet).
    NxMaterialIndex GetMaterialIndex() const;

    // The nearest active Rigidbody on this game object or an ancestor (the
    // first of each level), ignore excepted.
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignore) const;
    // The body owning the shape's actor recomputes its mass distribution.
    void UpdateMassOfAttachedRigidbody();
    NxShape* GetShape() const { return m_Shape; }
    // The closest hit of the ray on this collider's own shape, whatever its
    // layer and trigger setting; false without a shape. Distances as
    // PhysicsManager::Raycast takes them.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit);

    static void RegisterClass();
    static void InitializeClass();

protected:
    // Shared creation for the subclasses: places the shape on a body or a
    // static actor of its own, or reports why it cannot.
    void CreateShape(NxShapeDesc& desc, bool applyMaterial, Rigidbody* ignore);
    // The variants for a local centre: its world point replaces the
    // transform's position.
    bool GetRelativeToParentPoseWithCenter(Transform& colliderTransform, Transform& bodyTransform,
                                           const Vector3f& center, Matrix4x4f& out);
    void UpdateGlobalPoseFromTransformWithCenter(const Vector3f& center);
    // The primitives' transform handling: the base's parent check, then a
    // body's shape takes its new local pose unless the change cannot have
    // moved it on the body (a move or turn of the body's own object), and
    // the body its mass when it sits on another game object, or on bit 8 or
    // 31; a static shape takes its world pose; bit 8 refits the dimensions.
    void PrimitiveTransformChanged(int mask);
    // A static actor's pose, quietly left alone when not finite.
    void SetStaticPose(const Vector3f& position, const Quaternionf& rotation, bool wholeActor);
    // The transform's world matrix without scale relative to the body's,
    // tested for finite entries.
    static bool RelativePose(Transform& bodyTransform, const Matrix4x4f& colliderWorld, Matrix4x4f& out);
    Transform* GetTransformPtr() const;
    // Logs, against this collider, that the kit refused its description.
    void ReportIllegalParameters() const;
    // The game object's local bounds that ResetFull fits to; false without
    // a game object or bounds, or for empty bounds (a renderer without a
    // mesh), which leave the Reset values.
    bool GetBoundsToFit(AABB& bounds) const;

    PPtr<PhysicMaterial> m_Material;
    NxShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kDebugPropertyMask);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kDebugPropertyMask);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kEditorDisplaysCheckBoxMask);
    transfer.Align();
}

// A pose matrix (rotation and translation only) as a kit pose.
void MatrixToPose(const Matrix4x4f& matrix, Vector3f& position, Quaternionf& rotation);
