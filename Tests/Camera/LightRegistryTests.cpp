/*
 * Checks how the light registry owned by the render settings ranks, lists and collects lights.
 * Tests change a light's fields, tell the registry through UpdateMainLight or AddLight, then read
 * back the main light or the list. Collection runs between BeginVisibleLights and
 * EndVisibleLights, inline or on a worker, and the entries hold just between those two calls. The
 * last test also covers the shared array that a threaded collection publishes through a static
 * getter.
 */
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Camera/LightTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
const ColorRGBAf kWhiteColor(1.0F, 1.0F, 1.0F, 1.0F);

class LightRegistryTest : public LightTest
{
protected:
    // A camera at the origin looking along +z, far plane 50.
    ShadowCullData CullData()
    {
        // The camera joins the fixture's object list, so it lives until TearDown and a test may
        // take the returned data without keeping the camera itself.
        Camera* camera = MakeCamera(Vector3f(0.0F, 0.0F, 0.0F));
        camera->SetFar(50.0F);
        ShadowCullData data;
        CalculateShadowCullData(*camera, Vector3f(0.0F, 0.0F, 0.0F), data);
        return data;
    }
};

TEST_F(LightRegistryTest, MainLightIsTheBrightestDirectionalLight)
{
    Light* first = MakeDirectional(kWhiteColor, 1.0F);
    Light* second = MakeDirectional(kWhiteColor, 1.0F);
    // Ties keep the earlier light.
    EXPECT_EQ(Registry().GetMainLight(), first);
    // White at intensity 1 ranks as brightness 1.
    EXPECT_FLOAT_EQ(Registry().GetMainLightBrightness(), 1.0F);

    // Dimming the main light re-ranks the list: the other light takes over.
    first->SetIntensity(0.5F);
    // The registry is told after the field has changed, so it ranks 0.5 against the other light's
    // 1.
    Registry().UpdateMainLight(*first);
    EXPECT_EQ(Registry().GetMainLight(), second);

    // A brighter light takes over; shadows count sixteen times.
    Light* shadowed = MakeDirectional(ColorRGBAf(0.1F, 0.1F, 0.1F, 1.0F), 1.0F);
    // Grey 0.1 at intensity 1 ranks as 0.1, far below the current 1, so adding it changes nothing.
    EXPECT_EQ(Registry().GetMainLight(), second);
    shadowed->GetShadows().m_Type = 1;
    Registry().UpdateMainLight(*shadowed);
    // With shadows on, 0.1 × 16 = 1.6 beats 1.
    EXPECT_EQ(Registry().GetMainLight(), shadowed);
    EXPECT_FLOAT_EQ(Registry().GetMainLightBrightness(), 1.6F);

    // Removing the main light looks again over the whole list.
    Registry().RemoveLight(*shadowed);
    // The lights left rank 0.5 and 1, so the later one in the list wins on brightness.
    EXPECT_EQ(Registry().GetMainLight(), second);
    // So does destroying it.
    DestroyObjectImmediate(&second->GetGameObject(), true);
    EXPECT_EQ(Registry().GetMainLight(), first);
}

TEST_F(LightRegistryTest, LightsThatNeverBecomeMain)
{
    // Each row is a light that must be refused. All the lights of earlier rows are still alive in
    // later ones, so a null main light also shows that none of those slipped in.
    const struct
    {
        const char* what;
        int type;
        int renderMode;
        int lightmapping;
        bool baked;
        ColorRGBAf color;
    } cases[] = {
        {"always per vertex", kLightDirectional, kLightRenderModeAlwaysVertex, 1, false, kWhiteColor},
        {"baked only", kLightDirectional, 0, kLightmappingBakedOnly, true, kWhiteColor},
        {"black", kLightDirectional, 0, 1, false, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F)},
        {"point", kLightPoint, 0, 1, false, kWhiteColor},
    };
    for (const auto& row : cases)
    {
        Light* light = MakeLight(row.type);
        light->SetRenderMode(row.renderMode);
        light->SetLightmapping(row.lightmapping);
        light->SetActuallyLightmapped(row.baked);
        light->SetColor(row.color);
        Registry().UpdateMainLight(*light);
        EXPECT_EQ(Registry().GetMainLight(), nullptr) << row.what;
    }
}

