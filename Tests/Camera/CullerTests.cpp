/*
 * Checks a camera's culling pass from its inputs to its results: the planes and layer distances it
 * computes, the renderers it lists as visible and the messages it sends on the way. The fixture
 * builds a camera with a probe, the tests place renderers, and a cull leaves its nodes in the
 * camera for the assertions to read. Handlers and tests share state outside the fixture
 * (visibility log, visibility hook, culling depth counter), so tests clear the log before a pass
 * they measure and take their hook down after it.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Both texts are handed to LogCapture::Count, so they have to follow the reported wording;
// rewording a message without changing it here makes the counts fail.
const char kRecursiveError[] = "Recursive culling with the same camera is not possible";
const char kFlushError[] =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

// A scene, a camera at the origin looking down world +z (with a probe that
// records its OnPreCull), and renderers placed ahead of it.
class CullerTest : public testing::Test, public SceneTestBase
{
protected:
    void SetUp() override
    {
        // The name matters: the probe's log entries start with it, as in "Eye OnPreCull".
        Orvex::GameObject* gameObject = MakeGameObject("Eye");
        Track(gameObject);
        m_Camera = static_cast<Camera*>(AddComponentUnchecked(*gameObject, kClassIDCamera, nullptr, nullptr));
        AddVisibilityProbe(*gameObject);
    }

    PlacedRenderer PlaceWithReceiver(const char* name, const Vector3f& position, bool receiver)
    {
        // Place must already have attached a probe, because the lookup below uses the result
        // directly. The flag is left alone for a non-receiver, which can still be visible but gets
        // no OnWillRenderObject.
        PlacedRenderer placed = Place(name, position);
        if (receiver)
        {
            VisibilityProbe* probe =
                static_cast<VisibilityProbe*>(placed.gameObject->FindComponent(kVisibilityProbeClassID));
            probe->SetWantsWillRenderObject(true);
        }
        return placed;
    }

    std::vector<BaseRenderer*> VisibleRenderers()
    {
        std::vector<BaseRenderer*> renderers;
        for (const VisibleNode& node : m_Camera->GetVisibleNodes())
            renderers.push_back(node.renderer);
        return renderers;
    }

    // Entries have the form "object name, space, message" and must match as a whole, so the object
    // names within a test have to differ.
    int LogCount(const std::string& entry)
    {
        return int(std::count(VisibilityLog().begin(), VisibilityLog().end(), entry));
    }

    Camera* m_Camera = nullptr;
};

TEST_F(CullerTest, CullingParametersOfAKnownCamera)
{
    m_Camera->SetNear(1.0F);
    m_Camera->SetFar(11.0F);
    GetTransform(m_Camera->GetGameObject()).SetPosition(Vector3f(0.0F, 0.0F, 5.0F));
    m_Camera->SetLayerCullDistance(3, 20.0F);
    CullingParameters params;
    m_Camera->CalculateCullingParameters(params, true);
    EXPECT_EQ(params.cullingPlaneCount, 6);
    EXPECT_TRUE(params.useOcclusionCulling);
    EXPECT_EQ(params.cullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(params.cameraPixelHeight, 128);
    // Near and far from the position and the forward direction (world +z).
    const Plane& nearPlane = params.cullingPlanes[4];
    const Plane& farPlane = params.cullingPlanes[5];
    // With the camera at z = 5, the near plane lies at 5 + 1 = 6 and the far plane at 5 + 11 = 16.
    // Points inside have a positive normal · p + distance, hence -6 with the +z normal and +16
    // with the -z one.
    EXPECT_NEAR(nearPlane.normal.z, 1.0F, 1e-6F);
    EXPECT_NEAR(nearPlane.distance, -6.0F, 1e-5F);
    EXPECT_NEAR(farPlane.normal.z, -1.0F, 1e-6F);
    EXPECT_NEAR(farPlane.distance, 16.0F, 1e-5F);
    // The side planes hold points on the axis and refuse points far off it.
    for (int index = 0; index < 4; ++index)
    {
        EXPECT_GT(params.cullingPlanes[index].GetDistanceToPoint(Vector3f(0.0F, 0.0F, 10.0F)), 0.0F) << index;
        EXPECT_NEAR(Magnitude(params.cullingPlanes[index].normal), 1.0F, 1e-5F);
    }
    // Plane 0 bounds the view towards -x and plane 3 towards +y, so the order of the planes is
    // checked as well as their direction.
    EXPECT_LT(params.cullingPlanes[0].GetDistanceToPoint(Vector3f(-100.0F, 0.0F, 10.0F)), 0.0F);
    EXPECT_LT(params.cullingPlanes[3].GetDistanceToPoint(Vector3f(0.0F, 100.0F, 10.0F)), 0.0F);

    // Planar: the base distance (forward . position = 5) plus the layer's
    // distance, or the far plane for 0.
    EXPECT_EQ(params.layerCull, int(kLayerCullPlanar));
    // Layer 3 gives 5 + 20 = 25. Layer 0 has no distance of its own and falls back to the far
    // plane, 5 + 11 = 16.
    EXPECT_FLOAT_EQ(params.layerFarCullDistances[3], 25.0F);
    EXPECT_FLOAT_EQ(params.layerFarCullDistances[0], 16.0F);
    // Spherical: the distances as they are.
    m_Camera->SetLayerCullSpherical(true);
    m_Camera->CalculateCullingParameters(params, false);
    EXPECT_EQ(params.layerCull, int(kLayerCullSpherical));
    EXPECT_FLOAT_EQ(params.layerFarCullDistances[3], 20.0F);
    EXPECT_FLOAT_EQ(params.layerFarCullDistances[0], 0.0F);

    // Stored viewports can hold anything: a NaN height gives 0 pixels.
    const struct
    {
        float height;
        int pixels;
    } heights[] = {{std::nanf(""), 0}, {0.5F, 64}};
    for (const auto& row : heights)
    {
        // The full height is 128 pixels, so 0.5 gives 64. The NaN row guards the conversion to
        // int, which has no defined result for a NaN.
        m_Camera->SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 1.0F, row.height));
        m_Camera->CalculateCullingParameters(params, false);
        EXPECT_EQ(params.cameraPixelHeight, row.pixels) << row.height;
    }
}

TEST_F(CullerTest, WillRenderObjectGoesOncePerRendererToReceiversOnly)
{
    PlacedRenderer receiver = PlaceWithReceiver("Receiver", Vector3f(0.0F, 0.0F, 5.0F), true);
    PlacedRenderer silent = PlaceWithReceiver("Silent", Vector3f(1.0F, 0.0F, 6.0F), false);
    // This one is a receiver too, so its missing message can only come from its place behind the
    // camera and not from the flag.
    PlacedRenderer behind = PlaceWithReceiver("Behind", Vector3f(0.0F, 0.0F, -5.0F), true);
    Renderer::UpdateAllRenderers();
    VisibilityLog().clear();
    m_Camera->Cull();
    EXPECT_EQ(LogCount("Eye OnPreCull"), 1);
    EXPECT_EQ(LogCount("Receiver OnWillRenderObject"), 1);
    EXPECT_EQ(LogCount("Silent OnWillRenderObject"), 0);
    EXPECT_EQ(LogCount("Behind OnWillRenderObject"), 0);
    const std::vector<BaseRenderer*> visible = VisibleRenderers();
    EXPECT_EQ(visible.size(), 2u);
    EXPECT_NE(std::find(visible.begin(), visible.end(), receiver.renderer), visible.end());
    EXPECT_NE(std::find(visible.begin(), visible.end(), silent.renderer), visible.end());
    for (const VisibleNode& node : m_Camera->GetVisibleNodes())
        EXPECT_FLOAT_EQ(node.lodFade, 0.999F);
    (void)behind;

    // Culling mask 0: OnPreCull still, nothing visible, no OnWillRenderObject.
    VisibilityLog().clear();
    m_Camera->SetCullingMask(0);
    m_Camera->Cull();
    EXPECT_EQ(VisibilityLog(), (std::vector<std::string>{"Eye OnPreCull"}));
    EXPECT_TRUE(m_Camera->GetVisibleNodes().empty());
}

TEST_F(CullerTest, ARendererMovedInItsHandlerCarriesItsNewPlaceAndCannotBeDestroyedThere)
{
    PlacedRenderer moved = PlaceWithReceiver("Moved", Vector3f(0.0F, 0.0F, 5.0F), true);
    Renderer::UpdateAllRenderers();
    const InstanceID movedID = moved.renderer->GetInstanceID();
    LogCapture log;
    VisibilityHook() = [&](VisibilityProbe& probe, const std::string& message)
    {
        if (message != "OnWillRenderObject")
            return;
        // Runs in the middle of the pass: the node must hold the position set here, (2, 0, 7), and
        // not the (0, 0, 5) it was placed at. The destruction that follows must be refused and
        // logged.
        GetTransform(probe.GetGameObject()).SetPosition(Vector3f(2.0F, 0.0F, 7.0F));
        DestroyObjectImmediate(moved.renderer, false);
    };
    m_Camera->Cull();
    // The lambda refers to locals of this test, so the hook must not outlive them.
    VisibilityHook() = nullptr;
    ASSERT_EQ(m_Camera->GetVisibleNodes().size(), 1u);
    const VisibleNode& node = m_Camera->GetVisibleNodes().front();
    ASSERT_NE(Object::LookupInstanceID(movedID), nullptr);
    EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(moved.renderer));
    EXPECT_FLOAT_EQ(node.transformInfo.worldMatrix.GetPosition().x, 2.0F);
    EXPECT_FLOAT_EQ(node.transformInfo.worldMatrix.GetPosition().z, 7.0F);
    EXPECT_FALSE(log.Empty());
}

TEST_F(CullerTest, ADisabledCameraCullsOnlyWhenForcedAndAnInvalidOneOnlyEmptiesItsList)
{
    PlaceWithReceiver("Crate", Vector3f(0.0F, 0.0F, 5.0F), false);
    Renderer::UpdateAllRenderers();
    m_Camera->Cull();
    ASSERT_EQ(m_Camera->GetVisibleNodes().size(), 1u);
    m_Camera->SetEnabled(false);
    m_Camera->Cull();
    EXPECT_TRUE(m_Camera->GetVisibleNodes().empty());
    // The camera is still disabled here; the second argument, true, is what makes this cull fill
    // the list.
    m_Camera->CustomCull(*m_Camera, true, false);
    EXPECT_EQ(m_Camera->GetVisibleNodes().size(), 1u);

    VisibilityLog().clear();
    // A viewport of zero width makes the camera invalid. The list held one node before, so the
    // pass must empty it, and it must stop before OnPreCull, as the empty log shows.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 0.0F, 1.0F));
    m_Camera->CustomCull(*m_Camera, true, false);
    EXPECT_TRUE(m_Camera->GetVisibleNodes().empty());
    EXPECT_TRUE(VisibilityLog().empty());
}

TEST_F(CullerTest, RecursionAndFlushingDuringAPassAreReportedWordForWord)
{
    PlaceWithReceiver("Crate", Vector3f(0.0F, 0.0F, 5.0F), true);
    Renderer::UpdateAllRenderers();
    LogCapture log;
    // Starts at a value the counter cannot show in a pass, so a handler that did not run is
    // noticed by the check for 2 below.
    int depthInside = -1;
    VisibilityHook() = [&](VisibilityProbe&, const std::string& message)
    {
        if (message != "OnWillRenderObject")
            return;
        depthInside = CullingDepthCounter();
        CullingParameters params;
        m_Camera->CalculateCullingParameters(params, false);
        VisibleNodes other;
        // Uses the same culler whose pass is still running. The call has to report the error,
        // leave the depth as it found it and not disturb the outer pass, which still ends with its
        // one node.
        m_Camera->GetCuller().Cull(params, nullptr, other);
        EXPECT_EQ(CullingDepthCounter(), depthInside);
    };
    m_Camera->Cull();
    VisibilityHook() = nullptr;
    EXPECT_EQ(log.Count(kRecursiveError), 1);
    EXPECT_EQ(depthInside, 2);
    EXPECT_EQ(CullingDepthCounter(), 0);
    ASSERT_EQ(m_Camera->GetVisibleNodes().size(), 1u);

    // A flush while a pass is in progress drops the results with an error;
    // FlushAll reports once and tells the renderers they left the view.
    ++CullingDepthCounter();
    // The raised counter stands in for a running pass. It has to be lowered again below, or later
    // flushes would go on reporting the error.
    m_Camera->GetCuller().Flush();
    EXPECT_EQ(log.Count(kFlushError), 1);
    EXPECT_TRUE(m_Camera->GetVisibleNodes().empty());
    // Fills the list again, so that FlushAll has results to drop.
    m_Camera->Cull();
    Culler::FlushAll();
    --CullingDepthCounter();
    EXPECT_EQ(log.Count(kFlushError), 2);

    VisibilityLog().clear();
    m_Camera->Cull();
    ASSERT_EQ(m_Camera->GetVisibleNodes().size(), 1u);
    // Settles view changes still pending from the earlier passes; their messages are cleared next,
    // so the single OnBecameInvisible counted below comes from FlushAll.
    Scene().NotifyBecameInvisible();
    VisibilityLog().clear();
    Culler::FlushAll();
    EXPECT_TRUE(m_Camera->GetVisibleNodes().empty());
    EXPECT_EQ(LogCount("Crate OnBecameInvisible"), 1);
    EXPECT_EQ(log.Count(kFlushError), 2);
}

TEST_F(CullerTest, TheTerrainHookReceivesTheMaskOnlyWhenItIsNotZero)
{
    // Static, because a lambda without captures can reach it. It keeps its contents when the test
    // is repeated in one process, hence the clear.
    static std::vector<UInt32> masks;
    masks.clear();
    Camera::s_CullAllTerrains = [](UInt32 mask) { masks.push_back(mask); };
    m_Camera->SetCullingMask(0x30u);
    m_Camera->Cull();
    m_Camera->SetCullingMask(0u);
    m_Camera->Cull();
    // The hook is a static member and would otherwise stay set for the tests that follow.
    Camera::s_CullAllTerrains = nullptr;
    EXPECT_EQ(masks, (std::vector<UInt32>{0x30u}));
}
} // namespace
