#pragma once

// The built-in shader parameters: values that shaders read and no material
// sets (lights, camera, time, fog, lightmaps, shadows, default textures and
// the uniforms that stand in for fixed-function state on OpenGL ES 2.0). Their
// names are fixed tables; their values live in the device base. A shader
// property name that matches a built-in name gets an ID carrying the table in
// its two top bits (FastPropertyName).

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

namespace Glimmer
{
class TexEnv;
}

enum
{
    // GL-state matrices: computed by the device before each draw, never
    // stored; only GPU programs registering their uniforms recognise them.
    kShaderInstanceMatCount = 16,
    kShaderVecCount = 96,
    kShaderMatCount = 12,
    kShaderTexEnvCount = 14,
};

// Indices of the vector table the device base writes itself.
enum
{
    kShaderVecLightPosition0 = 4,
    kShaderVecScale = 40,
    // Texel sizes: built-in texture k (0 to 11) at 63 + k, textures 12 and
    // 13 at 77 and 78; 75 and 76 belong to textures outside the table.
    kShaderVecFirstTexelSize = 63,
    kShaderVecDitherMaskTexelSize = 77,
    kShaderVecRandomRotationTexelSize = 78,
};

// One entry of a built-in matrix table: where a bound program wants a
// GL-state matrix. Location -1 means not used.
struct BuiltinMatrixParam
{
    int location = -1;
    UInt16 rows = 0;
    UInt16 cols = 0;
};

// The values of the built-in parameters, held in the device base.
struct BuiltinShaderParams
{
    // All zero except the first component of the four light positions,
    // which is 1.
    BuiltinShaderParams();
    // Destroys the texture environments through the shader library's seam.
    ~BuiltinShaderParams();
    BuiltinShaderParams(const BuiltinShaderParams&) = delete;
    BuiltinShaderParams& operator=(const BuiltinShaderParams&) = delete;

    Vector4f vectors[kShaderVecCount];
    Matrix4x4f matrices[kShaderMatCount];
    // Made with the device when the shader library has registered
    // (GfxDeviceSeams::createTexEnv), or when it starts later; the built-in
    // textures bind into them.
    Glimmer::TexEnv* texEnvs[kShaderTexEnvCount] = {};
};

// Names of an index; null outside the table.
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinOtherMatrixParamName(int index);
const char* GetBuiltinTexParamName(int index);

// Index of a name (aliases included). The out index is written only when the
// name is found and may be null. "Matrix" is the 16 GL-state matrices,
// "OtherMatrix" the 12 built-in matrices.
bool IsBuiltinMatrixParamName(const char* name, int* outIndex = nullptr);
bool IsBuiltinVectorParamName(const char* name, int* outIndex = nullptr);
bool IsBuiltinOtherMatrixParamName(const char* name, int* outIndex = nullptr);
bool IsBuiltinTexParamName(const char* name, int* outIndex = nullptr);

// Builds the four sorted lookup lists (once; lookups build them when
// needed); Cleanup frees them. Main thread only.
void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();
