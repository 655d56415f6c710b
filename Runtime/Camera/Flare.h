#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <vector>

class ChannelBinding;
class Texture;

// One sprite of a flare, placed on the line from the source through the
// screen centre.
struct FlareElement
{
    DECLARE_SERIALIZE(FlareElement)

    // Image of the flare's texture layout.
    UInt32 m_ImageIndex = 0;
    // 0 at the source, 1 at the screen centre, beyond 1 past the centre.
    float m_Position = 0.0F;
    float m_Size = 0.5F;
    ColorRGBAf m_Color{1.0F, 1.0F, 1.0F, 0.0F};
    // Multiply by the source's colour (and with m_Fade by the brightness).
    bool m_UseLightColor = true;
    // Turn the sprite towards the flare's direction from the screen centre.
    bool m_Rotate = false;
    // Scale the sprite with the brightness.
    bool m_Zoom = true;
    bool m_Fade = true;
};

// A texture-coordinate rectangle of one image of a flare texture.
struct FlareImageRect
{
    float xMin;
    float xMax;
    float yMin;
    float yMax;
};

// The look of a lens flare: a texture holding several images in one of the
// layouts and the sprites drawn, in list order, for a source. The class
// registry does not hold it: no flare asset is made or loaded by the player.
class Flare : public NamedObject
{
public:
    static constexpr ClassID kClassIDFlare = 121;

    DECLARE_OBJECT_CLASS(Flare, NamedObject, kClassIDFlare, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    Flare(MemLabel label, ObjectCreationMode mode);
    ~Flare() override;

    // Object
    // Forgets the half texel: computed again on the next draw.
    void AfterLoad(AfterLoadMode mode) override;
    // One element (image 0, size 0.5, colour (1, 1, 1, 0), light colour,
    // zoom and fade on), fog on, layout 0.
    void Reset() override;

    // Draws every element as a quad into one chunk of the device's dynamic
    // vertex buffer, with the pass already applied: viewPosition is the
    // source in camera space, brightness the faded source brightness, color
    // the source colour.
    void Render(const Vector3f& viewPosition, float brightness, const ColorRGBAf& color, const ChannelBinding& binding);

    // Image k of a layout, inset by the half texel where the layout says so.
    // Layout 0: one large image above a 2-column grid of quarter-height
    // images; 1: one large, two half-width, then a grid of eighths; n >= 2:
    // an (n - 1) × (n - 1) grid. Negative layouts use the whole texture.
    static FlareImageRect GetImageRect(int layout, UInt32 imageIndex, const Vector2f& halfTexel);

    Texture* GetTexture() const;
    void SetTexture(PPtr<Texture> texture) { m_FlareTexture = texture; }
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }
    // (-1, -1) until a draw computed it.
    const Vector2f& GetHalfTexel() const { return m_HalfTexel; }

private:
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;
    // 0.5 × the texture's texel size, cached from the first draw after
    // AfterLoad (a texture changed in between keeps the old value).
    Vector2f m_HalfTexel{-1.0F, -1.0F};
};

template <class TransferFunction> void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", kDebugPropertyMask);
    transfer.Transfer(m_Position, "m_Position", kDebugPropertyMask);
    transfer.Transfer(m_Size, "m_Size", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_FlareTexture, "m_FlareTexture", kDebugPropertyMask);
        return;
    }
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", kDebugPropertyMask);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", kDebugPropertyMask);
    transfer.Transfer(m_Elements, "m_Elements", kDebugPropertyMask);
    transfer.Transfer(m_UseFog, "m_UseFog");
}
