/*
 * Sets up a small engine world for renderer tests and reports what happens in it.
 * InitializeRendererTests registers the test components and message callbacks once per process;
 * MakeGameObject and the fixture's constructor both run it before producing objects. The fixture
 * swaps in a scene of its own, Place builds objects with a renderer and a probe, and RenderCamera
 * culls the scene. Messages to probes land in one shared log and then reach an optional hook, both
 * of which the fixture clears at either end of its life.
 */
#include "Tests/Filters/Support/RendererTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

#include <mutex>

TestRenderer::TestRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode)
{
}

std::function<void(TestRenderer& renderer, int subsetIndex)> TestRenderer::s_RenderHook;

void TestRenderer::Render(int subsetIndex, const ChannelBinding*)
{
    // Calling an empty std::function throws, so without a hook Render does nothing.
    if (s_RenderHook)
        s_RenderHook(*this, subsetIndex);
}

void TestRenderer::UpdateLocalAABB()
{
    ++m_LocalAABBUpdates;
    m_TransformInfo.localAABB = m_LocalBounds;
}

void TestRenderer::RegisterClass()
{
    RegisterDerivedClass<TestRenderer>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<TestRenderer>(label, mode, __FILE__, __LINE__); });
}

void VisibilityProbe::RegisterClass()
{
    RegisterDerivedClass<VisibilityProbe>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<VisibilityProbe>(label, mode, __FILE__, __LINE__); });
}

std::vector<std::string>& VisibilityLog()
{
    // A function-local static is built on first use, so other source files can append regardless
    // of static initialisation order. Drawn chunks and probe messages share it, which keeps their
    // relative order.
    static std::vector<std::string> log;
    return log;
}

std::function<void(VisibilityProbe&, const std::string&)>& VisibilityHook()
{
    static std::function<void(VisibilityProbe&, const std::string&)> hook;
    return hook;
}

namespace
{
// The callback's arguments are not used to identify the message, so it is a template argument and
// each instantiation is a plain function that knows its own name. The cast is unchecked and relies
// on registration for kVisibilityProbeClassID.
template <const MessageIdentifier* kMessage> void RecordVisibility(Object* receiver, int, MessageData&)
{
    VisibilityProbe& probe = *static_cast<VisibilityProbe*>(receiver);
    VisibilityLog().push_back(std::string(probe.GetName()) + " " + kMessage->name);
    // The hook runs after the entry is pushed, so it finds its own message already in the log.
    if (VisibilityHook())
        VisibilityHook()(probe, kMessage->name);
}
} // namespace

std::vector<UInt8> WriteObjectBytes(Object& object)
{
    dynamic_array<UInt8> buffer(kMemSerializationTemp);
    WriteObjectToBuffer(object, buffer, 0);
    return std::vector<UInt8>(buffer.begin(), buffer.end());
}

void ReadObjectBytes(Object& object, const std::vector<UInt8>& bytes)
{
    dynamic_array<UInt8> buffer(kMemSerializationTemp);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    ReadObjectFromBuffer(object, buffer, 0);
}

void InitializeRendererTests()
{
    static std::once_flag once;
    // Later calls return without repeating the registrations, and a concurrent caller waits until
    // the first has finished. The two test classes are registered before the object model starts,
    // and the message callbacks before BuildMessageHandlerTables; keep new ones ahead of those
    // calls too.
    std::call_once(
        once,
        []
        {
            Object::RegisterClassIDCallbacks(kTestRendererClassID, &TestRenderer::RegisterClass, nullptr, nullptr);
            Object::RegisterClassIDCallbacks(kVisibilityProbeClassID, &VisibilityProbe::RegisterClass, nullptr,
                                             nullptr);
            InitializeObjectModelForTests();
            // What the player's class initialisation does.
            Renderer::InitializeClass();
            Orvex::Scene::InitializeClass();
            Camera::InitializeClass();
            RenderManager::InitializeClass();
            MeshFilter::InitializeClass();
            MeshRenderer::InitializeClass();
            Light::InitializeClass();
            LODGroup::InitializeClass();
            LineRenderer::InitializeClass();
            TrailRenderer::InitializeClass();
            RegisterMessageCallback(kVisibilityProbeClassID, kOnBecameVisible, &RecordVisibility<&kOnBecameVisible>,
                                    kOnBecameVisible.parameterType);
            RegisterMessageCallback(kVisibilityProbeClassID, kOnBecameInvisible, &RecordVisibility<&kOnBecameInvisible>,
                                    kOnBecameInvisible.parameterType);
            RegisterMessageCallback(kVisibilityProbeClassID, kOnWillRenderObject,
                                    &RecordVisibility<&kOnWillRenderObject>, kOnWillRenderObject.parameterType);
            RegisterMessageCallback(kVisibilityProbeClassID, kOnPreCull, &RecordVisibility<&kOnPreCull>,
                                    kOnPreCull.parameterType);
            RegisterMessageCallback(kVisibilityProbeClassID, kOnPreRender, &RecordVisibility<&kOnPreRender>,
                                    kOnPreRender.parameterType);
            RegisterMessageCallback(kVisibilityProbeClassID, kOnPostRender, &RecordVisibility<&kOnPostRender>,
                                    kOnPostRender.parameterType);
            BuildMessageHandlerTables();
        });
}

