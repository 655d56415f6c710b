#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferFlags.h"

class Texture;
namespace Glimmer
{
class PropertySheet;
}
namespace Orvex
{
class Material;
}

// A texture drawn as a rectangle in screen space, sized by its transform in
// normalized screen coordinates plus a pixel inset, tinted by a colour, as a
// nine-slice quad whose pixel borders keep their size. Draws with the
// built-in GUI-texture shader and a property sheet of its own, rebuilt when
// the texture, its size or the master texture limit changes. Main thread
// only.
class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, kClassIDGUITexture, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // No texture, no sheet; the cached limit is the current master texture
    // limit.
    GUITexture(MemLabel label, ObjectCreationMode mode);
    // Releases the sheet.
    ~GUITexture() override;

    // Object: grey half-transparent tint, no inset, no borders.
    void Reset() override;
    // Object: the sheet rebuilt for the loaded texture.
    void AfterLoad(AfterLoadMode mode) override;

    // GUIElement
    void RenderGUIElement(const Rectf& cameraRect) override;
    // Only the camera rectangle's width and height are used.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // Stores the texture (none allowed), caches its size and the texture
    // limit, rebuilds the sheet.
    void SetTexture(Texture* texture);
    PPtr<Texture> GetTexturePPtr() const { return m_Texture; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    // Left, right, top, bottom, in pixels.
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }

    // Rebuilds the element's sheet from the GUI-texture shader for the
    // texture; nothing when the texture does not resolve.
    void UpdatePropertySheet();
    const Glimmer::PropertySheet* GetPropertySheet() const { return m_PropertySheet; }

    // The process-wide GUI-texture material (hide flags 13) over the
    // built-in "Internal-GUITexture.shader", made on first use; null when the
    // shader cannot be had.
    static Orvex::Material* GetGUITextureMaterial();

    static void RegisterClass();
    // Forgets the GUI-texture material and shader.
    static void CleanupClass();

private:
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color{0.5F, 0.5F, 0.5F, 0.5F};
    Rectf m_PixelInset;
    int m_LeftBorder = 0;
    int m_RightBorder = 0;
    int m_TopBorder = 0;
    int m_BottomBorder = 0;

    Glimmer::PropertySheet* m_PropertySheet = nullptr;
    int m_CachedWidth = 0;
    int m_CachedHeight = 0;
    int m_CachedTextureLimit = 0;
};

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

// Draws a texture into a pixel rectangle in GUI coordinates (y growing
// downwards) with the caller's matrices: one quad without borders, else a
// nine-slice quad whose borders (pixels) keep their size; borders larger than
// the rectangle overlap. sourceRect is in texture coordinates. The material
// is the given one or the GUI-texture material, its "_MainTex" set to the
// texture. A null texture is logged; a refused vertex chunk draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, const ColorRGBA32& color, Orvex::Material* material);
// The whole texture, with borders.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const ColorRGBA32& color, Orvex::Material* material = nullptr);
// The whole texture, without borders.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color,
                    Orvex::Material* material = nullptr);
