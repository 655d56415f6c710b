/*
 * Registers the object-system callbacks of the renderer base class and then of the mesh renderer,
 * passing null as the last callback for both.
 */
#include "Runtime/Filters/FiltersRegistration.h"

#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"

void RegisterFiltersClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDRenderer, &Renderer::RegisterClass, &Renderer::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDMeshRenderer, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                                     nullptr);
}
