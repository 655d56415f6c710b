#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/SerializeUtility.h"

class Camera;

// The switch that lets the camera on its game object draw lens flares: while
// it is enabled the camera keeps a fade list in the flare manager.
class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, kClassIDFlareLayer, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    FlareLayer(MemLabel label, ObjectCreationMode mode);
    ~FlareLayer() override;

    // The lights' flare seams.
    static void RegisterClass();

protected:
    // Behaviour: the camera's fade list added / dropped.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    Camera* GetCamera() const;
};

template <class TransferFunction> void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
