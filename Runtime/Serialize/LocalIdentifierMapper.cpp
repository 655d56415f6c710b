/*
 * Keeps the process-wide mapper pointer and forwards reference conversions to it; a zero ID or no
 * installed mapper gives an empty result without a call.
 */
#include "Runtime/Serialize/LocalIdentifierMapper.h"

#include <atomic>

namespace
{
std::atomic<LocalIdentifierMapper*> gMapper{nullptr};
}

void SetLocalIdentifierMapper(LocalIdentifierMapper* mapper)
{
    gMapper.store(mapper);
}

LocalIdentifierMapper* GetLocalIdentifierMapper()
{
    return gMapper.load();
}

LocalObjectIdentifier SerializeInstanceIDToLocalIdentifier(InstanceID instanceID)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it.
    LocalIdentifierMapper* mapper = gMapper.load();
    if (instanceID == 0 || mapper == nullptr)
        return LocalObjectIdentifier();
    return mapper->InstanceIDToLocalIdentifier(instanceID);
}

InstanceID SerializeLocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier)
{
    LocalIdentifierMapper* mapper = gMapper.load();
    if (identifier.localIdentifierInFile == 0 || mapper == nullptr)
        return 0;
    return mapper->LocalIdentifierToInstanceID(identifier);
}
