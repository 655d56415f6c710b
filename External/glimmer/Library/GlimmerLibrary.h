#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Set-up and tear-down of the shader library's process-wide state: the
// global property sheet, the default texture environments of each dimension,
// the maximum shader LOD, and the name, tag and keyword tables. Main thread
// only.

struct BuiltinShaderParams;

namespace Glimmer
{
class PropertySheet;
class TexEnv;

// Where the library reaches the texture classes, which are built on top of
// it. Empty slots read as "no texture" (0).
struct GlimmerSeams
{
    // The texture ID of the built-in default texture of a dimension (1 to 5).
    TextureID (*getBuiltinDefaultTextureID)(int dimension) = nullptr;
};
GlimmerSeams& GetGlimmerSeams();

// Idempotent: maximum shader LOD 2147483647, an empty global sheet and the
// six default environments (dimension and declared dimension 0 to 5, no
// texture); also fills the device seams this library serves.
void InitializeGlimmer();
// Releases the global sheet, deletes the default environments and frees the
// property-name, tag and keyword tables.
void CleanupGlimmer();
bool IsGlimmerInitialized();

// The global sheet (null before InitializeGlimmer).
PropertySheet* GetGlobalProperties();
// The default environment of dimension 0 to 5 (null before InitializeGlimmer
// or outside 0 to 5).
TexEnv* GetDefaultTexEnv(int dimension);
int& GetGlobalMaximumShaderLOD();

// The device's built-in parameter values, or null when no device is
// installed.
BuiltinShaderParams* GetBuiltinParams();

// Fills the device seams this library serves (sheet lookups, texture-unit
// set-up, the global sheet, built-in texture environments) and the engine's
// shader-property start-up step. Idempotent.
void RegisterGlimmer();
} // namespace Glimmer
