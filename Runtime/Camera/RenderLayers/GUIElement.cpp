/*
 * Turns a GUI element's entry into and exit from its manager into changes queued by instance ID,
 * which a GUI layer applies when it draws.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include "Runtime/Camera/RenderLayers/GUILayer.h"

GUIElement::GUIElement(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

GUIElement::~GUIElement() = default;

void GUIElement::AddToManager()
{
    GUILayer::QueueElementChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    GUILayer::QueueElementChange(false, GetInstanceID());
}

void GUIElement::RegisterClass()
{
    RegisterDerivedClass<GUIElement>(nullptr);
}

IMPLEMENT_OBJECT_SERIALIZE(GUIElement)
