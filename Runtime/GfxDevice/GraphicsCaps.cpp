/*
 * Holds the process-wide capability record with its starting values, and two helpers that work
 * from plain arguments: an extension search and a video memory estimate.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Math/MathUtility.h"

#include <algorithm>
#include <cstring>

GraphicsCaps::GraphicsCaps()
{
    for (int format = 0; format < kGraphicsCapsTextureFormatCount; ++format)
        supportsTextureFormat[format] = format <= 12;
    for (int format = 0; format < kGraphicsCapsRenderTextureFormatCount; ++format)
        supportsRenderTextureFormat[format] = format == 7 || format == 9;
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

bool FindGLExtension(const char* extensions, const char* name)
{
    // A name with a space could match across two neighbouring extensions, so it is refused.
    if (extensions == nullptr || name == nullptr || *name == '\0' || strchr(name, ' ') != nullptr)
        return false;
    const size_t length = strlen(name);
    // Only whole words count: in "GL_a_b GL_a" the first hit for "GL_a" is followed by an
    // underscore, so the search goes on to the second.
    for (const char* found = strstr(extensions, name); found != nullptr; found = strstr(found + 1, name))
    {
        const bool startsWord = found == extensions || found[-1] == ' ';
        const char after = found[length];
        if (startsWord && (after == '\0' || after == ' '))
            return true;
    }
    return false;
}

int EstimateVideoMemoryMB(int physicalMemoryMB)
{
    if (physicalMemoryMB <= 0)
        return 0;
    const unsigned memory = unsigned(physicalMemoryMB);
    const unsigned power = NextPowerOfTwo(memory);
    const unsigned headroom = power - memory;
    // With 4096 as the power, 3000 gives min(1024, 1096) = 1024, and 4000 gives max(96, 250) =
    // 250.
    return int(std::max(std::min(power / 4, headroom), memory / 16));
}
