/*
 * Measures and draws one GUI control: a background, then text and image laid out inside the
 * padding. Draw picks an appearance from the control's state and passes it to DrawBackground and
 * DrawContent; the text-selection variant puts the selection or cursor between the two. Text
 * measuring, cursor lookup and drawing share GetGenerator, so they agree on line breaks as long as
 * they get the same rectangle, text and image. Colours, the enabled flag, the default font and the
 * materials are process-wide and are read at the moment of drawing.
 */
#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

// The record is copied as plain bytes by the managed side.
static_assert(sizeof(GUIStyle) == 276, "GUIStyle must keep its 276-byte layout");

namespace
{
constexpr int kGUIMaterialHideFlags = 13;
constexpr float kGUITabWidth = 16.0F;
// A word-wrapped text can always be squeezed to this width.
constexpr float kWrappedMinWidth = 32.0F;

// Shared by all styles. The tints start as white, which leaves colours unchanged when multiplied
// in, and the fonts and materials are filled in on demand.
struct GUIDrawingState
{
    ColorRGBAf color = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    ColorRGBAf backgroundColor = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    ColorRGBAf contentColor = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    bool enabled = true;
    PPtr<Font> defaultFont;
    PPtr<Font> builtinFont;
    PPtr<Orvex::Material> blendMaterial;
    PPtr<Orvex::Material> blitMaterial;
    PPtr<Orvex::Material> clipTextMaterial;
};

GUIDrawingState& DrawingState()
{
    static GUIDrawingState state;
    return state;
}

// Returns the kept material while it still resolves and makes a new one otherwise. A missing
// shader gives null and leaves nothing kept, so the next call tries again.
Orvex::Material* GetOrMakeGUIMaterial(PPtr<Orvex::Material>& kept, const char* shaderName)
{
    if (Orvex::Material* material = kept)
        return material;
    Shader* shader = ObjectAsClass<Shader>(GetBuiltinResourceManager().GetResource(kClassIDShader, shaderName));
    if (shader == nullptr)
        return nullptr;
    Orvex::Material* material = Orvex::Material::CreateMaterial(shader, kGUIMaterialHideFlags);
    InitializeGUIClipTexture();
    kept = material;
    return material;
}

bool HasBackground(const GUIStyleAppearance& state)
{
    return static_cast<Texture2D*>(state.background) != nullptr;
}

// Keeps an image scale between 0 and 1: images shrink to fit but are never enlarged. Negative
// room, such as text wider than the content area, gives 0 and so no image.
float ClampScale(float value)
{
    // NaN (0 / 0 of an empty image and content) counts as 0.
    return value > 0.0F ? std::min(value, 1.0F) : 0.0F;
}

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
float Round(float value)
{
    return std::floor(value + 0.5F);
}

// Alignment fractions: codes outside 0-8 anchor at the top left.
Vector2f AlignmentFractions(int alignment)
{
    if (alignment < 0 || alignment > 8)
        return Vector2f(0.0F, 0.0F);
    // Column and row of a three by three grid, in halves. Code 5 gives column 2 and row 1, so
    // (1.0, 0.5): right edge, middle height.
    return Vector2f(float(alignment % 3) * 0.5F, float(alignment / 3) * 0.5F);
}

ColorRGBA32 ToBytes(const ColorRGBAf& color)
{
    return ColorRGBA32::FromColorRGBAf(color);
}

Vector2f ImageSize(const Texture* image)
{
    if (image == nullptr)
        return Vector2f(0.0F, 0.0F);
    return Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()));
}

Vector2f TextSize(const TextMeshGenerator2* generator)
{
    // No generator means no text to lay out, which counts as size zero.
    if (generator == nullptr)
        return Vector2f(0.0F, 0.0F);
    return Vector2f(generator->GetExtent().width, generator->GetExtent().height);
}

// Fills a rectangle with one colour by tinting the white texture. Cursor, selection and underline
// are drawn this way.
void DrawWhiteRect(const Rectf& rect, const ColorRGBAf& color)
{
    DrawGUITexture(rect, GetWhiteTexture(), Rectf(0.0F, 0.0F, 1.0F, 1.0F), 0, 0, 0, 0, ToBytes(color),
                   GetGUIBlendMaterial());
}
} // namespace

