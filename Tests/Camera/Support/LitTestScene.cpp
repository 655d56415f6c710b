/*
 * Builds a small lit scene for camera tests and takes it down again. The constructor swaps in game
 * managers of its own, then makes two shaders, a cube mesh and a camera and, on request, cubes and
 * lights that use them. Whatever is made is noted by instance ID in a list, and earlier managers
 * are noted by slot. The destructor walks those lists backwards, so that users go before the
 * things they use and the earlier managers return before the scene's own are destroyed.
 * RenderFrame draws the scene as it stands at that moment.
 */
#include "Tests/Camera/Support/LitTestScene.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Per-vertex diffuse lighting of the base pass: ambient and the light probes
// through the spherical-harmonics vectors, up to four vertex lights, and the
// main light (a directional light: its direction in _WorldSpaceLightPos0).
const char kBaseProgram[] = R"(#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 orvex_SHAr;
uniform vec4 orvex_SHAg;
uniform vec4 orvex_SHAb;
uniform vec4 orvex_SHBr;
uniform vec4 orvex_SHBg;
uniform vec4 orvex_SHBb;
uniform vec4 orvex_SHC;
uniform vec4 orvex_4LightPosX0;
uniform vec4 orvex_4LightPosY0;
uniform vec4 orvex_4LightPosZ0;
uniform vec4 orvex_4LightAtten0;
uniform vec4 orvex_LightColor0;
uniform vec4 orvex_LightColor1;
uniform vec4 orvex_LightColor2;
uniform vec4 orvex_LightColor3;
uniform vec4 _Color;
varying lowp vec4 xlv_COLOR;
void main()
{
    vec3 position = (_Object2World * _glesVertex).xyz;
    vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    vec4 n = vec4(normal, 1.0);
    vec3 light = vec3(dot(orvex_SHAr, n), dot(orvex_SHAg, n), dot(orvex_SHAb, n));
    vec4 quadratic = normal.xyzz * normal.yzzx;
    light += vec3(dot(orvex_SHBr, quadratic), dot(orvex_SHBg, quadratic), dot(orvex_SHBb, quadratic));
    light += orvex_SHC.rgb * (normal.x * normal.x - normal.y * normal.y);
    vec4 toX = orvex_4LightPosX0 - position.x;
    vec4 toY = orvex_4LightPosY0 - position.y;
    vec4 toZ = orvex_4LightPosZ0 - position.z;
    vec4 squared = max(toX * toX + toY * toY + toZ * toZ, vec4(0.000001));
    vec4 facing = max(vec4(0.0), (toX * normal.x + toY * normal.y + toZ * normal.z) * inversesqrt(squared));
    vec4 reach = facing / (1.0 + squared * orvex_4LightAtten0);
    light += orvex_LightColor0.rgb * reach.x + orvex_LightColor1.rgb * reach.y + orvex_LightColor2.rgb * reach.z +
             orvex_LightColor3.rgb * reach.w;
    light += _LightColor0.rgb * max(0.0, dot(normal, _WorldSpaceLightPos0.xyz));
    xlv_COLOR = vec4(_Color.rgb * light, _Color.a);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
)";

// Per-vertex diffuse lighting of one additional light: a point light at
// _WorldSpaceLightPos0 (w 1) attenuated by its light-space distance (the
// light matrix scales by 1 / range), or a directional one (w 0).
const char kAddProgram[] = R"(#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform mat4 _LightMatrix0;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 _Color;
varying lowp vec4 xlv_COLOR;
void main()
{
    vec4 position = _Object2World * _glesVertex;
    vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    vec3 toLight = _WorldSpaceLightPos0.xyz - position.xyz * _WorldSpaceLightPos0.w;
    vec3 lightSpace = (_LightMatrix0 * position).xyz;
    float squared = dot(lightSpace, lightSpace) * _WorldSpaceLightPos0.w;
    float reach = step(squared, 1.0) / (1.0 + 25.0 * squared);
    float facing = max(0.0, dot(normal, normalize(toLight)));
    xlv_COLOR = vec4(_Color.rgb * _LightColor0.rgb * (facing * reach), _Color.a);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
)";

