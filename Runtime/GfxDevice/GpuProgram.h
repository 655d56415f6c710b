#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>

// A program a device made from one program text of a shader variant. A
// program whose build failed exists but is not supported.
class GpuProgram
{
public:
    enum
    {
        kKindUnknown = -1,
        kKindGLSL = 2,
    };

    GpuProgram();
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // No caller; the GLSL program does nothing here.
    virtual void ReservedOperation() = 0;

    bool IsSupported() const { return !m_NotSupported; }
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }
    int GetKind() const { return m_Kind; }

protected:
    int m_Kind = kKindUnknown;
    bool m_NotSupported = false;
    bool m_SecondFlag = false;
};

// How the device's renderer kind takes a program text, by its prefix.
enum GpuProgramTextKind
{
    // Texts for other graphics APIs: never supported, no program, no message.
    kGpuProgramTextForeign,
    kGpuProgramTextGLES,
    kGpuProgramTextATIfs,
    // Exactly "!!error": the shader compiler's marker of a broken program.
    kGpuProgramTextErrorMarker,
    kGpuProgramTextEmpty,
    kGpuProgramTextUnrecognized,
};

GpuProgramTextKind ClassifyGpuProgramText(const std::string& text);

// Whether renderer kind 8 or 10 (the OpenGL ES 2.0 devices).
inline bool RendererRunsGLES20Programs(int renderer)
{
    return renderer == 8 || renderer == 10;
}

// Whether the installed device can run the text: renderer kind 4 (the no-op
// device) takes every text; otherwise by prefix. "!!ATIfs1.0" prints that
// such programs are no longer supported.
bool IsGpuProgramTextSupported(const std::string& text);

class ShaderErrors;
namespace Glimmer
{
class GpuProgram;
}

// The program a device of the renderer kind makes of text for variant, or
// null (GfxDevice::CreateGpuProgram). "!!GLES" texts are built through the
// GLSL program seam on renderer kinds 8 and 10; "!!error" and "!!ATIfs1.0"
// print a line; an empty or unrecognized text adds an error at line -1.
GpuProgram* CreateGpuProgramForRenderer(int renderer, Glimmer::GpuProgram* variant, const std::string& text,
                                        ShaderErrors& errors);
