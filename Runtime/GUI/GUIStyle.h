#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Font;
class Texture;
class Texture2D;
class TextMeshGenerator2;
class UTF16String;
namespace Orvex
{
class Material;
}

// One state of a GUI style: its background and its text colour.
struct GUIStyleAppearance
{
    PPtr<Texture2D> background;
    ColorRGBAf textColor = ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F);
};

// Four pixel distances around a rectangle.
struct GUIInsets
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    // left + right and top + bottom, summed in floating point: stored
    // distances are not bounded, and their int sum could overflow.
    float Horizontal() const { return float(left) + float(right); }
    float Vertical() const { return float(top) + float(bottom); }
    // (x + left, y + top, width - left - right, height - top - bottom).
    Rectf Remove(const Rectf& rect) const;
    // (x - left, y - top, width + left + right, height + top + bottom).
    Rectf Add(const Rectf& rect) const;
};

// The native copy of a managed GUI style: draws a control's background, image
// and text into a rectangle in GUI coordinates (pixels, y down) with the state
// picked from the control's flags, draws a text cursor, a selection and an
// input-method underline, and measures content for the layout and the text
// fields. The record holds references as instance IDs only, so the managed
// side can copy it as plain bytes. Main thread only.
class GUIStyle
{
public:
    // Image position codes.
    enum
    {
        kImageLeft = 0,
        kImageAbove = 1,
        kImageOnly = 2,
        kTextOnly = 3
    };

    // Every state without background and with opaque black text, every other
    // field 0 (the managed style's Init).
    void InitNative();

    // The style's font if it resolves, else the default font, else the
    // built-in font (fetched once and remembered); null, logged, when none
    // can be had.
    Font* GetCurrentFont() const;
    // The font the styles without one use; null selects the built-in font.
    static void SetDefaultFont(Font* font);

    // The appearance a control with these flags draws.
    const GUIStyleAppearance& GetStateAppearance(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;

    void Draw(const Rectf& position, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    // Draw with a selection, or a composition underline and cursor, from
    // first to last under the content while the control has keyboard focus.
    void DrawWithTextSelection(const Rectf& position, const UTF16String& text, Texture* image, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int first, int last, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;
    // A one pixel wide cursor at index, unclipped.
    void DrawCursor(const Rectf& position, const UTF16String& text, Texture* image, int index,
                    const ColorRGBAf& cursorColor) const;

    void DrawBackground(const Rectf& rect, const GUIStyleAppearance& state) const;
    void DrawContent(const Rectf& rect, const UTF16String& text, Texture* image, const GUIStyleAppearance& state) const;
    // The generator's glyphs placed by its anchor in textRect, in colour.
    void DrawText(const Rectf& textRect, TextMeshGenerator2& generator, const ColorRGBAf& color) const;
    // The selection between first and last of the text in rect; a cursor
    // when they are equal.
    void DrawSelection(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                       const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCompositionUnderline(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                                  const ColorRGBAf& color) const;

    // The cached layout of the text for rect; null for an image-only style
    // with word wrap.
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image) const;
    Vector2f CalcSize(const UTF16String& text, Texture* image) const;
    float CalcHeight(const UTF16String& text, Texture* image, float width) const;
    void CalcMinMaxWidth(const UTF16String& text, Texture* image, float* minWidth, float* maxWidth) const;
    // The current font's line spacing at the style's size; 0 without a font.
    float GetLineHeight() const;
    // Where the cursor in front of index lies; (0, 0) without a generator.
    Vector2f GetCursorPixelPosition(const Rectf& position, const UTF16String& text, Texture* image, int index) const;
    // The index in front of which point lies; 0 without a generator.
    int GetCursorStringIndex(const Rectf& position, const UTF16String& text, Texture* image,
                             const Vector2f& point) const;

    GUIStyleAppearance m_Normal;
    GUIStyleAppearance m_Hover;
    GUIStyleAppearance m_Active;
    GUIStyleAppearance m_Focused;
    GUIStyleAppearance m_OnNormal;
    GUIStyleAppearance m_OnHover;
    GUIStyleAppearance m_OnActive;
    GUIStyleAppearance m_OnFocused;
    GUIInsets m_Border;
    // Read by the managed layout only.
    GUIInsets m_Margin;
    GUIInsets m_Padding;
    GUIInsets m_Overflow;
    PPtr<Font> m_Font;
    // 0-8: horizontal fraction (code mod 3) / 2, vertical (code div 3) / 2;
    // any other code is the top left.
    int m_Alignment = 0;
    bool m_WordWrap = false;
    // 0 lets content overflow; anything else clips it to the content.
    int m_TextClipping = 0;
    int m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0.0F, 0.0F);
    Vector2f m_ClipOffset = Vector2f(0.0F, 0.0F);
    float m_FixedWidth = 0.0F;
    float m_FixedHeight = 0.0F;
    int m_FontSize = 0;
    int m_FontStyle = 0;

private:
    // The style's font size and style when its own font resolves, else 0.
    int OwnFontSize() const;
    int OwnFontStyle() const;
    // Narrows the GUI clip to the content rectangle (clipped, moved by the
    // offsets) when text clipping is on; answers whether it did.
    bool BeginContentClip(const Rectf& content, Rectf* previous) const;
};

// The process-wide drawing state of the GUI (white colours and enabled at
// start), set by the script bindings before the managed GUI draws.
void SetGUIEnabled(bool enabled);
bool GetGUIEnabled();
void SetGUIColor(const ColorRGBAf& color);
const ColorRGBAf& GetGUIColor();
void SetGUIBackgroundColor(const ColorRGBAf& color);
const ColorRGBAf& GetGUIBackgroundColor();
void SetGUIContentColor(const ColorRGBAf& color);
const ColorRGBAf& GetGUIContentColor();

// The GUI materials, made on first use (hide flags 13) from their built-in
// shaders, each making the clip texture; null when the shader is missing.
// Blend: texture x vertex colour, clipped. Blit: texture x vertex colour,
// unblended and unclipped. Clip text: the font texture's alpha x "_Color",
// clipped.
Orvex::Material* GetGUIBlendMaterial();
Orvex::Material* GetGUIBlitMaterial();
Orvex::Material* GetGUIClipTextMaterial();
