#pragma once

// The callback through which a reference walk (PPtrRemapTransfer) maps each
// visited InstanceID to the one to store.

#include "Runtime/BaseClasses/BaseTypes.h"

class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() = default;
    // metaFlags: the metaflags in effect for the visited reference (its own
    // word OR those of every enclosing container and record).
    virtual InstanceID GenerateInstanceID(InstanceID oldInstanceID, int metaFlags) = 0;
};
