#pragma once

// Shared pieces of the renderer and scene tests: a small concrete renderer,
// a probe component that records the visibility messages of its game object
// (and can act inside them), a recording animation, game objects with a
// Transform, and a scene installed as the level's.

#include "Runtime/Camera/AnimationCulling.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr ClassID kTestRendererClassID = 215;
inline constexpr ClassID kVisibilityProbeClassID = 216;

// A concrete renderer whose local bounds are a field.
class TestRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TestRenderer, Renderer, kTestRendererClassID, false)

public:
    TestRenderer(MemLabel label, ObjectCreationMode mode);
    void Render(int subsetIndex, const ChannelBinding* channels) override;
    void UpdateLocalAABB() override;
    float GetSortingFudge() const override { return m_SortingFudge; }
    int GetStaticBatchMeshID() const override { return m_StaticBatchMeshID; }
    static void RegisterClass();

    AABB m_LocalBounds{Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.5F, 0.5F, 0.5F)};
    int m_LocalAABBUpdates = 0;
    float m_SortingFudge = 0.0F;
    int m_StaticBatchMeshID = 0;
    // While set, Render calls it with the renderer and the submesh.
    static std::function<void(TestRenderer& renderer, int subsetIndex)> s_RenderHook;
};

// Records "<game object> OnBecameVisible" / "... OnBecameInvisible" in
// VisibilityLog, then runs VisibilityHook when set; also OnPreRender and
// OnPostRender, which cameras send to their own game object.
class VisibilityProbe : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(VisibilityProbe, Orvex::Component, kVisibilityProbeClassID, false)

public:
    VisibilityProbe(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
    // A probe that wants OnWillRenderObject says so (as a script with that
    // method does); it also records OnPreCull and OnWillRenderObject.
    int GetSupportedMessages() override { return m_WantsWillRenderObject ? Orvex::kHasOnWillRenderObject : 0; }
    void SetWantsWillRenderObject(bool wants)
    {
        m_WantsWillRenderObject = wants;
        GetGameObject().SetSupportedMessagesDirty();
    }
    static void RegisterClass();

private:
    bool m_WantsWillRenderObject = false;
};

std::vector<std::string>& VisibilityLog();
std::function<void(VisibilityProbe& probe, const std::string& message)>& VisibilityHook();

// An object's stored form, and reading one back (through the engine's own
// buffer helpers).
std::vector<UInt8> WriteObjectBytes(Object& object);
void ReadObjectBytes(Object& object, const std::vector<UInt8>& bytes);
// The instance IDs a reference-remapping pass over the object visits, in
// order.
std::vector<InstanceID> RemappedReferences(Object& object);

// Registers every class, the test classes and the handlers, once per process.
void InitializeRendererTests();

// An active game object with a Transform (and nothing else).
Orvex::GameObject* MakeGameObject(const char* name, bool active = true);
TestRenderer* AddTestRenderer(Orvex::GameObject& gameObject);
VisibilityProbe* AddVisibilityProbe(Orvex::GameObject& gameObject);
Transform& GetTransform(Orvex::GameObject& gameObject);

// A renderer on a new game object at position, with a probe.
struct PlacedRenderer
{
    Orvex::GameObject* gameObject = nullptr;
    TestRenderer* renderer = nullptr;
};

// Culling parameters of an axis-aligned box volume (planes left, right,
// bottom, top, near (z = maximum), far (z = minimum)), every layer, no
// distance culling, camera at position.
CullingParameters MakeBoxCullingParameters(const Vector3f& minimum, const Vector3f& maximum,
                                           const Vector3f& position = Vector3f(0.0F, 0.0F, 0.0F));

// An animation culled by bounds that records what it is told.
class RecordingAnimation : public AnimationCullingTarget
{
public:
    AABB GetWorldCullingAABB() override { return bounds; }
    UInt32 GetCullingLayer() override { return layer; }
    void SetVisibleBounds(bool visible) override { log.push_back(visible ? "bounds visible" : "bounds hidden"); }
    void SetVisibleRenderers(bool visible) override
    {
        log.push_back(visible ? "renderers visible" : "renderers hidden");
    }
    void CheckRendererVisibleState() override { log.push_back("check renderers"); }
    void RemoveContainedRenderer(Renderer&) override { log.push_back("remove renderer"); }

    AABB bounds;
    UInt32 layer = 0;
    AnimationCullingEntry entry;
    std::vector<std::string> log;
};

// A scene installed as the level's for the fixture's lifetime; game objects
// made through it are destroyed before the scene.
class SceneTestBase
{
public:
    SceneTestBase();
    ~SceneTestBase();
    SceneTestBase(const SceneTestBase&) = delete;
    SceneTestBase& operator=(const SceneTestBase&) = delete;

    Orvex::Scene& Scene() { return *m_Scene; }
    // The fixture's scene was destroyed by the test: this one takes its place.
    void ReplaceScene(Orvex::Scene* scene) { m_Scene = scene; }
    // A renderer (with a probe) on a new game object named name at position;
    // in the scene after the next UpdateAllRenderers.
    PlacedRenderer Place(const char* name, const Vector3f& position, int layer = 0);
    void Track(Orvex::GameObject* gameObject) { m_GameObjects.push_back(gameObject->GetInstanceID()); }
    // One camera render: begin, cull with params, end.
    void RenderCamera(CullingParameters params);

private:
    Orvex::Scene* m_Scene = nullptr;
    GameManager* m_PreviousScene = nullptr;
    std::vector<InstanceID> m_GameObjects;
};
