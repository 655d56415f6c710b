// Animation components culled through the scene's camera passes: a box culled
// by bounds, and renderers that the cameras see.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Spans 10 units to each side in x and y and runs from 0 back to -100 in z. The tests use (0, 0,
// -5) as a place inside it and (100, 0, -5) as one outside.
const CullingParameters kAnimationView = MakeBoxCullingParameters(Vector3f(-10, -10, -100), Vector3f(10, 10, 0));

// Puts an animation manager into the global slot for each test and gives every animation the same
// clip. Being in the manager's list is what the tests observe.
class AnimationCullingScene : public testing::Test, public SceneTestBase
{
protected:
    void SetUp() override
    {
        m_Manager = ProduceForTest<AnimationManager>();
        // The slot gets a raw pointer while the handle keeps the object. TearDown empties the slot
        // before the handles are destroyed, so it does not outlive the manager.
        SetGameManager(ManagerContext::kAnimationManager, m_Manager.get());
        m_Clip = ProduceForTest<AnimationClip>();
        m_Clip->SetName("idle");
        m_Clip->SetWrapMode(2);
    }
    void TearDown() override { SetGameManager(ManagerContext::kAnimationManager, nullptr); }

    // Leaves out AfterLoad, so a test can set more values, such as the user bounds, before calling
    // it.
    Animation& AddAnimation(Orvex::GameObject& gameObject, int cullingType)
    {
        auto* animation =
            static_cast<Animation*>(AddComponentUnchecked(gameObject, kClassIDAnimation, nullptr, nullptr));
        animation->SetCullingType(cullingType);
        animation->GetClips().push_back(PPtr<AnimationClip>(m_Clip.get()));
        return *animation;
    }
    static bool IsLinked(Animation& animation) { return animation.GetManagerNode().IsInList(); }

    ObjectHandle<AnimationManager> m_Manager;
    ObjectHandle<AnimationClip> m_Clip;
};

TEST_F(AnimationCullingScene, UserBoundsOutsideEveryCameraStopTheUpdatesUntilACameraSeesThem)
{
    Orvex::GameObject* gameObject = MakeGameObject("Animated");
    Track(gameObject);
    Transform& transform = GetTransform(*gameObject);
    // Far beyond the view's limit of 10 in x, so bounds with an extent of 1 cannot reach into it.
    transform.SetPosition(Vector3f(100, 0, -5));
    Animation& animation = AddAnimation(*gameObject, Animation::kCullingBasedOnUserBounds);
    animation.SetUserAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    animation.AfterLoad(kAfterLoadInstantiateOrCode);
    animation.Play("idle", 0);
    RenderCamera(kAnimationView);
    // Playing a clip is not enough to stay linked; the camera pass takes the unseen animation out.
    EXPECT_FALSE(IsLinked(animation));

    transform.SetPosition(Vector3f(0, 0, -5));
    RenderCamera(kAnimationView);
    EXPECT_TRUE(IsLinked(animation));
    transform.SetPosition(Vector3f(100, 0, -5));
    // Seen by the last camera: still linked until the next camera begins.
    RenderCamera(kAnimationView);
    EXPECT_TRUE(IsLinked(animation));
    RenderCamera(kAnimationView);
    EXPECT_FALSE(IsLinked(animation));
}

TEST_F(AnimationCullingScene, ARendererSeenByACameraLinksItsAnimation)
{
    Orvex::GameObject* root = MakeGameObject("Root");
    Track(root);
    PlacedRenderer placed = Place("Mesh", Vector3f(0, 0, -5));
    GetTransform(*placed.gameObject).SetParent(&GetTransform(*root), kNoSetParentOption);
    Animation& animation = AddAnimation(*root, Animation::kCullingBasedOnRenderers);
    animation.Play("idle", 0);
    // The child's renderer is already collected before any camera has rendered.
    EXPECT_EQ(animation.GetCullingRenderers(), std::vector<Renderer*>{placed.renderer});
    EXPECT_FALSE(IsLinked(animation));
    Renderer::UpdateAllRenderers();
    RenderCamera(kAnimationView);
    EXPECT_TRUE(IsLinked(animation));
    // Disabling the renderer unlinks the animation at once, without waiting for another camera
    // pass.
    placed.renderer->SetEnabled(false);
    EXPECT_FALSE(IsLinked(animation));
}
} // namespace