// Both passes' fragment program: the colour lit per vertex.
const char kFragmentProgram[] = R"(#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main()
{
    gl_FragColor = xlv_COLOR;
}
#endif
)";

// The vertex-lit subshader: one fixed-function pass lit by the device's
// vertex lights, the colour as diffuse and ambient material colour. It
// carries the forward subshader's tags, as it is the first one left where
// the forward one is dropped.
std::string VertexLitSubShader(const char* subShaderTags, const char* state)
{
    // Starts from a std::string so that the + operators join strings; the state text lands inside
    // the pass, after the material block.
    return std::string("SubShader {\n"
                       "  Tags { ") +
           subShaderTags +
           " }\n"
           "  Pass {\n"
           "    Tags { \"LightMode\" = \"Vertex\" }\n"
           "    Lighting On\n"
           "    Material { Diffuse [_Color] Ambient [_Color] }\n    " +
           state +
           "\n"
           "  }\n"
           "}\n";
}

// The Glimmer text of a test shader: base and additive pass states given.
std::string ShaderText(const char* name, const char* subShaderTags, const char* baseState, const char* addState,
                       const std::string& extraSubShaders)
{
    // Puts the forward subshader first, the vertex-lit one second and the caller's extra ones
    // last, so the extra ones matter only where those before them are not chosen. The vertex and
    // fragment sources are joined into one program text, in which the VERTEX and FRAGMENT guards
    // pick the part to compile.
    return std::string("Shader \"") + name +
           "\" {\n"
           "Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader {\n"
           "  Tags { " +
           subShaderTags +
           " }\n"
           "  Pass {\n"
           "    Name \"BASE\"\n"
           "    Tags { \"LightMode\" = \"ForwardBase\" }\n    " +
           baseState + "\n    Program \"vp\" { SubProgram \"gles \" { \"!!GLES" + kBaseProgram + kFragmentProgram +
           "\" } }\n"
           "  }\n"
           "  Pass {\n"
           "    Name \"ADD\"\n"
           "    Tags { \"LightMode\" = \"ForwardAdd\" }\n    " +
           addState + "\n    Program \"vp\" { SubProgram \"gles \" { \"!!GLES" + kAddProgram + kFragmentProgram +
           "\" } }\n"
           "  }\n"
           "}\n" +
           VertexLitSubShader(subShaderTags, baseState) + extraSubShaders +
           "\n"
           "Fallback Off\n"
           "}\n";
}
} // namespace

std::string LitTestScene::LitShaderText(const std::string& extraSubShaders)
{
    // The base pass has no state of its own and so keeps the defaults. The additive pass adds its
    // light on top with One One and leaves the depth buffer as the base pass filled it.
    return ShaderText("Test/LitDiffuse", "\"RenderType\" = \"Opaque\"", "", "ZWrite Off Blend One One",
                      extraSubShaders);
}

std::string LitTestScene::TransparentShaderText(const std::string& extraSubShaders)
{
    // The base pass mixes with what lies behind by alpha. The additive pass scales its light by
    // the same alpha but leaves the background alone: at alpha 0.5, half of each further light is
    // added.
    return ShaderText("Test/LitTransparent", "\"Queue\" = \"Transparent\"",
                      "ZWrite Off Blend SrcAlpha OneMinusSrcAlpha", "ZWrite Off Blend SrcAlpha One", extraSubShaders);
}

