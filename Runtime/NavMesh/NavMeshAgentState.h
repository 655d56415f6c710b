#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"

#include <limits>

class NavMeshAgentOwner;
class Transform;

// The navigation state of an agent component and the operations the crowd
// and scripts run on it: setting and clearing the destination, the remaining
// distance, and the per-frame step that stops the agent, repaths it and
// writes its crowd position and heading into its Transform. The agent is in
// the crowd while its crowd index names an active agent of the process-wide
// crowd manager's crowd. Main thread only.
class NavMeshAgentState
{
public:
    enum Flags
    {
        kUpdatePosition = 1 << 0,
        kUpdateRotation = 1 << 1,
        // Set by the step while the agent is within its stopping distance of
        // its destination.
        kStoppedAtDestination = 1 << 2,
        kStopRequested = 1 << 3,
    };

    explicit NavMeshAgentState(NavMeshAgentOwner& owner) : m_Owner(owner) {}

    // Places the destination on the mesh (the nearest polygon within the
    // crowd's query extents, with the agent's filter) and moves the agent's
    // target there: a new move request for another polygon, the target moved
    // in place for the same one. False when the agent is not in the crowd
    // (logged), when no polygon is near or when the library refuses.
    bool SetDestination(const Vector3f& position);
    // Drops the move target; clears the stop bits and the target reference.
    // Logged and ignored when the agent is not in the crowd.
    void ResetPath();
    // The straight distance from the agent to the end of its path: +infinity
    // while the path's last corner is not the path's end, without a valid
    // target, or (logged) when the agent is not in the crowd.
    float GetRemainingDistance() const;

    // The per-frame step after the crowd update, dt in seconds: stopping,
    // auto repath, the position write-back and turning.
    void Step(float dt);
    // Turns the heading toward the horizontal velocity (x, z in world units
    // per second) by at most the angular speed, dt in seconds, and writes it
    // into transform as a rotation about Y, also when nothing turned. The
    // heading is first read from transform while it is +infinity.
    void UpdateRotation(Transform& transform, float velocityX, float velocityZ, float dt);

    // Whether the crowd index names an active agent of the current crowd.
    bool IsInCrowd() const;

    int GetCrowdIndex() const { return m_CrowdIndex; }
    // Set by the owner as its agent enters (the library's agent index) and
    // leaves (-1) the crowd.
    void SetCrowdIndex(int index);
    // The library's polygon reference of the target, -1 for none.
    int GetTargetReference() const { return m_TargetReference; }
    const Vector3f& GetDestination() const { return m_Destination; }
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float offset) { m_BaseOffset = offset; }
    // Degrees per second.
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float degreesPerSecond) { m_AngularSpeed = degreesPerSecond; }
    // Radians; +infinity until read from the Transform.
    float GetYaw() const { return m_Yaw; }
    void SetYaw(float radians) { m_Yaw = radians; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float distance) { m_StoppingDistance = distance; }
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool autoRepath) { m_AutoRepath = autoRepath; }
    // Repath only when the remaining distance is at most this (world units).
    float GetRepathThreshold() const { return m_RepathThreshold; }
    void SetRepathThreshold(float distance) { m_RepathThreshold = distance; }
    UInt8 GetFlags() const { return m_Flags; }
    void SetFlags(UInt8 flags) { m_Flags = flags; }
    // Whether the crowd agent is held (its maximum speed set to 0).
    bool IsHeld() const { return m_Held; }

private:
    // Holds or releases the crowd agent: the library's agent has no stop
    // flag, so a held agent's maximum speed is 0 until it is released.
    void SetHeld(bool held);
    // The crowd position written back into the Transform.
    void WriteBack(float dt);

    NavMeshAgentOwner& m_Owner;
    int m_CrowdIndex = -1;
    int m_TargetReference = -1;
    Vector3f m_Destination;
    float m_BaseOffset = 0.0F;
    float m_AngularSpeed = 120.0F;
    float m_Yaw = std::numeric_limits<float>::infinity();
    float m_StoppingDistance = 0.0F;
    bool m_AutoRepath = true;
    float m_RepathThreshold = 1.0F;
    UInt8 m_Flags = kUpdatePosition | kUpdateRotation;
    bool m_Held = false;
    // The maximum speed to give back when the agent is released.
    float m_SpeedBeforeHold = 0.0F;
};