Rectf GUIInsets::Remove(const Rectf& rect) const
{
    // The size is not clamped, so insets larger than the rectangle give a negative width or
    // height, and callers have to cope with that.
    return Rectf(rect.x + float(left), rect.y + float(top), rect.width - Horizontal(), rect.height - Vertical());
}

Rectf GUIInsets::Add(const Rectf& rect) const
{
    return Rectf(rect.x - float(left), rect.y - float(top), rect.width + Horizontal(), rect.height + Vertical());
}

void GUIStyle::InitNative()
{
    *this = GUIStyle();
}

// The style's own font comes first, then the default font, then the built-in one. With none of
// them the error is logged on each call and the result is null, which callers must handle.
Font* GUIStyle::GetCurrentFont() const
{
    if (Font* font = m_Font)
        return font;
    GUIDrawingState& state = DrawingState();
    if (Font* font = state.defaultFont)
        return font;
    if (Font* font = GetBuiltinFont(state.builtinFont))
        return font;
    ErrorString("Couldn't load default font or font material!");
    return nullptr;
}

void GUIStyle::SetDefaultFont(Font* font)
{
    GUIDrawingState& state = DrawingState();
    // Null selects the built-in font as the default rather than leaving none.
    state.defaultFont = font != nullptr ? font : GetBuiltinFont(state.builtinFont);
}

int GUIStyle::OwnFontSize() const
{
    // The size counts only together with the style's own font; a style that falls back to a shared
    // font reports 0.
    return static_cast<Font*>(m_Font) != nullptr ? m_FontSize : 0;
}

int GUIStyle::OwnFontStyle() const
{
    return static_cast<Font*>(m_Font) != nullptr ? m_FontStyle : 0;
}

// Later choices override earlier ones: hover, then keyboard focus, then active. A state without a
// background texture is passed over, so a style need not fill in every state.
const GUIStyleAppearance& GUIStyle::GetStateAppearance(bool isHover, bool isActive, bool on,
                                                       bool hasKeyboardFocus) const
{
    const GUIStyleAppearance& hover = on ? m_OnHover : m_Hover;
    const GUIStyleAppearance& active = on ? m_OnActive : m_Active;
    const GUIStyleAppearance& focused = on ? m_OnFocused : m_Focused;
    const GUIStyleAppearance* candidate = isHover && HasBackground(hover) ? &hover : nullptr;
    if (hasKeyboardFocus)
    {
        // A focused control without a focused background borrows the hover look, even when the
        // mouse is elsewhere.
        if (HasBackground(focused))
            candidate = &focused;
        else if (HasBackground(hover))
            candidate = &hover;
    }
    // Pressed shows only while the mouse is still over the control; dragging off it returns to the
    // focused or normal look.
    if (isActive && isHover && HasBackground(active))
        candidate = &active;
    // A disabled control shows its normal look whatever the mouse or keyboard does.
    if (!GetGUIEnabled() || candidate == nullptr || !HasBackground(*candidate))
        candidate = on ? &m_OnNormal : &m_Normal;
    // An on-state without a background falls back to the plain normal state as a whole, so its
    // text colour comes from there too.
    return HasBackground(*candidate) ? *candidate : m_Normal;
}

void GUIStyle::DrawBackground(const Rectf& rect, const GUIStyleAppearance& state) const
{
    Texture2D* background = state.background;
    if (background == nullptr)
        return;
    ColorRGBAf color = GetGUIColor() * GetGUIBackgroundColor();
    // Disabled controls are drawn at half opacity: an alpha of 0.8 becomes 0.4.
    if (!GetGUIEnabled())
        color.a *= 0.5F;
    // The overflow enlarges only the drawn background; content layout still starts from the
    // original rectangle.
    DrawGUITexture(m_Overflow.Add(rect), background, Rectf(0.0F, 0.0F, 1.0F, 1.0F), m_Border.left, m_Border.right,
                   m_Border.top, m_Border.bottom, ToBytes(color), GetGUIBlendMaterial());
}

