/*
 * Checks how the halo manager hands out handles, builds and fades the strip of each halo, culls by
 * layer and registers itself for drawing, and how lights, the Halo component and LayerMaskOf fit
 * in. The fixture installs a fresh manager as the process's halo manager and puts the previous one
 * back afterwards. Drawing tests add entries with AddHaloAt, and Draw renders them to the
 * recording device and returns the vertices, or none if no chunk was drawn.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LayerMask.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Camera/GlowTestSupport.h"
#include "Tests/Camera/LightTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
class HaloManagerTest : public GlowTest
{
protected:
    void SetUp() override
    {
        // The base set-up must run first: it makes the halo shader that AfterLoad looks up.
        // Without the shader, AfterLoad logs an error and leaves no material to draw with.
        GlowTest::SetUp();
        m_PreviousHalos = GetGameManagerIfExists(ManagerContext::kHaloManager);
        m_Halos =
            static_cast<HaloManager*>(Object::Produce(kClassIDHaloManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Halos->Reset();
        m_Halos->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kHaloManager, m_Halos);
    }

    void TearDown() override
    {
        // The manager is destroyed while the render manager and the shader still exist, because
        // its destruction also takes it out of the renderables.
        if (m_Halos != nullptr)
            DestroySingleObject(m_Halos);
        SetGameManager(ManagerContext::kHaloManager, m_PreviousHalos);
        GlowTest::TearDown();
    }

    // A halo at distance d in front of the camera (camera-space z = -d) of
    // the size and colour, on layer mask layers.
    int AddHaloAt(float distance, float size, const ColorRGBA32& color, UInt32 layers = 1)
    {
        const int handle = m_Halos->AddHalo();
        m_Halos->UpdateHalo(handle, Vector3f(0.0F, 0.0F, distance), color, size, layers);
        return handle;
    }

    // Draws the halos; the vertices of the drawn chunk, or none when nothing
    // was drawn.
    std::vector<GlowVertex> Draw()
    {
        // No real draw gives a count of -1, so a value still negative afterwards means nothing was
        // drawn. Without this mark the vertices of an earlier draw could pass for the new one's.
        Chunks().lastTriangleCount = -1;
        m_Halos->RenderRenderable();
        if (Chunks().lastTriangleCount < 0)
            return {};
        return ChunkVertices();
    }

    // Counts this manager's entries under key 3000, so a double registration shows as 2 and a lost
    // one as 0.
    int CountRegistrations() const
    {
        const RenderableMap& renderables = m_Manager->GetRenderables();
        return int(std::count_if(renderables.begin(), renderables.end(),
                                 [this](const auto& entry) { return entry.first == 3000 && entry.second == m_Halos; }));
    }

    // A test that destroys the manager itself must set this to null, or TearDown would destroy it
    // a second time.
    HaloManager* m_Halos = nullptr;
    GameManager* m_PreviousHalos = nullptr;
};

// A new handle is the last entry's handle plus one. With 1, 2, 3 present, deleting 3 leaves 2
// last, so 3 is given again; deleting 2 from the middle leaves 3 last, so the next is 4.
TEST_F(HaloManagerTest, HandlesGrowFromTheLastEntryAndUnknownHandlesChangeNothing)
{
    EXPECT_EQ(m_Halos->AddHalo(), 1);
    EXPECT_EQ(m_Halos->AddHalo(), 2);
    EXPECT_EQ(m_Halos->AddHalo(), 3);
    m_Halos->DeleteHalo(3);
    EXPECT_EQ(m_Halos->AddHalo(), 3);
    m_Halos->DeleteHalo(2);
    EXPECT_EQ(m_Halos->AddHalo(), 4);

    // Handle 2 is already deleted and 7 was never given out. The loop expects default values in
    // every remaining entry, so an update that landed on a neighbour would show.
    m_Halos->UpdateHalo(2, Vector3f(1, 2, 3), ColorRGBA32(1, 2, 3, 4), 9.0F, 2);
    m_Halos->DeleteHalo(7);
    std::vector<int> handles;
    for (const HaloEntry& entry : m_Halos->GetHalos())
    {
        handles.push_back(entry.handle);
        EXPECT_EQ(entry.size, 1.0F);
        EXPECT_EQ(entry.color, ColorRGBA32(0, 0, 0, 255));
        EXPECT_EQ(entry.layers, 1u);
    }
    EXPECT_EQ(handles, (std::vector<int>{1, 3, 4}));
}

TEST_F(HaloManagerTest, TheStripOfOneHaloFansEightTrianglesAroundANearerCentre)
{
    m_Halos->AddHalo();
    m_Halos->UpdateHalo(1, Vector3f(1.0F, -2.0F, 10.0F), ColorRGBA32(10, 20, 30, 40), 2.0F, 1);
    const std::vector<GlowVertex> vertices = Draw();
    ASSERT_EQ(vertices.size(), 21u);
    // A strip of 21 vertices has 21 - 2 = 19 triangles. Eight of them join the centre to two
    // neighbouring ring points; the other eleven repeat the centre and have no area.
    EXPECT_EQ(Chunks().lastTriangleCount, 19);
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("DrawChunk mask 13 mode 1 vertices 21 ", 0), 0u) << log.back();

    // p = (1, -2, -10), s = 2: the centre at z -10 + 0.666, the ring at -10.
    struct Point
    {
        float x, y, z, u, v;
    };
    // Camera space looks down -z, so the larger z of about -9.334 brings the centre nearer than
    // the ring by a third of the size.
    const Point c{1, -2, -10.0F + 0.333F * 2.0F, 0.5F, 0.5F};
    const Point l{-1, -2, -10, 0, 0.5F}, bl{-1, -4, -10, 0, 0}, b{1, -4, -10, 0.5F, 0}, br{3, -4, -10, 1, 0};
    const Point r{3, -2, -10, 1, 0.5F}, tr{3, 0, -10, 1, 1}, t{1, 0, -10, 0.5F, 1}, tl{-1, 0, -10, 0, 1};
    // The ring starts and ends at the left point, which closes the fan. The doubled centre at both
    // ends means that where one halo's strip follows another's, the joining triangles have no
    // area.
    const Point expected[21] = {c, c, l, c, bl, c, b, c, br, c, r, c, tr, c, t, c, tl, c, l, c, c};
    for (int index = 0; index < 21; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_NEAR(vertices[index].position.x, expected[index].x, 1e-5F);
        EXPECT_NEAR(vertices[index].position.y, expected[index].y, 1e-5F);
        EXPECT_NEAR(vertices[index].position.z, expected[index].z, 1e-5F);
        EXPECT_EQ(vertices[index].u, expected[index].u);
        EXPECT_EQ(vertices[index].v, expected[index].v);
        EXPECT_EQ(vertices[index].color, ColorRGBA32(10, 20, 30, 40));
    }
}

TEST_F(HaloManagerTest, AHaloFadesOverTheLastSizeOfItsDistanceAndNearerIsNotDrawn)
{
    // Distances are tried on both sides of the fade. At 3.0, k = floor(255 * 0.5 + 0.5) = 128 and
    // 200 * 128 >> 8 = 100. At 4.0, twice the size, the colour must come through unscaled, since k
    // = 255 would give 199. At 2.0 the halo is still drawn, but with every channel 0; just below
    // that it is left out.
    struct Case
    {
        float distance;
        bool drawn;
        UInt8 channel;
    };
    // Size 2, channel 200: k = floor(255 (distance / 2 - 1) + 0.5), c k >> 8.
    const Case cases[] = {
        {5.0F, true, 200},
        {4.0F, true, 200},
        {3.0F, true, 100},
        {2.0F, true, 0},
        {1.99F, false, 0},
        {-3.0F, false, 0},
        // A position that is not a number is never drawn.
        {std::nanf(""), false, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.distance);
        const int handle = AddHaloAt(test.distance, 2.0F, ColorRGBA32(200, 200, 200, 200));
        const std::vector<GlowVertex> vertices = Draw();
        if (test.drawn)
        {
            ASSERT_EQ(vertices.size(), 21u);
            EXPECT_EQ(vertices[0].color, ColorRGBA32(test.channel, test.channel, test.channel, test.channel));
        }
        else
        {
            EXPECT_TRUE(vertices.empty());
        }
        // Each case leaves the list empty again, so the next draw holds only its own halo and 21
        // vertices stay the right count.
        m_Halos->DeleteHalo(handle);
    }
}

TEST_F(HaloManagerTest, AHaloIsDrawnOnlyByCamerasWhoseMaskHasItsLayer)
{
    AddHaloAt(10.0F, 1.0F, ColorRGBA32(255, 255, 255, 255), 1u << 8);
    // The first mask holds bit 8 beside another bit, the second holds every bit except 8, so only
    // the halo's own layer can decide the outcome.
    m_Camera->SetCullingMask(1u << 8 | 1u);
    EXPECT_EQ(Draw().size(), 21u);
    m_Camera->SetCullingMask(~(1u << 8));
    EXPECT_TRUE(Draw().empty());
}

TEST_F(HaloManagerTest, HalosPastTheChunkLimitAreNotDrawn)
{
    // One halo more than the limit is added. The 3120 drawn take 21 * 3120 = 65520 vertices; one
    // more would make 65541, which no longer fits in 16 bits.
    for (int index = 0; index < HaloManager::kMaxHalos + 1; ++index)
        AddHaloAt(10.0F, 1.0F, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(Draw().size(), size_t(21 * 3120));
    EXPECT_EQ(Chunks().lastTriangleCount, 19 * 3120);
}

TEST_F(HaloManagerTest, TheDrawRestoresTheViewAndWorldMatrices)
{
    AddHaloAt(10.0F, 1.0F, ColorRGBA32(255, 255, 255, 255));
    // The strip is built in camera space, so the draw has to replace the device's matrices. A
    // translation and a scale are set here because an identity left behind would then be noticed.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0F, 2.0F, 3.0F));
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0F, 2.0F, 2.0F));
    m_Device.SetViewMatrix(view.GetPtr());
    m_Device.SetWorldMatrix(world.GetPtr());
    ASSERT_EQ(Draw().size(), 21u);
    for (int index = 0; index < 16; ++index)
    {
        EXPECT_EQ(m_Device.GetViewMatrix()[index], view[index]) << index;
        EXPECT_EQ(m_Device.GetWorldMatrix()[index], world[index]) << index;
    }
}

// A second AfterLoad used to add the manager to the renderables again, so
// every halo was drawn twice per camera.
TEST_F(HaloManagerTest, RepeatedAfterLoadsRegisterTheManagerOnceAndDestructionRemovesIt)
{
    EXPECT_EQ(CountRegistrations(), 1);
    // Both load modes are repeated on a manager that is already registered, and neither may add a
    // second entry.
    m_Halos->AfterLoad(kAfterLoadDefault);
    m_Halos->AfterLoad(kAfterLoadInstantiateOrCode);
    EXPECT_EQ(CountRegistrations(), 1);
    DestroySingleObject(m_Halos);
    m_Halos = nullptr;
    EXPECT_TRUE(m_Manager->GetRenderables().empty());
}

TEST_F(HaloManagerTest, WithoutTheBuiltinShaderNothingIsDrawn)
{
    AddHaloAt(10.0F, 1.0F, ColorRGBA32(255, 255, 255, 255));
    // The material goes before the shader it was made from. The pointer is cleared as well, so
    // TearDown does not use a destroyed shader.
    DestroySingleObject(HaloManager::GetHaloMaterial());
    DestroySingleObject(m_HaloShader);
    m_HaloShader = nullptr;
    LogCapture log;
    m_Halos->AfterLoad(kAfterLoadDefault);
    EXPECT_TRUE(log.Contains("The resource Internal-Halo.shader could not be loaded from the resource file!"));
    EXPECT_EQ(HaloManager::GetHaloMaterial(), nullptr);
    EXPECT_TRUE(Draw().empty());
}

// Follows a light's halo from activation to deactivation. The object stays inactive until range
// and layer are set, so its entry is made from the final values: size 0.5 * 4 = 2 and layer 3 as
// the mask 8.
TEST_F(HaloManagerTest, ALightWithAHaloKeepsItsEntryThroughTheManager)
{
    Orvex::GameObject* gameObject = MakeGameObject("Lamp", false);
    Track(gameObject);
    GetTransform(*gameObject).SetPosition(Vector3f(0.0F, 0.0F, 6.0F));
    gameObject->SetLayer(3);
    Light* light = static_cast<Light*>(AddComponentUnchecked(*gameObject, kClassIDLight, nullptr, nullptr));
    light->Reset();
    light->SetDrawHalo(true);
    light->SetRange(4.0F);
    gameObject->Activate();
    ASSERT_EQ(light->GetHaloHandle(), 1);
    ASSERT_EQ(m_Halos->GetHalos().size(), 1u);
    const HaloEntry& entry = m_Halos->GetHalos()[0];
    EXPECT_EQ(entry.position, Vector3f(0.0F, 0.0F, 6.0F));
    EXPECT_EQ(entry.size, 2.0F); // halo strength 0.5 without render settings × range 4
    EXPECT_EQ(entry.layers, 1u << 3);

    gameObject->Deactivate(Orvex::kNormalDeactivate);
    // Handles start at 1, which leaves 0 free to mean that the light has no halo.
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
}

TEST_F(HaloManagerTest, AHaloComponentKeepsItsDefaultsAndStoredForm)
{
    Halo halo(kMemBaseObject, kCreateObjectDefault);
    halo.Reset();
    EXPECT_EQ(halo.GetColor(), ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(halo.GetSize(), 5.0F);

    TypeTree tree;
    GenerateTypeTree(halo, tree);
    EXPECT_EQ(tree.m_Type, "Halo");
    const TypeTreeRow rows[] = {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "UInt8", -1},
        {"m_Color", "ColorRGBA", 2048},
        {"m_Size", "float", 2048},
    };
    ExpectTypeTreeRows(tree, rows);
    // The colour is stored as one packed UInt32 below m_Color, not as four separate channels.
    const TypeTree* rgba = FindTypeTreeChild(tree, "m_Color.rgba");
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->m_Type, "UInt32");
}
} // namespace

namespace
{
// Halos and flares take their source's layer as a one-bit mask; a layer of 32
// or more (only a damaged file holds one) used to shift past the word.
TEST(LayerMaskOf, OneBitPerLayerAndNoneOutsideTheWord)
{
    // Layer 31 is the last that fits and gives the top bit. From 32 on the mask is 0, which shares
    // no bit with any culling mask.
    const std::pair<UInt32, UInt32> cases[] = {{0u, 1u}, {8u, 256u}, {31u, 0x80000000u}, {32u, 0u}, {4000u, 0u}};
    for (const auto& [layer, mask] : cases)
        EXPECT_EQ(LayerMaskOf(layer), mask) << layer;
}
} // namespace