std::vector<InstanceID> RemappedReferences(Object& object)
{
    struct Recorder : GenerateIDFunctor
    {
        InstanceID GenerateInstanceID(InstanceID id, int) override
        {
            // Handing back the same id makes the remap an identity, so references are listed
            // without being redirected. Repeated references appear repeatedly, in visiting order.
            visited.push_back(id);
            return id;
        }
        std::vector<InstanceID> visited;
    } recorder;
    PPtrRemapTransfer transfer(&recorder, 0, false);
    object.VirtualRedirectTransfer(transfer);
    return recorder.visited;
}

Orvex::GameObject* MakeGameObject(const char* name, bool active)
{
    InitializeRendererTests();
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AfterLoad(kAfterLoadInstantiateOrCode);
    // The Transform is attached before activation, so the object already has it when Activate
    // runs. GetTransform depends on it too, since it dereferences the query result unchecked.
    AddComponentUnchecked(*gameObject, kClassIDTransform, nullptr, nullptr);
    if (active)
        gameObject->Activate();
    return gameObject;
}

TestRenderer* AddTestRenderer(Orvex::GameObject& gameObject)
{
    return static_cast<TestRenderer*>(AddComponentUnchecked(gameObject, kTestRendererClassID, nullptr, nullptr));
}

VisibilityProbe* AddVisibilityProbe(Orvex::GameObject& gameObject)
{
    return static_cast<VisibilityProbe*>(AddComponentUnchecked(gameObject, kVisibilityProbeClassID, nullptr, nullptr));
}

Transform& GetTransform(Orvex::GameObject& gameObject)
{
    return *gameObject.QueryTransform();
}

CullingParameters MakeBoxCullingParameters(const Vector3f& minimum, const Vector3f& maximum, const Vector3f& position)
{
    CullingParameters params;
    // Normals point inwards, so a point is inside when normal * point + distance is not negative
    // for each plane. With x from -5 to 5, x = 3 gives 8 and 2, while x = 7 gives 12 and -2 and
    // falls outside. The z pair is stored maximum first.
    params.cullingPlanes[0] = Plane(Vector3f(1, 0, 0), -minimum.x);
    params.cullingPlanes[1] = Plane(Vector3f(-1, 0, 0), maximum.x);
    params.cullingPlanes[2] = Plane(Vector3f(0, 1, 0), -minimum.y);
    params.cullingPlanes[3] = Plane(Vector3f(0, -1, 0), maximum.y);
    params.cullingPlanes[4] = Plane(Vector3f(0, 0, -1), maximum.z);
    params.cullingPlanes[5] = Plane(Vector3f(0, 0, 1), -minimum.z);
    params.cullingPlaneCount = 6;
    params.cullingMask = 0xFFFFFFFFu;
    params.layerCull = kLayerCullNone;
    params.position = position;
    params.lodPosition = position;
    return params;
}

SceneTestBase::SceneTestBase()
{
    InitializeRendererTests();
    // Remembered before the new scene replaces it, so the destructor can put it back.
    m_PreviousScene = GetGameManagerIfExists(ManagerContext::kScene);
    m_Scene = static_cast<Orvex::Scene*>(Object::Produce(kClassIDScene, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kScene, m_Scene);
    VisibilityLog().clear();
    VisibilityHook() = nullptr;
}

SceneTestBase::~SceneTestBase()
{
    // Dropped first, because destroying objects may still send messages and the hook may refer to
    // locals of a test that has ended.
    VisibilityHook() = nullptr;
    for (InstanceID id : m_GameObjects)
    {
        // Lookup by id skips objects the test has already destroyed.
        if (Object* object = Object::LookupInstanceID(id))
            DestroyObjectImmediate(object, true);
    }
    // Runs while m_Scene is still the installed manager; the previous scene returns after this one
    // is destroyed.
    Renderer::UpdateAllRenderers();
    DestroySingleObject(m_Scene);
    SetGameManager(ManagerContext::kScene, m_PreviousScene);
    VisibilityLog().clear();
}

PlacedRenderer SceneTestBase::Place(const char* name, const Vector3f& position, int layer)
{
    PlacedRenderer placed;
    placed.gameObject = MakeGameObject(name);
    Track(placed.gameObject);
    placed.gameObject->SetLayer(UInt32(layer));
    GetTransform(*placed.gameObject).SetPosition(position);
    placed.renderer = AddTestRenderer(*placed.gameObject);
    AddVisibilityProbe(*placed.gameObject);
    return placed;
}

void SceneTestBase::RenderCamera(CullingParameters params)
{
    // Culling sits between the begin and end calls and works on the by-value params, so the
    // caller's set can be reused for another camera.
    m_Scene->BeginCameraRender();
    m_Scene->CullScene(params, nullptr, nullptr, nullptr);
    m_Scene->EndCameraRender();
}
