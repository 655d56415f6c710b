/*
 * Draws the sky by placing a camera-centred cube in the world and replacing the projection, then
 * choosing between two drawing paths by the material's pass count. One path streams a quad per
 * face through the dynamic vertex buffer; the other sends the whole cube through immediate mode.
 * Both read the same vertex table. The view matrix is not set here, so the caller must have loaded
 * the camera's view beforehand.
 */
#include "Runtime/Camera/Skybox.h"

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>

namespace
{
// Four vertices per face (x, y, z, u, v): +z, -z, +x, -x, +y, -y.
const float kSkyboxVertices[6][4][5] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
};
// Position and first texture coordinate.
const UInt32 kSkyboxChannelMask = 9;

int GetFirstSubShaderPassCount(Shader* shader)
{
    // A missing shader or runtime form yields 0 passes, and the immediate path then draws nothing.
    Glimmer::IntShader* runtime = shader != nullptr ? shader->GetShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return 0;
    return runtime->GetSubShader(0).GetPassCount();
}

void DrawSixSidedSkybox(GfxDevice& device, Orvex::Material& material, Shader* shader)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (int face = 0; face < 6; ++face)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        if (!vbo.GetChunk(kSkyboxChannelMask, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
            continue;
        // The table's layout has to match the channel mask: three position and two texture floats
        // per vertex, 80 bytes for a face.
        std::memcpy(vertices, kSkyboxVertices[face], sizeof(kSkyboxVertices[face]));
        vbo.ReleaseChunk(4, 0);
        const ChannelBinding* binding = material.SetPassWithShader(face, shader, 0);
        // A null binding leaves out this face only. The 2 is the number of triangles in the quad.
        if (binding != nullptr)
            vbo.DrawChunk(*binding, 2);
    }
}

void DrawImmediateSkybox(GfxDevice& device, Orvex::Material& material, Shader* shader, int passCount)
{
    for (int pass = 0; pass < passCount; ++pass)
    {
        material.SetPassWithShader(pass, shader, 0);
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& face : kSkyboxVertices)
        {
            for (const float* vertex : face)
            {
                // The coordinate must precede the vertex call, which emits the vertex with the
                // current attributes.
                device.ImmediateTexCoordAll(vertex[0], vertex[1], vertex[2]);
                device.ImmediateVertex(vertex[0], vertex[1], vertex[2]);
            }
        }
        device.ImmediateEnd();
    }
}
} // namespace

Orvex::Material* Skybox::GetMaterial(const Orvex::GameObject&)
{
    return nullptr;
}

void RenderSkyboxMaterial(Orvex::Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    DeviceMatricesScope matrices(device);

    const float nearPlane = 0.01F * camera.GetNear();
    const float farPlane = camera.GetFar();
    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection = camera.GetImplicitProjectionMatrix(nearPlane);
    // A far plane at infinity: the cube is never clipped by it.
    projection[10] = -0.999999F;
    projection[11] = -1.0F;
    // With near plane n, depth at z = -n is (0.999999n - 1.999999n) / n = -1, while for distant
    // points it approaches 0.999999. It stays just below 1, so even the cube's corners, which lie
    // beyond the camera's far plane, are kept.
    projection[14] = -1.999999F * nearPlane;

    Matrix4x4f world;
    world.SetScale(Vector3f(farPlane, farPlane, farPlane));
    const Vector3f position = camera.GetPosition();
    // Following the camera cancels the translation in the view matrix, so moving never brings a
    // face nearer.
    world[12] = position.x;
    world[13] = position.y;
    world[14] = position.z;

    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr(), camera.GetOrthographic());
    const int passCount = GetFirstSubShaderPassCount(shader);
    if (passCount == 6)
        DrawSixSidedSkybox(device, *material, shader);
    else
        DrawImmediateSkybox(device, *material, shader, passCount);
}