// Works in four steps: measure the text and scale the image, align the combined block, place both
// parts within it, then draw them under a clip if the block is too large.
void GUIStyle::DrawContent(const Rectf& rect, const UTF16String& text, Texture* image,
                           const GUIStyleAppearance& state) const
{
    const Rectf content = m_Padding.Remove(rect);
    TextMeshGenerator2* generator = nullptr;
    if (m_ImagePosition != kImageOnly && text.GetLength() > 0)
        generator = GetGenerator(rect, text, image);
    const Vector2f textSize = TextSize(generator);
    Vector2f imageSize = m_ImagePosition != kTextOnly ? ImageSize(image) : Vector2f(0.0F, 0.0F);

    // Stays the text size for a text-only style, which has no case of its own in the switch below.
    Vector2f total = textSize;
    const bool hasImage = imageSize.x > 0.0F;
    switch (m_ImagePosition)
    {
    case kImageLeft:
        if (hasImage)
        {
            // The text keeps its size and the image takes what is left. With content of 100 by 20,
            // text 40 wide and an image of 64 by 64, the factor is min(60/64, 20/64) = 0.3125, so
            // the image becomes 20 by 20.
            const float k =
                ClampScale(std::min((content.width - textSize.x) / imageSize.x, content.height / imageSize.y));
            imageSize = Vector2f(Round(k * imageSize.x), Round(k * imageSize.y));
        }
        total = Vector2f(imageSize.x + textSize.x, std::max(imageSize.y, textSize.y));
        break;
    case kImageAbove:
        if (hasImage)
        {
            // Stacked, the text takes its share from the height instead, while the full content
            // width is open to the image.
            const float k =
                ClampScale(std::min(content.width / imageSize.x, (content.height - textSize.y) / imageSize.y));
            imageSize = Vector2f(Round(k * imageSize.x), Round(k * imageSize.y));
        }
        total = Vector2f(std::max(imageSize.x, textSize.x), imageSize.y + textSize.y);
        break;
    case kImageOnly:
        if (hasImage)
        {
            // Only the upper bound is applied here. A negative content area gives a size that is
            // not positive, and the width tests further down then skip the image.
            const float k = std::min(1.0F, std::min(content.width / imageSize.x, content.height / imageSize.y));
            imageSize = Vector2f(Round(k * imageSize.x), Round(k * imageSize.y));
        }
        total = imageSize;
        break;
    default:
        break;
    }

    const Vector2f fractions = AlignmentFractions(m_Alignment);
    // The fraction shares out the spare room: 100 wide with a block of 60 and a fraction of 0.5
    // starts 20 in. A block larger than the area makes the spare room negative, so centred content
    // spills over on both sides. Adding 0.5 before the floor rounds to a whole pixel and keeps
    // glyphs and texels aligned.
    const float x0 = std::floor((content.width - total.x) * fractions.x + content.x + m_ContentOffset.x + 0.5F);
    const float y0 = std::floor((content.height - total.y) * fractions.y + content.y + m_ContentOffset.y + 0.5F);

    // Text takes the colour of the chosen state as well as the shared tints; the image takes the
    // tints alone.
    ColorRGBAf textColor = state.textColor * GetGUIColor() * GetGUIContentColor();
    ColorRGBAf imageColor = GetGUIColor() * GetGUIContentColor();
    if (!GetGUIEnabled())
    {
        textColor.a *= 0.5F;
        imageColor.a *= 0.5F;
    }

    // A width of zero marks a part as not drawn, and the draw calls at the end test for it.
    Rectf textRect(0.0F, 0.0F, 0.0F, 0.0F);
    Rectf imageRect(0.0F, 0.0F, 0.0F, 0.0F);
    const bool hasText = textSize.x > 0.0F;
    switch (m_ImagePosition)
    {
    case kImageLeft:
        if (imageSize.x > 0.0F)
            imageRect = Rectf(x0, y0 + (total.y - imageSize.y) * 0.5F, imageSize.x, imageSize.y);
        // Text beside an image starts one pixel to the right of it. That pixel is not part of the
        // total used for alignment.
        if (hasText)
            textRect = Rectf(imageSize.x > 0.0F ? x0 + imageSize.x + 1.0F : x0, y0 + (total.y - textSize.y) * 0.5F,
                             textSize.x, textSize.y);
        break;
    case kImageAbove:
        if (imageSize.x > 0.0F)
            imageRect = Rectf(Round(x0 + (total.x - imageSize.x) * 0.5F), y0, imageSize.x, imageSize.y);
        if (hasText)
            textRect = Rectf(Round(x0 + (total.x - textSize.x) * 0.5F), y0 + imageSize.y, textSize.x, textSize.y);
        break;
    case kImageOnly:
        if (imageSize.x > 0.0F)
            imageRect = Rectf(Round(x0 + (total.x - imageSize.x) * 0.5F), y0, imageSize.x, imageSize.y);
        break;
    case kTextOnly:
        if (hasText)
            textRect = Rectf(x0, y0, textSize.x, textSize.y);
        break;
    default:
        break;
    }

    Rectf previousClip;
    bool clipped = false;
    // The clip rectangle is changed only when something would stick out, so content that fits is
    // drawn under the clip already set.
    if (m_TextClipping != 0 && (total.x > content.width || total.y > content.height))
    {
        previousClip = GetGUIClipRect();
        Rectf clip(content.x + m_ContentOffset.x + m_ClipOffset.x, content.y + m_ContentOffset.y + m_ClipOffset.y,
                   content.width, content.height);
        // Limited to the previous clip, so that a control inside a clipped group cannot draw
        // outside the group.
        clip.Clip(previousClip);
        SetGUIClipRect(clip);
        clipped = true;
    }
    if (textRect.width > 0.0F && generator != nullptr)
        DrawText(textRect, *generator, textColor);
    if (imageRect.width > 0.0F)
        DrawGUITexture(imageRect, image, Rectf(0.0F, 0.0F, 1.0F, 1.0F), 0, 0, 0, 0, ToBytes(imageColor),
                       GetGUIBlendMaterial());
    // The clip rectangle is shared state; without this the following controls would be cut to this
    // one's content area.
    if (clipped)
        SetGUIClipRect(previousClip);
}

