#pragma once

#include "Runtime/Dynamics/Collider.h"

// A box collider: full edge lengths and a centre in the component's local
// space; the kit box's half extents are |scale x size / 2|.
class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider, kClassIDBoxCollider, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    BoxCollider(MemLabel label, ObjectCreationMode mode);

    // Object: a live shape takes the stored size and centre at once (a
    // serialized copy onto a live collider), then the Collider step.
    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    // Size and centre of the game object's local bounds; the Reset values
    // without bounds.
    void ResetFull() override;

    // Collider
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToParentPose(Transform& colliderTransform, Transform& bodyTransform, Matrix4x4f& out) override;
    void TransformChanged(int mask) override;
    void UpdateGlobalPoseFromTransform() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    const Vector3f& GetSize() const { return m_Size; }
    // Only a changed value; pushed to a live shape, then the body's mass.
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The kit box's half extents under the transform's lossy world scale.
    Vector3f GetGlobalExtents() const;

    static void RegisterClass();

private:
    void PushSize();

    Vector3f m_Size = Vector3f(1.0F, 1.0F, 1.0F);
    Vector3f m_Center = Vector3f(0.0F, 0.0F, 0.0F);
};

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", kDebugPropertyMask);
    transfer.Transfer(m_Center, "m_Center");
}
