/*
 * Checks the particle renderer apart from drawing: its reset values and stored form, when it
 * becomes visible, and how bounds travel from the system to the renderer and on to culling. Bounds
 * pass through an update list: SetBounds or the system's UpdateRendererBounds puts the renderer on
 * it, and Renderer::UpdateAllRenderers works the list off. Tests that look at visibility or at the
 * list therefore depend on the order of these calls.
 */
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Compares centre and extent, the half-size, which are also the two arguments of the AABB
// constructor used in the expectations.
void ExpectBoxNear(const AABB& a, const AABB& b)
{
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(a.GetCenter()[k], b.GetCenter()[k], 1e-5F) << k;
        EXPECT_NEAR(a.GetExtent()[k], b.GetExtent()[k], 1e-5F) << k;
    }
}

// Callers dereference the result unchecked, so the object must already have a renderer; AddSystem
// sees to that.
ParticleSystemRenderer* FindParticleRenderer(Orvex::GameObject& gameObject)
{
    return static_cast<ParticleSystemRenderer*>(gameObject.FindComponent(kClassIDParticleSystemRenderer));
}
} // namespace

TEST_F(ParticleSystemTest, RendererResetValuesRoundTripAndConsistency)
{
    InitializeParticleSystemTests();
    ObjectHandle<ParticleSystemRenderer> renderer = ProduceForTest<ParticleSystemRenderer>();
    renderer->Reset();
    EXPECT_EQ(renderer->GetRendererType(), kRendererParticle);
    EXPECT_EQ(renderer->GetRenderMode(), 0);
    EXPECT_EQ(renderer->GetSortMode(), 0);
    EXPECT_EQ(renderer->GetMaxParticleSize(), 0.5F);
    EXPECT_EQ(renderer->GetCameraVelocityScale(), 0.0F);
    EXPECT_EQ(renderer->GetVelocityScale(), 0.0F);
    EXPECT_EQ(renderer->GetLengthScale(), 2.0F);
    EXPECT_EQ(renderer->GetSortingFudge(), 0.0F);
    EXPECT_EQ(renderer->GetMesh(), PPtr<Mesh>());
    EXPECT_FALSE(renderer->GetVisibleSwitch());

    renderer->SetRenderMode(ParticleSystemRenderer::kStretched);
    renderer->SetSortMode(2);
    renderer->SetMaxParticleSize(0.25F);
    renderer->SetCameraVelocityScale(0.5F);
    renderer->SetVelocityScale(3.0F);
    renderer->SetLengthScale(1.5F);
    renderer->SetSortingFudge(7.0F);
    const std::vector<UInt8> bytes = WriteStoredForm(*renderer);
    ObjectHandle<ParticleSystemRenderer> copy = ProduceForTest<ParticleSystemRenderer>();
    // The copy starts from the reset values, which differ from those set above, so the values
    // checked afterwards can only come from the bytes read.
    copy->Reset();
    ReadStoredForm(*copy, bytes);
    // Writing the copy again compares the whole stored form, including what is not checked one by
    // one below.
    EXPECT_EQ(WriteStoredForm(*copy), bytes);
    EXPECT_EQ(copy->GetRenderMode(), 1);
    EXPECT_EQ(copy->GetSortMode(), 2);
    EXPECT_EQ(copy->GetMaxParticleSize(), 0.25F);
    EXPECT_EQ(copy->GetVelocityScale(), 3.0F);
    EXPECT_EQ(copy->GetSortingFudge(), 7.0F);

    // A NaN fails any ordered comparison, so it is tried beside the negative value; both must end
    // up as 0.
    for (float stored : {-1.0F, NAN, 0.0F})
    {
        copy->SetMaxParticleSize(stored);
        copy->CheckConsistency();
        EXPECT_EQ(copy->GetMaxParticleSize(), 0.0F);
    }
    // There is no upper bound at 1: a limit of 2 passes unchanged.
    copy->SetMaxParticleSize(2.0F);
    copy->CheckConsistency();
    EXPECT_EQ(copy->GetMaxParticleSize(), 2.0F);
}

TEST_F(ParticleSystemTest, RendererIsInvisibleUntilItFindsASystem)
{
    Orvex::GameObject& gameObject = MakeObject("Alone");
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        AddComponent(gameObject, kClassIDParticleSystemRenderer, nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->GetVisibleSwitch());
    renderer->SetBounds(AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(1.0F, 1.0F, 1.0F)));
    EXPECT_TRUE(renderer->IsInUpdateList());
    // No system: off the update list, still invisible.
    Renderer::UpdateAllRenderers();
    EXPECT_FALSE(renderer->GetVisibleSwitch());
    EXPECT_FALSE(renderer->IsInUpdateList());

    AddSystem(gameObject);
    // The update above took the renderer off the list, so the bounds are set once more to have it
    // looked at again, now with a system beside it.
    renderer->SetBounds(AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(1.0F, 1.0F, 1.0F)));
    Renderer::UpdateAllRenderers();
    EXPECT_TRUE(renderer->GetVisibleSwitch());
}

