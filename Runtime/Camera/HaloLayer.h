#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/SerializeUtility.h"

// A camera's halo switch that switches nothing: halos are drawn for every
// camera. Kept for its class identity; the class registry does not hold it.
class HaloLayer : public Behaviour
{
public:
    static constexpr ClassID kClassIDHaloLayer = 125;

    DECLARE_OBJECT_CLASS(HaloLayer, Behaviour, kClassIDHaloLayer, false)

public:
    HaloLayer(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
