#pragma once

// Registers the classes of the shaders area (Shader after TextAsset, Material), fills
// the engine seams the area serves and installs the shader lookup the parser
// uses.
void RegisterShadersClasses();