TEST_F(LightRegistryTest, LightsJoinAndLeaveTheListWithTheirManagerState)
{
    Light* light = MakeLight(kLightPoint);
    EXPECT_TRUE(light->GetListNode().IsInList());
    EXPECT_EQ(light->GetRegistry(), &Registry());
    light->SetEnabled(false);
    EXPECT_FALSE(light->GetListNode().IsInList());
    EXPECT_TRUE(Registry().IsEmpty());
    light->SetEnabled(true);
    Light* other = MakeLight(kLightPoint);
    // Adding again moves a light to the end.
    Registry().AddLight(*light);
    // The order was light, other. Adding light a second time gives other, light, not a second
    // entry for the same light.
    EXPECT_EQ(&*Registry().GetLights().front(), other);
    EXPECT_EQ(&*Registry().GetLights().back(), light);

    // The render settings going away unlinks every light.
    DestroySingleObject(m_Settings);
    // m_Settings now points at a destroyed object, so Registry() can no longer be used here. The
    // checks go through the lights, and TearDown finds the settings gone by their saved id.
    for (Light* listed : {light, other})
    {
        EXPECT_EQ(listed->GetListNode().GetPrev(), nullptr);
        EXPECT_EQ(listed->GetListNode().GetNext(), nullptr);
        EXPECT_EQ(listed->GetRegistry(), nullptr);
    }
}

TEST_F(LightRegistryTest, VisibleLightEntries)
{
    const ShadowCullData data = CullData();
    Light* directional = MakeDirectional(kWhiteColor, 1.0F);
    // Range 2 around (1, 0, 10) gives a box of half size 2 and a view depth of 10.
    Light* point = MakeLight(kLightPoint, Vector3f(1.0F, 0.0F, 10.0F));
    point->SetRange(2.0F);
    // Beyond the far plane, pointing away: its bounding sphere (radius 20 ×
    // sec 15°) reaches back into the frustum, its cone does not.
    Light* farSpot = MakeLight(kLightSpot, Vector3f(0.0F, 0.0F, 60.0F));
    // At the default angle of 30° the sphere has radius 20 × 1.035 = 20.7 and reaches from z = 60
    // back to about 39.3, inside the far plane at 50. The cone itself runs from 60 on to 80.
    farSpot->SetRange(20.0F);
    farSpot->UpdateLightTexture();
    // In front, pointing away.
    Light* nearSpot = MakeLight(kLightSpot, Vector3f(0.0F, 0.0F, 5.0F));
    nearSpot->SetRange(4.0F);
    nearSpot->SetSpotAngle(90.0F);
    nearSpot->UpdateLightTexture();
    Light* masked = MakeLight(kLightPoint, Vector3f(0.0F, 0.0F, 5.0F));
    masked->SetCullingMask(0);
    Light* baked = MakeLight(kLightPoint, Vector3f(0.0F, 0.0F, 5.0F));
    baked->SetType(kLightBakedOnly);

    // Without a worker the collection is complete when the call returns, hence IsCollected at
    // once.
    Registry().BeginVisibleLights(data, false);
    EXPECT_TRUE(Registry().IsCollecting());
    EXPECT_TRUE(Registry().IsCollected());
    const std::vector<VisibleLightEntry>& entries = Registry().GetVisibleLights();
    // Six lights exist. The one with an empty culling mask and the baked-only one get no entry,
    // and the rest keep their list order.
    ASSERT_EQ(entries.size(), 4u);

    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(entries[0].light, directional);
    EXPECT_EQ(entries[0].inView, 1);
    // A directional light has no place to measure from, so its depth is minus infinity and its
    // bounds are endless.
    EXPECT_EQ(entries[0].viewDepth, -infinity);
    EXPECT_EQ(entries[0].boundsExtent, Vector3f(infinity, infinity, infinity));

    EXPECT_EQ(entries[1].light, point);
    EXPECT_EQ(entries[1].inView, 1);
    EXPECT_NEAR(entries[1].viewDepth, 10.0F, 1e-4F);
    EXPECT_EQ(entries[1].boundsCenter, Vector3f(1.0F, 0.0F, 10.0F));
    EXPECT_EQ(entries[1].boundsExtent, Vector3f(2.0F, 2.0F, 2.0F));

    EXPECT_EQ(entries[2].light, farSpot);
    // A light out of view still has an entry, marked with inView 0, so the indices after it do not
    // shift.
    EXPECT_EQ(entries[2].inView, 0);
    EXPECT_TRUE(
        IntersectSphereFrustum(Vector3f(0.0F, 0.0F, 60.0F), 20.0F * farSpot->GetSpotSecant(), data.cameraCullPlanes));

    // The cone of 90° and range 4 from z = 5 to z = 9 spans ±4 across.
    EXPECT_EQ(entries[3].light, nearSpot);
    EXPECT_EQ(entries[3].inView, 1);
    // The box runs from z = 5 to z = 9, which puts its centre at 7 and its half depth at 2.
    EXPECT_NEAR(entries[3].boundsCenter.z, 7.0F, 1e-4F);
    EXPECT_NEAR(entries[3].boundsExtent.x, 4.0F, 1e-4F);
    EXPECT_NEAR(entries[3].boundsExtent.y, 4.0F, 1e-4F);
    EXPECT_NEAR(entries[3].boundsExtent.z, 2.0F, 1e-4F);

    Registry().EndVisibleLights();
    EXPECT_FALSE(Registry().IsCollecting());
    EXPECT_TRUE(Registry().GetVisibleLights().empty());
}

