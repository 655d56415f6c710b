/*
 * Draws a lens flare as a row of textured quads on the line from the light source through the
 * screen centre, with each quad's image cut out of one shared texture. Render settles the half
 * texel, dims the brightness by fog, writes four vertices per element in list order and issues a
 * single draw. It binds neither texture nor pass, so the caller must have applied both. The half
 * texel outlives a draw and is reset only by AfterLoad.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"

#include <algorithm>
#include <cmath>

namespace
{
// One vertex of a sprite.
using FlareVertex = ColoredTexturedVertex;

// The grid cell (column, row) of a cell size, inset by the half texel.
FlareImageRect GridCell(float originX, float originY, float width, float height, UInt32 column, UInt32 row,
                        const Vector2f& halfTexel)
{
    // The inset keeps texture filtering from blending in the neighbouring cell: width 0.5, column
    // 1 and a half texel of 0.01 give x from 0.51 to 0.99.
    return {originX + width * float(column) + halfTexel.x, originX + width * float(column + 1) - halfTexel.x,
            originY + height * float(row) + halfTexel.y, originY + height * float(row + 1) - halfTexel.y};
}
} // namespace

Flare::Flare(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Flare::~Flare() = default;

void Flare::Reset()
{
    Super::Reset();
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_HalfTexel = Vector2f(-1.0F, -1.0F);
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture;
}

FlareImageRect Flare::GetImageRect(int layout, UInt32 k, const Vector2f& halfTexel)
{
    const float hx = halfTexel.x;
    const float hy = halfTexel.y;
    if (layout == 0)
    {
        // Index 0 must leave here, since k - 1 below is unsigned and would wrap to a huge row.
        if (k == 0)
            return {hx, 1.0F - hx, hy, 0.5F - hy};
        return GridCell(0.0F, 0.5F, 0.5F, 0.25F, (k - 1) & 1u, (k - 1) >> 1, halfTexel);
    }
    if (layout == 1)
    {
        if (k == 0)
            return {0.0F, 1.0F - hx, 0.0F, 0.5F - hy};
        if (k == 1)
            return {0.0F, 0.5F - hx, 0.5F, 0.75F - hy};
        if (k == 2)
            return {0.0F, 0.5F - hx, 0.75F, 1.0F - hy};
        // Index 6 gives column 1 and row 1, so x runs from 0.75 to 1 and y from 0.625 to 0.75
        // before the inset.
        return GridCell(0.5F, 0.5F, 0.25F, 0.125F, (k - 3) & 1u, (k - 3) >> 1, halfTexel);
    }
    // A layout below 0 (only a damaged file holds one) draws the whole
    // texture, as layout 2 does.
    const UInt32 cells = layout >= 2 ? UInt32(layout) - 1u : 1u;
    const float size = 1.0F / float(cells);
    return GridCell(0.0F, 0.0F, size, size, k % cells, k / cells, halfTexel);
}

void Flare::Render(const Vector3f& viewPosition, float brightness, const ColorRGBAf& color,
                   const ChannelBinding& binding)
{
    if (m_HalfTexel.x == -1.0F)
    {
        const Texture* texture = GetTexture();
        // Without a texture the value becomes (0, 0), which no longer matches the -1 marker, so it
        // is not computed again until AfterLoad.
        m_HalfTexel = texture != nullptr ? texture->GetTexelSize() * 0.5F : Vector2f(0.0F, 0.0F);
    }
    const float x0 = viewPosition.x;
    const float y0 = viewPosition.y;
    const float z0 = viewPosition.z;
    // Stands in when the source is almost at the screen centre, where dividing by the length would
    // blow up.
    Vector2f direction(1.0F, 0.0F);
    const float lengthSquared = x0 * x0 + y0 * y0;
    if (lengthSquared > 0.00001F)
    {
        const float length = std::sqrt(lengthSquared);
        direction = Vector2f(x0 / length, y0 / length);
    }
    if (m_UseFog)
    {
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            brightness *= 1.0F - settings->CalculateFogFactor(z0);
    }
    if (m_Elements.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const UInt32 vertexCount = UInt32(m_Elements.size()) * 4u;
    void* chunk = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kColoredTexturedChannelMask, vertexCount, 0, DynamicVBO::kDrawQuads, &chunk, &indices))
        return;

    FlareVertex* out = static_cast<FlareVertex*>(chunk);
    for (const FlareElement& element : m_Elements)
    {
        const FlareImageRect rect = GetImageRect(m_TextureLayout, element.m_ImageIndex, m_HalfTexel);
        // Growing with depth cancels the perspective shrink, so the size on screen does not depend
        // on distance. Size 0.5 at depth 10 gives 0.05, or 0.025 with zoom at brightness 0.5.
        const float half = element.m_Size * z0 * (element.m_Zoom ? 0.01F * brightness : 0.01F);
        float a = half;
        float e = half;
        if (element.m_Rotate)
        {
            // The factor 1.4 is close to the square root of 2, so a turned quad keeps its size;
            // its diagonal, not its edge, lies along the direction.
            a = 1.4F * half * direction.x;
            e = 1.4F * half * direction.y;
        }
        const float t = element.m_Position;
        const Vector3f centre((1.0F - t) * x0, (1.0F - t) * y0, z0);

        ColorRGBAf tint = element.m_Color;
        if (element.m_UseLightColor)
        {
            tint = ColorRGBAf(tint.r * color.r, tint.g * color.g, tint.b * color.b, tint.a * color.a);
            if (element.m_Fade)
                tint *= brightness;
        }
        else
        {
            // Without the light colour the brightness applies whatever m_Fade says.
            tint *= brightness;
        }
        const ColorRGBA32 vertexColor = ColorRGBA32::FromColorRGBAf(tint);

        // The rectangle counts y from the top of the image, hence 1 - y: 0 to 0.5 becomes 1 to
        // 0.5.
        const FlareVertex quad[4] = {
            {Vector3f(centre.x - a, centre.y - e, z0), vertexColor, rect.xMax, 1.0F - rect.yMin},
            {Vector3f(centre.x + e, centre.y - a, z0), vertexColor, rect.xMin, 1.0F - rect.yMin},
            {Vector3f(centre.x + a, centre.y + e, z0), vertexColor, rect.xMin, 1.0F - rect.yMax},
            {Vector3f(centre.x - e, centre.y + a, z0), vertexColor, rect.xMax, 1.0F - rect.yMax},
        };
        out = std::copy(std::begin(quad), std::end(quad), out);
    }
    vbo.ReleaseChunk(vertexCount, 0);
    vbo.DrawChunk(binding, int(m_Elements.size()) * 2);
}

IMPLEMENT_OBJECT_SERIALIZE(Flare)
