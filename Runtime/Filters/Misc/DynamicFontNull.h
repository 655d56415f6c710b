#pragma once

#include "Runtime/Filters/Misc/GlyphRasterizer.h"

// The glyph rasterizer of a platform without font rendering: it has no
// glyphs, so dynamic fonts draw nothing and advance by 0; setting a dynamic
// font up says that the platform cannot render it.
class DynamicFontNull : public GlyphRasterizer
{
public:
    void Attach(Font&) override {}
    void Detach(Font&) override {}
    // Logs "Dynamic Font Rendering is not supported on this platform!" as an
    // error.
    void Setup(Font& font) override;
    bool HasGlyph(Font&, unsigned) override { return false; }
    const UInt8* RenderGlyph(Font&, int&, int&, int&, Rectf&, float&, unsigned, int, unsigned) override
    {
        return nullptr;
    }

    // The process-wide instance.
    static DynamicFontNull& Get();
};
