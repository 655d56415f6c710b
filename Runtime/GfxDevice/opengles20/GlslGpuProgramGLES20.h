#pragma once

#include "Runtime/GfxDevice/GpuProgramGL.h"

#include <string>

class ShaderErrors;
struct GfxFogParams;
namespace Glimmer
{
class GpuProgram;
class PropertySheet;
} // namespace Glimmer

// A program written as one "!!GLES" text holding both stages, linked with the
// fixed attribute locations and with its samplers on consecutive texture
// units. Index 0 of the per-fog-mode arrays is the program as written; 1 to
// 3 are its fog variants (linear, exp, exp2), patched and linked on first
// use. The owner (the shader's program variant) keeps one parameter record
// per fog mode and the channel binding. GL objects are made and deleted on
// the main thread with the OpenGL ES 2.0 device installed.
class GlslGpuProgramGLES20 : public GpuProgramGL
{
public:
    enum
    {
        kFogModes = 4,
    };

    // source: the text behind the "!!GLES" prefix. Built only when the
    // device has GLSL and the text is not empty; a failed build leaves the
    // program without a GL program and not supported.
    GlslGpuProgramGLES20(const std::string& source, Glimmer::GpuProgram& owner);
    // Deletes every GL program and shader of the four modes that exists.
    ~GlslGpuProgramGLES20() override;

    void ReservedOperation() override;

    Glimmer::GpuProgram& GetOwner() const { return m_Owner; }
    const std::string& GetVertexText() const { return m_VertexText; }
    const std::string& GetFragmentText() const { return m_FragmentText; }
    int GetFogColorLocation(int fogMode) const { return m_FogColorLocations[fogMode]; }
    int GetFogParamsLocation(int fogMode) const { return m_FogParamsLocations[fogMode]; }
    bool HasFogVariantFailed(int fogMode) const { return m_FogFailed[fogMode]; }

    // The index of the program to draw with for fogMode: the mode when its
    // variant exists or can be made now, else 0. A variant that failed once
    // is never attempted again.
    int GetFogVariant(int fogMode);

private:
    bool Build(const std::string& source);
    bool BuildFogVariant(int fogMode);
    void DeleteVariant(int fogMode);

    Glimmer::GpuProgram& m_Owner;
    UInt32 m_VertexShaders[kFogModes] = {};
    UInt32 m_FragmentShaders[kFogModes] = {};
    int m_FogColorLocations[kFogModes] = {-1, -1, -1, -1};
    int m_FogParamsLocations[kFogModes] = {-1, -1, -1, -1};
    bool m_FogFailed[kFogModes] = {};
    // The split texts, kept for the fog variants (empty until linked).
    std::string m_VertexText;
    std::string m_FragmentText;
};

// Selects the variant of program for the device's fog mode, binds it through
// the device, uploads its parameters and textures from sheet and, for a fog
// variant, the fog colour and parameters. The variant index used; 0 without
// a GL program.
int ApplyGlslProgram(GlslGpuProgramGLES20& program, const Glimmer::PropertySheet* sheet);
// The fog parameters vector of fog: (density / sqrt(ln 2), density / ln 2,
// -k, end * k) for linear fog with k = 1 / (end - start), 0 when the range is
// at most 0.0001; the last two 0 for the other modes. z * distance + w is the
// linear fog factor.
void ComputeFogParams(const GfxFogParams& fog, float out[4]);
// program.GetFogVariant(fogMode); 0 for a mode of 0 or less.
int GetFogVariantProgram(GlslGpuProgramGLES20& program, int fogMode);

// The "!!GLES" factory of the device seams: the program of source for owner
// (not supported when its build failed).
GpuProgram* CreateGlslGpuProgramGLES20(const std::string& source, Glimmer::GpuProgram& owner, ShaderErrors& errors);
// Fills the factory slot of the device seams.
void RegisterGlslGpuProgramsGLES20();