// Gives each face four vertices of its own, 24 in all with 36 indices, because the corners of a
// cube need a different normal for each face they belong to.
void LitTestScene::FillCube(Mesh& mesh, float halfSize)
{
    std::vector<Vector3f> positions, normals;
    std::vector<UInt16> indices;
    const float h = halfSize;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0F, 1.0F})
        {
            // The face's first vertex, a multiple of 4 up to 20, to which its indices are
            // relative.
            const UInt16 base = UInt16(positions.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                // Corners 0 to 3 run (-h, -h), (h, -h), (h, h), (-h, h), once around the face, so
                // that the triangles 0-1-2 and 0-2-3 cover it.
                const float u = (corner == 1 || corner == 2) ? h : -h;
                const float v = corner >= 2 ? h : -h;
                float p[3];
                p[axis] = side * h;
                // The two other axes are taken in cyclic order, so that u cross v points along the
                // positive axis: for axis 1, u runs along z and v along x. The same corner order
                // is thus counter-clockwise on the three positive faces and has to be reversed on
                // the negative ones.
                p[(axis + 1) % 3] = u;
                p[(axis + 2) % 3] = v;
                positions.push_back(Vector3f(p[0], p[1], p[2]));
                float n[3] = {0.0F, 0.0F, 0.0F};
                n[axis] = side;
                normals.push_back(Vector3f(n[0], n[1], n[2]));
            }
            // Counter-clockwise seen from outside.
            if (side > 0.0F)
                indices.insert(indices.end(),
                               {base, UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3)});
            else
                indices.insert(indices.end(),
                               {base, UInt16(base + 2), UInt16(base + 1), base, UInt16(base + 3), UInt16(base + 2)});
        }
    mesh.SetVertices(positions.data(), int(positions.size()));
    mesh.SetNormals(normals.data(), int(normals.size()));
    mesh.SetSubMeshIndices16(indices.data(), int(indices.size()), 0, false);
}

// Fills one manager slot with a fresh, reset manager of the scene's own. The class ID must be that
// of T, as the cast is not checked.
template <class T> T* LitTestScene::Install(int slot, int classID)
{
    // Noted before the slot is overwritten; a null entry is kept too, so that an empty slot
    // becomes empty again.
    m_PreviousManagers.emplace_back(slot, GetGameManagerIfExists(slot));
    T* manager = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    m_Managers.push_back(manager->GetInstanceID());
    SetGameManager(slot, manager);
    return manager;
}

