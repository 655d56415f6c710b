// The GUI layer on the recording device: the deferred element set, the draw
// order by local z, the culling mask and the camera's switch.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Camera/GUITestSupport.h"

#include <gtest/gtest.h>

namespace
{
class GUILayerTest : public GUIRenderTest
{
protected:
    // The left edge of each drawn GUI texture, in draw order.
    std::vector<float> DrawnLeftEdges()
    {
        std::vector<float> edges;
        for (const RecordingDynamicVBO::Chunk& draw : Draws())
            edges.push_back(DrawnPosition(draw, 0).x);
        return edges;
    }
    // A small square GUI texture whose left edge is at pixel left.
    GUITexture& Square(const char* name, float left, float z, Transform* parent = nullptr)
    {
        GUITexture& element =
            AddGUITexture(name, Vector3f(0.0F, 0.0F, z), Vector3f(0.0F, 0.0F, 1.0F), MakeTexture(8, 8), parent);
        element.SetPixelInset(Rectf(left, 10.0F, 4.0F, 4.0F));
        return element;
    }
};

TEST_F(GUILayerTest, ElementsJoinAndLeaveTheSetAtTheNextLayerDraw)
{
    MakeGUICamera();
    GUITexture& element = Square("Element", 10.0F, 0.0F);
    const GUILayer::ElementSet* elements = GUILayer::GetElements();
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->count(element.GetInstanceID()), 0u) << "the change waits for a draw";
    Frame();
    EXPECT_EQ(elements->count(element.GetInstanceID()), 1u);
    EXPECT_EQ(DrawnLeftEdges(), std::vector<float>{10.0F});

    // Enabled and disabled within one frame: two changes, absent afterwards.
    element.SetEnabled(false);
    element.SetEnabled(true);
    element.SetEnabled(false);
    Draws().clear();
    Frame();
    EXPECT_EQ(elements->count(element.GetInstanceID()), 0u);
    EXPECT_TRUE(GUILayer::GetPendingChanges()->empty());
    EXPECT_TRUE(Draws().empty());
}

TEST_F(GUILayerTest, ElementsDrawInAscendingLocalZWhateverTheirIDs)
{
    MakeGUICamera();
    // Made first, so the smaller instance ID, but nearest the front.
    Square("Front", 30.0F, 5.0F);
    Square("Back", 10.0F, -1.0F);
    // A child at local z 0 under a parent pushed far back still sorts by its
    // own local z.
    Orvex::GameObject* parent = MakeGameObject("Parent");
    Track(parent);
    parent->QueryTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, 100.0F));
    Square("Child", 20.0F, 0.0F, parent->QueryTransform());
    Frame();
    EXPECT_EQ(DrawnLeftEdges(), (std::vector<float>{10.0F, 20.0F, 30.0F}));
}

TEST_F(GUILayerTest, TheCullingMaskAndTheLayerSwitchDecideWhatIsDrawn)
{
    Camera* camera = MakeGUICamera();
    GUITexture& hidden = Square("Hidden", 10.0F, 0.0F);
    hidden.GetGameObject().SetLayer(5);
    Square("Shown", 20.0F, 1.0F);
    camera->SetCullingMask(~(1U << 5));
    Frame();
    EXPECT_EQ(DrawnLeftEdges(), std::vector<float>{20.0F});

    camera->SetCullingMask(0);
    Draws().clear();
    Frame();
    EXPECT_TRUE(Draws().empty());

    camera->SetCullingMask(~0U);
    static_cast<Behaviour*>(camera->GetGameObject().FindComponentExactClassID(kClassIDGUILayer))->SetEnabled(false);
    Draws().clear();
    Frame();
    EXPECT_TRUE(Draws().empty()) << "a disabled layer draws nothing";
}

TEST_F(GUILayerTest, ACameraWithoutALayerDrawsNoElements)
{
    MakeGUICamera("Bare", 0.0F, false);
    Square("Element", 10.0F, 0.0F);
    Frame();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(GUILayerTest, TwoLayersDrawFromOneSetAndTheFirstAppliesTheChanges)
{
    MakeGUICamera("First", 0.0F);
    MakeGUICamera("Second", 1.0F);
    GUITexture& element = Square("Element", 10.0F, 0.0F);
    Frame();
    EXPECT_EQ(DrawnLeftEdges(), (std::vector<float>{10.0F, 10.0F}));
    element.SetEnabled(false);
    Draws().clear();
    Frame();
    EXPECT_TRUE(Draws().empty());
}
} // namespace