void GUIStyle::DrawText(const Rectf& textRect, TextMeshGenerator2& generator, const ColorRGBAf& color) const
{
    // Without a font there is nothing to texture or scale the glyphs with:
    // the text is measured (the cache has its own fallback) but not drawn.
    Font* font = GetCurrentFont();
    Font* generatorFont = generator.GetFont();
    if (font == nullptr || generatorFont == nullptr)
        return;
    Orvex::Material* material = GetGUIClipTextMaterial();
    if (material == nullptr)
        return;
    material->GetProperties();
    material->SetPropertiesDirty();
    material->SetColor(FastPropertyName("_Color"), color);
    Texture* texture = font->GetTexture();
    // A font without a texture of its own supplies the main texture of its material.
    if (texture == nullptr)
    {
        if (Orvex::Material* fontMaterial = font->GetMaterial())
            texture = fontMaterial->GetTexture(FastPropertyName("_MainTex"));
    }
    material->SetTexture(FastPropertyName("_MainTex"), texture);

    GfxDevice& device = GetGfxDevice();
    // The view matrix is replaced for the text mesh, so both matrices are saved here and put back
    // after the last pass for whatever is drawn next.
    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());
    const Vector2f offset = generator.GetAnchorOffset(textRect);
    // The mesh is built in the font's grid pixels. A grid scale of 2 gives 0.5 here, which brings
    // the glyphs back to GUI size.
    const float scale = 1.0F / generatorFont->GetGridPixelScale();
    Matrix4x4f view;
    view.SetScale(Vector3f(scale, scale, 1.0F));
    // The offset goes into the translation column and is therefore not scaled: with a scale of 0.5
    // a vertex at 10 lands at 5 plus the offset.
    view.Get(0, 3) = offset.x;
    view.Get(1, 3) = offset.y;
    device.SetViewMatrix(view.GetPtr());
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        if (const ChannelBinding* binding = material->SetPass(pass))
            generator.Draw(*binding);
    }
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void GUIStyle::Draw(const Rectf& position, const UTF16String& text, Texture* image, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    Rectf rect = position;
    // A fixed size of 0 means not fixed; any other value replaces the size the caller gave.
    if (m_FixedWidth != 0.0F)
        rect.width = m_FixedWidth;
    if (m_FixedHeight != 0.0F)
        rect.height = m_FixedHeight;
    const float x = std::floor(rect.x);
    const float y = std::floor(rect.y);
    // Both edges are floored and the size is taken from them, so neighbouring controls meet
    // without a gap. An x of 10.6 with a width of 20.6 gives the edges 10 and 31, so a width of
    // 21.
    rect = Rectf(x, y, std::floor(rect.x + rect.width) - x, std::floor(rect.y + rect.height) - y);
    const GUIStyleAppearance& state = GetStateAppearance(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(rect, state);
    DrawContent(rect, text, image, state);
}

void GUIStyle::DrawWithTextSelection(const Rectf& position, const UTF16String& text, Texture* image, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int first, int last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    Rectf rect = position;
    if (m_FixedWidth != 0.0F)
        rect.width = m_FixedWidth;
    if (m_FixedHeight != 0.0F)
        rect.height = m_FixedHeight;
    // Here the size is floored by itself, unlike in Draw: an x of 10.6 with a width of 20.6 gives
    // 10 and 20.
    rect = Rectf(std::floor(rect.x), std::floor(rect.y), std::floor(rect.width), std::floor(rect.height));
    const GUIStyleAppearance& state = GetStateAppearance(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(rect, state);
    // Drawn before the content so that the glyphs lie on top of the selection colour. Without
    // keyboard focus neither selection nor cursor appears.
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawCompositionUnderline(rect, text, image, first, last, state.textColor);
            // Passing the same index twice makes DrawSelection draw just the cursor, at the end of
            // the composition.
            DrawSelection(rect, text, image, last, last, cursorColor, selectionColor);
        }
        else
            DrawSelection(rect, text, image, first, last, cursorColor, selectionColor);
    }
    DrawContent(rect, text, image, state);
}

