// Reads arbitrary bytes as the stored form of a renderer (and of a camera) and of the scene,
// then runs what follows a load: AfterLoad, the end-of-frame update pass, one
// camera's cull with a callback that walks the renderer's materials and
// subsets as a render loop does, and the next frame's became-invisible pass.
// A crash, hang or out-of-bounds access is a fault.
//
// Layout of an input: byte 0 holds option bits (bit 0: run the consistency
// pass on the renderer; bit 1: allow occlusion culling; bit 2: a scripted
// occlusion kit that reads the stored blob as static objects, their user
// indices and the query's answers, in place of the platform's kit, which
// makes no data; bit 3: the renderer stands behind one more stored object;
// bit 4: a camera on the same game object reads the renderer's bytes too;
// bit 5: the renderer is a mesh renderer showing a combined mesh of two
// submeshes, whose bounds are computed and which is drawn, alone and in a
// batch run beside a statically batched neighbour; bit 6: the bytes are also
// read by a light on the game object, the level's render settings and its
// lightmap settings; bit 7: a camera renders the loaded renderer through the
// render-loop driver, which resolves its stored material references), bytes
// 1-2 the
// length of the renderer's part (little-endian); the renderer's bytes follow,
// the rest is the scene's.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <cstddef>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The scripted kit's data: blob "S", static object count, their user
// indices, gate count, then the query's answers (visible static objects).
struct OcclusionData
{
    std::vector<UInt8> bytes;
    std::vector<int> userIndices;
    std::vector<int> answers;
    int gateCount = 0;
};
struct OcclusionQuery
{
    OcclusionData* data = nullptr;
};

namespace
{
class ScriptedOcclusionKit : public OcclusionKit
{
public:
    OcclusionData* CreateData(const UInt8* bytes, size_t size) override
    {
        if (size < 3 || bytes[0] != 'S' || size < size_t(3) + bytes[1])
            return nullptr;
        OcclusionData* data = new OcclusionData();
        data->bytes.assign(bytes, bytes + size);
        for (int index = 0; index < bytes[1]; ++index)
            data->userIndices.push_back(bytes[2 + index]);
        data->gateCount = bytes[2 + bytes[1]];
        for (size_t index = size_t(3) + bytes[1]; index < size; ++index)
            data->answers.push_back(int(bytes[index]) - 8);
        return data;
    }
    void ReleaseData(OcclusionData* data) override { delete data; }
    size_t GetDataSize(const OcclusionData& data) override { return data.bytes.size(); }
    void GetDataBytes(const OcclusionData& data, UInt8* out) override
    {
        std::copy(data.bytes.begin(), data.bytes.end(), out);
    }
    int GetStaticObjectCount(const OcclusionData& data) override { return int(data.userIndices.size()); }
    int GetStaticObjectUserIndex(const OcclusionData& data, int object) override
    {
        return data.userIndices[size_t(object)];
    }
    int GetGateCount(const OcclusionData& data) override { return data.gateCount; }
    int GetGateUserIndex(const OcclusionData&, int gate) override { return gate; }
    size_t GetGateBlockSize(const OcclusionData& data) override { return size_t(data.gateCount); }
    OcclusionQuery* CreateQuery(OcclusionData& data) override { return new OcclusionQuery{&data}; }
    void DestroyQuery(OcclusionQuery* query) override { delete query; }
    void AttachGateBlock(OcclusionQuery&, void*) override {}
    void SetGateState(void*, int, bool) override {}
    void SetCamera(OcclusionQuery&, const Plane*, int, const Matrix4x4f&, const Vector3f&) override {}
    void AttachWorkingBlock(OcclusionQuery&, void*, size_t) override {}
    int QueryVisibleStaticObjects(OcclusionQuery& query, UInt32 mode, int* results, int capacity,
                                  bool& needsFrustumTest) override
    {
        needsFrustumTest = (mode & 1) != 0;
        int count = 0;
        for (int answer : query.data->answers)
        {
            if (count < capacity)
                results[count++] = answer;
        }
        return count;
    }
    bool IsAABBVisible(OcclusionQuery&, const Vector3f& minimum, const Vector3f&) override { return minimum.x < 0.0F; }
};

// Reads every material and subset index of a surviving node, as a render
// loop would.
bool WalkAsARenderLoop(Culler*, SceneNode& node, AABB&)
{
    BaseRenderer& renderer = *node.renderer;
    unsigned sum = 0;
    for (int index = 0; index < renderer.GetMaterialCount(); ++index)
    {
        sum += unsigned(renderer.GetSubsetIndex(index));
        sum += renderer.GetMaterial(index).GetInstanceID() != 0 ? 1u : 0u;
    }
    return sum != 12345u;
}

unsigned ExerciseCamera(Orvex::GameObject& gameObject, const std::vector<UInt8>& bytes, bool checkConsistency)
{
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(gameObject, kClassIDCamera, nullptr, nullptr));
    if (camera == nullptr)
        return 0;
    ReadObjectBytes(*camera, bytes);
    camera->SetGameObjectInternal(&gameObject);
    if (checkConsistency)
        camera->CheckConsistency();
    camera->AfterLoad(kAfterLoadFromDisk);
    const Rectf pixels = camera->GetScreenViewportRect();
    const RectInt viewport = RectfToRectInt(pixels);
    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    Vector3f screen;
    CameraProject(Vector3f(1.0F, 2.0F, 3.0F), camera->GetCameraToWorldMatrix(), camera->GetWorldToClipMatrix(),
                  viewport, screen);
    CullingParameters params;
    camera->CalculateCullingParameters(params, false);
    unsigned sum = camera->IsValidToRender() ? 1u : 0u;
    sum += params.layerFarCullDistances[0] > 0.0F ? 1u : 0u;
    sum += unsigned(camera->GetRenderingPath()) + 1u;
    sum += camera->GetProjectionNear() < camera->GetProjectionFar() ? 1u : 0u;
    sum += unsigned(viewport.width & 1);
    DestroyObjectImmediate(camera, true);
    return sum;
}

