/*
 * Looks up a built-in shader by name and wraps it in a material only while none is alive, so
 * repeated calls cost little and a failed lookup leaves null for another try.
 */
#include "Runtime/Camera/BuiltinShaderMaterial.h"

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr int kBuiltinMaterialHideFlags = 13;
}

void BuiltinShaderMaterial::MakeIfMissing()
{
    if (Get() != nullptr)
        return;
    Shader* shader = ObjectAsClass<Shader>(GetBuiltinResourceManager().GetResource(kClassIDShader, m_ShaderName));
    if (shader == nullptr)
        return;
    m_Material = Orvex::Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
}

Orvex::Material* BuiltinShaderMaterial::Get() const
{
    return m_Material;
}