// When this returns true the caller must restore the clip rectangle from *previous. On false
// nothing was changed and *previous was not written.
bool GUIStyle::BeginContentClip(const Rectf& content, Rectf* previous) const
{
    if (m_TextClipping == 0)
        return false;
    *previous = GetGUIClipRect();
    Rectf clip = content;
    clip.Clip(*previous);
    clip.x += m_ContentOffset.x + m_ClipOffset.x;
    clip.y += m_ContentOffset.y + m_ClipOffset.y;
    SetGUIClipRect(clip);
    return true;
}

void GUIStyle::DrawSelection(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                             const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!GetGUIEnabled())
        return;
    const float lineHeight = GetLineHeight();
    Rectf content = m_Padding.Remove(rect);
    Rectf previousClip;
    const bool clipped = BeginContentClip(content, &previousClip);
    // Lines that are selected to their end are filled up to the edges of this rectangle, so it is
    // narrowed to the clip in force.
    if (clipped)
        content = GetGUIClipRect();

    if (first == last)
    {
        // GetCursorPixelPosition adds the content and clip offsets; taking the clip offset away
        // again leaves only the content offset.
        Vector2f p = GetCursorPixelPosition(rect, text, image, first) - m_ClipOffset;
        // A cursor behind the last character at the right edge moves in by one pixel so that it
        // stays within the control.
        if (first == text.GetLength() && p.x >= rect.x + rect.width)
            p.x -= 1.0F;
        DrawWhiteRect(Rectf(p.x, p.y, 1.0F, lineHeight), cursorColor * GetGUIColor());
    }
    else
    {
        const ColorRGBAf color = selectionColor * GetGUIColor();
        // The smaller index comes first, so a selection dragged backwards draws the same as one
        // dragged forwards.
        const Vector2f p = GetCursorPixelPosition(rect, text, image, std::min(first, last)) - m_ClipOffset;
        const Vector2f q = GetCursorPixelPosition(rect, text, image, std::max(first, last)) - m_ClipOffset;
        // Equal heights mean that both ends are on one line, and one rectangle is enough.
        if (p.y == q.y)
            DrawWhiteRect(Rectf(p.x, p.y, q.x - p.x + 1.0F, lineHeight), color);
        else
        {
            DrawWhiteRect(Rectf(p.x, p.y, content.GetXMax() - p.x, lineHeight), color);
            // The full lines between the first and the last. With a line height of 16, p.y of 0
            // and q.y of 48 this is 32 high; for two adjacent lines it is 0.
            DrawWhiteRect(Rectf(content.x, p.y + lineHeight, content.width, q.y - p.y - lineHeight), color);
            // A selection that ends at the start of a line puts no mark on that line.
            if (q.x != content.x)
                DrawWhiteRect(Rectf(content.x, q.y, q.x - content.x + 1.0F, lineHeight), color);
        }
    }
    if (clipped)
        SetGUIClipRect(previousClip);
}

