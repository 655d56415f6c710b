#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/ClassIDs.h"

class NavMeshAgentState;
class Transform;

// What the navigation code needs of the component that owns a crowd agent
// (the navigation agent component, class 195). The crowd agent's user data
// points at its owner.
class NavMeshAgentOwner
{
public:
    virtual ~NavMeshAgentOwner() = default;

    // The Transform the crowd position and heading are written into.
    virtual Transform& GetAgentTransform() = 0;
    // Leaves the component's managers, which takes the agent out of the crowd
    // (its crowd index becomes -1). Called when the crowd it is in goes away.
    virtual void RemoveFromManager() = 0;
    virtual NavMeshAgentState& GetNavMeshAgentState() = 0;

    // The class whose transform-changed message the write-back switches off.
    virtual ClassID GetAgentClassID() const { return kClassIDNavMeshAgent; }
};
