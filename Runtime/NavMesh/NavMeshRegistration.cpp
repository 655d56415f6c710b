/*
 * Ties the navigation classes to their class IDs; only the settings pass initialize and cleanup
 * callbacks, since they also manage the crowd manager and its player loop step.
 */
#include "Runtime/NavMesh/NavMeshRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"

void RegisterNavMeshClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDNavMeshLayers, &NavMeshLayers::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDNavMeshSettings, &NavMeshSettings::RegisterClass,
                                     &NavMeshSettings::InitializeClass, &NavMeshSettings::CleanupClass);
}