// The managers come first, since the shaders, camera and renderers made below work with them in
// place. With withObjects false the scene stops after the camera, for tests that add their own
// cubes and lights.
LitTestScene::LitTestScene(const std::string& extraSubShaders, bool withObjects)
{
    InitializeRendererTests();
    m_Manager = Install<RenderManager>(ManagerContext::kRenderManager, kClassIDRenderManager);
    m_Manager->SetWindowRect(Rectf(0.0F, 0.0F, float(kSize), float(kSize)));
    // A screen manager that is already there is used and left alone; only one made here is
    // released by the destructor.
    if (GetScreenManagerPtr() == nullptr)
    {
        InitScreenManager();
        m_OwnsScreenManager = true;
    }
    // The same square size as the render manager's window, so the camera's picture has an aspect
    // ratio of 1.
    GetScreenManager().SetCurrentSize(kSize, kSize);
    Install<ScriptMapper>(ManagerContext::kScriptMapper, kClassIDScriptMapper);
    QualitySettings* quality = Install<QualitySettings>(ManagerContext::kQualitySettings, kClassIDQualitySettings);
    // One pixel light at most, so that the scene's further lights have to be handled some other
    // way than as additional pixel lights.
    quality->GetCurrentForWriting().pixelLightCount = 1;
    quality->GetCurrentForWriting().softVegetation = false;
    Install<LightmapSettings>(ManagerContext::kLightmapSettings, kClassIDLightmapSettings);
    m_Settings = Install<RenderSettings>(ManagerContext::kRenderSettings, kClassIDRenderSettings);
    m_Settings->SetAmbientLight(ColorRGBAf(0.2F, 0.2F, 0.25F, 1.0F));

    m_LitShader = MakeShader(LitShaderText(extraSubShaders));
    m_TransparentShader = MakeShader(TransparentShaderText(extraSubShaders));
    m_Cube = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(m_Cube->GetInstanceID());
    FillCube(*m_Cube);
    MakeCamera();
    if (!withObjects)
        return;

    // Two cubes share a material, so that the forward loop can batch them.
    Orvex::Material* white = MakeMaterial(m_LitShader, ColorRGBAf(0.9F, 0.9F, 0.9F, 1.0F));
    // Materials of their own for the remaining cubes, which breaks up the batch of the two white
    // ones.
    Orvex::Material* orange = MakeMaterial(m_LitShader, ColorRGBAf(0.9F, 0.6F, 0.3F, 1.0F));
    Orvex::Material* green = MakeMaterial(m_LitShader, ColorRGBAf(0.4F, 0.85F, 0.4F, 1.0F));
    Orvex::Material* glass = MakeMaterial(m_TransparentShader, ColorRGBAf(0.6F, 0.8F, 1.0F, 0.5F));
    const Vector3f turn(20.0F, 35.0F, 0.0F);
    AddCube(Vector3f(-1.1F, 0.9F, 0.0F), turn, white);
    AddCube(Vector3f(1.1F, 0.9F, 0.0F), turn, white);
    AddCube(Vector3f(-1.1F, -0.9F, 0.0F), turn, orange);
    AddCube(Vector3f(1.1F, -0.9F, 0.0F), turn, green);
    // The glass cube stands at z = -1.8, between the camera at z = -7 and the opaque cubes at z =
    // 0, so blending has something behind it to show.
    AddCube(Vector3f(0.0F, 0.0F, -1.8F), Vector3f(10.0F, -25.0F, 0.0F), glass);

    // A directional light shines the same everywhere, so its position is left at zero and only the
    // rotation counts.
    AddLight(kLightDirectional, Vector3f(0.0F, 0.0F, 0.0F), Vector3f(50.0F, -30.0F, 0.0F),
             ColorRGBAf(1.0F, 0.95F, 0.9F, 1.0F), 0.6F, 10.0F);
    // The two point lights sit left and right, a little in front of the opaque cubes. The farthest
    // cube centre is about 4.2 away, inside the range of 6, so both lights reach the whole group.
    AddLight(kLightPoint, Vector3f(-2.6F, 0.2F, -1.6F), Vector3f(0.0F, 0.0F, 0.0F), ColorRGBAf(1.0F, 0.25F, 0.2F, 1.0F),
             1.0F, 6.0F);
    AddLight(kLightPoint, Vector3f(2.6F, -0.2F, -1.6F), Vector3f(0.0F, 0.0F, 0.0F), ColorRGBAf(0.2F, 0.4F, 1.0F, 1.0F),
             0.8F, 6.0F);
}

void LitTestScene::MakeCamera()
{
    // Made inactive and activated at the end, so that the camera enters the scene with its
    // settings complete.
    Orvex::GameObject* cameraObject = MakeGameObject("Camera", false);
    m_GameObjects.push_back(cameraObject->GetInstanceID());
    GetTransform(*cameraObject).SetPosition(Vector3f(0.0F, 0.0F, -7.0F));
    m_Camera = static_cast<Camera*>(AddComponentUnchecked(*cameraObject, kClassIDCamera, nullptr, nullptr));
    m_Camera->SetClearFlags(Camera::kSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.1F, 0.1F, 0.15F, 1.0F));
    m_Camera->SetRenderingPathSetting(Camera::kRenderingPathForward);
    // From 7 units away, 40 degrees show 7 x tan(20) = 2.55 units to each side at z = 0, which
    // takes in the cubes centred at 1.1 and 0.9.
    m_Camera->SetFov(40.0F);
    m_Camera->SetNear(0.5F);
    m_Camera->SetFar(20.0F);
    cameraObject->Activate();
}

