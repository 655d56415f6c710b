#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeUtility.h"

// A halo around any game object, kept in the level's halo manager while the
// component is enabled on an active game object. Its position is taken only
// when it registers and on AfterLoad. The class registry does not hold it:
// no such component is made or loaded by the player.
class Halo : public Behaviour
{
public:
    static constexpr ClassID kClassIDHalo = 122;

    DECLARE_OBJECT_CLASS(Halo, Behaviour, kClassIDHalo, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    Halo(MemLabel label, ObjectCreationMode mode);
    ~Halo() override;

    // Object
    // Refreshes the entry when not read from a file and the halo has one.
    void AfterLoad(AfterLoadMode mode) override;
    // Grey (128, 128, 128, 255), size 5.
    void Reset() override;

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    // 0 = no entry.
    int GetHandle() const { return m_Handle; }

protected:
    // Behaviour: an entry from the halo manager / the entry deleted.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void UpdateHalo();

    ColorRGBA32 m_Color{128, 128, 128, 255};
    float m_Size = 5.0F;
    int m_Handle = 0;
};

template <class TransferFunction> void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_Size, "m_Size", kDebugPropertyMask);
}
