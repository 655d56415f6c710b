/*
 * Keeps one process-wide set of GUI element IDs and draws its members for a camera. Elements push
 * add and remove changes onto a queue; a draw replays that queue into the set, resolves the IDs to
 * pointers, sorts them by local z and calls each element whose layer the camera's mask admits. The
 * shared state exists between RegisterClass and CleanupClass, and outside that span queueing and
 * drawing do nothing.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include <algorithm>

namespace
{
struct GUIElementSetState
{
    GUILayer::ElementSet elements;
    GUILayer::PendingChanges pending;
    // A draw's resolved elements with their local z, read once per element
    // rather than on every comparison of the sort: emptied by each draw, its
    // storage kept so that a steady frame allocates nothing.
    std::vector<std::pair<float, GUIElement*>> sorted;
};

GUIElementSetState* gElementSet = nullptr;

float LocalZ(const GUIElement& element)
{
    const Orvex::GameObject* gameObject = element.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0F;
}

void RenderGUILayerSeam(Behaviour& layer, Camera&)
{
    GUILayer::RenderGUILayer(static_cast<GUILayer&>(layer));
}
} // namespace

GUILayer::GUILayer(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

GUILayer::~GUILayer() = default;

void GUILayer::QueueElementChange(bool add, InstanceID element)
{
    if (gElementSet != nullptr)
        gElementSet->pending.emplace_back(add, element);
}

const GUILayer::ElementSet* GUILayer::GetElements()
{
    return gElementSet != nullptr ? &gElementSet->elements : nullptr;
}

const GUILayer::PendingChanges* GUILayer::GetPendingChanges()
{
    return gElementSet != nullptr ? &gElementSet->pending : nullptr;
}

void GUILayer::RenderGUILayer(GUILayer& layer)
{
    if (gElementSet == nullptr)
        return;
    ElementSet& elements = gElementSet->elements;
    // Replayed in queue order, so the last change for an element wins: add, remove, add leaves it
    // in once. Adding a present ID or erasing an absent one changes nothing.
    for (const std::pair<bool, InstanceID>& change : gElementSet->pending)
    {
        if (change.first)
            elements.insert(change.second);
        else
            elements.erase(change.second);
    }
    gElementSet->pending.clear();
    if (elements.empty())
        return;

    std::vector<std::pair<float, GUIElement*>>& sorted = gElementSet->sorted;
    sorted.clear();
    for (InstanceID instanceID : elements)
    {
        PPtr<GUIElement> reference;
        reference.SetInstanceID(instanceID);
        // An ID that resolves to no object is skipped for this draw but stays in the set.
        if (GUIElement* element = reference)
            sorted.emplace_back(LocalZ(*element), element);
    }
    // Greater z draws later, on top; equal z in no defined order.
    std::sort(sorted.begin(), sorted.end(),
              [](const std::pair<float, GUIElement*>& a, const std::pair<float, GUIElement*>& b)
              { return a.first < b.first; });

    // Looked up only after the queue was applied, so a layer without a camera still brings the set
    // up to date.
    const Camera* camera = FindCameraOn(layer);
    if (camera == nullptr)
        return;
    const UInt32 cullingMask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetScreenViewportRect();
    for (const std::pair<float, GUIElement*>& entry : sorted)
    {
        GUIElement* element = entry.second;
        const Orvex::GameObject* gameObject = element->GetGameObjectPtr();
        // Layer 5, for example, tests the mask value 32. An element without a game object has no
        // layer and is not drawn.
        if (gameObject == nullptr || (cullingMask & (1U << gameObject->GetLayer())) == 0)
            continue;
        element->RenderGUIElement(cameraRect);
    }
}

void GUILayer::RegisterClass()
{
    RegisterDerivedClass<GUILayer>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                   { return ConstructObjectWithLabel<GUILayer>(label, mode, __FILE__, __LINE__); });
    if (gElementSet == nullptr)
        gElementSet = new GUIElementSetState();
    Camera::s_RenderGUILayer = &RenderGUILayerSeam;
}

void GUILayer::CleanupClass()
{
    // Deleting null does nothing, and resetting the pointer lets a later RegisterClass build a
    // new, empty state.
    delete gElementSet;
    gElementSet = nullptr;
    Camera::s_RenderGUILayer = nullptr;
}

IMPLEMENT_OBJECT_SERIALIZE(GUILayer)
