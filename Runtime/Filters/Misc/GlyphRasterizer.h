#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Rect.h"

class Font;

// What a dynamic font renders its glyphs through. One process-wide
// rasterizer; the player installs the null one (DynamicFontNull), tests
// install their own. Main thread only.
class GlyphRasterizer
{
public:
    virtual ~GlyphRasterizer() = default;

    // At the end of a font's construction and at the start of its
    // destruction.
    virtual void Attach(Font& font) = 0;
    virtual void Detach(Font& font) = 0;
    // A dynamic font was loaded.
    virtual void Setup(Font& font) = 0;
    virtual bool HasGlyph(Font& font, unsigned code) = 0;
    // An 8-bit coverage bitmap of width x height pixels, rows pitch bytes
    // apart, owned by the rasterizer and valid until its next call; with the
    // glyph's quad relative to the pen and its advance. Null when it has no
    // image; the outputs may then be left untouched.
    virtual const UInt8* RenderGlyph(Font& font, int& width, int& height, int& pitch, Rectf& vert, float& advance,
                                     unsigned code, int size, unsigned style) = 0;
};

// The installed rasterizer; the null rasterizer until another is installed.
GlyphRasterizer& GetGlyphRasterizer();
// Installs a rasterizer (not owned; null installs the null rasterizer).
void SetGlyphRasterizer(GlyphRasterizer* rasterizer);
