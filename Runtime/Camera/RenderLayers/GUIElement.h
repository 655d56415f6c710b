#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeUtility.h"

// The abstract base of screen-space GUI components drawn by a camera's GUI
// layer over its image. Being added to the behaviour managers queues the
// element's insertion into the process's element set, being removed queues
// its removal; the set catches up at the next GUI layer draw. Stored exactly
// as a Behaviour. Main thread only.
class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour, kClassIDGUIElement, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    GUIElement(MemLabel label, ObjectCreationMode mode);
    ~GUIElement() override;

    // Draws the element into the camera's pixel rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in pixels.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    static void RegisterClass();

protected:
    // Behaviour: a queued insertion / removal.
    void AddToManager() override;
    void RemoveFromManager() override;
};

template <class TransferFunction> void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
