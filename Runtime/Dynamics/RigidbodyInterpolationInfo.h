#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class Rigidbody;

// One interpolated rigid body of the main scene, in the physics manager's
// interpolation list: the body's pose before the last fixed step and
// whether its pose was set directly since (teleported: not smoothed until
// the next step). Owned by the body; leaves the list when destroyed.
struct RigidbodyInterpolationInfo : public ListNode<RigidbodyInterpolationInfo>
{
    explicit RigidbodyInterpolationInfo(Rigidbody* owner) : ListNode<RigidbodyInterpolationInfo>(this), body(owner) {}
    ~RigidbodyInterpolationInfo() { RemoveFromList(); }

    Vector3f previousPosition = Vector3f(0.0F, 0.0F, 0.0F);
    Quaternionf previousRotation = Quaternionf::identity;
    Rigidbody* body;
    int teleported = 1;
};
