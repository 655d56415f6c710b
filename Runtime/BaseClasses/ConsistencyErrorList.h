#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <vector>

// One object that failed a consistency check.
struct ConsistencyError
{
    InstanceID instanceID;
    std::string message;
};

// The process-wide record of objects that failed a consistency check, at most
// one record per object. A record leaves the list when its object posts
// "OnDestroyedComponent".
typedef std::vector<ConsistencyError> ConsistencyErrorList;

// Created empty on the first call.
ConsistencyErrorList& GetConsistencyErrorList();
// Appends (instance ID, message) unless the object already has a record, and
// asks the notification manager to report the object's destruction.
void RecordConsistencyError(ConsistencyErrorList& list, InstanceID instanceID, const std::string& message);
