/*
 * Owns the shader library's process-wide state and connects the library to the graphics device and
 * the engine. RegisterGlimmer only fills hooks, one of which makes the engine's start-up call
 * InitializeGlimmer; that in turn registers again, so either may run first. InitializeGlimmer can
 * be called repeatedly, with the global sheet's pointer marking whether the main state exists.
 * CleanupGlimmer clears that pointer, which lets a later call build the sheet and default
 * environments anew.
 */
#include "External/glimmer/Library/GlimmerLibrary.h"

#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Misc/EngineSeams.h"

#include <climits>
#include <type_traits>

namespace Glimmer
{
namespace
{
PropertySheet* gGlobalProperties = nullptr;
// Indexed by dimension; the extra slot makes kTexDimAny itself a valid index.
TexEnv* gDefaultTexEnvs[kTexDimAny + 1] = {};
int gMaximumShaderLOD = INT_MAX;
bool gStartupNamesInterned = false;

// Names the engine's units keep in process-wide variables, interned once at
// start-up in this order.
const char* const kStartupPropertyNames[] = {
    "_GrabTexture",
    "_Cutoff",
    "_MainTex",
    "_maxDistanceSqr",
    "_CameraPosition",
    "_WaveAndDistance",
    "_WavingTint",
    "_CameraRight",
    "_CameraUp",
    "_Control",
    "_Wind",
    "_TerrainTreeLightDirections0",
    "_TerrainTreeLightDirections1",
    "_TerrainTreeLightDirections2",
    "_TerrainTreeLightDirections3",
    "_TerrainTreeLightColors0",
    "_TerrainTreeLightColors1",
    "_TerrainTreeLightColors2",
    "_TerrainTreeLightColors3",
};

// Turns the bare integer IDs that pass through the device hooks back into the name type
// PropertySheet expects. No lookup takes place, so the ID must come from an already interned name.
FastPropertyName MakeName(int id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

TexEnv* CreateBuiltinTexEnv()
{
    return new TexEnv();
}

void DestroyBuiltinTexEnv(TexEnv* env)
{
    // An environment may sit in the user list of the texture it shows, so it leaves that list
    // before its memory is freed.
    env->Unlink();
    delete env;
}

float GetSheetFloat(const PropertySheet* sheet, int id)
{
    return PropertySheet::GetFloat(sheet, MakeName(id));
}

Vector4f GetSheetVector(const PropertySheet* sheet, int id)
{
    return PropertySheet::GetVector(sheet, MakeName(id));
}

Matrix4x4f GetSheetMatrix(const PropertySheet* sheet, int id)
{
    return PropertySheet::GetMatrix(sheet, MakeName(id));
}

TexEnv* GetSheetTexEnv(const PropertySheet* sheet, int id, TextureDimension dimension)
{
    return PropertySheet::GetTexEnv(sheet, MakeName(id), dimension);
}

void PrepareTexEnvData(TexEnv* env, int id, const PropertySheet* sheet, TexEnvData& data)
{
    env->PrepareData(id, sheet, data);
}

// A hook is written only when it holds something else. Every Shader, also
// those the loading thread makes, initialises the library: once the hooks
// are in place that reads them as the main thread does and writes nothing.
template <class Function> void InstallHook(Function& slot, std::type_identity_t<Function> function)
{
    // Function is deduced from the slot alone; type_identity_t keeps the second argument out of
    // deduction, so it simply converts to the slot's type.
    if (slot != function)
        slot = function;
}
} // namespace

GlimmerSeams& GetGlimmerSeams()
{
    // Created on first use with every slot null; the classes built on top fill in what they
    // provide.
    static GlimmerSeams seams;
    return seams;
}

void RegisterGlimmer()
{
    GfxDeviceSeams& device = GetGfxDeviceSeams();
    InstallHook(device.getSheetFloat, &GetSheetFloat);
    InstallHook(device.getSheetVector, &GetSheetVector);
    InstallHook(device.getSheetMatrix, &GetSheetMatrix);
    InstallHook(device.getSheetTexEnv, &GetSheetTexEnv);
    InstallHook(device.prepareTexEnvData, &PrepareTexEnvData);
    InstallHook(device.applyTexEnvData, &ApplyTexEnvData);
    InstallHook(device.getGlobalSheet, &GetGlobalProperties);
    InstallHook(device.createTexEnv, &CreateBuiltinTexEnv);
    InstallHook(device.destroyTexEnv, &DestroyBuiltinTexEnv);
    InstallHook(GetEngineSeams().initializeShaderPropertySystem, &InitializeGlimmer);
}

void InitializeGlimmer()
{
    // Runs on every call, ahead of the early return below, so the hooks are in place even when the
    // rest is already set up.
    RegisterGlimmer();
    if (!gStartupNamesInterned)
    {
        // Interning has its own flag, separate from the global sheet, so repeated calls skip it.
        gStartupNamesInterned = true;
        FastPropertyName name;
        for (const char* text : kStartupPropertyNames)
            name.Init(text);
    }
    // Placed before the early return because the device may arrive after the library was first
    // initialised: a later call then still fills its environments. Only empty slots are filled, so
    // existing ones are kept.
    if (BuiltinShaderParams* builtins = GetBuiltinParams())
        for (TexEnv*& env : builtins->texEnvs)
            if (env == nullptr)
                env = CreateBuiltinTexEnv();
    if (gGlobalProperties != nullptr)
        return;
    // Reached only when the sheet is being built, so a limit set through GetGlobalMaximumShaderLOD
    // survives further calls to this function.
    gMaximumShaderLOD = INT_MAX;
    gGlobalProperties = new PropertySheet();
    // The bound is inclusive to match the array: with kTexDimAny at 5, it makes six environments,
    // 0 to 5.
    for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
    {
        ParserTexEnv parsed;
        parsed.dimension = dimension;
        gDefaultTexEnvs[dimension] = new TexEnv(parsed);
    }
}

void CleanupGlimmer()
{
    if (gGlobalProperties != nullptr)
    {
        // The sheet and the environments go first, while the name, tag and keyword tables still
        // exist.
        gGlobalProperties->Release();
        gGlobalProperties = nullptr;
    }
    for (TexEnv*& env : gDefaultTexEnvs)
    {
        // Unlink needs an object, whereas delete accepts null, so only the former is guarded. This
        // also lets the loop run when nothing was ever initialised.
        if (env != nullptr)
            env->Unlink();
        delete env;
        // With the slot cleared, GetDefaultTexEnv answers null instead of a dangling pointer.
        env = nullptr;
    }
    FreePropertyNames();
    FreeShaderTags();
    FreeShaderKeywords();
}

bool IsGlimmerInitialized()
{
    return gGlobalProperties != nullptr;
}

PropertySheet* GetGlobalProperties()
{
    return gGlobalProperties;
}

TexEnv* GetDefaultTexEnv(int dimension)
{
    // Both ends are checked because the caller's number indexes the array directly: 5 gives the
    // last slot, while -1 and 6 give null.
    return dimension >= 0 && dimension <= kTexDimAny ? gDefaultTexEnvs[dimension] : nullptr;
}

// Returns a reference, so callers both read and set the limit through it.
int& GetGlobalMaximumShaderLOD()
{
    return gMaximumShaderLOD;
}

BuiltinShaderParams* GetBuiltinParams()
{
    // Asks for the current device on each call and keeps no copy, so a device installed later is
    // picked up.
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}
} // namespace Glimmer
