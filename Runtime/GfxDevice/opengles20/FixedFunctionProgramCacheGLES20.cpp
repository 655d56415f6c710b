/*
 * Builds GL programs that stand in for fixed-function states and keeps them for reuse. A lookup by
 * state returns the stored program, or makes one from a vertex and a fragment shader that come
 * from two caches of their own, so states that differ in one stage alone can share the other's
 * shader. All three maps keep their entries until ClearFixedFunctionPrograms empties them
 * together, and its caller has to say whether the context was lost.
 */
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"

#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GlslShaderGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include <GLES2/gl2.h>

#include <map>
#include <memory>
#include <string>

namespace
{
struct Caches
{
    // Each map has its own order, and keys that order ranks as equal share one entry. Generated
    // shader text therefore must not depend on state that the matching order ignores.
    std::map<FixedFunctionStateGLES20, std::unique_ptr<FixedFunctionProgramGLES20>, FixedFunctionProgramOrder> programs;
    std::map<FixedFunctionStateGLES20, uint32_t, FixedFunctionVertexShaderOrder> vertexShaders;
    std::map<FixedFunctionStateGLES20, uint32_t, FixedFunctionFragmentShaderOrder> fragmentShaders;
};

// Never destroyed: at exit the context (or a test's recording layer) may be
// gone, and GL names die with their context anyway.
Caches& GetCaches()
{
    static Caches* caches = new Caches;
    return *caches;
}

// The cached shader of key, made, generated and compiled when absent (or 0).
template <class Map>
uint32_t GetShader(Map& cache, const FixedFunctionStateGLES20& key, uint32_t type,
                   std::string (*generate)(const FixedFunctionStateGLES20&))
{
    // A new key is inserted with 0, which marks a shader still to be made.
    uint32_t& shader = cache[key];
    if (shader == 0)
    {
        shader = GetGlesApi().CreateShader(type);
        CompileGlslShader(shader, generate(key).c_str());
    }
    return shader;
}
} // namespace

FixedFunctionProgramGLES20& GetFixedFunctionProgram(const FixedFunctionStateGLES20& key)
{
    Caches& caches = GetCaches();
    std::unique_ptr<FixedFunctionProgramGLES20>& program = caches.programs[key];
    if (program == nullptr)
    {
        const uint32_t vertex = GetShader(caches.vertexShaders, key, GL_VERTEX_SHADER, &GenerateVertexShaderGLES20);
        const uint32_t fragment =
            GetShader(caches.fragmentShaders, key, GL_FRAGMENT_SHADER, &GenerateFragmentShaderGLES20);
        program = std::make_unique<FixedFunctionProgramGLES20>(vertex, fragment);
    }
    // The reference stays valid as other programs are added, but not past
    // ClearFixedFunctionPrograms.
    return *program;
}

void ClearFixedFunctionPrograms(bool contextLost)
{
    Caches& caches = GetCaches();
    const GlesApi& gl = GetGlesApi();
    // After a loss the shader names are dropped without DeleteShader, and each program is told to
    // forget its own before clear destroys it.
    if (contextLost)
        for (auto& [key, program] : caches.programs)
            program->ForgetGLProgram();
    else
    {
        for (const auto& [key, shader] : caches.vertexShaders)
            if (shader != 0)
                gl.DeleteShader(shader);
        for (const auto& [key, shader] : caches.fragmentShaders)
            if (shader != 0)
                gl.DeleteShader(shader);
    }
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
    caches.programs.clear();
}

size_t GetFixedFunctionProgramCount()
{
    return GetCaches().programs.size();
}

size_t GetFixedFunctionVertexShaderCount()
{
    return GetCaches().vertexShaders.size();
}

size_t GetFixedFunctionFragmentShaderCount()
{
    return GetCaches().fragmentShaders.size();
}
