#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

namespace Glimmer
{
class PropertySheet;
class SubShader;

// Render paths, in the order of their path-mask bits.
enum RenderPath
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmaps = 1,
    kRenderPathForward = 2,
    kRenderPathPrepass = 3,
    kRenderPathCount = 4,
};

// A shader as the renderer uses it: its subshaders in source order followed
// by those of its fallback, pruned to what the device can run, the active
// subshader of each render path, the render queue and the default property
// values. Owned by its Shader asset (or by the process for the error
// shader). Main thread only.
class IntShader
{
public:
    // No subshaders, queue 2000, LOD limit -1 (the global maximum).
    IntShader();
    // Releases the default properties and destroys the subshaders.
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // A new sheet copied from the defaults; the caller owns its reference.
    PropertySheet* MakeProperties() const;
    // Appends copies of the fallback shader's subshaders (found by name,
    // parsed first when needed) and remembers that shader; prints a line
    // when it is not found.
    void ResolveFallback();
    // Finds the dependency shaders (printing a line for each one missing),
    // then drops the subshaders the device cannot run, from the last to the
    // first, and computes the channels of those left.
    void ResolveDependencies(ShaderErrors& errors);
    // Light modes, path masks, active subshaders, render queue ("QUEUE" of
    // the first subshader) and ignore-projector flag.
    void PostLoad();
    // The value id of a tag of the first subshader only, or of the first
    // subshader that has it; -1 when absent.
    int GetTag(int name, bool firstSubShaderOnly) const;

    // Takes ownership.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    const std::vector<SubShader*>& GetSubShaders() const { return m_SubShaders; }
    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[size_t(index)]; }
    // -1 when no subshader serves the path.
    int GetActiveSubShaderIndex(int path) const { return m_ActiveSubShader[path]; }
    int GetRenderQueue() const { return m_RenderQueue; }
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector != 0; }
    PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    // Takes over the caller's reference.
    void SetDefaultProperties(PropertySheet* sheet);
    const std::string& GetFallbackName() const { return m_FallbackName; }
    void SetFallbackName(const std::string& name) { m_FallbackName = name; }
    std::vector<std::pair<std::string, std::string>>& GetDependencies() { return m_Dependencies; }
    std::vector<InstanceID>& GetDependencyShaders() { return m_DependencyShaders; }
    const std::vector<InstanceID>& GetDependencyShaders() const { return m_DependencyShaders; }

private:
    std::vector<SubShader*> m_SubShaders;
    int m_ActiveSubShader[kRenderPathCount] = {-1, -1, -1, -1};
    int m_RenderQueue = 2000;
    int m_LOD = -1;
    UInt8 m_IgnoreProjector = 0;
    PropertySheet* m_DefaultProperties = nullptr;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies;
    std::vector<InstanceID> m_DependencyShaders;
};

// Decodes a render queue: "BACKGROUND" 1000, "GEOMETRY" 2000, "ALPHATEST"
// 2450, "TRANSPARENT" 3000, "OVERLAY" 4000 (any case), tried in that order,
// alone or followed by a signed decimal offset (the rest is ignored); a name
// followed by anything else than a number does not match. The sum saturates
// at the int range. False when nothing matches (queue untouched).
bool ParseRenderQueue(const std::string& text, int& queue);
} // namespace Glimmer
