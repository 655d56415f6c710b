// Reads arbitrary bytes as the stored form of a renderer and of the scene,
// then runs what follows a load: AfterLoad, the end-of-frame update pass, one
// camera's cull with a callback that walks the renderer's materials and
// subsets as a render loop does, and the next frame's became-invisible pass.
// A crash, hang or out-of-bounds access is a fault.
//
// Layout of an input: byte 0 holds option bits (bit 0: run the consistency
// pass on the renderer; bit 1: allow occlusion culling), bytes 1-2 the
// length of the renderer's part (little-endian); the renderer's bytes follow,
// the rest is the scene's.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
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

struct Environment
{
    Environment()
    {
        InitializeRendererTests();
        SetGfxDevice(&device);
        SetLogCallback([](const char*, const char*, LogType) {}, false);
    }
    GfxDeviceNull device;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment environment;
    if (size < 3)
        return 0;
    const uint8_t options = data[0];
    size_t rendererSize = size_t(data[1]) | (size_t(data[2]) << 8);
    data += 3;
    size -= 3;
    if (rendererSize > size)
        rendererSize = size;

    SceneTestBase fixture;
    Orvex::GameObject* gameObject = MakeGameObject("Fuzzed");
    fixture.Track(gameObject);
    TestRenderer* renderer = AddTestRenderer(*gameObject);
    ReadObjectBytes(*renderer, std::vector<UInt8>(data, data + rendererSize));
    // The stored game-object reference resolves to nothing here.
    renderer->SetGameObjectInternal(gameObject);
    if ((options & 1) != 0)
        renderer->CheckConsistency();
    renderer->AfterLoad(kAfterLoadFromDisk);

    ReadObjectBytes(fixture.Scene(), std::vector<UInt8>(data + rendererSize, data + size));
    fixture.Scene().AfterLoad(kAfterLoadFromDisk);

    Renderer::UpdateAllRenderers();
    CullingParameters params = MakeBoxCullingParameters(Vector3f(-10, -10, -100), Vector3f(10, 10, 0));
    params.useOcclusionCulling = (options & 2) != 0;
    fixture.Scene().BeginCameraRender();
    fixture.Scene().CullScene(params, &WalkAsARenderLoop, nullptr, nullptr);
    fixture.Scene().EndCameraRender();
    fixture.Scene().NotifyBecameInvisible();
    return 0;
}
