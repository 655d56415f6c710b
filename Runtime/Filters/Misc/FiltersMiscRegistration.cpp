/*
 * Gives the class registry the registration callbacks of the font and the two renderers, plus
 * class-initialise callbacks for the renderers, and then installs the process-wide null
 * rasterizer, which the Font code reaches through GetGlyphRasterizer to attach, set up and render.
 */
#include "Runtime/Filters/Misc/FiltersMiscRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Misc/DynamicFontNull.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"

void RegisterFiltersMiscClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDFont, &Font::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDTrailRenderer, &TrailRenderer::RegisterClass,
                                     &TrailRenderer::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDLineRenderer, &LineRenderer::RegisterClass, &LineRenderer::InitializeClass,
                                     nullptr);
    // This platform renders no glyphs of its own.
    SetGlyphRasterizer(&DynamicFontNull::Get());
}
