#include "Runtime/Filters/Misc/DynamicFontNull.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The message names the null rasterizer's own source and line, as every
// platform's rasterizer reports its own.
const char kDynamicFontNullSource[] = "Runtime/Filters/Misc/DynamicFontNull";
const int kSetupLine = 24;
} // namespace

void DynamicFontNull::Setup(Font&)
{
    LogMessage("Dynamic Font Rendering is not supported on this platform!", 0, kDynamicFontNullSource, kSetupLine,
               kLogEngineError, 0, 0);
}

DynamicFontNull& DynamicFontNull::Get()
{
    static DynamicFontNull rasterizer;
    return rasterizer;
}
