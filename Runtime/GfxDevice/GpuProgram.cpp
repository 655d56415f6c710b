/*
 * Decides by its prefix what becomes of a program text. One classifier serves both the support
 * query and the creation, but they treat its answer differently: error markers, empty and
 * unrecognized texts pass the query and are only reported when creation turns them into null.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <cstring>

GpuProgram::GpuProgram() = default;

GpuProgram::~GpuProgram() = default;

GpuProgramTextKind ClassifyGpuProgramText(const std::string& text)
{
    static const char* const kForeignPrefixes[] = {
        "!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL",  "vs_1_1",
        "vs_2_0",     "vs_3_0",         "ps_2_0",     "ps_3_0",         "vs_dx11", "ps_dx11",
        "vs_360",     "ps_360",         "sce_vp_rsx", "sce_fp_rsx",     "agal_vs", "agal_ps",
    };
    // A text shorter than the prefix compares unequal, so no length check is needed.
    const auto startsWith = [&text](const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; };
    for (const char* prefix : kForeignPrefixes)
        if (startsWith(prefix))
            return kGpuProgramTextForeign;
    if (startsWith("!!GLES"))
        return kGpuProgramTextGLES;
    if (startsWith("!!ATIfs1.0"))
        return kGpuProgramTextATIfs;
    // The whole text must match; "!!error" with anything after it ends up as unrecognized.
    if (text == "!!error")
        return kGpuProgramTextErrorMarker;
    if (text.empty())
        return kGpuProgramTextEmpty;
    return kGpuProgramTextUnrecognized;
}

namespace
{
void PrintATIfsNotSupported()
{
    PrintConsole("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
}
} // namespace

bool IsGpuProgramTextSupported(const std::string& text)
{
    const int renderer = GetGfxDevice().GetRenderer();
    // Answered before classifying, so the no-op device also accepts foreign texts and prints
    // nothing for ATIfs ones.
    if (renderer == kGfxRendererNull)
        return true;
    switch (ClassifyGpuProgramText(text))
    {
    case kGpuProgramTextForeign:
        return false;
    case kGpuProgramTextGLES:
        return RendererRunsGLES20Programs(renderer);
    case kGpuProgramTextATIfs:
        PrintATIfsNotSupported();
        return false;
    default:
        return true;
    }
}

GpuProgram* CreateGpuProgramForRenderer(int renderer, Glimmer::GpuProgram* variant, const std::string& text,
                                        ShaderErrors& errors)
{
    switch (ClassifyGpuProgramText(text))
    {
    case kGpuProgramTextForeign:
        return nullptr;
    case kGpuProgramTextGLES:
    {
        GpuProgram* (*create)(const std::string&, Glimmer::GpuProgram&, ShaderErrors&) =
            GetGfxDeviceSeams().createGLESProgram;
        // An unset seam, a null variant or another renderer kind gives null without any message;
        // variant is tested because the builder takes it by reference.
        if (!RendererRunsGLES20Programs(renderer) || create == nullptr || variant == nullptr)
            return nullptr;
        // Drops the six characters of "!!GLES", so the builder gets only what follows them.
        return create(text.substr(6), *variant, errors);
    }
    case kGpuProgramTextATIfs:
        PrintATIfsNotSupported();
        return nullptr;
    case kGpuProgramTextErrorMarker:
        PrintConsole("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    case kGpuProgramTextEmpty:
        errors.Add("Empty program string", -1);
        return nullptr;
    case kGpuProgramTextUnrecognized:
        // Quotes at most ten characters, as the text may be a whole shader.
        errors.Add(Format("Unrecognized program string: %s ...", text.substr(0, 10).c_str()), -1);
        return nullptr;
    }
    return nullptr;
}
