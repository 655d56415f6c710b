#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeUtility.h"

// A flare source on any game object, registered with the flare manager while
// the component is enabled on an active game object. The class registry does
// not hold it: no such component is made or loaded by the player.
class LensFlare : public Behaviour
{
public:
    static constexpr ClassID kClassIDLensFlare = 123;

    DECLARE_OBJECT_CLASS(LensFlare, Behaviour, kClassIDLensFlare, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    LensFlare(MemLabel label, ObjectCreationMode mode);
    ~LensFlare() override;

    // Object
    // Refreshes the entry when not read from a file and the source has one.
    void AfterLoad(AfterLoadMode mode) override;
    // Colour (1, 1, 1, 0), brightness 1, layers 1 and 2 ignored, not
    // directional.
    void Reset() override;

    // Hands the source's state to its entry: for a directional source the
    // direction of its local +z, else its world position.
    void UpdateFlare();

    void SetFlare(PPtr<Flare> flare) { m_Flare = flare; }
    PPtr<Flare> GetFlare() const { return m_Flare; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness) { m_Brightness = brightness; }
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers.m_Bits = layers; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    // -1 = no entry.
    int GetHandle() const { return m_Handle; }

protected:
    // Behaviour: an entry from the flare manager / the entry deleted.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color{1.0F, 1.0F, 1.0F, 0.0F};
    float m_Brightness = 1.0F;
    BitField m_IgnoreLayers{6};
    bool m_Directional = false;
    int m_Handle = -1;
};

template <class TransferFunction> void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Flare, "m_Flare", kDebugPropertyMask);
        return;
    }
    transfer.Transfer(m_Flare, "m_Flare", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}
