#pragma once

// Seams through which the device layer reaches subsystems built on top of it
// (shaders and materials, meshes and skinning). Each slot is filled by the
// subsystem that owns the work when it registers; an empty slot means the
// work is not available (sheet values read 0, no GLSL programs are made, no
// mesh is drawn, no skinning kernel runs). Main thread only.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <string>

class GpuProgram;
class Mesh;
class Renderer;
struct BatchInstanceData;
class ShaderErrors;
class VBO;
struct SkinMeshInfo;

namespace Glimmer
{
class GpuProgram;
class PropertySheet;
class TexEnv;
struct TexEnvData;
} // namespace Glimmer

struct GfxDeviceSeams
{
    // Property sheets: values of ordinary (non-built-in) property IDs; the
    // device answers built-in IDs from its own store before asking.
    float (*getSheetFloat)(const Glimmer::PropertySheet* sheet, int nameID) = nullptr;
    Vector4f (*getSheetVector)(const Glimmer::PropertySheet* sheet, int nameID) = nullptr;
    Matrix4x4f (*getSheetMatrix)(const Glimmer::PropertySheet* sheet, int nameID) = nullptr;
    // The texture environment bound to a name, or null.
    Glimmer::TexEnv* (*getSheetTexEnv)(const Glimmer::PropertySheet* sheet, int nameID,
                                       TextureDimension dimension) = nullptr;
    // Fills data for env as bound to the property nameID of sheet.
    void (*prepareTexEnvData)(Glimmer::TexEnv* env, int nameID, const Glimmer::PropertySheet* sheet,
                              Glimmer::TexEnvData& data) = nullptr;
    // Binds and sets up a texture unit from prepared texture-environment data.
    void (*applyTexEnvData)(int unit, const Glimmer::TexEnvData& data) = nullptr;
    // The process-wide sheet of global properties.
    Glimmer::PropertySheet* (*getGlobalSheet)() = nullptr;
    // Make and destroy the device base's built-in texture environments (a
    // device made while these are empty has none).
    Glimmer::TexEnv* (*createTexEnv)() = nullptr;
    void (*destroyTexEnv)(Glimmer::TexEnv* env) = nullptr;

    // Builds the GLSL program of a "!!GLES" text (the text after the prefix)
    // for variant; null when it cannot be made.
    GpuProgram* (*createGLESProgram)(const std::string& source, Glimmer::GpuProgram& variant,
                                     ShaderErrors& errors) = nullptr;

    // Skins one job into its destination (the meshes' CPU skinning).
    void (*deformSkinnedMesh)(SkinMeshInfo& job) = nullptr;

    // Meshes: the mesh's buffer for the channels needed (null when it cannot
    // be drawn with them; the channels it lacks go to outMissingChannels),
    // its sub-mesh count and the draw record of one sub-mesh.
    VBO* (*getMeshVBO)(Mesh& mesh, UInt32 channelsNeeded, UInt32* outMissingChannels) = nullptr;
    int (*getSubMeshCount)(Mesh& mesh) = nullptr;
    SubMeshDrawInfo (*getSubMeshDrawInfo)(Mesh& mesh, int subMeshIndex) = nullptr;
    // Dynamic batching of an interleaved vertex stream: the mesh code's
    // strided transform (packed records of the present channels; see
    // TransformVerticesStrided). Empty: the device's per-channel loop does
    // the same work.
    void (*transformVerticesStrided)(const UInt8* position, const UInt8* normal, const UInt8* color, const UInt8* uv0,
                                     const UInt8* uv1, const UInt8* tangent, UInt8* destination,
                                     const Matrix4x4f& matrix, int count, int stride) = nullptr;

    // Renderers, for the batch collector: a renderer's type byte (1 a mesh
    // renderer), its render operation for one sub-mesh, and the mesh
    // renderer's batch drawing of several instances. Empty: unknown type
    // (never batched), nothing drawn.
    int (*getRendererType)(Renderer& renderer) = nullptr;
    void (*renderRenderer)(Renderer& renderer, int subMeshIndex, const ChannelBinding& channels) = nullptr;
    void (*drawBatchInstances)(const BatchInstanceData* instances, int count, const ChannelBinding& channels) = nullptr;

    // The render loops' vertex-lit flag: while it reads true a device may
    // skip re-applying the texture combiners and sheet it applied last.
    // Empty: never skipped.
    bool (*isVertexLitLoopActive)() = nullptr;
};

// The process-wide slots.
GfxDeviceSeams& GetGfxDeviceSeams();
