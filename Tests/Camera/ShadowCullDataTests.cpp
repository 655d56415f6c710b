/*
 * Checks the culling data derived from a camera and the current quality level: the shadow sphere,
 * the near and far culling planes and the world-to-clip matrix. The fixture installs a
 * QualitySettings of its own and builds one camera with round numbers, so that expected values can
 * be worked out by hand. One test then changes the quality level in place and computes again,
 * while the other gives the camera a skewed projection.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A camera at (1, 2, 3) looking down world +z and a quality level with a
// shadow distance of 50.
class ShadowCullDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeRendererTests();
        // May be null; it is kept so that TearDown can put the slot back as it was.
        m_PreviousQuality = GetGameManagerIfExists(ManagerContext::kQualitySettings);
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(kClassIDQualitySettings, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->Reset();
        m_Quality->CheckConsistency();
        SetGameManager(ManagerContext::kQualitySettings, m_Quality);
        m_Quality->GetCurrentForWriting().shadowDistance = 50.0F;
        m_Quality->GetCurrentForWriting().shadowProjection = 1;
        m_GameObject = MakeGameObject("Eye");
        GetTransform(*m_GameObject).SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
        m_Camera = static_cast<Camera*>(AddComponentUnchecked(*m_GameObject, kClassIDCamera, nullptr, nullptr));
        m_Camera->SetNear(1.0F);
        m_Camera->SetFar(100.0F);
    }
    void TearDown() override
    {
        // The camera goes while the quality settings it was used with are still installed; the
        // slot gets its earlier manager back last.
        DestroyObjectImmediate(m_GameObject, true);
        DestroySingleObject(m_Quality);
        SetGameManager(ManagerContext::kQualitySettings, m_PreviousQuality);
    }

    Orvex::GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
    QualitySettings* m_Quality = nullptr;
    GameManager* m_PreviousQuality = nullptr;
};

TEST_F(ShadowCullDataTest, SphereAheadOfTheCameraAndPlanesAtBothDistances)
{
    ShadowCullData data;
    CalculateShadowCullData(*m_Camera, Vector3f(1.0F, 2.0F, 3.0F), data);
    EXPECT_EQ(data.shadowDistance, 50.0F);
    // Shadow distance over far plane: 50 / 100.
    EXPECT_FLOAT_EQ(data.farPlaneScale, 0.5F);
    EXPECT_NEAR(data.viewDir.z, 1.0F, 1e-6F);
    EXPECT_TRUE(CompareApproximately(data.cameraWorldToClip, m_Camera->GetWorldToClipMatrix()));
    // Field of view 60: c = 0.4 x (1 - 60 / 180) = 0.2667.
    EXPECT_TRUE(data.useSphereCulling);
    // The centre lies 0.26667 x 50 = 13.33 ahead of the camera, at z = 16.33, and the radius is
    // 36.67. Together they make 50, so the sphere ends exactly at the shadow distance.
    EXPECT_NEAR(data.shadowCullCenter.z - 3.0F, 0.26667F * 50.0F, 1e-3F);
    EXPECT_NEAR(data.shadowCullCenter.x, 1.0F, 1e-4F);
    EXPECT_NEAR(data.shadowCullRadius, 0.73333F * 50.0F, 1e-3F);
    EXPECT_NEAR(data.shadowCullSquareRadius, data.shadowCullRadius * data.shadowCullRadius, 1e-1F);
    // Base distance B = forward . position = 3; far planes at B + 50 and
    // B + 100.
    EXPECT_NEAR(data.baseFarDistance, 3.0F, 1e-5F);
    EXPECT_NEAR(data.shadowCullPlanes[5].distance, 53.0F, 1e-4F);
    EXPECT_NEAR(data.cameraCullPlanes[5].distance, 103.0F, 1e-4F);
    // The tolerance is zero: both sets share the same near plane and differ in how far they reach.
    EXPECT_NEAR(data.cameraCullPlanes[4].distance, data.shadowCullPlanes[4].distance, 0.0F);

    // A distance past the far plane is cut to it.
    m_Quality->GetCurrentForWriting().shadowDistance = 500.0F;
    EXPECT_EQ(GetShadowDistance(*m_Camera), 100.0F);

    // No shadow projection: no sphere.
    m_Quality->GetCurrentForWriting().shadowProjection = 0;
    CalculateShadowCullData(*m_Camera, Vector3f(1.0F, 2.0F, 3.0F), data);
    EXPECT_FALSE(data.useSphereCulling);
    EXPECT_EQ(data.shadowCullCenter.x, 0.0F);
    EXPECT_EQ(data.shadowCullCenter.y, 0.0F);
    EXPECT_EQ(data.shadowCullCenter.z, 0.0F);
    // A radius so large that a test against it rejects nothing in practice.
    EXPECT_EQ(data.shadowCullRadius, 1e15F);
}

TEST_F(ShadowCullDataTest, AnObliqueProjectionIsReplacedByTheImplicitOne)
{
    Matrix4x4f oblique = m_Camera->GetProjectionMatrix();
    // The first term skews x with depth, the second makes clip depth depend on y, which a plain
    // perspective matrix does not do.
    oblique.Get(0, 2) = 0.8F;
    oblique.Get(2, 1) = 0.5F;
    m_Camera->SetProjectionMatrix(oblique);
    ShadowCullData data;
    CalculateShadowCullData(*m_Camera, Vector3f(1.0F, 2.0F, 3.0F), data);
    Matrix4x4f expected;
    // Uses the near and far distances given in SetUp.
    const Matrix4x4f projection = m_Camera->GetImplicitProjectionMatrix(1.0F, 100.0F);
    MultiplyMatrices4x4(&projection, &m_Camera->GetWorldToCameraMatrix(), &expected);
    // Proves first that the skewed matrix really differs; otherwise the check below would pass
    // even if nothing were replaced.
    EXPECT_FALSE(CompareApproximately(m_Camera->GetWorldToClipMatrix(), expected));
    EXPECT_TRUE(CompareApproximately(data.cameraWorldToClip, expected));
}
} // namespace
