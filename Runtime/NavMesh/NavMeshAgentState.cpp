#include "Runtime/NavMesh/NavMeshAgentState.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/NavMeshAgentOwner.h"
#include "Runtime/Utilities/LogAssert.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <limits>

// The target reference is kept in an int: the library must use 32-bit polygon
// references (DT_POLYREF64 off), as Debian's build does.
static_assert(sizeof(dtPolyRef) == sizeof(int));

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
// Below this squared horizontal speed (world units per second, squared) the
// heading stays as it is.
const float kTurnSpeedSquaredThreshold = 0.001F;

dtCrowd* GetCurrentCrowd()
{
    CrowdManager* manager = GetCrowdManager();
    return manager != nullptr ? manager->GetCrowd() : nullptr;
}

const HeightMeshQuery* GetCurrentHeightMeshQuery()
{
    CrowdManager* manager = GetCrowdManager();
    return manager != nullptr ? manager->GetHeightMeshQuery() : nullptr;
}

// A move request the library has not finished: requesting, or waiting for
// the path queue or for the path.
bool IsRequestInProgress(unsigned char targetState)
{
    return targetState == DT_CROWDAGENT_TARGET_REQUESTING || targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool HasValidPath(const dtCrowdAgent& agent)
{
    return agent.targetState == DT_CROWDAGENT_TARGET_VALID && agent.corridor.getPathCount() > 0;
}
} // namespace

bool NavMeshAgentState::IsInCrowd() const
{
    dtCrowd* crowd = GetCurrentCrowd();
    if (crowd == nullptr || m_CrowdIndex < 0 || m_CrowdIndex >= crowd->getAgentCount())
        return false;
    const dtCrowdAgent* agent = crowd->getAgent(m_CrowdIndex);
    return agent != nullptr && agent->active && agent->params.userData == &m_Owner;
}

void NavMeshAgentState::SetCrowdIndex(int index)
{
    if (index != m_CrowdIndex)
        m_Held = false;
    m_CrowdIndex = index;
}

bool NavMeshAgentState::SetDestination(const Vector3f& position)
{
    if (!IsInCrowd())
    {
        ErrorString("\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.");
        return false;
    }
    dtCrowd& crowd = *GetCurrentCrowd();
    dtCrowdAgent& agent = *crowd.getEditableAgent(m_CrowdIndex);
    const dtQueryFilter* filter = crowd.getFilter(agent.params.queryFilterType);
    if (filter == nullptr)
        return false;

    dtPolyRef reference = 0;
    Vector3f placed;
    if (dtStatusFailed(crowd.getNavMeshQuery()->findNearestPoly(&position.x, crowd.getQueryExtents(), filter,
                                                                &reference, &placed.x)) ||
        reference == 0)
        return false;
    if (const HeightMeshQuery* heights = GetCurrentHeightMeshQuery())
        heights->GetHeight(reference, placed, &placed.y);

    if (m_TargetReference == -1 || dtPolyRef(m_TargetReference) != reference)
    {
        if (!crowd.requestMoveTarget(m_CrowdIndex, reference, &placed.x))
            return false;
        m_TargetReference = int(reference);
    }
    else if (agent.targetState == DT_CROWDAGENT_TARGET_VALID && agent.corridor.getPathCount() > 0 &&
             agent.corridor.getLastPoly() == reference)
    {
        // The same polygon: the corridor's end moves in place and the path is
        // kept. The library's query is made non-const by the crowd; the move
        // only runs its const surface walk.
        dtNavMeshQuery* query = const_cast<dtNavMeshQuery*>(crowd.getNavMeshQuery());
        if (!agent.corridor.moveTargetPosition(&placed.x, query, filter))
            return false;
        dtVcopy(agent.targetPos, agent.corridor.getTarget());
    }
    else if (!crowd.requestMoveTarget(m_CrowdIndex, reference, &placed.x))
    {
        // The request for this polygon is still in progress (or ended
        // short of it): the new request takes its place.
        return false;
    }

    m_Destination = placed;
    m_Flags &= UInt8(~kStopRequested);
    return true;
}

void NavMeshAgentState::ResetPath()
{
    if (!IsInCrowd())
    {
        ErrorString("\"ResetPath\" can only be called on an active agent that has been placed on a NavMesh.");
        return;
    }
    GetCurrentCrowd()->resetMoveTarget(m_CrowdIndex);
    m_Flags &= UInt8(~(kStoppedAtDestination | kStopRequested));
    m_TargetReference = -1;
}

