// Feeds arbitrary bytes as a GPU program text to the support test and to
// program creation on the null device (at renderer kinds 4, 7 and 8), as an
// extension list and name to the whole-word search, and as uniform names to a
// parameter record. Any crash, hang or out-of-bounds access is a fault.

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderErrors.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GfxDeviceNull device;
    SetGfxDevice(&device);
    if (size == 0)
        return 0;
    const int kinds[] = {kGfxRendererNull, kGfxRendererOpenGLES, kGfxRendererOpenGLES20Mobile};
    device.SetRendererForTests(kinds[data[0] % 3]);
    // The text is not NUL-terminated data: it may hold NULs anywhere.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    IsGpuProgramTextSupported(text);
    ShaderErrors errors;
    Glimmer::GpuProgram variant;
    delete device.CreateGpuProgram(&variant, text, errors);

    // List and name: the halves around the first NUL (a missing NUL leaves
    // the name empty).
    const std::string list(text.c_str());
    const std::string name = list.size() < text.size() ? std::string(text.c_str() + list.size() + 1) : std::string();
    FindGLExtension(list.c_str(), name.c_str());

    // Uniform names: the text's NUL-separated pieces, as vectors and matrices.
    GpuProgramParameters params;
    int location = 0;
    for (size_t start = 0; start < text.size(); start += std::string(text.c_str() + start).size() + 1)
    {
        const char* piece = text.c_str() + start;
        if ((location & 1) == 0)
            params.AddVectorParam(location, 4, piece);
        else
            params.AddMatrixParam(location, piece, 4, 4);
        params.FindVectorParam(FastPropertyName(piece));
        ++location;
    }
    params.GetValueParams();
    return 0;
}
