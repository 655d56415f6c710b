#pragma once

#include "Runtime/BaseClasses/PPtr.h"

namespace Orvex
{
class Material;
}

// A process-wide material over one of the engine's built-in shaders, made on
// demand with hide flags 13 (not saved, not shown, not editable). Held by
// reference: when it is destroyed (with every object at shutdown, or by a
// test) the next MakeIfMissing makes it again. Main thread only.
class BuiltinShaderMaterial
{
public:
    // shaderName: a literal, the built-in resource's file name.
    explicit BuiltinShaderMaterial(const char* shaderName) : m_ShaderName(shaderName) {}

    // Makes the material when it is missing and the shader can be had (a
    // missing shader is asked for again on the next call).
    void MakeIfMissing();
    // Null while it could not be made.
    Orvex::Material* Get() const;

private:
    const char* m_ShaderName;
    PPtr<Orvex::Material> m_Material;
};