TEST_F(ParticleSystemTest, SystemBoundsReachTheRenderer)
{
    Orvex::GameObject& gameObject = MakeObject("Bounds");
    Transform& transform = GetTransform(gameObject);
    transform.SetPosition(Vector3f(10.0F, 0.0F, 0.0F));
    ParticleSystem& system = AddSystem(gameObject);
    ParticleSystemRenderer& renderer = *FindParticleRenderer(gameObject);
    // Works off whatever is pending from the setup, so that finding the renderer on the list later
    // is due to UpdateRendererBounds.
    Renderer::UpdateAllRenderers();

    system.GetParticles() = MakeParticles(2);
    system.GetParticles().position[1] = Vector3f(2.0F, 0.0F, 0.0F);
    // The box grows on all sides by 0.71 * 2 = 1.42, slightly more than half the diagonal of a
    // square of side 2. Along x it runs from -1.42 to 3.42: centre 1, extent 2.42, and centre 11
    // once the transform's 10 is added.
    system.GetState().maxSize = 2.0F;
    system.CalculateBounds();
    EXPECT_EQ(system.GetState().bounds.GetMin(), Vector3f(-1.42F, -1.42F, -1.42F));
    EXPECT_EQ(system.GetState().bounds.GetMax(), Vector3f(2.0F + 1.42F, 1.42F, 1.42F));
    system.UpdateRendererBounds();
    EXPECT_TRUE(renderer.IsInUpdateList());
    ExpectBoxNear(renderer.GetBounds(), AABB(Vector3f(11.0F, 0.0F, 0.0F), Vector3f(2.42F, 1.42F, 1.42F)));

    // World-space particles are handed over as they are.
    system.GetSettings().moveWithTransform = false;
    system.UpdateRendererBounds();
    ExpectBoxNear(renderer.GetBounds(), AABB(Vector3f(1.0F, 0.0F, 0.0F), Vector3f(2.42F, 1.42F, 1.42F)));

    // Clear hands over the empty bounds.
    system.Clear();
    EXPECT_EQ(system.GetState().bounds.GetMin(), Vector3f(0.0F, 0.0F, 0.0F));
    ExpectBoxNear(renderer.GetBounds(), AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F)));
}

TEST_F(ParticleSystemTest, LocalBoundsIgnoreTheScaleWhichTheBaseThenApplies)
{
    Orvex::GameObject& gameObject = MakeObject("Scaled");
    Transform& transform = GetTransform(gameObject);
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), kPI * 0.25F);
    transform.SetPosition(Vector3f(3.0F, -2.0F, 1.0F));
    transform.SetRotation(rotation);
    // The small scale makes it plain whether a step applies it: the local box must come out as if
    // it were 1.
    transform.SetLocalScale(Vector3f(0.1F, 0.1F, 0.1F));
    AddSystem(gameObject);
    ParticleSystemRenderer& renderer = *FindParticleRenderer(gameObject);

    const AABB world(Vector3f(4.0F, -2.0F, 2.0F), Vector3f(1.0F, 0.5F, 0.25F));
    renderer.SetBounds(world);
    Renderer::UpdateAllRenderers();
    renderer.TransformChanged();
    const AABB& culled = renderer.GetWorldAABB();

    AABB local;
    // Undoes position and rotation only, so the scale is not divided out.
    InverseTransformAABBPositionRotation(world, Vector3f(3.0F, -2.0F, 1.0F), rotation, local);
    ExpectBoxNear(renderer.GetTransformInfo().localAABB, local);
    // The base culls with the local box through the whole world matrix,
    // scale included: the reported box shrunk about the transform's position.
    Matrix4x4f worldMatrix;
    transform.GetLocalToWorldMatrix(worldMatrix);
    AABB expected;
    TransformAABB(local, worldMatrix, expected);
    ExpectBoxNear(culled, expected);
    // The box's centre lies (1, 0, 1) from the transform and ends up (0.1, 0, 0.1) from it.
    // Turning the box by 45 degrees there and back widens its x extent to 1.25, and the scale
    // brings that to 0.125, well below 1.
    EXPECT_LT(culled.GetExtent().x, world.GetExtent().x);
}
