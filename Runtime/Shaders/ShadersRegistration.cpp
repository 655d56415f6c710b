/*
 * Registers the shader and material classes and fills the engine's seams with their functions, so
 * code holding only the seams can create the default shader, reload shaders and release materials;
 * nothing is created or released at this point.
 */
#include "Runtime/Shaders/ShadersRegistration.h"

#include "External/glimmer/Library/GrabTextures.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

void RegisterShadersClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDShader, &Shader::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDMaterial, &Orvex::Material::RegisterClass, nullptr, nullptr);
    EngineSeams& seams = GetEngineSeams();
    seams.createDefaultShader = [] { Shader::GetDefault(); };
    seams.resetShaderPropertyState = Glimmer::ForgetGrabTextures;
    seams.releaseShaderPropertySystem = Shader::Cleanup;
    seams.reloadAllShaders = Shader::ReloadAllShaders;
    seams.releaseMaterials = Orvex::Material::ReleaseAllMaterials;
}