void GUIStyle::DrawCursor(const Rectf& position, const UTF16String& text, Texture* image, int index,
                          const ColorRGBAf& cursorColor) const
{
    if (!GetGUIEnabled())
        return;
    // Unlike DrawSelection, this sets no clip of its own and does not move the cursor in from the
    // right edge.
    const Vector2f p = GetCursorPixelPosition(position, text, image, index) - m_ClipOffset;
    DrawWhiteRect(Rectf(p.x, p.y, 1.0F, GetLineHeight()), cursorColor * GetGUIColor());
}

void GUIStyle::DrawCompositionUnderline(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                                        const ColorRGBAf& textColor) const
{
    if (!GetGUIEnabled())
        return;
    const float lineHeight = GetLineHeight();
    Rectf content = m_Padding.Remove(rect);
    Rectf previousClip;
    const bool clipped = BeginContentClip(content, &previousClip);
    if (clipped)
        content = GetGUIClipRect();

    const ColorRGBAf color = textColor * GetGUIColor() * GetGUIContentColor();
    // At a line height of 20, 3 percent is 0.6, so the minimum of one pixel applies, and the
    // underline starts at 0.95 * 20 - 1 = 18 below the line's top. At 50 it is 1.5 thick.
    const float thickness = std::max(1.0F, 0.03F * lineHeight);
    const float offset = 0.95F * lineHeight - thickness;
    const Vector2f p = GetCursorPixelPosition(rect, text, image, std::min(first, last)) - m_ClipOffset;
    const Vector2f q = GetCursorPixelPosition(rect, text, image, std::max(first, last)) - m_ClipOffset;
    float x = p.x;
    float y = p.y;
    // Underlines the lines before the last one to the right edge. The tolerance of 0.01 keeps a
    // tiny rounding difference between the two heights from counting as another line.
    while (double(y) < double(q.y) - 0.01)
    {
        DrawWhiteRect(Rectf(x, y + offset, content.GetXMax() - x + 1.0F, thickness), color);
        x = content.x;
        y += std::ceil(lineHeight);
        // A line height of 0 (no font) would never reach the last line.
        if (lineHeight <= 0.0F)
            break;
    }
    // The last line, or the only one, runs from the current x to the end position; x is still p.x
    // when the loop did not run.
    DrawWhiteRect(Rectf(x, y + offset, q.x - x + 1.0F, thickness), color);
    if (clipped)
        SetGUIClipRect(previousClip);
}

