#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Math/Vector3.h"

class Ray;

// The base of the engine-wide manager objects. Declares the hooks through
// which the player loop drives physics and networking without knowing their
// classes; every hook is empty here. Destroying a manager clears every
// manager-context slot that holds it.
class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object, kClassIDGameManager, true)

public:
    GameManager(MemLabel label, ObjectCreationMode mode);
    ~GameManager() override;

    // Physics hooks, in the order the player loop reaches them.
    virtual void UpdateCharacterControllers() {}
    virtual void ResetInterpolations() {}
    virtual void UpdateCloth() {}
    virtual void FixedUpdate() {}
    virtual void Interpolate() {}
    // After a level's scene objects were destroyed.
    virtual void ResetScene() {}
    // Any-hit raycast; distance in world units, layerMask one bit per layer.
    virtual bool RaycastAny(const Ray& /*ray*/, float /*distance*/, int /*layerMask*/) { return false; }
    // The physics world's gravity (world units per second squared), which
    // the particle systems read without linking physics.
    virtual Vector3f GetGravity() const { return Vector3f(0.0F, -9.81F, 0.0F); }
    // Runs instead of the simulation while the time scale is below 1e-6.
    virtual void UpdateWhilePaused() {}
    // Networking hooks.
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}

    static void RegisterClass();
};
