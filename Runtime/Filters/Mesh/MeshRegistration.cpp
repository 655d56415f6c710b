#include "Runtime/Filters/Mesh/MeshRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"

void RegisterMeshClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDMesh, &Mesh::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDMeshFilter, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass,
                                     nullptr);
    Mesh::InstallDeviceSeams();
}