// Finds the text layout for a control of this size. The result is null only for a word-wrapped,
// image-only style. The generator belongs to the lookup, so callers must not delete it.
TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image) const
{
    Font* font = GetCurrentFont();
    if (!m_WordWrap)
        return &TextMeshGenerator2::Lookup(text, font, m_Alignment, 0.0F, kGUITabWidth, m_FontSize, m_FontStyle);
    if (m_ImagePosition == kImageOnly)
        return nullptr;
    float wrapWidth = rect.width - m_Padding.Horizontal();
    if (m_ImagePosition == kImageLeft && image != nullptr)
    {
        const Vector2f imageSize = ImageSize(image);
        const float k =
            ClampScale(std::min(wrapWidth / imageSize.x, (rect.height - m_Padding.Vertical()) / imageSize.y));
        // The scaled image takes its width from the wrapped text. At 100 wide and 32 high after
        // padding, a 64 by 64 image scales by 0.5 to 32, so the text wraps at 68.
        wrapWidth -= Round(k * imageSize.x);
    }
    return &TextMeshGenerator2::Lookup(text, font, m_Alignment, wrapWidth, kGUITabWidth, OwnFontSize(), OwnFontStyle());
}

// The size the content would like: the image counts at its full size, without the shrinking that
// DrawContent does to fit a given rectangle.
Vector2f GUIStyle::CalcSize(const UTF16String& text, Texture* image) const
{
    if (m_FixedWidth != 0.0F && m_FixedHeight != 0.0F)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f textSize(0.0F, 0.0F);
    if (text.GetLength() > 0 && m_ImagePosition != kImageOnly)
        textSize = TextSize(GetGenerator(Rectf(0.0F, 0.0F, 0.0F, 0.0F), text, image));
    const Vector2f imageSize = m_ImagePosition != kTextOnly ? ImageSize(image) : Vector2f(0.0F, 0.0F);
    Vector2f size(0.0F, 0.0F);
    switch (m_ImagePosition)
    {
    case kImageLeft:
        size = Vector2f(imageSize.x + textSize.x, std::max(textSize.y, imageSize.y));
        break;
    case kImageAbove:
        size = Vector2f(std::max(textSize.x, imageSize.x), textSize.y + imageSize.y);
        break;
    case kImageOnly:
        size = imageSize;
        break;
    case kTextOnly:
        size = textSize;
        break;
    default:
        break;
    }
    // Empty content still takes one line of height, so an empty text field does not collapse to
    // its padding.
    if (image == nullptr && text.GetLength() == 0 && m_ImagePosition != kImageOnly)
        size.y = GetLineHeight();
    // A fixed measure is final and gets no padding added; a measured one does.
    return Vector2f(m_FixedWidth != 0.0F ? m_FixedWidth : size.x + m_Padding.Horizontal(),
                    m_FixedHeight != 0.0F ? m_FixedHeight : size.y + m_Padding.Vertical());
}

float GUIStyle::CalcHeight(const UTF16String& text, Texture* image, float width) const
{
    if (m_FixedHeight != 0.0F)
        return m_FixedHeight;
    const float textHeight = TextSize(GetGenerator(Rectf(0.0F, 0.0F, width, 1000.0F), text, image)).y;
    // Counted at its natural height, even when the given width would make DrawContent shrink it.
    const float imageHeight = ImageSize(image).y;
    float height = 0.0F;
    switch (m_ImagePosition)
    {
    case kImageLeft:
        height = std::max(textHeight, imageHeight);
        break;
    case kImageAbove:
        height = textHeight + imageHeight;
        break;
    case kImageOnly:
        height = imageHeight;
        break;
    case kTextOnly:
        height = textHeight;
        break;
    default:
        break;
    }
    return height + m_Padding.Vertical();
}

