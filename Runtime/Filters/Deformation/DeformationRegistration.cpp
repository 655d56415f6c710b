#include "Runtime/Filters/Deformation/DeformationRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

void RegisterDeformationClasses()
{
    // No register function: the class stays out of the registry, while its
    // class initialisation fills the player loop's skinning slot.
    Object::RegisterClassIDCallbacks(kClassIDSkinnedMeshRenderer, nullptr, &SkinnedMeshRenderer::InitializeClass,
                                     &SkinnedMeshRenderer::CleanupClass);
}
