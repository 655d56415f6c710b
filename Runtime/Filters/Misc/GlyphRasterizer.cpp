/*
 * Keeps the process-wide glyph rasterizer as an unowned pointer and falls back to DynamicFontNull
 * while it is null.
 */
#include "Runtime/Filters/Misc/GlyphRasterizer.h"

#include "Runtime/Filters/Misc/DynamicFontNull.h"

namespace
{
GlyphRasterizer* gRasterizer = nullptr;
} // namespace

GlyphRasterizer& GetGlyphRasterizer()
{
    if (gRasterizer == nullptr)
        return DynamicFontNull::Get();
    return *gRasterizer;
}

void SetGlyphRasterizer(GlyphRasterizer* rasterizer)
{
    gRasterizer = rasterizer;
}
