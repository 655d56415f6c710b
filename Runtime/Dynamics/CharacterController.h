#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

// A character controller: an upright capsule that the kit keeps as a
// kinematic actor of the main scene. The capsule stays upright whatever the
// Transform's rotation; it follows the Transform's position (its centre at
// m_Center) and scale. Once a frame the physics manager puts each live
// controller's Transform back where the kit holds the controller. The
// collider fields (material, trigger, enabled) are not stored for this
// class.
class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider, kClassIDCharacterController, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    CharacterController(MemLabel label, ObjectCreationMode mode);
    // Releases the kit controller.
    ~CharacterController() override;

    // Object: an active controller is made again, an inactive one goes.
    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    // Radius and height from the local bounds; the centre stays.
    void ResetFull() override;

    // Collider
    // Around the world centre, a cube of the radius under the largest
    // scale; the height does not enter.
    AABB GetBounds() override;
    // A refused descriptor (a negative skin width or step offset) leaves no
    // controller and is logged against the component.
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    // The scale bit resizes the capsule, the position bit moves it; a
    // rotation alone changes nothing.
    void TransformChanged(int mask) override;

    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    const Vector3f& GetCenter() const { return m_Center; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }

    // The kit capsule's radius (x) and shaft height (y) under the
    // Transform's lossy scale.
    Vector2f GetGlobalExtents() const;
    Vector3f GetWorldCenterPosition() const;
    NxController* GetKitController() const { return m_Controller; }

    // The components with a kit controller, in creation order.
    typedef List<ListNode<CharacterController>> ControllerList;
    static ControllerList& GetLiveControllers();
    // The kit's controllers are about to go all at once: every component
    // forgets its own.
    static void ForgetAllControllers();

    static void RegisterClass();

private:
    void PushExtents();

    float m_Height = 2.0F;
    float m_Radius = 0.3F;
    float m_SlopeLimit = 45.0F;
    float m_StepOffset = 0.3F;
    float m_SkinWidth = 0.08F;
    float m_MinMoveDistance = 0.0F;
    Vector3f m_Center = Vector3f(0.0F, 0.0F, 0.0F);
    NxController* m_Controller = nullptr;
    bool m_DetectCollisions = true;
    ListNode<CharacterController> m_Node;
};

// What a controller's move touched. Nothing reads the records yet.
struct ControllerColliderHit
{
    Collider* collider = nullptr;
    Vector3f point = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f normal = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f moveDirection = Vector3f(0.0F, 0.0F, 0.0F);
    float moveLength = 0.0F;
};

// The one hit report of every controller: records a touched shape only for
// a controller whose game object handles "OnControllerColliderHit".
class ControllerHitReport : public NxUserControllerHitReport
{
public:
    // Both answer "no action" (0).
    int ReportShapeHit(const NxControllerShapeHit& hit) override;
    int ReportControllerHit(const NxControllersHit& hit) override;

    std::vector<ControllerColliderHit>& GetHits() { return m_Hits; }
    static ControllerHitReport& Get();

private:
    std::vector<ControllerColliderHit> m_Hits;
};

template <class TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    // The collider's own fields are not part of this class's stored form.
    Orvex::Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", kDebugPropertyMask);
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kDebugPropertyMask);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kDebugPropertyMask);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kDebugPropertyMask);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}
