#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Vector2.h"

// A capsule collider: radius, total height (caps included), the local axis
// it lies along (0 x, 1 y, 2 z) and a centre. The kit capsule lies along its
// own Y axis, turned into place by the capsule frame; its height is the
// shaft between the cap centres. The height scales with the Y scale and the
// radius with the larger of the X and Z scales, whatever the direction.
class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, kClassIDCapsuleCollider, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    CapsuleCollider(MemLabel label, ObjectCreationMode mode);

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    // Radius, height and centre of the local bounds; the direction stays.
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
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    // Always rebuilds the local pose of a live shape.
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The kit capsule's radius (x) and shaft height (y).
    Vector2f GetGlobalExtents() const;
    // The same for any radius and total height under a lossy scale: the
    // radius scales with the larger of |x| and |z|, the height with |y|,
    // and the shaft is the height less both caps, at least 0.00001.
    static Vector2f CalculateGlobalExtents(float radius, float height, const Vector3f& scale);
    // The world frame of the kit capsule: the centre's world point, the
    // world rotation turned to the direction; no scale.
    Matrix4x4f CalculateTransform() const;

    static void RegisterClass();

private:
    void PushDimensions();

    float m_Radius = 0.5F;
    float m_Height = 1.0F;
    int m_Direction = 1;
    Vector3f m_Center = Vector3f(0.0F, 0.0F, 0.0F);
};

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_Height, "m_Height", kDebugPropertyMask);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
