#include "Runtime/Filters/Mesh/MeshRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Mesh/Mesh.h"

void RegisterMeshClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDMesh, &Mesh::RegisterClass, nullptr, nullptr);
}
