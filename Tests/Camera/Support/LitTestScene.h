#pragma once

// The small lit scene that the rendering tests draw through real cameras on
// whatever device is current (the OpenGL ES 2.0 device on Mesa for the
// forward goldens): a 64 × 64 window, four opaque cubes, one transparent
// cube in front of them, a directional main light, a red and a blue point
// light, ambient light, and quality settings with a pixel light count of 1,
// so that the brighter point light gets a "ForwardAdd" pass and the other
// lights the base pass.
//
// The test shaders are Glimmer texts with one GLSL subshader of a
// "ForwardBase" and a "ForwardAdd" pass (per-vertex diffuse lighting from
// the built-in light, spherical-harmonics and vertex-light parameters), then
// a vertex-lit subshader of one fixed-function "Vertex" pass (lighting on,
// the colour as material), which the OpenGL ES 1.1 device draws;
// extraSubShaders is appended after those in both shaders.
//
// The scene installs its own render manager, render settings, quality
// settings, lightmap settings and shader mapper (the previous ones come back
// when it is destroyed), and a level scene through SceneTestBase. Build it
// after the device is set; destroy it before the device goes.

#include "Runtime/Math/Color.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <string>
#include <vector>

class Camera;
class GameManager;
class Light;
class Mesh;
class MeshRenderer;
class RenderManager;
class RenderSettings;
class Shader;
namespace Orvex
{
class Material;
}

class LitTestScene : public SceneTestBase
{
public:
    static constexpr int kSize = 64;

    // withObjects false: the managers, shaders, cube mesh and camera only
    // (for scenes of other contents, such as the benchmarks').
    explicit LitTestScene(const std::string& extraSubShaders = std::string(), bool withObjects = true);
    ~LitTestScene();

    // The test shaders' texts.
    static std::string LitShaderText(const std::string& extraSubShaders = std::string());
    static std::string TransparentShaderText(const std::string& extraSubShaders = std::string());
    // A cube centred on the origin (24 vertices with face normals, 36
    // indices, counter-clockwise seen from outside).
    static void FillCube(Mesh& mesh, float halfSize = 0.5F);

    // One frame: the renderers' end-of-frame update, then the off-screen and
    // the on-screen cameras of the render manager.
    void RenderFrame();

    Camera& GetCamera() const { return *m_Camera; }
    RenderManager& GetRenderManager() const { return *m_Manager; }
    RenderSettings& GetRenderSettings() const { return *m_Settings; }
    // The four opaque cubes, then the transparent one, then those added.
    const std::vector<MeshRenderer*>& GetCubes() const { return m_Cubes; }
    // The lights in the order made (main light, red, blue for the scene's own).
    const std::vector<Light*>& GetLights() const { return m_Lights; }
    Light& GetMainLight() const { return *m_Lights[0]; }
    Light& GetPointLight(int index) const { return *m_Lights[size_t(1 + index)]; }
    Shader& GetLitShader() const { return *m_LitShader; }
    Shader& GetTransparentShader() const { return *m_TransparentShader; }

    // Pieces of further scenes, destroyed with this one. Euler angles in
    // degrees.
    Orvex::Material* MakeMaterial(Shader* shader, const ColorRGBAf& color);
    MeshRenderer* AddCube(const Vector3f& position, const Vector3f& euler, Orvex::Material* material);
    Light* AddLight(int type, const Vector3f& position, const Vector3f& euler, const ColorRGBAf& color, float intensity,
                    float range);

private:
    Shader* MakeShader(const std::string& text);
    void MakeCamera();
    template <class T> T* Install(int slot, int classID);

    Camera* m_Camera = nullptr;
    RenderManager* m_Manager = nullptr;
    RenderSettings* m_Settings = nullptr;
    Shader* m_LitShader = nullptr;
    Shader* m_TransparentShader = nullptr;
    Mesh* m_Cube = nullptr;
    std::vector<MeshRenderer*> m_Cubes;
    std::vector<Light*> m_Lights;
    std::vector<InstanceID> m_GameObjects;
    // Assets made by the scene, destroyed last first.
    std::vector<InstanceID> m_Objects;
    // Manager slots the scene filled, with what they held before.
    std::vector<std::pair<int, GameManager*>> m_PreviousManagers;
    std::vector<InstanceID> m_Managers;
    bool m_OwnsScreenManager = false;
};
