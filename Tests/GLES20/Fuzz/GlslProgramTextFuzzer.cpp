// The input is a program text as a shader asset carries it. It goes through
// the prefix test and program creation on the null device set to the OpenGL
// ES 1.1 kind (which makes no "!!GLES" program), then, behind the prefix,
// through the splitter and the fog patch of each mode.

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/opengles20/GlslTextGLES20.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
GfxDeviceNull* gDevice = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDevice = new GfxDeviceNull();
    gDevice->SetRendererForTests(kGfxRendererOpenGLES);
    SetGfxDevice(gDevice);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    IsGpuProgramTextSupported(text);
    ShaderErrors errors;
    Glimmer::GpuProgram variant(text, errors);
    if (variant.GetGpuProgram() != nullptr)
        __builtin_trap();

    const std::string source = ClassifyGpuProgramText(text) == kGpuProgramTextGLES ? text.substr(6) : text;
    std::string remainder;
    ExtractPreprocessorBlock("VERTEX", source, remainder);
    ExtractPreprocessorBlock("", source, remainder);
    std::string vertex;
    std::string fragment;
    SplitGlslProgramText(source, vertex, fragment);
    for (int mode = 1; mode <= 3; ++mode)
    {
        std::string patchedVertex = vertex;
        std::string patchedFragment = fragment;
        PatchGlslForFog(patchedVertex, patchedFragment, mode);
    }
    return 0;
}
