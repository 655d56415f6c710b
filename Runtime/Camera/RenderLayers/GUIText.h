#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <string>

class Font;
class TextLayoutGenerator;
namespace Orvex
{
class Material;
}

// One string drawn in screen space with a bitmap font, placed by its
// transform's world position in normalized screen coordinates plus a pixel
// offset. Pixel correct: snapped to whole pixels and drawn at the font's
// pixel size; otherwise laid out at a tenth of the size and scaled with the
// transform. Drawn through the device's dynamic vertex buffer with the font's
// material (or its own). Main thread only.
class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, kClassIDGUIText, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // At most this many code units of the text are drawn and measured, so
    // that the layout's 16-bit indices stay valid.
    static constexpr std::size_t kMaxDrawnLength = 16384;

    // Empty text, no font or material, no overrides.
    GUIText(MemLabel label, ObjectCreationMode mode);
    ~GUIText() override;

    // Object: upper-left anchor, left alignment, no offset, line spacing 1,
    // tabs of 4 spaces, pixel correct.
    void Reset() override;

    // GUIElement
    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    void SetText(const std::string& text) { m_Text = text; }
    const std::string& GetText() const { return m_Text; }
    void SetAnchor(int anchor) { m_Anchor = SInt16(anchor); }
    int GetAnchor() const { return m_Anchor; }
    void SetAlignment(int alignment) { m_Alignment = SInt16(alignment); }
    int GetAlignment() const { return m_Alignment; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetTabSize(float size) { m_TabSize = size; }
    float GetTabSize() const { return m_TabSize; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    PPtr<Font> GetFontPPtr() const { return m_Font; }
    void SetMaterial(PPtr<Orvex::Material> material) { m_Material = material; }
    PPtr<Orvex::Material> GetMaterialPPtr() const { return m_Material; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }

    // The font and material a draw uses: the element's own, the font's
    // material, else the built-in font and its material. False (both null)
    // when the built-in ones cannot be had.
    bool GetFontAndMaterial(Font*& font, Orvex::Material*& material);
    // The element's font, else the built-in font (null when missing).
    Font* GetFont();

    static void RegisterClass();

private:
    // Fills a layout for a draw or a query; size and style overrides on a
    // font that is not dynamic are reported and cleared first.
    void FillGenerator(TextLayoutGenerator& generator, Font& font);

    std::string m_Text;
    SInt16 m_Anchor = 0;
    SInt16 m_Alignment = 0;
    Vector2f m_PixelOffset{0.0F, 0.0F};
    float m_LineSpacing = 1.0F;
    float m_TabSize = 4.0F;
    PPtr<Font> m_Font;
    PPtr<Orvex::Material> m_Material;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_PixelCorrect = true;
};

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Text, "m_Text", kDebugPropertyMask);
    transfer.Transfer(m_Anchor, "m_Anchor", kDebugPropertyMask);
    transfer.Transfer(m_Alignment, "m_Alignment", kDebugPropertyMask);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Align();
}
