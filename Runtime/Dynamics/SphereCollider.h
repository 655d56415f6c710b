#pragma once

#include "Runtime/Dynamics/Collider.h"

// A sphere collider: a radius and a centre in the component's local space;
// the kit sphere's radius grows with the largest scale axis.
class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider, kClassIDSphereCollider, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    SphereCollider(MemLabel label, ObjectCreationMode mode);

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    void ResetFull() override;

    // Collider
    AABB GetBounds() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToParentPose(Transform& colliderTransform, Transform& bodyTransform, Matrix4x4f& out) override;
    void TransformChanged(int mask) override;
    void UpdateGlobalPoseFromTransform() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // |radius x the largest |scale| axis|, at least 0.00001.
    float GetScaledRadius() const;

    static void RegisterClass();

private:
    void PushRadius();

    float m_Radius = 0.5F;
    Vector3f m_Center = Vector3f(0.0F, 0.0F, 0.0F);
};

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_Center, "m_Center");
}