float NavMeshAgentState::GetRemainingDistance() const
{
    if (!IsInCrowd())
    {
        ErrorString(
            "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.");
        return kInfinity;
    }
    const dtCrowdAgent& agent = *GetCurrentCrowd()->getAgent(m_CrowdIndex);
    if (agent.ncorners > 0)
    {
        const int last = agent.ncorners - 1;
        if ((agent.cornerFlags[last] & DT_STRAIGHTPATH_END) == 0)
            return kInfinity;
        return dtVdist(agent.npos, &agent.cornerVerts[last * 3]);
    }
    if (agent.targetState == DT_CROWDAGENT_TARGET_VALID)
        return dtVdist(agent.npos, agent.targetPos);
    return kInfinity;
}

void NavMeshAgentState::SetHeld(bool held)
{
    if (held == m_Held)
        return;
    dtCrowd& crowd = *GetCurrentCrowd();
    dtCrowdAgentParams params = crowd.getAgent(m_CrowdIndex)->params;
    if (held)
    {
        m_SpeedBeforeHold = params.maxSpeed;
        params.maxSpeed = 0.0F;
    }
    else
    {
        params.maxSpeed = m_SpeedBeforeHold;
    }
    crowd.updateAgentParameters(m_CrowdIndex, &params);
    m_Held = held;
}

void NavMeshAgentState::Step(float dt)
{
    if (!IsInCrowd())
        return;
    const dtCrowdAgent& agent = *GetCurrentCrowd()->getAgent(m_CrowdIndex);
    const float remaining = GetRemainingDistance();

    // Stopping: within the stopping distance of a target the agent still
    // walks to.
    const bool walking = agent.ncorners > 0 || IsRequestInProgress(agent.targetState);
    if (remaining < m_StoppingDistance && m_TargetReference != -1 && walking)
        m_Flags |= kStoppedAtDestination;
    else
        m_Flags &= UInt8(~kStoppedAtDestination);
    SetHeld((m_Flags & (kStopRequested | kStoppedAtDestination)) != 0);

    // Auto repath, for a destination of ours whose request is not in
    // progress (while it is, the library's target state is not valid yet):
    // when the path is no longer valid, or when a partial path ends short of
    // the target polygon and the agent is within the repath threshold.
    if (m_AutoRepath && m_TargetReference != -1 && !IsRequestInProgress(agent.targetState))
    {
        const bool stalePartialPath = agent.partial &&
                                      (agent.targetRef == 0 || agent.targetRef != agent.corridor.getLastPoly()) &&
                                      remaining <= m_RepathThreshold;
        if (!HasValidPath(agent) || stalePartialPath)
        {
            const Vector3f destination = m_Destination;
            ResetPath();
            SetDestination(destination);
        }
    }

    if ((m_Flags & kStoppedAtDestination) != 0 && agent.targetState == DT_CROWDAGENT_TARGET_NONE)
        ResetPath();

    WriteBack(dt);
}

void NavMeshAgentState::WriteBack(float dt)
{
    const dtCrowdAgent& agent = *GetCurrentCrowd()->getAgent(m_CrowdIndex);
    Transform& transform = m_Owner.GetAgentTransform();
    MessageHandler& messages = GetMessageHandler();
    const ClassID ownerClassID = m_Owner.GetAgentClassID();
    const int transformChanged = kOnTransformChanged.messageID;

    // The owner moved its own Transform: it is not told.
    messages.SetMessageEnabled(ownerClassID, transformChanged, false);
    if ((m_Flags & kUpdatePosition) != 0)
    {
        Vector3f position(agent.npos[0], agent.npos[1], agent.npos[2]);
        if (const HeightMeshQuery* heights = GetCurrentHeightMeshQuery())
            heights->GetHeight(agent.corridor.getFirstPoly(), position, &position.y);
        if (m_BaseOffset != 0.0F)
            transform.SetPositionWithLocalOffset(position, Vector3f(0.0F, m_BaseOffset, 0.0F));
        else
            transform.SetPosition(position);
    }
    if ((m_Flags & kUpdateRotation) != 0)
        UpdateRotation(transform, agent.vel[0], agent.vel[2], dt);
    messages.SetMessageEnabled(ownerClassID, transformChanged, true);
}

void NavMeshAgentState::UpdateRotation(Transform& transform, float velocityX, float velocityZ, float dt)
{
    if (m_Yaw == kInfinity)
        m_Yaw = QuaternionToEuler(transform.GetRotation()).y;

    const float speedSquared = velocityX * velocityX + velocityZ * velocityZ;
    if (speedSquared > kTurnSpeedSquaredThreshold)
    {
        const float target = std::atan2(velocityX, velocityZ);
        // Into (-pi, pi].
        float delta = Repeat(target - m_Yaw, k2PI);
        if (delta > kPI)
            delta -= k2PI;
        const float rate = FloatMin(Abs(delta) * (std::sqrt(speedSquared) + 1.0F), Deg2Rad(m_AngularSpeed));
        const float step = FloatMin(Abs(delta), dt * rate);
        m_Yaw += delta < 0.0F ? -step : step;
    }
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, m_Yaw));
}
