/*
 * Checks lens flares from the asset to the drawn quad: the image rectangle, size, placement,
 * colour and fog of a sprite, the fade a flare has in each camera, and the lights and layers that
 * feed the manager. Most tests use the fixture's own FlareManager: they add a camera, add a flare
 * to get a handle, fill the entry with UpdateFlare, and then update visibility or render. The
 * flare material is shared by the whole process and is prepared by FlareManager::Get, so the
 * drawing helpers call that first. Physics and render settings are global managers, which the
 * fixture takes out and puts back around a test.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Camera/GlowTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/LightTestSupport.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A physics manager whose any-hit raycast answers as told and records the
// rays it was asked.
class TestPhysics : public GameManager
{
public:
    // Tests create this on the stack and register its address as the physics manager, so they must
    // unregister it before the object goes out of scope.
    TestPhysics() : GameManager(kMemBaseObject, kCreateObjectDefault) {}
    bool RaycastAny(const Ray& ray, float distance, int layerMask) override
    {
        // The ray is recorded before the answer, so a test can inspect what was asked whatever the
        // value of hit.
        rays.push_back({ray, distance, layerMask});
        return hit;
    }

    struct Query
    {
        Ray ray;
        float distance;
        int layerMask;
    };
    std::vector<Query> rays;
    bool hit = false;
};

// Runs flares without physics or fog settings unless a test registers its own, and with the world
// stopped so that a fade settles in one frame.
class FlareTest : public GlowTest
{
protected:
    void SetUp() override
    {
        GlowTest::SetUp();
        SetWorldRunningForTests(false);
        // The registered managers are remembered and then removed, so settings or colliders left
        // by other code cannot dim or occlude the flares. TearDown puts the same pointers back.
        m_PreviousPhysics = GetGameManagerIfExists(ManagerContext::kPhysicsManager);
        SetGameManager(ManagerContext::kPhysicsManager, nullptr);
        m_PreviousSettings = GetGameManagerIfExists(ManagerContext::kRenderSettings);
        SetGameManager(ManagerContext::kRenderSettings, nullptr);
    }

    void TearDown() override
    {
        // Newest first, so a texture goes before the flare that refers to it. Going through
        // instance IDs skips an object that is already gone, where a stored pointer would dangle.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::LookupInstanceID(*it))
                DestroySingleObject(object);
        SetGameManager(ManagerContext::kRenderSettings, m_PreviousSettings);
        SetGameManager(ManagerContext::kPhysicsManager, m_PreviousPhysics);
        SetWorldRunningForTests(true);
        GlowTest::TearDown();
    }

    // A flare asset (reset: one element) over a size × size texture.
    Flare* MakeFlare(int textureSize = 64)
    {
        Flare* flare = static_cast<Flare*>(
            ConstructObjectWithLabel<Flare>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
        // The object is constructed directly, so it needs an instance ID before m_Made can record
        // it and before entries can refer to it.
        Object::AllocateInstanceID(flare);
        flare->Reset();
        m_Made.push_back(flare->GetInstanceID());
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(textureSize, textureSize, kTexFormatRGBA32, 0));
        m_Made.push_back(texture->GetInstanceID());
        flare->SetTexture(PPtr<Texture>(texture));
        return flare;
    }

    // One frame of the flare pass for the test camera; the drawn sprites'
    // vertices, none when nothing was drawn.
    std::vector<GlowVertex> RenderFlares()
    {
        // A draw overwrites the -1. If it is still there afterwards nothing was drawn, and the
        // vertices left in the chunk by an earlier draw must not be returned.
        Chunks().lastTriangleCount = -1;
        // Called for its effect: it makes sure the shared flare material exists, which m_Flares
        // draws with too.
        FlareManager::Get();
        m_Flares.RenderFlares();
        return Chunks().lastTriangleCount < 0 ? std::vector<GlowVertex>() : ChunkVertices();
    }

    // Draws one flare at view position with the brightness and source colour.
    std::vector<GlowVertex> RenderOne(Flare& flare, const Vector3f& view, float brightness,
                                      const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        Chunks().lastTriangleCount = -1;
        FlareManager::Get();
        Orvex::Material* material = FlareManager::GetFlareMaterial();
        EXPECT_NE(material, nullptr);
        // The pass has to be set before the flare renders, as its channel binding is an argument
        // of Render. The null checks are written out because ASSERT macros need a function that
        // returns void.
        const ChannelBinding* binding = material != nullptr ? material->SetPass(0) : nullptr;
        EXPECT_NE(binding, nullptr);
        if (binding != nullptr)
            flare.Render(view, brightness, color, *binding);
        return Chunks().lastTriangleCount < 0 ? std::vector<GlowVertex>() : ChunkVertices();
    }

    // Separate from the process-wide manager, so its handles start at 0 and entries made elsewhere
    // do not show up in it.
    FlareManager m_Flares;
    // Instance IDs of the objects TearDown has to destroy, in order of creation.
    std::vector<InstanceID> m_Made;
    GameManager* m_PreviousPhysics = nullptr;
    GameManager* m_PreviousSettings = nullptr;
};

// A failed ASSERT leaves this helper but not its caller, which is why callers test the size again
// before they index the vertices.
void ExpectCorners(const std::vector<GlowVertex>& vertices, const float (&expected)[4][2])
{
    ASSERT_EQ(vertices.size(), 4u);
    for (int index = 0; index < 4; ++index)
    {
        EXPECT_NEAR(vertices[index].position.x, expected[index][0], 1e-5F) << "vertex " << index;
        EXPECT_NEAR(vertices[index].position.y, expected[index][1], 1e-5F) << "vertex " << index;
    }
}

TEST(FlareImageRect, EveryLayoutFamilyPlacesItsImages)
{
    // Half a texel of a 64 pixel texture. Insetting an edge by it keeps filtering from picking up
    // the neighbouring image.
    const float h = 1.0F / 128.0F;
    struct Case
    {
        int layout;
        UInt32 image;
        FlareImageRect expected;
    };
    // Layout 0 has a large image in one half and cells of 0.5 × 0.25 in the other. Layout 1 has
    // one large image, two medium ones, and from image 3 on cells of 0.25 × 0.125; some edges of
    // its first three images have no inset. From layout 2 on the texture is an even grid of layout
    // - 1 cells a side: image 6 of layout 5 is column 2, row 1 of 4 × 4, so x runs from 0.5 to
    // 0.75 and y from 0.25 to 0.5.
    const Case cases[] = {
        {0, 0, {h, 1 - h, h, 0.5F - h}},
        {0, 3, {h, 0.5F - h, 0.75F + h, 1 - h}},
        {0, 2, {0.5F + h, 1 - h, 0.5F + h, 0.75F - h}},
        {1, 0, {0, 1 - h, 0, 0.5F - h}},
        {1, 1, {0, 0.5F - h, 0.5F, 0.75F - h}},
        {1, 2, {0, 0.5F - h, 0.75F, 1 - h}},
        {1, 4, {0.75F + h, 1 - h, 0.5F + h, 0.625F - h}},
        {1, 5, {0.5F + h, 0.75F - h, 0.625F + h, 0.75F - h}},
        {2, 0, {h, 1 - h, h, 1 - h}},
        {3, 3, {0.5F + h, 1 - h, 0.5F + h, 1 - h}},
        {5, 6, {0.5F + h, 0.75F - h, 0.25F + h, 0.5F - h}},
        // Only a damaged file holds a negative layout: the whole texture.
        {-7, 0, {h, 1 - h, h, 1 - h}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << test.layout << " image " << test.image);
        const FlareImageRect rect = Flare::GetImageRect(test.layout, test.image, Vector2f(h, h));
        EXPECT_FLOAT_EQ(rect.xMin, test.expected.xMin);
        EXPECT_FLOAT_EQ(rect.xMax, test.expected.xMax);
        EXPECT_FLOAT_EQ(rect.yMin, test.expected.yMin);
        EXPECT_FLOAT_EQ(rect.yMax, test.expected.yMax);
    }
}

TEST_F(FlareTest, ASpriteIsPlacedSizedAndTexturedFromItsElement)
{
    Flare* flare = MakeFlare(64);
    FlareElement& element = flare->GetElements()[0];
    element.m_ImageIndex = 3;
    // With zoom off the size does not depend on the brightness, and the factor stays at 0.01.
    element.m_Zoom = false;
    const std::vector<GlowVertex> vertices = RenderOne(*flare, Vector3f(0.0F, 0.0F, -10.0F), 1.0F);
    // h = 0.5 × -10 × 0.01.
    const float corners[4][2] = {{0.05F, 0.05F}, {-0.05F, 0.05F}, {-0.05F, -0.05F}, {0.05F, -0.05F}};
    // View space looks down -z, so h is negative, -0.05, and the first corner, at centre - h, is
    // the one with both coordinates positive.
    ExpectCorners(vertices, corners);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(Chunks().lastTriangleCount, 2);
    EXPECT_EQ(flare->GetHalfTexel(), Vector2f(1.0F / 128.0F, 1.0F / 128.0F));
    // Image 3 of layout 0, v = 1 - y: (xmax, 1 - ymin), (xmin, 1 - ymin), (xmin, 1 - ymax), (xmax, 1 - ymax).
    const float h = 1.0F / 128.0F;
    // Image 3 spans y from 0.75 + h to 1 - h. Flipped, that becomes v from 0.25 - h down to h.
    const float uv[4][2] = {{0.5F - h, 0.25F - h}, {h, 0.25F - h}, {h, h}, {0.5F - h, h}};
    for (int index = 0; index < 4; ++index)
    {
        EXPECT_FLOAT_EQ(vertices[index].u, uv[index][0]) << index;
        EXPECT_FLOAT_EQ(vertices[index].v, uv[index][1]) << index;
        EXPECT_EQ(vertices[index].position.z, -10.0F);
    }
}

TEST_F(FlareTest, TheHalfTexelIsKeptUntilTheNextAfterLoad)
{
    Flare* flare = MakeFlare(64);
    RenderOne(*flare, Vector3f(0.0F, 0.0F, -10.0F), 1.0F);
    // The second flare is made just for its 16 pixel texture. Setting a texture does not touch the
    // half texel already computed for the 64 pixel one.
    flare->SetTexture(PPtr<Texture>(static_cast<Texture*>(PPtr<Texture>(MakeFlare(16)->GetTexture()))));
    RenderOne(*flare, Vector3f(0.0F, 0.0F, -10.0F), 1.0F);
    EXPECT_EQ(flare->GetHalfTexel(), Vector2f(1.0F / 128.0F, 1.0F / 128.0F));
    flare->AfterLoad(kAfterLoadDefault);
    // The value -1 marks the half texel as not computed; the next render then derives it from the
    // current texture, 0.5 / 16 = 1/32.
    EXPECT_EQ(flare->GetHalfTexel(), Vector2f(-1.0F, -1.0F));
    RenderOne(*flare, Vector3f(0.0F, 0.0F, -10.0F), 1.0F);
    EXPECT_EQ(flare->GetHalfTexel(), Vector2f(1.0F / 32.0F, 1.0F / 32.0F));
}

TEST_F(FlareTest, RotationPlacementAndColourFollowTheElement)
{
    struct Case
    {
        const char* name;
        Vector3f view;
        float position;
        bool rotate;
        bool useLightColor;
        bool fade;
        float corners[4][2];
        ColorRGBA32 color;
    };
    // Size 0.5, zoom on, brightness 0.5: h = 0.5 × -10 × 0.005 = -0.025.
    // Element colour (1, 0.5, 0, 1), source colour (0.5, 1, 1, 0.5).
    const float a = -0.025F;
    // Without the light colour, the element colour is scaled by the brightness even with fade off:
    // (1, 0.5, 0, 1) × 0.5 gives (128, 64, 0, 128). With it, the source colour multiplies in and
    // fade decides about the brightness: green is 0.5 × 1 = 0.5, or 128, without fade and 0.25, or
    // 64, with it. In the off-centre case the view position (3, 4) has length 5, which gives the
    // direction (0.6, 0.8), and the first corner lies 0.035 further out along it.
    const Case cases[] = {
        // At the exact centre a rotated sprite points along +x: (a, e) = (1.4 h, 0).
        {"centre, rotated",
         {0, 0, -10},
         0.0F,
         true,
         false,
         false,
         {{-1.4F * a, 0}, {0, -1.4F * a}, {1.4F * a, 0}, {0, 1.4F * a}},
         ColorRGBA32(128, 64, 0, 128)},
        // Position 2 mirrors the sprite through the centre.
        {"mirrored",
         {3, 4, -10},
         2.0F,
         false,
         false,
         false,
         {{-3 - a, -4 - a}, {-3 + a, -4 - a}, {-3 + a, -4 + a}, {-3 - a, -4 + a}},
         ColorRGBA32(128, 64, 0, 128)},
        // Rotated towards (0.6, 0.8).
        {"rotated off centre",
         {3, 4, -10},
         0.0F,
         true,
         true,
         true,
         {{3 - 1.4F * a * 0.6F, 4 - 1.4F * a * 0.8F},
          {3 + 1.4F * a * 0.8F, 4 - 1.4F * a * 0.6F},
          {3 + 1.4F * a * 0.6F, 4 + 1.4F * a * 0.8F},
          {3 - 1.4F * a * 0.8F, 4 + 1.4F * a * 0.6F}},
         ColorRGBA32(64, 64, 0, 64)},
        {"light colour without fade",
         {0, 0, -10},
         0.0F,
         false,
         true,
         false,
         {{-a, -a}, {a, -a}, {a, a}, {-a, a}},
         ColorRGBA32(128, 128, 0, 128)},
    };
    Flare* flare = MakeFlare(64);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The one flare serves all cases, so every field a case varies is written again here. Size
        // and zoom keep their reset values, 0.5 and on.
        FlareElement& element = flare->GetElements()[0];
        element.m_Color = ColorRGBAf(1.0F, 0.5F, 0.0F, 1.0F);
        element.m_Position = test.position;
        element.m_Rotate = test.rotate;
        element.m_UseLightColor = test.useLightColor;
        element.m_Fade = test.fade;
        const std::vector<GlowVertex> vertices = RenderOne(*flare, test.view, 0.5F, ColorRGBAf(0.5F, 1.0F, 1.0F, 0.5F));
        ExpectCorners(vertices, test.corners);
        ASSERT_EQ(vertices.size(), 4u);
        EXPECT_EQ(vertices[0].color, test.color);
    }
}

TEST_F(FlareTest, FogDimsTheFlareByItsExponentialSquaredFactor)
{
    RenderSettings* settings =
        static_cast<RenderSettings*>(Object::Produce(kClassIDRenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    m_Made.push_back(settings->GetInstanceID());
    settings->SetFog(true);
    // The mode is linear, yet the expected factor is the exponential one computed from the
    // density.
    settings->SetFogMode(kFogModeLinear);
    settings->SetFogDensity(0.1F);
    // Registered after it has been filled in; TearDown destroys the settings through m_Made and
    // puts the former manager back.
    SetGameManager(ManagerContext::kRenderSettings, settings);
    Flare* flare = MakeFlare(64);
    // The reset colour has alpha 0, which would hide the dimming of that channel, so full white is
    // used.
    flare->GetElements()[0].m_Color = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    flare->GetElements()[0].m_UseLightColor = false;
    // b = 1 - (1 - e^-1) at distance 10.
    const std::vector<GlowVertex> vertices = RenderOne(*flare, Vector3f(0.0F, 0.0F, -10.0F), 1.0F);
    ASSERT_EQ(vertices.size(), 4u);
    // Density times distance is 0.1 × 10 = 1, so the factor is e^-1, about 0.368, and 0.368 × 255
    // rounds to 94 in all four channels.
    const UInt8 expected = UInt8(std::exp(-1.0F) * 255.0F + 0.5F);
    EXPECT_EQ(vertices[0].color, ColorRGBA32(expected, expected, expected, expected));
    // The settings still have fog on; the flare's own switch is enough to leave its colour
    // undimmed.
    flare->SetUseFog(false);
    EXPECT_EQ(RenderOne(*flare, Vector3f(0.0F, 0.0F, -10.0F), 1.0F)[0].color, ColorRGBA32(255, 255, 255, 255));
}

TEST_F(FlareTest, ADeletedHandleIsReusedWithItsFadeClearedInEveryCamera)
{
    Camera* second = MakeCamera("Second");
    m_Flares.AddCamera(*m_Camera);
    for (int expected = 0; expected < 4; ++expected)
        EXPECT_EQ(m_Flares.AddFlare(), expected);
    // A camera added late gets a fade for each flare that already exists, so a handle is a valid
    // index in both cameras.
    m_Flares.AddCamera(*second);
    ASSERT_EQ(m_Flares.GetFades(*second)->size(), 4u);
    *m_Flares.GetFades(*m_Camera) = {1.0F, 1.0F, 1.0F, 1.0F};
    *m_Flares.GetFades(*second) = {0.5F, 0.5F, 0.5F, 0.5F};
    // The slot is marked unused and not erased, because erasing it would shift the handles above
    // it.
    m_Flares.DeleteFlare(2);
    EXPECT_FALSE(m_Flares.GetEntries()[2].used);
    // The free slot is taken before the list grows. Its fade must drop to 0 in both cameras, or
    // the new flare would start with the brightness of the deleted one.
    EXPECT_EQ(m_Flares.AddFlare(), 2);
    EXPECT_EQ(*m_Flares.GetFades(*m_Camera), (std::vector<float>{1.0F, 1.0F, 0.0F, 1.0F}));
    EXPECT_EQ(*m_Flares.GetFades(*second), (std::vector<float>{0.5F, 0.5F, 0.0F, 0.5F}));
    // No free slot is left, so the entry is appended and the fade lists grow with it.
    EXPECT_EQ(m_Flares.AddFlare(), 4);
    EXPECT_EQ(m_Flares.GetFades(*second)->size(), 5u);
    const FlareEntry& fresh = m_Flares.GetEntries()[4];
    EXPECT_EQ(fresh.layers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.ignoreLayers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.flare, 0);
    m_Flares.RemoveCamera(*second);
    EXPECT_EQ(m_Flares.GetFades(*second), nullptr);
    // Removing a camera that is no longer known has to be harmless.
    m_Flares.RemoveCamera(*second);
}

TEST_F(FlareTest, VisibilityTestsTheViewportTheFarPlaneAndTheOcclusionRay)
{
    TestPhysics physics;
    struct Case
    {
        const char* name;
        Vector3f position;
        bool directional;
        UInt32 layers;
        bool physics;
        bool hit;
        float start;
        float expected;
    };
    // The camera sits at the origin looking along world +z; the world is not
    // running, so a fade reaches its target in one frame.
    const Case cases[] = {
        {"on screen", {0, 0, 10}, false, 1, true, false, 0.0F, 1.0F},
        {"on screen without physics", {0, 0, 10}, false, 1, false, false, 0.0F, 1.0F},
        {"occluded", {0, 0, 10}, false, 1, true, true, 1.0F, 0.0F},
        {"off screen", {100, 0, 10}, false, 1, true, false, 1.0F, 0.0F},
        {"beyond the far plane", {0, 0, 2000}, false, 1, true, false, 1.0F, 0.0F},
        {"directional ahead", {0, 0, -1}, true, 1, true, false, 0.0F, 1.0F},
        {"directional off screen", {-5, 0, -1}, true, 1, true, false, 1.0F, 0.0F},
        // Layer 1 with layers 1 and 2 ignored: never tested, the fade stays.
        {"ignored layer", {0, 0, 10}, false, 1u << 1, true, false, 0.0F, 0.0F},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new manager per case keeps entries and fades from leaking into the next one.
        FlareManager flares;
        flares.AddCamera(*m_Camera);
        const int handle = flares.AddFlare();
        // The last argument, 6, has bits 1 and 2 set. A flare whose layers overlap it is left out
        // of the update, as in the final case.
        flares.UpdateFlare(handle, nullptr, test.position, test.directional, 1.0F, ColorRGBAf(1, 1, 1, 1), test.layers,
                           6);
        (*flares.GetFades(*m_Camera))[0] = test.start;
        physics.hit = test.hit;
        physics.rays.clear();
        SetGameManager(ManagerContext::kPhysicsManager, test.physics ? &physics : nullptr);
        flares.UpdateVisibility(*m_Camera);
        EXPECT_EQ((*flares.GetFades(*m_Camera))[0], test.expected);
    }
    // The local physics object is about to be destroyed, so its address has to leave the manager
    // table first.
    SetGameManager(ManagerContext::kPhysicsManager, nullptr);
}

TEST_F(FlareTest, ABoxInTheMainPhysicsSceneOccludesTheFlareBehindIt)
{
    // The SDK has to be up before the manager is loaded, and the end of the test goes the other
    // way round: actor, manager, then the SDK.
    InitializePhysics();
    PhysicsManager* physics =
        static_cast<PhysicsManager*>(Object::Produce(kClassIDPhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    physics->Reset();
    SetGameManager(ManagerContext::kPhysicsManager, physics);
    physics->AfterLoad(kAfterLoadDefault);
    // A unit box halfway to a flare straight ahead; another flare to its side.
    NxBoxShapeDesc box;
    // These are half extents, so the box spans z from 4.5 to 5.5 and x from -0.5 to 0.5. The
    // descriptor keeps a pointer to the shape, which must live until createActor returns.
    box.dimensions = Vector3f(0.5F, 0.5F, 0.5F);
    NxActorDesc actor;
    actor.shapes.push_back(&box);
    actor.globalPosition = Vector3f(0, 0, 5);
    NxActor* occluder = GetPhysicsSDK()->createActor(GetPhysicsScene(), actor);
    ASSERT_NE(occluder, nullptr);
    m_Flares.AddCamera(*m_Camera);
    m_Flares.UpdateFlare(m_Flares.AddFlare(), nullptr, Vector3f(0, 0, 10), false, 1.0F, ColorRGBAf(), 1, 6);
    // The ray to this flare passes the box at x between 0.9 and 1.1, well clear of its side at
    // 0.5.
    m_Flares.UpdateFlare(m_Flares.AddFlare(), nullptr, Vector3f(2, 0, 10), false, 1.0F, ColorRGBAf(), 1, 6);
    (*m_Flares.GetFades(*m_Camera))[0] = 1.0F;
    (*m_Flares.GetFades(*m_Camera))[1] = 0.0F;
    // No flare asset is set on either entry; visibility needs just the position and the layers.
    // The fades start at the wrong ends, so both have to change.
    m_Flares.UpdateVisibility(*m_Camera);
    EXPECT_EQ((*m_Flares.GetFades(*m_Camera))[0], 0.0F);
    EXPECT_EQ((*m_Flares.GetFades(*m_Camera))[1], 1.0F);
    GetPhysicsSDK()->releaseActor(occluder);
    SetGameManager(ManagerContext::kPhysicsManager, nullptr);
    // This manager is not listed in m_Made, so the test destroys it itself, after unregistering
    // it.
    DestroySingleObject(physics);
    CleanupPhysics();
}

TEST_F(FlareTest, TheOcclusionRayReachesTheSourceOrFarForADirectionalOne)
{
    TestPhysics physics;
    SetGameManager(ManagerContext::kPhysicsManager, &physics);
    m_Flares.AddCamera(*m_Camera);
    m_Flares.UpdateFlare(m_Flares.AddFlare(), nullptr, Vector3f(0, 1, 4), false, 1.0F, ColorRGBAf(), 1, 6);
    m_Flares.UpdateFlare(m_Flares.AddFlare(), nullptr, Vector3f(0, 0, -2), true, 1.0F, ColorRGBAf(), 1, 6);
    m_Flares.UpdateVisibility(*m_Camera);
    ASSERT_EQ(physics.rays.size(), 2u);
    // The source at (0, 1, 4) is √(1 + 16) = √17 away. The ray ends there, so a collider behind
    // the source cannot hide it.
    EXPECT_FLOAT_EQ(physics.rays[0].distance, std::sqrt(17.0F));
    EXPECT_FLOAT_EQ(physics.rays[0].ray.GetDirection().y, 1.0F / std::sqrt(17.0F));
    EXPECT_FLOAT_EQ(physics.rays[0].ray.GetDirection().z, 4.0F / std::sqrt(17.0F));
    // The ignored layers are inverted into the mask of layers the ray may hit.
    EXPECT_EQ(physics.rays[0].layerMask, int(~6u));
    EXPECT_EQ(physics.rays[1].distance, 10000.0F);
    // The stored direction (0, 0, -2) is turned round and normalized. As the source has no
    // position, a fixed length takes the place of its distance.
    EXPECT_EQ(physics.rays[1].ray.GetDirection(), Vector3f(0.0F, 0.0F, 1.0F));
    EXPECT_EQ(physics.rays[1].ray.GetOrigin(), Vector3f(0.0F, 0.0F, 0.0F));
    SetGameManager(ManagerContext::kPhysicsManager, nullptr);
}

TEST_F(FlareTest, RenderFlaresDrawsAVisibleFlareInCameraSpaceAndRestoresTheMatrices)
{
    Flare* flare = MakeFlare(64);
    m_Flares.AddCamera(*m_Camera);
    const int handle = m_Flares.AddFlare();
    m_Flares.UpdateFlare(handle, flare, Vector3f(0, 0, 10), false, 1.0F, ColorRGBAf(1, 1, 1, 1), 1, 0);
    Matrix4x4f view;
    // An arbitrary view matrix, unlike the camera's own, so that the comparison below shows it was
    // put back.
    view.SetTranslate(Vector3f(1.0F, 2.0F, 3.0F));
    m_Device.SetViewMatrix(view.GetPtr());
    m_Device.worldMatrices.clear();

    // The fade starts at 0 and the world is stopped, so the visibility update inside this pass
    // lifts it to 1 before the sprite is drawn.
    const std::vector<GlowVertex> vertices = RenderFlares();
    // Zoomed by the brightness 1: h = 0.5 × -10 × 0.01.
    const float corners[4][2] = {{0.05F, 0.05F}, {-0.05F, 0.05F}, {-0.05F, -0.05F}, {0.05F, -0.05F}};
    ExpectCorners(vertices, corners);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0].position.z, -10.0F);
    // Alpha is 0 because the reset element colour has alpha 0; the quad is drawn all the same.
    EXPECT_EQ(vertices[0].color, ColorRGBA32(255, 255, 255, 0));
    const Glimmer::TexEnv* texEnv = Glimmer::GetGlobalProperties()->FindTexEnv(FastPropertyName("_FlareTexture"));
    ASSERT_NE(texEnv, nullptr);
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(m_Device.GetViewMatrix()[index], view[index]) << index;

    // Hidden flares and flares without an asset draw nothing.
    m_Flares.UpdateFlare(handle, nullptr, Vector3f(0, 0, 10), false, 1.0F, ColorRGBAf(1, 1, 1, 1), 1, 0);
    EXPECT_TRUE(RenderFlares().empty());
    m_Flares.UpdateFlare(handle, flare, Vector3f(100, 0, 10), false, 1.0F, ColorRGBAf(1, 1, 1, 1), 1, 0);
    // The fade was 1 after the earlier pass. The flare is gone at once because visibility is
    // updated before drawing.
    EXPECT_TRUE(RenderFlares().empty());
}

TEST_F(FlareTest, AFlareLayerGivesItsCameraFadesAndTheCameraDrawsFlaresWhileItIsEnabled)
{
    Flare* flare = MakeFlare(64);
    // A flare layer registers its camera with the process-wide manager, so the flare has to be
    // added there and not to m_Flares.
    FlareManager& manager = FlareManager::Get();
    const int handle = manager.AddFlare();
    manager.UpdateFlare(handle, flare, Vector3f(0, 0, 10), false, 1.0F, ColorRGBAf(1, 1, 1, 1), 1, 0);
    Behaviour* layer =
        static_cast<Behaviour*>(AddComponentUnchecked(m_Camera->GetGameObject(), kClassIDFlareLayer, nullptr, nullptr));
    ASSERT_NE(manager.GetFades(*m_Camera), nullptr);
    // Compared with the number of entries instead of 1, since the shared manager may hold entries
    // from elsewhere.
    EXPECT_EQ(manager.GetFades(*m_Camera)->size(), manager.GetEntries().size());

    auto drawnChunks = [this]
    {
        // Discards what was logged so far, so the count covers this one frame.
        TakeLog();
        m_Manager->RenderCameras();
        int quads = 0;
        for (const std::string& line : TakeLog())
            quads += line.rfind("DrawChunk mask 13 mode 2 vertices 4 ", 0) == 0 ? 1 : 0;
        return quads;
    };
    EXPECT_EQ(drawnChunks(), 1);
    layer->SetEnabled(false);
    // Disabling the layer takes the camera out of the manager, fades included, so the flare pass
    // has nothing to draw for it.
    EXPECT_EQ(manager.GetFades(*m_Camera), nullptr);
    EXPECT_EQ(drawnChunks(), 0);
    // The manager outlives this test, and the entry would otherwise go on pointing to a flare that
    // TearDown destroys.
    manager.DeleteFlare(handle);
}

TEST_F(FlareTest, ALightWithAFlareKeepsItsEntryInTheProcessWideManager)
{
    Flare* flare = MakeFlare(64);
    Orvex::GameObject* gameObject = MakeGameObject("Sun", false);
    Track(gameObject);
    gameObject->SetLayer(4);
    GetTransform(*gameObject).SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
    Light* light = static_cast<Light*>(AddComponentUnchecked(*gameObject, kClassIDLight, nullptr, nullptr));
    light->Reset();
    // The light gets its flare, layer and position before activation, which is when it adds its
    // entry to the manager.
    light->SetFlare(flare->GetInstanceID());
    gameObject->Activate();
    const int handle = light->GetFlareHandle();
    // The value -1 means no entry. It must be ruled out here, because the cast below would turn it
    // into a huge index.
    ASSERT_NE(handle, -1);
    const FlareEntry& entry = FlareManager::Get().GetEntries()[size_t(handle)];
    EXPECT_TRUE(entry.used);
    EXPECT_EQ(entry.flare, flare->GetInstanceID());
    EXPECT_EQ(entry.position, Vector3f(1.0F, 2.0F, 3.0F));
    // The object's layer number, 4, is stored as a bit mask, so that it can be tested against the
    // ignored layers.
    EXPECT_EQ(entry.layers, 1u << 4);
    EXPECT_EQ(entry.ignoreLayers, 6u);
    EXPECT_EQ(entry.brightness, 1.0F);
    gameObject->Deactivate(Orvex::kNormalDeactivate);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    // The light has already forgotten its handle, so the copy taken earlier is used to see that
    // the slot was freed.
    EXPECT_FALSE(FlareManager::Get().GetEntries()[size_t(handle)].used);
}

TEST_F(FlareTest, FlareAndLensFlareKeepTheirDefaultsAndStoredForms)
{
    Flare* flare = MakeFlare(64);
    ASSERT_EQ(flare->GetElements().size(), 1u);
    const FlareElement& element = flare->GetElements()[0];
    EXPECT_EQ(element.m_Size, 0.5F);
    EXPECT_EQ(element.m_Color, ColorRGBAf(1.0F, 1.0F, 1.0F, 0.0F));
    EXPECT_TRUE(element.m_UseLightColor && element.m_Zoom && element.m_Fade && !element.m_Rotate);
    EXPECT_TRUE(flare->GetUseFog());

    flare->SetTextureLayout(4);
    // Growing the vector may move its elements, so the reference taken above is not used past this
    // line.
    flare->GetElements().resize(3);
    flare->GetElements()[2].m_ImageIndex = 7;
    flare->GetElements()[2].m_Rotate = true;
    flare->SetUseFog(false);
    const std::vector<UInt8> bytes = WriteObjectBytes(*flare);
    // The copy starts with other values and another texture, so the matches below must come from
    // the bytes that were read.
    Flare* copy = MakeFlare(16);
    ReadObjectBytes(*copy, bytes);
    EXPECT_EQ(copy->GetTextureLayout(), 4);
    ASSERT_EQ(copy->GetElements().size(), 3u);
    EXPECT_EQ(copy->GetElements()[2].m_ImageIndex, 7u);
    EXPECT_TRUE(copy->GetElements()[2].m_Rotate);
    EXPECT_FALSE(copy->GetUseFog());
    EXPECT_EQ(copy->GetTexture(), flare->GetTexture());
    // Writing the copy must give the same bytes again, which also covers fields that are not
    // compared one by one.
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);

    TypeTree tree;
    GenerateTypeTree(*flare, tree);
    EXPECT_EQ(tree.m_Type, "Flare");
    // The names and types describe the stored form, so renaming or retyping a member changes what
    // existing data is matched against.
    const TypeTreeRow rows[] = {
        {"m_Name", "string", -1},
        {"m_FlareTexture", "PPtr<Texture>", 2048},
        {"m_TextureLayout", "SInt32", 2048},
        {"m_Elements", "vector", 2048},
        {"m_UseFog", "bool", -1},
    };
    ExpectTypeTreeRows(tree, rows);
    const TypeTree* elementType = FindTypeTreeChild(tree, "m_Elements.Array.data");
    ASSERT_NE(elementType, nullptr);
    EXPECT_EQ(elementType->m_Type, "FlareElement");

    LensFlare lensFlare(kMemBaseObject, kCreateObjectDefault);
    lensFlare.Reset();
    EXPECT_EQ(lensFlare.GetColor(), ColorRGBAf(1.0F, 1.0F, 1.0F, 0.0F));
    EXPECT_EQ(lensFlare.GetBrightness(), 1.0F);
    EXPECT_EQ(lensFlare.GetIgnoreLayers(), 6u);
    EXPECT_FALSE(lensFlare.GetDirectional());
    // A lens flare that has not been activated owns no entry in the manager, which the -1 stands
    // for.
    EXPECT_EQ(lensFlare.GetHandle(), -1);
    TypeTree lensTree;
    GenerateTypeTree(lensFlare, lensTree);
    const TypeTreeRow lensRows[] = {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "UInt8", -1},
        {"m_Flare", "PPtr<Flare>", 2048},
        {"m_Color", "ColorRGBA", 2048},
        {"m_Brightness", "float", 0},
        {"m_IgnoreLayers", "BitField", -1},
        {"m_Directional", "bool", -1},
    };
    ExpectTypeTreeRows(lensTree, lensRows);
}
} // namespace

namespace
{
TEST_F(FlareTest, TheFlareMaterialIsAskedForAgainOnEveryGetWhileTheShaderIsMissing)
{
    FlareManager::Get();
    const InstanceID shaderID = m_FlareShader->GetInstanceID();
    // The script is copied into a string of its own, because the shader that holds it is destroyed
    // below and the text is needed to build it again.
    const std::string text(m_FlareShader->GetScript().c_str());
    DestroySingleObject(FlareManager::GetFlareMaterial());
    DestroySingleObject(m_FlareShader);
    // The fixture's pointer is cleared so that nothing uses the destroyed shader before a new one
    // is assigned.
    m_FlareShader = nullptr;
    {
        LogCapture log;
        // With the material gone, Get looks for the shader again, logs that it could not be loaded
        // and leaves the material null.
        FlareManager::Get();
        EXPECT_EQ(FlareManager::GetFlareMaterial(), nullptr);
        EXPECT_TRUE(log.Contains("The resource Internal-Flare.shader could not be loaded from the resource file!"));
    }
    // Nothing to draw with: the pass is skipped without a word.
    m_Flares.AddCamera(*m_Camera);
    m_Flares.UpdateFlare(m_Flares.AddFlare(), MakeFlare(64), Vector3f(0, 0, 10), false, 1, ColorRGBAf(1, 1, 1, 1), 1,
                         0);
    m_Flares.RenderFlares();
    // The flare is on screen and the world is stopped, so a visibility update would have raised
    // this to 1. The 0 shows that the pass ended before that step.
    EXPECT_EQ((*m_Flares.GetFades(*m_Camera))[0], 0.0F);

    // Made under the former instance ID, so that whatever refers to the shader by ID finds the new
    // one.
    m_FlareShader =
        static_cast<Shader*>(Object::Produce(kClassIDShader, shaderID, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(m_FlareShader->SetScript(text));
    // The earlier failure must not stick: this call finds the shader again and builds a new
    // material from it.
    FlareManager::Get();
    ASSERT_NE(FlareManager::GetFlareMaterial(), nullptr);
    EXPECT_EQ(FlareManager::GetFlareMaterial()->GetShader(), m_FlareShader);
    EXPECT_EQ(FlareManager::GetFlareMaterial()->GetHideFlags(), 13);
}
} // namespace