TEST_F(LightRegistryTest, SpotCornersAreTheApexAndTheFarSquare)
{
    // Half of 90° has tangent 1, so at range 2 the far square reaches 2 to each side of the axis.
    // From (1, 2, 3) that is x from -1 to 3 and y from 0 to 4 at z = 5. The apex comes first, then
    // the square's corners in turn around its edge.
    Light* spot = MakeLight(kLightSpot, Vector3f(1.0F, 2.0F, 3.0F));
    spot->SetSpotAngle(90.0F);
    spot->SetRange(2.0F);
    spot->UpdateLightTexture();
    Matrix4x4f localToWorld;
    localToWorld.SetTranslate(Vector3f(1.0F, 2.0F, 3.0F));
    Vector3f corners[5];
    CalculateSpotLightCorners(*spot, localToWorld, corners);
    const Vector3f expected[5] = {Vector3f(1.0F, 2.0F, 3.0F), Vector3f(-1.0F, 0.0F, 5.0F), Vector3f(3.0F, 0.0F, 5.0F),
                                  Vector3f(3.0F, 4.0F, 5.0F), Vector3f(-1.0F, 4.0F, 5.0F)};
    for (int index = 0; index < 5; ++index)
    {
        EXPECT_NEAR(corners[index].x, expected[index].x, 1e-5F) << index;
        EXPECT_NEAR(corners[index].y, expected[index].y, 1e-5F) << index;
        EXPECT_NEAR(corners[index].z, expected[index].z, 1e-5F) << index;
    }
}

// A collection handed to a worker: EndVisibleLights waits for the job before
// it frees the array the job writes.
TEST_F(LightRegistryTest, ThreadedCollectionIsWaitedForBeforeItsArrayIsFreed)
{
    // A scheduler that already exists is used and left running. One created here is destroyed at
    // the end.
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler(2);
    const ShadowCullData data = CullData();
    for (int index = 0; index < 64; ++index)
        MakeLight(kLightPoint, Vector3f(float(index), 0.0F, 10.0F));
    for (int round = 0; round < 20; ++round)
    {
        // Twenty rounds on one registry show that ending a collection leaves it ready for the
        // next.
        Registry().BeginVisibleLights(data, true);
        EXPECT_TRUE(Registry().IsThreaded());
        EXPECT_FALSE(Registry().IsCollected());
        if (round % 2 == 0)
        {
            Registry().WaitForThreadedCollection();
            ASSERT_NE(LightRegistry::GetThreadedVisibleLights(), nullptr);
            // The lights stand at x = 0 to 63 and all of them are counted, since lights out of
            // view have entries too.
            EXPECT_EQ(LightRegistry::GetThreadedVisibleLights()->size(), 64u);
        }
        // Odd rounds end at once, while the job may still run.
        Registry().EndVisibleLights();
        // The static pointer must be cleared along with the array, or a later reader would follow
        // it into freed memory.
        EXPECT_EQ(LightRegistry::GetThreadedVisibleLights(), nullptr);
        EXPECT_FALSE(Registry().IsThreaded());
    }
    if (ownScheduler)
        DestroyJobScheduler();
}
} // namespace