LitTestScene::~LitTestScene()
{
    // Game objects first, while the managers their components leave are
    // still in place.
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        if (Object* object = Object::LookupInstanceID(*it))
            DestroyObjectImmediate(object, true);
    // Backwards, so materials go before the shaders they were made from. Looking objects up by ID
    // skips those a test has already destroyed.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::LookupInstanceID(*it))
            DestroySingleObject(object);
    // The default shader is not in the lists, so it is destroyed by hand, after the scene's
    // shaders and before the shader system is cleaned up.
    if (Shader* fallback = Shader::GetDefault())
        DestroySingleObject(fallback);
    Shader::Cleanup();
    // The slots get their earlier managers back before the scene's own are destroyed below, so
    // that no slot is left pointing at a destroyed one. Going backwards, a slot installed twice
    // would end with its oldest entry.
    for (auto it = m_PreviousManagers.rbegin(); it != m_PreviousManagers.rend(); ++it)
        SetGameManager(it->first, it->second);
    for (auto it = m_Managers.rbegin(); it != m_Managers.rend(); ++it)
        if (Object* object = Object::LookupInstanceID(*it))
            DestroySingleObject(object);
    if (m_OwnsScreenManager)
        ReleaseScreenManager();
}

void LitTestScene::RenderFrame()
{
    // Brings the renderers up to date first, so that changes made since the last frame are in the
    // picture. The offscreen cameras then draw ahead of the others, whose pictures may use their
    // results.
    Renderer::UpdateAllRenderers();
    m_Manager->RenderOffscreenCameras();
    m_Manager->RenderCameras();
}

Shader* LitTestScene::MakeShader(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
    // Registered before the script is set, so the destructor finds the shader whatever becomes of
    // its text.
    m_Objects.push_back(shader->GetInstanceID());
    shader->SetScript(text);
    return shader;
}

// The colour goes to the _Color property that the shader texts declare; its alpha matters only
// with the transparent shader's blending.
Orvex::Material* LitTestScene::MakeMaterial(Shader* shader, const ColorRGBAf& color)
{
    Orvex::Material* material = Orvex::Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material->GetInstanceID());
    material->SetColor(FastPropertyName("_Color"), color);
    return material;
}

// Also used by tests to add further cubes. The game object owns the renderer; the returned pointer
// and the one in m_Cubes are borrowed.
MeshRenderer* LitTestScene::AddCube(const Vector3f& position, const Vector3f& euler, Orvex::Material* material)
{
    Orvex::GameObject* gameObject = MakeGameObject("Cube", false);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    Transform& transform = GetTransform(*gameObject);
    transform.SetPosition(position);
    // Angles are passed in degrees and converted here: 20 degrees become about 0.349 radians.
    transform.SetRotation(EulerToQuaternion(euler * kDeg2Rad));
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(AddComponentUnchecked(*gameObject, kClassIDMeshRenderer, nullptr, nullptr));
    // The cubes share one mesh, so a change to m_Cube shows in each of them.
    renderer->SetSharedMesh(m_Cube);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Orvex::Material>(material), 0);
    // Activated only once mesh and material are set, so the renderer does not join the scene half
    // built.
    gameObject->Activate();
    m_Cubes.push_back(renderer);
    return renderer;
}

Light* LitTestScene::AddLight(int type, const Vector3f& position, const Vector3f& euler, const ColorRGBAf& color,
                              float intensity, float range)
{
    Orvex::GameObject* gameObject = MakeGameObject("Light", false);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    GetTransform(*gameObject).SetPosition(position);
    GetTransform(*gameObject).SetRotation(EulerToQuaternion(euler * kDeg2Rad));
    Light* light = static_cast<Light*>(AddComponentUnchecked(*gameObject, kClassIDLight, nullptr, nullptr));
    // Must come before the setters, as a later reset would put the defaults back over the given
    // values.
    light->Reset();
    light->SetType(type);
    light->SetColor(color);
    light->SetIntensity(intensity);
    light->SetRange(range);
    gameObject->Activate();
    // Runs after the setters and the activation, so that it works from the final type, colour and
    // range.
    light->AfterLoad(kAfterLoadInstantiateOrCode);
    // In the order of adding: in a scene built with objects, the directional light comes first and
    // the two point lights follow.
    m_Lights.push_back(light);
    return light;
}
