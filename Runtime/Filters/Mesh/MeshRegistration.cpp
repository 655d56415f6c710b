/*
 * Registers the mesh classes with the class registry and fills the graphics device's seams, with
 * DeformSkinnedMesh as the function behind deformSkinnedMesh.
 */
#include "Runtime/Filters/Mesh/MeshRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"

void RegisterMeshClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDMesh, &Mesh::RegisterClass, nullptr, nullptr);
    // Unlike Mesh, MeshFilter also passes a class initialiser.
    Object::RegisterClassIDCallbacks(kClassIDMeshFilter, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass,
                                     nullptr);
    Mesh::InstallDeviceSeams();
    GetGfxDeviceSeams().deformSkinnedMesh = &DeformSkinnedMesh;
}
