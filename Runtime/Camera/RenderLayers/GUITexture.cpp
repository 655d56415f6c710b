/*
 * Turns textures into nine-cell or plain quads in pixel space, written to the device's dynamic
 * vertex buffer. An element keeps a property sheet and a cached size and texture limit; the sheet
 * is built from the cached values, so the cache is written before UpdatePropertySheet runs.
 * RenderGUIElement refreshes both when the texture has changed, then fills a chunk, releases it
 * and draws it once per material pass. The free DrawGUITexture functions share the vertex helpers
 * and the process-wide material, but write the texture into the material's own properties instead
 * of a separate sheet.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
const char kGUITextureShaderName[] = "Internal-GUITexture.shader";
constexpr int kGUITextureMaterialHideFlags = 13;
constexpr int kNineSliceVertexCount = 16;
constexpr int kNineSliceIndexCount = 54;
// Nine cells of two triangles each, which matches the 54 indices above at three per triangle.
constexpr int kNineSliceTriangleCount = 18;

// The process-wide material and its shader, by instance ID.
PPtr<Shader> gGUITextureShader;
PPtr<Orvex::Material> gGUITextureMaterial;

// Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, while 96 & 95 is 64.
// Zero and negative values give false.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Rounds to the nearest whole pixel, with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
float Snap(float value)
{
    return std::floor(value + 0.5F);
}

// A border as a fraction of a texture side; 0 for a texture without pixels,
// whose quotient would put NaN into the texture coordinates.
float BorderFraction(int border, float size)
{
    return size > 0.0F ? float(border) / size : 0.0F;
}

// A texture without mip maps reports 0, so a change of the master limit does not make its element
// rebuild the sheet.
int TextureLimitOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

// A texture whose data size is not a power of two is drawn from its unscaled
// device copy, padded into storage of a power-of-two size: the texture
// coordinates are scaled down to the data's part of the storage, at the mip
// level the master texture limit starts the upload with.
void ApplyNonPowerOfTwoScale(Glimmer::PropertySheet& sheet, FastPropertyName name, Texture& texture)
{
    // The clamp keeps the shifts below within what a 32-bit int allows.
    const int mip = std::clamp(TextureLimitOf(texture), 0, 31);
    const int storageWidth = texture.GetGLWidth() >> mip;
    const int storageHeight = texture.GetGLHeight() >> mip;
    // Data 100 wide in storage 128 wide gives 100 / 128 = 0.78125. Both sides are shifted before
    // the division because shifting drops fractions: at mip 3 the sizes are 12 and 16, and the
    // scale is 0.75. Storage that shifts down to zero falls back to 1 rather than dividing by
    // zero.
    const float scaleX = storageWidth > 0 ? float(texture.GetDataWidth() >> mip) / float(storageWidth) : 1.0F;
    const float scaleY = storageHeight > 0 ? float(texture.GetDataHeight() >> mip) / float(storageHeight) : 1.0F;
    if (Glimmer::TexEnv* environment = sheet.FindTexEnv(name))
        environment->SetTextureInfo(texture.GetUnscaledTextureID(), scaleX, scaleY);
    // The texture environment above takes the bare storage scale; the scale and offset property
    // takes it multiplied by the texture's own UV scale.
    const Vector2f uvScale = texture.GetUVScale();
    const Glimmer::PropertySheet::TexEnvProperty* entry = sheet.FindTexEnvEntry(name);
    if (entry != nullptr && entry->scaleOffsetValue != nullptr)
        *entry->scaleOffsetValue = Vector4f(scaleX * uvScale.x, scaleY * uvScale.y, 0.0F, 0.0F);
}

// One side that is not a power of two is enough, but textures of other dimensions than 2D never
// take this path.
bool NeedsNonPowerOfTwoScale(const Texture& texture, int width, int height)
{
    return texture.GetDimension() == kTexDim2D && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height));
}

// Sixteen vertices in four rows of four, row r at ys[r] / vs[r], column c at
// xs[c] / us[c]; nine cells of two triangles in row order.
void FillNineSlice(ColoredTexturedVertex* vertices, UInt16* indices, const float xs[4], const float us[4],
                   const float ys[4], const float vs[4], const ColorRGBA32& color)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            ColoredTexturedVertex& vertex = vertices[4 * row + column];
            vertex.position = Vector3f(xs[column], ys[row], 0.0F);
            vertex.color = color;
            vertex.u = us[column];
            vertex.v = vs[row];
        }
    int next = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's first vertex; +1 is the next column and +4 the next row. Row 1, column 2
            // gives corner 6 and the triangles 6, 10, 7 and 7, 10, 11, which share the diagonal
            // from 10 to 7. Neighbouring cells reuse each other's vertices, so sixteen are enough
            // for all nine.
            const UInt16 corner = UInt16(4 * row + column);
            const UInt16 cell[6] = {corner,
                                    UInt16(corner + 4),
                                    UInt16(corner + 1),
                                    UInt16(corner + 1),
                                    UInt16(corner + 4),
                                    UInt16(corner + 5)};
            std::copy(cell, cell + 6, indices + next);
            next += 6;
        }
}

// Null when the element has no game object or the object has no transform; GetScreenRect then uses
// its own defaults.
const Transform* TransformOf(const GUITexture& element)
{
    const Orvex::GameObject* gameObject = element.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}
} // namespace

GUITexture::GUITexture(MemLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_CachedTextureLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
}

// The texture and its property sheet are left as they are.
void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F);
    m_PixelInset = Rectf(0.0F, 0.0F, 0.0F, 0.0F);
    m_LeftBorder = 0;
    m_RightBorder = 0;
    m_TopBorder = 0;
    m_BottomBorder = 0;
}

void GUITexture::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The cached size and limit are not refreshed here. RenderGUIElement compares them with the
    // texture before drawing and rebuilds the sheet if they differ.
    UpdatePropertySheet();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

Orvex::Material* GUITexture::GetGUITextureMaterial()
{
    // A material that no longer resolves counts as not yet made, so the code below creates another
    // one.
    if (Orvex::Material* material = gGUITextureMaterial)
        return material;
    Shader* shader = gGUITextureShader;
    if (shader == nullptr)
    {
        shader = static_cast<Shader*>(GetBuiltinResourceManager().GetResource(kClassIDShader, kGUITextureShaderName));
        gGUITextureShader = shader;
    }
    // A failed lookup is not remembered: the next call asks the resource manager again.
    if (shader == nullptr)
        return nullptr;
    Orvex::Material* material = Orvex::Material::CreateMaterial(shader, kGUITextureMaterialHideFlags);
    gGUITextureMaterial = material;
    return material;
}

void GUITexture::UpdatePropertySheet()
{
    Orvex::Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture;
    // Returning before the release keeps the previous sheet. It is not drawn meanwhile, since
    // RenderGUIElement also stops when the texture does not resolve.
    if (texture == nullptr)
        return;
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
    m_PropertySheet = nullptr;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader != nullptr)
        m_PropertySheet = shader->MakeProperties();
    // Without a shader the element still gets an empty sheet, so m_PropertySheet is non-null from
    // here on.
    if (m_PropertySheet == nullptr)
        m_PropertySheet = new Glimmer::PropertySheet();
    const FastPropertyName mainTexture("_MainTex");
    m_PropertySheet->SetTexture(mainTexture, texture);
    const Glimmer::PropertySheet::TexEnvProperty* entry = m_PropertySheet->FindTexEnvEntry(mainTexture);
    if (entry == nullptr || entry->scaleOffsetValue == nullptr)
        return;
    // The decision rests on the cached size, not on the texture's current one, which is why
    // callers store the size first.
    if (NeedsNonPowerOfTwoScale(*texture, m_CachedWidth, m_CachedHeight))
        ApplyNonPowerOfTwoScale(*m_PropertySheet, mainTexture, *texture);
    else
        *entry->scaleOffsetValue = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    if (texture != nullptr)
    {
        // These must be set before UpdatePropertySheet reads them. A null texture leaves the old
        // size in place, and the comparison in RenderGUIElement corrects it for a later texture.
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedTextureLimit = TextureLimitOf(*texture);
    }
    else
        m_CachedTextureLimit = Texture::GetMasterTextureLimit();
    UpdatePropertySheet();
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    const Transform* transform = TransformOf(*this);
    // Without a transform the rectangle is one camera size large and centred on the origin, before
    // the inset is added.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
    const float width = cameraRect.width;
    const float height = cameraRect.height;
    // The position is the centre and the scale the extent, both as fractions of the camera size;
    // the inset then moves the rectangle and adds to its size. With a camera width of 800,
    // position 0.5, scale 0.5 and an inset of x 10 and width 30, left is 10 + 200 = 210, right is
    // 600 + 10 + 30 = 640, and the width is 430. A scale of zero leaves a rectangle of exactly the
    // inset's size.
    const float left = m_PixelInset.x + width * (position.x - 0.5F * scale.x);
    const float right = width * (position.x + 0.5F * scale.x) + m_PixelInset.x + m_PixelInset.width;
    const float bottom = (position.y - 0.5F * scale.y) * height + m_PixelInset.y;
    const float top = height * (position.y + 0.5F * scale.y) + m_PixelInset.y + m_PixelInset.height;
    return Rectf(left, bottom, right - left, top - bottom);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    const int limit = TextureLimitOf(*texture);
    // Checked on every draw because a texture can change its size, or the master limit can change,
    // without a call to SetTexture.
    if (width != m_CachedWidth || height != m_CachedHeight || limit != m_CachedTextureLimit)
    {
        m_CachedWidth = width;
        m_CachedHeight = height;
        m_CachedTextureLimit = limit;
        UpdatePropertySheet();
    }
    Orvex::Material* material = GetGUITextureMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr || m_PropertySheet == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    // Lives until the function returns, so it spans both the pixel matrix and the draws.
    DeviceMatricesScope matrices(device);
    LoadPixelMatrix(Rectf(0.0F, 0.0F, cameraRect.width, cameraRect.height), device, true, false);

    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kColoredTexturedChannelMask, kNineSliceVertexCount, kNineSliceIndexCount,
                      DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        return;
    const Rectf rect = GetScreenRect(cameraRect);
    // Edges are snapped, not the size: x 10.4 with width 20.3 gives edges 10 and 31, so 21 pixels.
    // Rectangles that share an edge coordinate therefore meet on the same pixel.
    const float x0 = Snap(rect.x);
    const float x1 = Snap(rect.x + rect.width);
    const float y0 = Snap(rect.y);
    const float y1 = Snap(rect.y + rect.height);
    // With edges 10 and 110, borders 8 and 12 and a texture 64 wide, the columns are 10, 18, 98,
    // 110 and their u values 0, 0.125, 0.8125, 1. Only the middle column stretches with the
    // rectangle.
    const float xs[4] = {x0, x0 + float(m_LeftBorder), x1 - float(m_RightBorder), x1};
    const float us[4] = {0.0F, BorderFraction(m_LeftBorder, float(width)),
                         1.0F - BorderFraction(m_RightBorder, float(width)), 1.0F};
    // Here y grows upwards, so row 0 is the bottom edge and pairs with v = 0.
    const float ys[4] = {y0, y0 + float(m_BottomBorder), y1 - float(m_TopBorder), y1};
    const float vs[4] = {0.0F, BorderFraction(m_BottomBorder, float(height)),
                         1.0F - BorderFraction(m_TopBorder, float(height)), 1.0F};
    FillNineSlice(static_cast<ColoredTexturedVertex*>(vertices), static_cast<UInt16*>(indices), xs, us, ys, vs,
                  ColorRGBA32::FromColorRGBAf(m_Color));
    vbo.ReleaseChunk(kNineSliceVertexCount, kNineSliceIndexCount);

    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        // Passing the element's own sheet lets many elements share one material without changing
        // its properties. A pass that yields no binding is skipped.
        if (const ChannelBinding* binding = shader->ApplyPass(0, pass, m_PropertySheet))
            vbo.DrawChunk(*binding, kNineSliceTriangleCount);
    }
}

void GUITexture::RegisterClass()
{
    RegisterDerivedClass<GUITexture>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                     { return ConstructObjectWithLabel<GUITexture>(label, mode, __FILE__, __LINE__); });
}

// Clears the handles without destroying what they refer to; a later GetGUITextureMaterial call
// starts from the lookup again.
void GUITexture::CleanupClass()
{
    gGUITextureMaterial = PPtr<Orvex::Material>();
    gGUITextureShader = PPtr<Shader>();
}

IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, const ColorRGBA32& color, Orvex::Material* material)
{
    Orvex::Material* guiMaterial = GUITexture::GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!vbo.GetChunk(kColoredTexturedChannelMask, kNineSliceVertexCount, kNineSliceIndexCount,
                      DynamicVBO::kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return;
    auto* vertices = static_cast<ColoredTexturedVertex*>(vertexMemory);
    auto* indices = static_cast<UInt16*>(indexMemory);

    const float x0 = Snap(screenRect.x);
    const float x1 = Snap(screenRect.x + screenRect.width);
    const float yTop = Snap(screenRect.y);
    const float yBottom = Snap(screenRect.y + screenRect.height);
    // Screen y grows downwards while v grows upwards, so the low v belongs to yBottom and the high
    // v to yTop.
    const float uLeft = sourceRect.x;
    const float uRight = sourceRect.x + sourceRect.width;
    const float vLow = sourceRect.y;
    const float vHigh = sourceRect.y + sourceRect.height;
    int triangleCount = 0;
    if (leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0)
    {
        const ColoredTexturedVertex quad[4] = {{Vector3f(x0, yBottom, 0.0F), color, uLeft, vLow},
                                               {Vector3f(x1, yBottom, 0.0F), color, uRight, vLow},
                                               {Vector3f(x0, yTop, 0.0F), color, uLeft, vHigh},
                                               {Vector3f(x1, yTop, 0.0F), color, uRight, vHigh}};
        std::copy(quad, quad + 4, vertices);
        // The same corner order as a cell in FillNineSlice, bottom left, top left, bottom right,
        // so both shapes wind the same way.
        const UInt16 pattern[6] = {0, 2, 1, 1, 2, 3};
        std::copy(pattern, pattern + 6, indices);
        // The chunk was requested at nine-slice size; the counts passed here are those actually
        // written.
        vbo.ReleaseChunk(4, 6);
        triangleCount = 2;
    }
    else
    {
        const float width = float(texture->GetDataWidth());
        const float height = float(texture->GetDataHeight());
        const float xs[4] = {x0, x0 + float(leftBorder), x1 - float(rightBorder), x1};
        // Borders are fractions of the whole texture, not of the source rectangle: with u from 0.5
        // to 1, a left border of 16 on a texture 64 wide ends at 0.5 + 0.25 = 0.75.
        const float us[4] = {uLeft, uLeft + BorderFraction(leftBorder, width),
                             uRight - BorderFraction(rightBorder, width), uRight};
        // The signs are the reverse of those in RenderGUIElement because y grows downwards. For
        // yTop 0, yBottom 100, a bottom border of 10 and a top border of 20, the rows are 100, 90,
        // 20, 0.
        const float ys[4] = {yBottom, yBottom - float(bottomBorder), yTop + float(topBorder), yTop};
        const float vs[4] = {vLow, vLow + BorderFraction(bottomBorder, height),
                             vHigh - BorderFraction(topBorder, height), vHigh};
        FillNineSlice(vertices, indices, xs, us, ys, vs, color);
        vbo.ReleaseChunk(kNineSliceVertexCount, kNineSliceIndexCount);
        triangleCount = kNineSliceTriangleCount;
    }

    Orvex::Material* drawMaterial = material != nullptr ? material : guiMaterial;
    if (drawMaterial == nullptr)
        return;
    // These are the material's own properties, so the texture and its scale stay set on a caller's
    // material after the draw.
    Glimmer::PropertySheet& sheet = drawMaterial->GetProperties();
    drawMaterial->SetPropertiesDirty();
    const FastPropertyName mainTexture("_MainTex");
    sheet.SetTexture(mainTexture, texture);
    if (NeedsNonPowerOfTwoScale(*texture, texture->GetDataWidth(), texture->GetDataHeight()))
        ApplyNonPowerOfTwoScale(sheet, mainTexture, *texture);
    else
    {
        const Glimmer::PropertySheet::TexEnvProperty* entry = sheet.FindTexEnvEntry(mainTexture);
        if (entry != nullptr && entry->scaleOffsetValue != nullptr)
        {
            const Vector2f uvScale = texture->GetUVScale();
            *entry->scaleOffsetValue = Vector4f(uvScale.x, uvScale.y, 0.0F, 0.0F);
        }
    }
    for (int pass = 0; pass < drawMaterial->GetPassCount(); ++pass)
    {
        if (const ChannelBinding* binding = drawMaterial->SetPass(pass))
            vbo.DrawChunk(*binding, triangleCount);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const ColorRGBA32& color, Orvex::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0F, 0.0F, 1.0F, 1.0F), leftBorder, rightBorder, topBorder, bottomBorder,
                   color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Orvex::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0F, 0.0F, 1.0F, 1.0F), 0, 0, 0, 0, color, material);
}