void GUIStyle::CalcMinMaxWidth(const UTF16String& text, Texture* image, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0.0F)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    // Measured without wrapping, so the width is that of the longest line as written and serves as
    // the maximum.
    const TextMeshGenerator2& generator = TextMeshGenerator2::Lookup(text, GetCurrentFont(), m_Alignment, 0.0F,
                                                                     kGUITabWidth, OwnFontSize(), OwnFontStyle());
    const float textWidth = generator.GetExtent().width;
    float maximum = textWidth;
    // Wrapped text 200 wide can shrink to 32, while text 20 wide keeps 20 as its minimum.
    float minimum = m_WordWrap ? std::min(textWidth, kWrappedMinWidth) : textWidth;
    if (image != nullptr)
    {
        const float imageWidth = ImageSize(image).x;
        switch (m_ImagePosition)
        {
        case kImageAbove:
            minimum = std::max(minimum, imageWidth);
            maximum = std::max(maximum, imageWidth);
            break;
        case kImageOnly:
            minimum = maximum = imageWidth;
            break;
        case kImageLeft:
            // Side by side the widths add up: a wrapped text of 200 with an image of 50 gives 82
            // and 250 before padding. Stacked, the wider of the two decides.
            minimum += imageWidth;
            maximum += imageWidth;
            break;
        default:
            break;
        }
    }
    const float padding = m_Padding.Horizontal();
    *minWidth = minimum + padding;
    *maxWidth = maximum + padding;
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetCurrentFont();
    // Without a font the height is 0, so loops that step by lines have to guard against it.
    return font != nullptr ? font->GetScaledLineSpacing(m_FontSize) : 0.0F;
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& position, const UTF16String& text, Texture* image,
                                          int index) const
{
    const TextMeshGenerator2* generator = GetGenerator(position, text, image);
    if (generator == nullptr)
        return Vector2f(0.0F, 0.0F);
    // The position is found within the padded area and then shifted by both offsets. Without a
    // generator the result is (0, 0), not the control's corner.
    const Vector2f p = generator->GetCursorPixelPosition(m_Padding.Remove(position), index);
    return Vector2f(p.x + m_ContentOffset.x + m_ClipOffset.x, p.y + m_ContentOffset.y + m_ClipOffset.y);
}

int GUIStyle::GetCursorStringIndex(const Rectf& position, const UTF16String& text, Texture* image,
                                   const Vector2f& point) const
{
    const TextMeshGenerator2* generator = GetGenerator(position, text, image);
    if (generator == nullptr)
        return 0;
    // Undoes the offsets that GetCursorPixelPosition adds, so a point returned there leads back to
    // the same place in the text.
    const Vector2f local(point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y);
    return generator->GetCursorStringIndex(m_Padding.Remove(position), local);
}

void SetGUIEnabled(bool enabled)
{
    // Stays in force for all later drawing until it is set again. It halves opacity, forces the
    // normal look and suppresses cursor and selection.
    DrawingState().enabled = enabled;
}

bool GetGUIEnabled()
{
    return DrawingState().enabled;
}

void SetGUIColor(const ColorRGBAf& color)
{
    DrawingState().color = color;
}

const ColorRGBAf& GetGUIColor()
{
    // A reference to the shared value, so a later SetGUIColor shows through it; copy it to restore
    // the colour afterwards.
    return DrawingState().color;
}

void SetGUIBackgroundColor(const ColorRGBAf& color)
{
    DrawingState().backgroundColor = color;
}

const ColorRGBAf& GetGUIBackgroundColor()
{
    return DrawingState().backgroundColor;
}

void SetGUIContentColor(const ColorRGBAf& color)
{
    DrawingState().contentColor = color;
}

const ColorRGBAf& GetGUIContentColor()
{
    return DrawingState().contentColor;
}

Orvex::Material* GetGUIBlendMaterial()
{
    // Made at first use and then shared by backgrounds, images and filled rectangles. The result
    // is null when the built-in shader cannot be found.
    return GetOrMakeGUIMaterial(DrawingState().blendMaterial, "Internal-GUITextureClip.shader");
}

Orvex::Material* GetGUIBlitMaterial()
{
    return GetOrMakeGUIMaterial(DrawingState().blitMaterial, "Internal-GUITextureBlit.shader");
}

Orvex::Material* GetGUIClipTextMaterial()
{
    // Text has a material of its own because DrawText writes a colour and a font texture into it
    // before each draw.
    return GetOrMakeGUIMaterial(DrawingState().clipTextMaterial, "Internal-GUITextureClipText.shader");
}
