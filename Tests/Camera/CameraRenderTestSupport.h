#pragma once

// A recording device and a fixture for rendering cameras: a render manager
// with a 64 x 48 window, a scene, the shader library's mapper, the temporary
// render-texture pool, and the render loop's path hooks recording what they
// receive into the shared log (VisibilityLog), where the probes' messages
// go too.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Filters/Support/RecordingDynamicVBO.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class ScriptMapper;
namespace Orvex
{
class Material;
}

// Records clears, sRGB switches, viewports, scissors, grabs and
// immediate-mode geometry into VisibilityLog while recording is on.
class CameraRecordingDevice : public GfxDeviceNull
{
public:
    void Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16], bool orthographic) override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override { return m_InvertProjection; }
    void SetSRGBWrite(bool enable) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateEnd() override;
    DynamicVBO& GetDynamicVBO() override { return m_Chunks; }
    RecordingDynamicVBO& GetRecordingVBO() { return m_Chunks; }
    // Surfaces are plain records, so that render textures can be made.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 UInt32 flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                 UInt32 flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                              UInt32 flags) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return RenderSurfaceHandle{m_Color}; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return RenderSurfaceHandle{m_Depth}; }

    bool recording = true;
    // x, y, z of each immediate vertex and of its texture coordinate.
    std::vector<float> immediateVertices;
    std::vector<float> immediateTexCoords;
    // Every world and projection matrix set, in order.
    std::vector<Matrix4x4f> worldMatrices;
    std::vector<Matrix4x4f> projectionMatrices;
    // Called after each view matrix is set, when set.
    std::function<void(const Matrix4x4f&)> onViewMatrix;

private:
    RecordingDynamicVBO m_Chunks;
    bool m_InvertProjection = false;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
};

// One run of a recording image effect.
struct EffectRun
{
    Orvex::Component* component;
    RenderTexture* source;
    RenderTexture* destination;
    // The device's active render texture when the effect began.
    RenderTexture* active;
};
// Every recording effect run since the last clear, in order.
std::vector<EffectRun>& EffectRuns();
// Runs inside each recording effect after it is recorded, when set.
std::function<void(Orvex::Component& component, RenderTexture* source, RenderTexture* destination)>& EffectHook();
// An image effect of component that records its runs and then runs
// EffectHook.
ImageFilter MakeRecordingFilter(Orvex::Component& component, bool afterOpaque, bool transformsToLDR = false);

// "name(queue)" of each entry, space-separated.
std::string DescribeEntries(const RenderObjectEntries& entries);

class CameraRenderTest : public testing::Test, public SceneTestBase
{
protected:
    void SetUp() override;
    void TearDown() override;

    Camera* MakeCamera(const char* name, float depth = 0.0F);
    // A renderer (with probe) at position drawing one material per queue.
    TestRenderer* PlaceWithQueues(const char* name, const Vector3f& position, std::vector<int> queues);
    // A material of its own queue over a plain one-pass shader.
    Orvex::Material* MakeMaterial(int queue);
    // A shader of the text, tracked for destruction.
    Shader* MakeShader(const std::string& text);
    RenderTexture* MakeRenderTexture(int width, int height);
    // Makes the shader findable by name through the mapper.
    void MapShaderName(Shader& shader, const std::string& name);
    std::vector<std::string> TakeLog();

    CameraRecordingDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    RenderManager* m_Manager = nullptr;
    GameManager* m_PreviousManager = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    GameManager* m_PreviousMapper = nullptr;
    GraphicsCaps m_SavedCaps;
    bool m_SavedGuard = false;
    bool m_OwnsScreenManager = false;
    Orvex::Material* (*m_PreviousSkyboxSeam)() = nullptr;
    std::vector<InstanceID> m_Objects;
};
