#include "Runtime/Filters/FiltersRegistration.h"

#include "Runtime/Filters/Renderer.h"

void RegisterFiltersClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDRenderer, &Renderer::RegisterClass, &Renderer::InitializeClass, nullptr);
}