// The bytes as the stored forms of the render settings, the lightmap
// settings and a light on the game object, then what runs over them after
// loading: fog, ambient, lightmap set-up and appending, the light's texture,
// matrix and vertex record, and one visible-light collection.
unsigned ExerciseLighting(Orvex::GameObject& gameObject, const std::vector<UInt8>& bytes, bool checkConsistency)
{
    unsigned sum = 0;
    RenderSettings* settings =
        static_cast<RenderSettings*>(Object::Produce(kClassIDRenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*settings, bytes);
    if (checkConsistency)
        settings->CheckConsistency();
    GameManager* previousSettings = GetGameManagerIfExists(ManagerContext::kRenderSettings);
    SetGameManager(ManagerContext::kRenderSettings, settings);
    settings->AfterLoad(kAfterLoadFromDisk);
    settings->SetupAmbient();
    sum += settings->CalculateFogFactor(10.0F) > 0.5F ? 1u : 0u;
    sum += unsigned(RenderSettings::GetCurrentFogMode());

    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(
        Object::Produce(kClassIDLightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*lightmaps, bytes);
    lightmaps->AfterLoad(kAfterLoadFromDisk);
    for (int index : {-1, 0, 1, 253, 254, 255})
        sum += lightmaps->SetupObjectLightmap(index, Vector4f(1.0F, 1.0F, 0.0F, 0.0F), true) ? 1u : 0u;
    const std::vector<LightmapData> own = lightmaps->GetLightmaps();
    lightmaps->AppendLightmaps(own);
    sum += unsigned(lightmaps->GetTextureTableCount());

    Light* light = static_cast<Light*>(AddComponentUnchecked(gameObject, kClassIDLight, nullptr, nullptr));
    if (light != nullptr)
    {
        ReadObjectBytes(*light, bytes);
        light->SetGameObjectInternal(&gameObject);
        if (checkConsistency)
            light->CheckConsistency();
        light->AfterLoad(kAfterLoadFromDisk);
        light->UpdateLightTexture();
        Matrix4x4f matrix;
        light->CalculateLightMatrix(matrix);
        light->SetupVertexLight(0);
        light->SetLightKeyword();
        light->ApplyColorAndTexture(1.0F);
        sum += light->HasEffect() ? 1u : 0u;

        ShadowCullData cullData;
        const CullingParameters box = MakeBoxCullingParameters(Vector3f(-10, -10, -100), Vector3f(10, 10, 0));
        std::copy(box.cullingPlanes, box.cullingPlanes + 6, cullData.cameraCullPlanes);
        cullData.viewDir = Vector3f(0.0F, 0.0F, -1.0F);
        LightRegistry& registry = settings->GetLightRegistry();
        registry.BeginVisibleLights(cullData, false);
        for (const VisibleLightEntry& entry : registry.GetVisibleLights())
            sum += entry.inView;
        registry.EndVisibleLights();
        DestroyObjectImmediate(light, true);
    }
    DestroySingleObject(lightmaps);
    SetGameManager(ManagerContext::kRenderSettings, previousSettings);
    DestroySingleObject(settings);
    return sum;
}

// A stored LOD group (any number of levels, references that resolve to
// nothing or to anything) registers; the culls select from its record.
void ExerciseLODGroup(Orvex::GameObject& gameObject, Renderer& renderer, const std::vector<UInt8>& bytes,
                      bool checkConsistency)
{
    LODGroup* group = static_cast<LODGroup*>(AddComponentUnchecked(gameObject, kClassIDLODGroup, nullptr, nullptr));
    if (group == nullptr)
        return;
    ReadObjectBytes(*group, bytes);
    group->SetGameObjectInternal(&gameObject);
    if (checkConsistency)
        group->CheckConsistency();
    std::vector<LOD> lods = group->GetLODs();
    if (!lods.empty())
    {
        lods.back().renderers.push_back(LODRenderer{&renderer});
        group->SetLODs(lods);
    }
    group->AfterLoad(kAfterLoadFromDisk);
    group->OnTransformChanged(kScaleChanged);
    int groupIndex = 0;
    UInt32 levelMask = 0;
    group->GetRendererLODInfo(renderer, groupIndex, levelMask);
}

struct Environment
{
    Environment()
    {
        InitializeRendererTests();
        Glimmer::InitializeGlimmer();
        SetGfxDevice(&device);
        SetLogCallback([](const char*, const char*, LogType) {}, false);
        // A combined mesh: two quads, submesh k over vertices 4k..4k+3.
        combined = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<Vector3f> positions;
        for (int i = 0; i < 8; ++i)
            positions.push_back(Vector3f(float(i), float(i % 2), 0.0F));
        combined->SetVertices(positions.data(), int(positions.size()));
        combined->SetSubMeshCount(2);
        for (UInt16 k = 0; k < 2; ++k)
        {
            const UInt16 base = UInt16(4 * k);
            const UInt16 quad[] = {base, UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3)};
            combined->SetSubMeshIndices16(quad, 6, k, false);
        }
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    GfxDeviceNull device;
    Mesh* combined = nullptr;
    ChannelBinding channels;
};

// What a render loop does with a mesh renderer read from the input: its
// bounds, each material's submesh drawn alone and through the collector,
// and a run with a statically batched neighbour of the same mesh.
unsigned ExerciseMeshRenderer(MeshRenderer& renderer, SceneTestBase& fixture, Environment& environment)
{
    renderer.UpdateLocalAABB();
    unsigned sum = std::isfinite(renderer.GetTransformInfo().localAABB.GetCenter().x) ? 1u : 0u;
    Orvex::GameObject* other = MakeGameObject("Neighbour");
    fixture.Track(other);
    MeshRenderer* neighbour =
        static_cast<MeshRenderer*>(AddComponentUnchecked(*other, kClassIDMeshRenderer, nullptr, nullptr));
    if (neighbour == nullptr)
        return sum;
    neighbour->SetMaterialCount(1);
    neighbour->SetSubsetIndices({1});
    neighbour->SetSharedMesh(environment.combined);
    std::vector<BatchInstanceData> instances;
    const int materials = std::min(renderer.GetMaterialCount(), 64);
    for (int index = 0; index < materials; ++index)
    {
        const int subset = renderer.GetSubsetIndex(index);
        renderer.Render(subset, &environment.channels);
        instances.push_back(BatchInstanceData{Matrix4x4f(), &renderer, subset, kNoScaleTransform});
        instances.push_back(BatchInstanceData{Matrix4x4f(), neighbour, 1, kNoScaleTransform});
    }
    MeshRenderer::RenderMultiple(instances.data(), int(instances.size()), environment.channels);
    BatchRenderer batch;
    for (const BatchInstanceData& instance : instances)
        batch.Add(*instance.renderer, instance.subMeshIndex, environment.channels, instance.matrix,
                  instance.transformType);
    batch.Flush();
    return sum + unsigned(instances.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment environment;
    static ScriptedOcclusionKit scriptedKit;
    if (size < 3)
        return 0;
    const uint8_t options = data[0];
    size_t rendererSize = size_t(data[1]) | (size_t(data[2]) << 8);
    data += 3;
    size -= 3;
    if (rendererSize > size)
        rendererSize = size;

    SetOcclusionKit((options & 4) != 0 ? &scriptedKit : nullptr);
    SceneTestBase fixture;
    Orvex::GameObject* gameObject = MakeGameObject("Fuzzed");
    fixture.Track(gameObject);
    const bool meshRenderer = (options & 32) != 0;
    Renderer* renderer =
        meshRenderer
            ? static_cast<Renderer*>(AddComponentUnchecked(*gameObject, kClassIDMeshRenderer, nullptr, nullptr))
            : AddTestRenderer(*gameObject);
    ReadObjectBytes(*renderer, std::vector<UInt8>(data, data + rendererSize));
    // The stored game-object reference resolves to nothing here.
    renderer->SetGameObjectInternal(gameObject);
    if (meshRenderer)
        static_cast<MeshRenderer*>(renderer)->SetSharedMesh(environment.combined);
    if ((options & 1) != 0)
        renderer->CheckConsistency();
    renderer->AfterLoad(kAfterLoadFromDisk);
    // Bit 4: the same bytes as the stored form of a camera beside it, then
    // what runs over a loaded camera: its pixel rect, matrices and planes.
    if ((options & 16) != 0)
        ExerciseCamera(*gameObject, std::vector<UInt8>(data, data + rendererSize), (options & 1) != 0);
    if ((options & 64) != 0)
        ExerciseLighting(*gameObject, std::vector<UInt8>(data, data + rendererSize), (options & 1) != 0);

    // With the lighting bit, also a stored LOD group that lists the renderer.
    if ((options & 64) != 0)
        ExerciseLODGroup(*gameObject, *renderer, std::vector<UInt8>(data, data + rendererSize), (options & 1) != 0);

    ReadObjectBytes(fixture.Scene(), std::vector<UInt8>(data + rendererSize, data + size));
    // Bit 3: the renderer stands behind one more stored object (references
    // are resolved by the loader, not here).
    if ((options & 8) != 0)
        fixture.Scene().GetPVSObjects().push_back(renderer);
    fixture.Scene().AfterLoad(kAfterLoadFromDisk);

    Renderer::UpdateAllRenderers();
    CullingParameters params = MakeBoxCullingParameters(Vector3f(-10, -10, -100), Vector3f(10, 10, 0));
    params.useOcclusionCulling = (options & 2) != 0;
    fixture.Scene().BeginCameraRender();
    fixture.Scene().CullScene(params, &WalkAsARenderLoop, nullptr, nullptr);
    fixture.Scene().EndCameraRender();
    // Bit 7: a camera at the origin looking down +z culls and renders: the
    // driver makes an entry of every material the renderer names.
    if ((options & 128) != 0)
    {
        Orvex::GameObject* eye = MakeGameObject("Eye");
        fixture.Track(eye);
        if (Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr)))
        {
            camera->Cull();
            camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
            RenderLoop& loop = camera->GetRenderLoop();
            if (loop.GetOpaqueEntries().size() + loop.GetTransparentEntries().size() == 12345u)
                return 0;
        }
    }
    fixture.Scene().NotifyBecameInvisible();
    if (meshRenderer)
        ExerciseMeshRenderer(*static_cast<MeshRenderer*>(renderer), fixture, environment);
    // A second renderer enters and the first leaves: nodes move over the
    // set-up's static slots and placeholders.
    Orvex::GameObject* second = MakeGameObject("Second");
    fixture.Track(second);
    AddTestRenderer(*second);
    Renderer::UpdateAllRenderers();
    renderer->SetEnabled(false);
    fixture.Scene().BeginCameraRender();
    params = MakeBoxCullingParameters(Vector3f(-10, -10, -100), Vector3f(10, 10, 0));
    params.useOcclusionCulling = (options & 2) != 0;
    fixture.Scene().CullScene(params, &WalkAsARenderLoop, nullptr, nullptr);
    fixture.Scene().EndCameraRender();
    return 0;
}
