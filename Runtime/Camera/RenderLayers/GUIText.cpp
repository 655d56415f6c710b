/*
 * Lays out a text as glyph quads and draws it through the device's dynamic vertex buffer, or
 * measures it as a pixel rectangle. Both paths pick a font, fill the one shared layout generator
 * from the component's fields and place the result by the transform's position. The generator's
 * contents hold only until the next fill, so a caller must finish with them first. In
 * pixel-correct mode the origin is snapped to whole pixels; otherwise the text is laid out in a
 * unit square and follows the transform's scale.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayoutGenerator.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// Position and first texture coordinate.
constexpr UInt32 kGUITextChannels = (1U << kShaderChannelVertex) | (1U << kShaderChannelTexCoord0);
// Not pixel correct, glyphs are laid out at a tenth of their size and the
// transform's scale is taken at this factor.
constexpr float kUnitCharacterSize = 0.1F;
constexpr float kUnitTextScale = 0.05F;

// The default font once loaded, kept by instance ID.
PPtr<Font> gDefaultFont;

Vector3f WorldPosition(const GUIText& text)
{
    const Orvex::GameObject* gameObject = text.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
}

Vector3f WorldScale(const GUIText& text)
{
    const Orvex::GameObject* gameObject = text.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
}

// The layout of every draw and query: refilled each time, its text storage
// kept so that a steady frame allocates nothing. Main thread only.
TextLayoutGenerator& SharedGenerator()
{
    static TextLayoutGenerator generator;
    return generator;
}

Rectf WindowRect()
{
    const RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetWindowRect() : Rectf();
}
} // namespace

GUIText::GUIText(MemLabel label, ObjectCreationMode mode) : GUIElement(label, mode)
{
}

GUIText::~GUIText() = default;

// Restores the layout settings only; text, font, material, font size and style are not touched
// here.
void GUIText::Reset()
{
    Super::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0.0F, 0.0F);
    m_LineSpacing = 1.0F;
    m_TabSize = 4.0F;
    m_PixelCorrect = true;
}

Font* GUIText::GetFont()
{
    if (Font* font = m_Font)
        return font;
    return GetBuiltinFont(gDefaultFont);
}

// Takes the component's own font and material, then that font's material, and fills whatever is
// still null from the default font. A component with only a material set therefore keeps it and
// draws with the default font. On failure both outputs are null, so callers must test the result.
bool GUIText::GetFontAndMaterial(Font*& font, Orvex::Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (material == nullptr && font != nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return true;

    // Read before the load below, so that a default font without a material is logged on the call
    // that loads it and not on each later draw.
    const bool loadedBefore = static_cast<Font*>(gDefaultFont) != nullptr;
    Font* defaultFont = GetBuiltinFont(gDefaultFont);
    if (defaultFont == nullptr)
    {
        ErrorString("Couldn't load default font!");
        font = nullptr;
        material = nullptr;
        return false;
    }
    Orvex::Material* defaultMaterial = defaultFont->GetMaterial();
    if (defaultMaterial == nullptr)
    {
        if (!loadedBefore)
            ErrorString("Couldn't load default font material!");
        font = nullptr;
        material = nullptr;
        return false;
    }
    if (font == nullptr)
        font = defaultFont;
    if (material == nullptr)
        material = defaultMaterial;
    return true;
}

void GUIText::FillGenerator(TextLayoutGenerator& generator, Font& font)
{
    // The overrides are zeroed in the component itself, so the warning does not repeat on each
    // draw unless they are set again.
    if ((m_FontSize != 0 || m_FontStyle != 0) && !font.IsDynamicFont())
    {
        WarningStringObject("Font size and style overrides are only supported for dynamic fonts.", GetInstanceID());
        m_FontSize = 0;
        m_FontStyle = 0;
    }
    generator.SetFont(&font);
    generator.SetText(m_Text);
    generator.LimitTextLength(kMaxDrawnLength);
    generator.SetZ(0.0F);
    generator.SetAlignment(m_Alignment);
    generator.SetAnchor(m_Anchor);
    generator.SetCharacterSize(!m_PixelCorrect && !font.IsGridFont() ? kUnitCharacterSize : 1.0F);
    generator.SetLineSpacing(m_LineSpacing);
    // The tab size counts tab advances of the font: 4 with an advance of 8 gives a width of 32.
    generator.SetTabWidth(m_TabSize * font.GetTabAdvance());
    generator.SetPixelCorrect(m_PixelCorrect);
    generator.SetFontSize(m_FontSize);
    generator.SetFontStyle(m_FontStyle);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    Font* font = nullptr;
    Orvex::Material* material = nullptr;
    if (!GetFontAndMaterial(font, material))
        return;

    TextLayoutGenerator& generator = SharedGenerator();
    FillGenerator(generator, *font);
    generator.RequestGlyphs();
    const std::size_t length = generator.GetText().size();
    if (length == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Reserves one quad for each character left after the length limit: 10 characters take 40
    // vertices and 60 indices. Generate reports the counts really used, and those are what
    // ReleaseChunk gets. Indices are 16-bit, so a chunk can address at most 16384 quads, which
    // bounds how far the length limit may be raised.
    if (!vbo.GetChunk(kGUITextChannels, UInt32(4 * length), UInt32(6 * length), DynamicVBO::kDrawIndexedTriangles,
                      &vertices, &indices))
        return;
    int vertexCount = 0;
    int indexCount = 0;
    AABB bounds;
    generator.Generate(static_cast<TextVertex*>(vertices), static_cast<UInt16*>(indices), vertexCount, indexCount,
                       bounds);
    vbo.ReleaseChunk(UInt32(vertexCount), UInt32(indexCount));

    DeviceMatricesScope matrices(device);
    const Vector3f position = WorldPosition(*this);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0F, 0.0F, cameraRect.width, cameraRect.height), device, true, false);
        // Adding 0.5 before the floor rounds to the nearest pixel: position 0.5 on a width of 801
        // without an offset gives 401.
        const float x = std::floor(position.x * cameraRect.width + m_PixelOffset.x + 0.5F);
        const float y = std::floor(position.y * cameraRect.height + m_PixelOffset.y + 0.5F);
        // GetFont cannot return null here, since GetFontAndMaterial has already found a font. A
        // grid scale of 2 draws the glyphs at half their layout size.
        const float pixelScale = 1.0F / GetFont()->GetGridPixelScale();
        Matrix4x4f scale;
        scale.SetScale(Vector3f(pixelScale, pixelScale, 1.0F));
        view.SetTranslate(Vector3f(x, y, 0.0F));
        // The scale is multiplied on the right so that it acts on the glyphs before the
        // translation; the other order would scale the position too.
        view *= scale;
    }
    else
    {
        Matrix4x4f projection;
        // The viewport spans 0 to 1 on both axes, so the pixel offset is divided by the camera's
        // size below: 16 pixels on a width of 800 shift the text by 0.02.
        projection.SetOrtho(0.0F, 1.0F, 0.0F, 1.0F, -1.0F, 100.0F);
        device.SetProjectionMatrix(projection.GetPtr(), true);
        const Vector3f worldScale = WorldScale(*this);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(worldScale.x * kUnitTextScale, worldScale.y * kUnitTextScale, 1.0F));
        view.SetTranslate(Vector3f(position.x + m_PixelOffset.x / cameraRect.width,
                                   position.y + m_PixelOffset.y / cameraRect.height, 0.0F));
        view *= scale;
    }
    device.SetViewMatrix(view.GetPtr());

    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        // A pass that yields no channel binding is skipped. The passes share one chunk, and the
        // draw call takes triangles, hence the division by 3.
        if (const ChannelBinding* binding = material->SetPass(pass))
            vbo.DrawChunk(*binding, indexCount / 3);
    }
}

Rectf GUIText::GetScreenRect(const Rectf& cameraRect)
{
    Font* font = GetFont();
    if (m_Text.empty() || font == nullptr)
        return Rectf(0.0F, 0.0F, 0.0F, 0.0F);
    TextLayoutGenerator& generator = SharedGenerator();
    FillGenerator(generator, *font);
    const AABB bounds = generator.GetBounds();
    const Vector3f& centre = bounds.GetCenter();
    const Vector3f& extent = bounds.GetExtent();
    const Rectf window = WindowRect();
    const Vector3f position = WorldPosition(*this);
    if (m_PixelCorrect)
    {
        const float scale = font->GetGridPixelScale();
        const float x = std::floor(position.x * window.width + m_PixelOffset.x + 0.5F);
        const float y = std::floor(position.y * window.height + m_PixelOffset.y + 0.5F);
        // Turns centre and half size into corner and full size: centre 10, extent 4 and scale 2
        // give a left edge at x + 3 and a width of 4.
        return Rectf(x + (centre.x - extent.x) / scale, y + (centre.y - extent.y) / scale, 2.0F * extent.x / scale,
                     2.0F * extent.y / scale);
    }
    const Vector3f worldScale = WorldScale(*this);
    const float kx = kUnitTextScale * worldScale.x;
    const float ky = kUnitTextScale * worldScale.y;
    const float cx = centre.x * kx + m_PixelOffset.x / cameraRect.width + position.x;
    const float cy = centre.y * ky + m_PixelOffset.y / cameraRect.height + position.y;
    const float ex = extent.x * kx;
    const float ey = extent.y * ky;
    // Up to here the box is in unit-square coordinates: centre 0.5 and half size 0.1 in a window
    // 1000 pixels wide give a left edge at 400 and a width of 200.
    return Rectf((cx - ex) * window.width, (cy - ey) * window.height, 2.0F * ex * window.width,
                 2.0F * ey * window.height);
}

void GUIText::RegisterClass()
{
    RegisterDerivedClass<GUIText>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                  { return ConstructObjectWithLabel<GUIText>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(GUIText)
