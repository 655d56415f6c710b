/*
 * Links lights and cameras to the flare manager. Enabling the component gives the camera on the
 * same game object a fade list, and disabling it drops that list. RegisterClass also fills a
 * shared table of function pointers through which light code can resolve, add, update and delete
 * flares, so it has to run before those pointers are used.
 */
#include "Runtime/Camera/FlareLayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Light.h"

namespace
{
// The light seams.
Object* ResolveFlareSeam(InstanceID flare)
{
    PPtr<Flare> reference;
    reference.SetInstanceID(flare);
    return static_cast<Flare*>(reference);
}

int AddFlareSeam()
{
    return FlareManager::Get().AddFlare();
}

void UpdateFlareSeam(int handle, Object& flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, UInt32 layers, UInt32 ignoreLayers)
{
    // The cast is unchecked: the object must be a Flare, such as one from ResolveFlareSeam.
    FlareManager::Get().UpdateFlare(handle, static_cast<Flare*>(&flare), position, directional, brightness, color,
                                    layers, ignoreLayers);
}

void DeleteFlareSeam(int handle)
{
    FlareManager::Get().DeleteFlare(handle);
}
} // namespace

FlareLayer::FlareLayer(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

FlareLayer::~FlareLayer() = default;

Camera* FlareLayer::GetCamera() const
{
    return FindCameraOn(*this);
}

void FlareLayer::AddToManager()
{
    // The list starts at zero, so flares fade in afresh after each enabling.
    if (const Camera* camera = GetCamera())
        FlareManager::Get().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    // The camera is looked up again here; if none is found, nothing is erased.
    if (const Camera* camera = GetCamera())
        FlareManager::Get().RemoveCamera(*camera);
}

// Registration ----------------------------------------------------------------------

static Object* ProduceFlareLayer(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<FlareLayer>(label, mode, __FILE__, __LINE__);
}

void FlareLayer::RegisterClass()
{
    RegisterDerivedClass<FlareLayer>(&ProduceFlareLayer);
    LightEffectSeams& seams = GetLightEffectSeams();
    seams.resolveFlare = &ResolveFlareSeam;
    seams.addFlare = &AddFlareSeam;
    seams.updateFlare = &UpdateFlareSeam;
    seams.deleteFlare = &DeleteFlareSeam;
}

IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)
