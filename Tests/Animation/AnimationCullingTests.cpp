// Culling of Animation components: renderer-driven visibility (type 1), the
// scene's bounds culling (types 2 and 3) and the world bounds.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Animation/AnimationHierarchySupport.h"
#include "Tests/Animation/AnimationPlaybackSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace AnimationTests;

// The placeholder takes the name of the object whose culling is switched off, here Root.
const char kMultipleCullingMessage[] = "Multiple visibility culling animations in the same hierarchy, animation "
                                       "culling for animation component in %s will be turned off.";

// Provides a manager, a scene and a running world around one root object. Tests build the
// hierarchy below it and add components through the helpers, which lets them control the order in
// which animations claim renderers.
class AnimationCullingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAnimationTests();
        // Global state shared with other tests, so TearDown has to switch it back.
        SetWorldRunningForTests(true);
        m_Manager = ProduceForTest<AnimationManager>();
        SetGameManager(ManagerContext::kAnimationManager, m_Manager.get());
        m_Scene = ProduceForTest<Orvex::Scene>();
        SetGameManager(ManagerContext::kScene, m_Scene.get());
        m_Clip = MakeTimedClip(1.0F, {}, "idle");
        m_Clip->SetWrapMode(2);
        m_Root = &MakeAnimatedGameObject("Root", nullptr);
    }
    // The hierarchy is destroyed while manager and scene are still registered, because its
    // components may be in the lists of either.
    void TearDown() override
    {
        DestroyGameObjectHierarchy(*m_Root);
        SetGameManager(ManagerContext::kAnimationManager, nullptr);
        SetGameManager(ManagerContext::kScene, nullptr);
        SetWorldRunningForTests(false);
    }

    // Sets the culling type and lists the shared looping clip before any state is built, so the
    // first BuildAnimationStates or Play already works with both.
    Animation& AddAnimation(Orvex::GameObject& gameObject, int cullingType)
    {
        std::string error;
        auto* animation = static_cast<Animation*>(AddComponent(gameObject, kClassIDAnimation, nullptr, &error));
        EXPECT_NE(animation, nullptr) << error;
        animation->SetCullingType(cullingType);
        animation->GetClips().push_back(PPtr<AnimationClip>(m_Clip.get()));
        return *animation;
    }
    Renderer& AddRenderer(Orvex::GameObject& gameObject)
    {
        std::string error;
        auto* renderer = static_cast<Renderer*>(AddComponent(gameObject, kClassIDMeshRenderer, nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error;
        return *renderer;
    }
    // Being in the manager's list is what gets a component updated, so the tests read it as culled
    // or not culled.
    static bool IsLinked(Animation& animation) { return animation.GetManagerNode().IsInList(); }

    AnimationTestTime m_Time;
    ObjectHandle<AnimationManager> m_Manager;
    ObjectHandle<Orvex::Scene> m_Scene;
    ObjectHandle<AnimationClip> m_Clip;
    Orvex::GameObject* m_Root = nullptr;
};

TEST_F(AnimationCullingTest, ASecondRendererCullingAnimationInOneHierarchyTurnsItsCullingOff)
{
    Orvex::GameObject& child = MakeAnimatedGameObject("Child", m_Root);
    Orvex::GameObject& mesh = MakeAnimatedGameObject("Mesh", &child);
    Renderer& renderer = AddRenderer(mesh);
    Animation& inner = AddAnimation(child, Animation::kCullingBasedOnRenderers);
    Animation& outer = AddAnimation(*m_Root, Animation::kCullingBasedOnRenderers);
    // Inner is built first and claims the mesh renderer, which holds a single animation link. It
    // stays unlinked because the renderer has not reported itself visible.
    inner.BuildAnimationStates();
    EXPECT_EQ(renderer.GetAnimationLink(), &inner);
    EXPECT_FALSE(IsLinked(inner));

    LogCapture log;
    // The mesh also lies below the root, so outer finds a renderer that is already claimed. It
    // gives up culling, keeps no renderers and is linked at once, while inner's claim stays as it
    // was.
    outer.BuildAnimationStates();
    EXPECT_EQ(log.Count(Format(kMultipleCullingMessage, "Root")), 1);
    EXPECT_EQ(outer.GetCullingType(), int(Animation::kCulling));
    EXPECT_TRUE(outer.GetCullingRenderers().empty());
    EXPECT_EQ(renderer.GetAnimationLink(), &inner);
    EXPECT_TRUE(IsLinked(outer));
}

TEST_F(AnimationCullingTest, RenderersDriveTheUpdatesAndAVisibleOneUpdatesAtOnce)
{
    Orvex::GameObject& first = MakeAnimatedGameObject("First", m_Root);
    Orvex::GameObject& second = MakeAnimatedGameObject("Second", m_Root);
    Renderer& near = AddRenderer(first);
    Renderer& far = AddRenderer(second);
    Animation& animation = AddAnimation(*m_Root, Animation::kCullingBasedOnRenderers);
    animation.Play("idle", 0);
    EXPECT_EQ(animation.GetCullingRenderers(), (std::vector<Renderer*>{&near, &far}));
    EXPECT_FALSE(IsLinked(animation));

    m_Time.Frame(0.25F);
    // The component is not linked yet, so the manager passes it by and the state stays at 0
    // although 0.25 s went by.
    m_Manager->Update();
    AnimationState* state = animation.FindState("idle");
    EXPECT_EQ(state->GetTime(), 0.0);
    // Seen: linked and brought to the current time at once.
    far.RendererBecameVisible();
    EXPECT_TRUE(IsLinked(animation));
    EXPECT_DOUBLE_EQ(state->GetLastGlobalTime(), m_Time.Now());
    EXPECT_GT(state->GetTime(), 0.0);

    // A destroyed culling renderer leaves the list; the other still drives.
    DestroyObjectImmediate(&far, false);
    EXPECT_EQ(animation.GetCullingRenderers(), std::vector<Renderer*>{&near});
    // Far was visible when it was destroyed. It must not go on counting as visible, or near
    // turning invisible would fail to unlink the component.
    near.RendererBecameInvisible();
    EXPECT_FALSE(IsLinked(animation));
    near.RendererBecameVisible();
    EXPECT_TRUE(IsLinked(animation));
}

TEST_F(AnimationCullingTest, BoundsCullingUsesClipOrUserBoundsInWorldSpace)
{
    m_Root->QueryTransform()->SetLocalPosition(Vector3f(5, 0, 0));
    Animation& animation = AddAnimation(*m_Root, Animation::kCullingBasedOnClipBounds);
    // Removes the clip listed by the helper to reach the case without bounds.
    animation.GetClips().clear();
    // Loading puts a component with a bounds-based type into the scene's culling.
    animation.AfterLoad(kAfterLoadInstantiateOrCode);
    EXPECT_TRUE(animation.IsInSceneCulling());
    // No clips: a zero box at the transform.
    AABB world = animation.GetWorldBounds();
    EXPECT_EQ(world.GetCenter(), Vector3f(5, 0, 0));
    EXPECT_EQ(world.GetExtent(), Vector3f(0, 0, 0));

    ObjectHandle<AnimationClip> other = MakeTimedClip(1.0F, {}, "other");
    // Centre and extent give x from -1 to 1 and y from 0 to 2. The other box covers x from 1 to 3
    // and y from -1 to 1.
    m_Clip->SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
    other->SetBounds(AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)));
    animation.AddClip(*m_Clip, "idle", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, false);
    animation.AddClip(*other, "other", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, false);
    // The union spans x from -1 to 3 and y from -1 to 2, hence centre (1, 0.5, 0) and extent (2,
    // 1.5, 1). The transform at x = 5 then moves the world centre to x = 6.
    EXPECT_EQ(animation.GetClipBounds().GetCenter(), Vector3f(1, 0.5F, 0));
    EXPECT_EQ(animation.GetClipBounds().GetExtent(), Vector3f(2, 1.5F, 1));
    world = animation.GetWorldBounds();
    EXPECT_EQ(world.GetCenter(), Vector3f(6, 0.5F, 0));

    animation.SetCullingType(Animation::kCullingBasedOnUserBounds);
    animation.SetUserAABB(AABB(Vector3f(0, 0, 3), Vector3f(1, 1, 1)));
    animation.AfterLoad(kAfterLoadInstantiateOrCode);
    // The user box replaces the clip bounds and is also relative to the transform: (0, 0, 3) plus
    // (5, 0, 0).
    EXPECT_EQ(animation.GetWorldBounds().GetCenter(), Vector3f(5, 0, 3));
    animation.Play("idle", 0);
    // Play alone does not link a bounds-culled component; it waits until the scene reports it
    // visible.
    EXPECT_FALSE(IsLinked(animation));
    // Seen by a camera's culling, then not seen before the next camera.
    animation.SetVisibleBounds(true);
    EXPECT_TRUE(IsLinked(animation));
    m_Scene->BeginCameraRender();
    EXPECT_FALSE(IsLinked(animation));
    // Destroyed while still in the scene's culling. A new root takes its place because TearDown
    // destroys whatever m_Root points to.
    DestroyGameObjectHierarchy(*m_Root);
    m_Root = &MakeAnimatedGameObject("Root", nullptr);
    // The destroyed component left the scene's list.
    m_Scene->BeginCameraRender();
}
} // namespace
