#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/PoolNodeAllocator.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

class Camera;

// The switch that lets the camera on its game object draw the process's GUI
// elements over its image, back to front by the local z of their transforms.
// All GUI elements live in one element set, made when the class registers
// and dropped by its clean-up; membership changes are queued and applied by
// the first layer that draws. Main thread only.
class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour, kClassIDGUILayer, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Element instance IDs, ascending; nodes from the shared node pool.
    typedef std::set<InstanceID, std::less<InstanceID>, PoolNodeAllocator<InstanceID>> ElementSet;
    // A queued change: (add, element).
    typedef std::vector<std::pair<bool, InstanceID>> PendingChanges;

    GUILayer(MemLabel label, ObjectCreationMode mode);
    ~GUILayer() override;

    // Applies the queued changes, then draws every element whose game-object
    // layer is in the camera's culling mask, ascending local z, into the
    // camera's pixel rectangle. The camera is the layer's game object's.
    static void RenderGUILayer(GUILayer& layer);

    // The element hooks' queue; nothing while the set does not exist.
    static void QueueElementChange(bool add, InstanceID element);
    // Null before registration and after the class's clean-up.
    static const ElementSet* GetElements();
    static const PendingChanges* GetPendingChanges();

    // Makes the element set and fills the camera's GUI-layer slot.
    static void RegisterClass();
    // Drops the element set.
    static void CleanupClass();

protected:
    // Behaviour: a layer takes part in no manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

template <class TransferFunction> void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
