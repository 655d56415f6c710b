#include "Runtime/Filters/Misc/FiltersMiscRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Misc/DynamicFontNull.h"
#include "Runtime/Filters/Misc/Font.h"

void RegisterFiltersMiscClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDFont, &Font::RegisterClass, nullptr, nullptr);
    // This platform renders no glyphs of its own.
    SetGlyphRasterizer(&DynamicFontNull::Get());
}
