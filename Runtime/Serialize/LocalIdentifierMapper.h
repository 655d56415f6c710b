#pragma once

// The seam through which file-relative references (transfer flag 0x1) are
// converted between InstanceIDs and (file index, local ID) pairs of the file
// being read or written. The persistent manager installs its implementation;
// until one is installed no ID belongs to any file.

#include "Runtime/BaseClasses/BaseTypes.h"

class LocalIdentifierMapper
{
public:
    virtual ~LocalIdentifierMapper() = default;

    // (file index local to the active file, local ID); (0, 0) for an ID that
    // belongs to no file.
    virtual LocalObjectIdentifier InstanceIDToLocalIdentifier(InstanceID instanceID) = 0;
    // The InstanceID for a reference read from the active file whose local ID
    // is not 0; 0 when the file index is not one of the file's.
    virtual InstanceID LocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier) = 0;
};

// Installs (or removes, with null) the process-wide mapper. Not owned.
void SetLocalIdentifierMapper(LocalIdentifierMapper* mapper);
LocalIdentifierMapper* GetLocalIdentifierMapper();

// Writing: 0, or an ID that belongs to no file, gives (0, 0).
LocalObjectIdentifier SerializeInstanceIDToLocalIdentifier(InstanceID instanceID);
// Reading: a local ID of 0 gives 0.
InstanceID SerializeLocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier);
