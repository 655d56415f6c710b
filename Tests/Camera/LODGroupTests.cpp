/*
 * Tests how LOD groups choose the levels they show, from the group's registration to the camera's
 * list of visible renderers. The fixture builds a group, fills in its levels and size, then
 * registers it through AfterLoad, which gives it an index into the shared registry.
 * CalculateLODMasks turns a viewpoint into a bit mask and a fade per group index, and the mask and
 * fade getters read the results of the latest call. Scene nodes carry the group index and level
 * bits by which culling finds its group's result. Bias and maximum level live in the registry and
 * outlast a test, so they are reset around each one.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupRegistry.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Tangent of half the 60 degree field of view that Params sets. A view at distance d is 2 x d x
// kTan30 high, about 1.155 x d, so an object of size s fills the fraction s / (1.155 x d) of it.
// The expected distances below come from this and must change together with the angle in Params.
const float kTan30 = std::tan(30.0F * kDeg2Rad);

// A scene, a camera at the origin looking down world +z, and LOD groups
// whose renderers live on game objects of their own.
class LODGroupTest : public testing::Test, public SceneTestBase
{
protected:
    void SetUp() override
    {
        m_Registry = GetLODGroupRegistryPtr();
        ASSERT_NE(m_Registry, nullptr);
        // Bias 1 and maximum level 0 are neutral: distances stay unscaled and selection may start
        // at LOD 0.
        m_Registry->SetLODBias(1.0F);
        m_Registry->SetMaximumLODLevel(0);
        Orvex::GameObject* eye = MakeGameObject("Eye");
        Track(eye);
        m_Camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
    }
    void TearDown() override
    {
        // The tests write these settings straight into the shared registry, so they are put back
        // for whatever runs next.
        m_Registry->SetLODBias(1.0F);
        m_Registry->SetMaximumLODLevel(0);
    }

    // A group at position whose level i lists renderers[i]; registered.
    LODGroup* MakeGroup(const char* name, const Vector3f& position, const std::vector<float>& heights,
                        const std::vector<std::vector<Renderer*>>& renderers = {}, float size = 1.0F)
    {
        Orvex::GameObject* gameObject = MakeGameObject(name);
        Track(gameObject);
        GetTransform(*gameObject).SetPosition(position);
        LODGroup* group =
            static_cast<LODGroup*>(AddComponentUnchecked(*gameObject, kClassIDLODGroup, nullptr, nullptr));
        // The heights decide how many levels exist. Renderer lists may be fewer, leaving the later
        // levels empty; lists beyond the last height are never read.
        std::vector<LOD> lods(heights.size());
        for (size_t level = 0; level < heights.size(); ++level)
        {
            lods[level].screenRelativeHeight = heights[level];
            if (level < renderers.size())
            {
                for (Renderer* renderer : renderers[level])
                    lods[level].renderers.push_back(LODRenderer{renderer});
            }
        }
        group->SetLODs(lods);
        group->SetSize(size);
        // Comes last because registration reads the levels and size set above. Tests that change a
        // stored value later call AfterLoad again before they look at the registry.
        group->AfterLoad(kAfterLoadInstantiateOrCode);
        return group;
    }

    TestRenderer* MakeRenderer(const char* name, const Vector3f& position) { return Place(name, position).renderer; }

    // The orthographic size matters only when the orthographic flag is set; perspective tests
    // leave both at their defaults.
    CullingParameters Params(const Vector3f& position, bool orthographic = false, float orthoSize = 5.0F)
    {
        CullingParameters params;
        params.lodPosition = position;
        params.lodFieldOfView = 60.0F;
        params.isOrthographic = orthographic;
        params.orthoSize = orthoSize;
        return params;
    }

    // Looks the node up through the renderer's current scene handle on each call, so the renderer
    // must already be in the scene. The tests run Renderer::UpdateAllRenderers first.
    SceneNode& Node(Renderer& renderer) { return Scene().GetRendererNode(renderer.GetSceneHandle()); }

    // The lodFade of each visible renderer after one cull.
    std::map<BaseRenderer*, float> CullFades()
    {
        // A culled renderer has no entry in the result, so the map's size is the number of visible
        // renderers. Reading a missing key with [] would insert it with fade 0, which is why tests
        // check size and count before they read fades.
        m_Camera->Cull();
        std::map<BaseRenderer*, float> fades;
        for (const VisibleNode& node : m_Camera->GetVisibleNodes())
            fades[node.renderer] = node.lodFade;
        return fades;
    }

    // Borrowed from the engine; the fixture never deletes it.
    LODGroupRegistry* m_Registry = nullptr;
    Camera* m_Camera = nullptr;
};

// Heights fall from level to level, so each level ends farther away than the one before it: for
// size 1 the scaled ends are 1.67, 3.33 and 10.
const std::vector<float> kDefaultHeights = {0.6F, 0.3F, 0.1F};

TEST_F(LODGroupTest, ResetStoredFormAndTheEightLevelCut)
{
    Orvex::GameObject* gameObject = MakeGameObject("Stored");
    Track(gameObject);
    LODGroup* group = static_cast<LODGroup*>(AddComponentUnchecked(*gameObject, kClassIDLODGroup, nullptr, nullptr));
    group->Reset();
    group->ResetFull();
    ASSERT_EQ(group->GetLODs().size(), 3u);
    EXPECT_EQ(group->GetLODs()[0].screenRelativeHeight, 0.6F);
    EXPECT_EQ(group->GetLODs()[1].screenRelativeHeight, 0.3F);
    EXPECT_EQ(group->GetLODs()[2].screenRelativeHeight, 0.1F);
    EXPECT_EQ(group->GetSize(), 1.0F);
    EXPECT_TRUE(group->GetEnabled());

    // Field order, and the byte flag without alignment at the end.
    group->SetLocalReferencePoint(Vector3f(1, 2, 3));
    group->SetScreenRelativeTransitionHeight(0.25F);
    group->SetEnabled(false);
    const std::vector<UInt8> bytes = WriteObjectBytes(*group);
    // A 4-byte level count, then for each of the three levels a 4-byte height and a 4-byte count
    // of its empty renderer list: 4 + 3 x 8 = 28 bytes.
    const size_t lodsSize = 4 + 3 * (4 + 4);
    // Guards the unsigned subtraction below, which would wrap round on a shorter buffer. The least
    // size is 20 + 28 + 1 = 49 bytes.
    ASSERT_GE(bytes.size(), 20 + lodsSize + 1);
    EXPECT_EQ(bytes.back(), 0);
    float tail[5];
    // Counts back from the end: one flag byte, 28 bytes of levels, then five floats. Those are the
    // reference point's x, y and z, the size and the transition height, so tail[3] is the size and
    // tail[4] the 0.25 set above.
    std::memcpy(tail, &bytes[bytes.size() - 1 - lodsSize - 20], sizeof(tail));
    EXPECT_EQ(tail[0], 1.0F);
    EXPECT_EQ(tail[2], 3.0F);
    EXPECT_EQ(tail[3], 1.0F);
    EXPECT_EQ(tail[4], 0.25F);

    LODGroup* copy = static_cast<LODGroup*>(AddComponentUnchecked(*gameObject, kClassIDLODGroup, nullptr, nullptr));
    ReadObjectBytes(*copy, bytes);
    // Comparing the rewritten bytes covers each stored field at once, including those not checked
    // by name.
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);

    std::vector<LOD> twelve(12);
    group->SetLODs(twelve);
    // The consistency check cuts the twelve levels to eight, which is as many as the 8-bit
    // selection masks can hold.
    group->CheckConsistency();
    EXPECT_EQ(group->GetLODs().size(), 8u);
}

TEST_F(LODGroupTest, SelectionByDistanceBiasMaximumLevelAndOrthographicSize)
{
    LODGroup* group = MakeGroup("Group", Vector3f(0, 0, 0), kDefaultHeights);
    const int index = group->GetGroupIndex();
    // The first group gets index 1 because index 0 is reserved for an entry that never selects a
    // level.
    ASSERT_EQ(index, 1);
    // Where each level ends for size 1, field of view 60 and bias 1.
    const float end0 = 1.0F / (0.6F * 2.0F * kTan30);
    // With the heights above, the levels end at distances of about 1.44, 2.89 and 8.66. The rows
    // step one percent to either side of an end.
    const float end1 = 1.0F / (0.3F * 2.0F * kTan30);
    const float end2 = 1.0F / (0.1F * 2.0F * kTan30);
    const struct
    {
        float bias;
        int maximumLevel;
        float distance;
        // Bit i stands for level i, so 1, 2 and 4 are LOD 0, 1 and 2, and 0 means the group is
        // culled. Bias 2 doubles each end, so LOD 0 lasts to about 2.89. A maximum level of 1
        // yields LOD 1 even at distance 0, while 3 or 8 lies past the last level and selects
        // nothing.
        UInt8 mask;
    } rows[] = {
        {1, 0, end0 * 0.99F, 1},
        {1, 0, end0 * 1.01F, 2},
        {1, 0, end1 * 0.99F, 2},
        {1, 0, end1 * 1.01F, 4},
        {1, 0, end2 * 0.99F, 4},
        {1, 0, end2 * 1.01F, 0},
        {2, 0, 2 * end0 * 0.99F, 1},
        {2, 0, 2 * end0 * 1.01F, 2},
        {2, 0, 2 * end2 * 0.99F, 4},
        {2, 0, 2 * end2 * 1.01F, 0},
        {1, 1, 0.0F, 2},
        {1, 1, end1 * 0.99F, 2},
        {1, 1, end1 * 1.01F, 4},
        {1, 8, 0.0F, 0},
        {1, 3, 0.0F, 0},
    };
    for (const auto& row : rows)
    {
        m_Registry->SetLODBias(row.bias);
        m_Registry->SetMaximumLODLevel(row.maximumLevel);
        const UInt8* masks = m_Registry->CalculateLODMasks(Params(Vector3f(0, 0, row.distance)));
        EXPECT_EQ(masks[0], 0);
        EXPECT_EQ(masks[index], row.mask) << row.bias << " " << row.maximumLevel << " " << row.distance;
        // Without a transition band there is no partial fade: 1 for a shown level, 0 when nothing
        // is selected.
        EXPECT_EQ(m_Registry->GetFade(index), row.mask != 0 ? 1.0F : 0.0F);
    }

    // Orthographic: the view height 2 x size against size / height; the
    // camera's distance does not count.
    m_Registry->SetLODBias(1.0F);
    m_Registry->SetMaximumLODLevel(0);
    const struct
    {
        // LOD 0 holds while 2 x orthoSize is below 1 / 0.6, that is up to 0.833: 0.825 gives mask
        // 1 and 0.842 gives mask 2. The last level ends at 5, so 5.1 is culled.
        float orthoSize;
        UInt8 mask;
    } orthographic[] = {{0.5F / 0.6F * 0.99F, 1}, {0.5F / 0.6F * 1.01F, 2}, {0.5F / 0.1F * 0.99F, 4}, {5.1F, 0}};
    for (const auto& row : orthographic)
    {
        // Distance 1000 is far beyond the perspective limit of 8.66, so a non-zero mask here shows
        // that distance was left out.
        const UInt8* masks = m_Registry->CalculateLODMasks(Params(Vector3f(0, 0, 1000), true, row.orthoSize));
        EXPECT_EQ(masks[index], row.mask) << row.orthoSize;
    }
}

TEST_F(LODGroupTest, TransitionBandsGiveTwoLevelsAndTheFadeFormula)
{
    LODGroup* group = MakeGroup("Group", Vector3f(0, 0, 0), kDefaultHeights);
    group->SetScreenRelativeTransitionHeight(0.1F);
    group->AfterLoad(kAfterLoadInstantiateOrCode);
    const int index = group->GetGroupIndex();
    // Rows hold distances already multiplied by 2 tan 30; dividing by this scale gives the world
    // distance to place the camera at.
    const float scale = 2.0F * kTan30;
    // Fade distance: 1 / (0.6 - 0.1) - 1 / 0.6.
    const float fadeDistance = 2.0F - 1.0F / 0.6F;
    EXPECT_NEAR(m_Registry->GetRecord(index).fadeDistance, fadeDistance, 1e-6F);
    const struct
    {
        // The band is 0.333 wide before the end of each level, derived from the first height only.
        // At 0.1 before LOD 0's end, levels 0 and 1 both show (mask 3) and the fade is 0.1 / 0.333
        // = 0.3; at 0.5 before it, LOD 0 stands alone. Mask 12 sets bit 3 although the group has
        // three levels: the last level fades out against nothing.
        float scaledDistance;
        UInt8 mask;
        float fade;
    } rows[] = {
        {1.0F / 0.6F - 0.1F, 3, 0.1F / fadeDistance},
        {1.0F / 0.6F - 0.5F, 1, 1.0F},
        {1.0F / 0.3F - 0.2F, 6, 0.2F / fadeDistance},
        {1.0F / 0.1F - 0.05F, 12, 0.05F / fadeDistance},
    };
    for (const auto& row : rows)
    {
        m_Registry->CalculateLODMasks(Params(Vector3f(0, 0, row.scaledDistance / scale)));
        EXPECT_EQ(m_Registry->GetSelectedMask(index), row.mask) << row.scaledDistance;
        EXPECT_NEAR(m_Registry->GetFade(index), row.fade, 1e-4F) << row.scaledDistance;
    }

    // The fade of a renderer by the levels that list it, while LOD 0 is
    // being left for LOD 1 at fade 0.3.
    m_Registry->CalculateLODMasks(Params(Vector3f(0, 0, (1.0F / 0.6F - 0.3F * fadeDistance) / scale)));
    ASSERT_EQ(m_Registry->GetSelectedMask(index), 3);
    const struct
    {
        // A renderer listed in the level being left takes the fade, 0.3, and one without that
        // level takes the remainder, 0.7. One listed in both shown levels must not fade, so it
        // gets 0.999, as does one in no level.
        UInt32 lodIndexMask;
        float fade;
    } fades[] = {{0, 0.999F}, {1, 0.3F}, {2, 0.7F}, {3, 0.999F}, {4, 0.7F}, {7, 0.999F}};
    for (const auto& row : fades)
        EXPECT_NEAR(m_Registry->GetLODFade(index, row.lodIndexMask), row.fade, 1e-4F) << row.lodIndexMask;

    // Height 0: single bits, fade 1; a renderer of the shown level draws at
    // 0.999, one of another level would clamp to 0; nothing selected: 0.999.
    group->SetScreenRelativeTransitionHeight(0.0F);
    group->AfterLoad(kAfterLoadInstantiateOrCode);
    // 0.01 before the end would have been inside the old band, so the single bit shows that the
    // band is gone.
    m_Registry->CalculateLODMasks(Params(Vector3f(0, 0, (1.0F / 0.6F - 0.01F) / scale)));
    EXPECT_EQ(m_Registry->GetSelectedMask(index), 1);
    EXPECT_EQ(m_Registry->GetFade(index), 1.0F);
    EXPECT_FLOAT_EQ(m_Registry->GetLODFade(index, 1), 0.999F);
    EXPECT_EQ(m_Registry->GetLODFade(index, 2), 0.0F);
    m_Registry->CalculateLODMasks(Params(Vector3f(0, 0, 1000)));
    EXPECT_FLOAT_EQ(m_Registry->GetLODFade(index, 2), 0.999F);
}

TEST_F(LODGroupTest, TheCullerShowsTheSelectedLevelWithItsFades)
{
    // All four renderers share one position, so differences in visibility come from the LOD
    // selection and not from the frustum.
    TestRenderer* levels[3] = {MakeRenderer("Near", Vector3f(0, 0, 5)), MakeRenderer("Middle", Vector3f(0, 0, 5)),
                               MakeRenderer("Far", Vector3f(0, 0, 5))};
    TestRenderer* plain = MakeRenderer("Plain", Vector3f(0, 0, 5));
    Renderer::UpdateAllRenderers();
    // Size 2 at distance 5: 5 x 2 tan 30 = 5.77 lies in LOD 1 (3.33 .. 6.67).
    LODGroup* group =
        MakeGroup("Group", Vector3f(0, 0, 5), kDefaultHeights, {{levels[0]}, {levels[1]}, {levels[2]}}, 2.0F);
    std::map<BaseRenderer*, float> fades = CullFades();
    EXPECT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades.count(levels[1]), 1u);
    EXPECT_FLOAT_EQ(fades[plain], 0.999F);
    EXPECT_FLOAT_EQ(fades[levels[1]], 0.999F);

    // A transition band of 0.3: fade distance 2 / 0.3 - 2 / 0.6 = 3.33; the
    // distance left in LOD 1 is 6.67 - 5.77.
    group->SetScreenRelativeTransitionHeight(0.3F);
    // Registers the new band. It is as wide as LOD 1's whole range, 3.33 to 6.67, so LOD 1 is
    // fading throughout; here the fade is (6.67 - 5.77) / 3.33 = 0.27 and LOD 2 gets 0.73.
    group->AfterLoad(kAfterLoadInstantiateOrCode);
    fades = CullFades();
    const float fade = (2.0F / 0.3F - 5.0F * 2.0F * kTan30) / (2.0F / 0.3F - 2.0F / 0.6F);
    EXPECT_EQ(fades.size(), 3u);
    EXPECT_EQ(fades.count(levels[0]), 0u);
    EXPECT_NEAR(fades[levels[1]], fade, 1e-4F);
    EXPECT_NEAR(fades[levels[2]], 1.0F - fade, 1e-4F);

    // Disabled: index 0, whose selection is always empty.
    group->SetEnabled(false);
    // Disabling does not release the renderers: their nodes keep their level bits but point at
    // index 0, so they stay hidden. Deactivating the game object, further down, does release them.
    group->AfterLoad(kAfterLoadInstantiateOrCode);
    EXPECT_EQ(group->GetGroupIndex(), 0);
    EXPECT_EQ(Node(*levels[1]).lodGroupIndex, 0);
    EXPECT_EQ(Node(*levels[1]).lodIndexMask, 2u);
    fades = CullFades();
    EXPECT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades.count(plain), 1u);

    // Deactivated: the renderers are free and shown.
    group->GetGameObject().Deactivate(Orvex::kNormalDeactivate);
    EXPECT_EQ(group->GetGroupIndex(), -1);
    EXPECT_EQ(levels[0]->GetLODGroup(), nullptr);
    EXPECT_EQ(CullFades().size(), 4u);
}

TEST_F(LODGroupTest, ARendererOfTwoGroupsStaysWithTheFirstAndTheSecondWarns)
{
    TestRenderer* shared = MakeRenderer("Shared", Vector3f(0, 0, 5));
    Renderer::UpdateAllRenderers();
    // Listed in levels 1 and 2, the renderer gets bits 2 + 4 = 6. Had the second group taken it
    // over, the mask would be 1.
    LODGroup* first = MakeGroup("First", Vector3f(0, 0, 5), kDefaultHeights, {{}, {shared}, {shared}});
    EXPECT_EQ(Node(*shared).lodIndexMask, 6u);
    // Created after the first group so that it captures only what the second registration logs.
    LogCapture log;
    LODGroup* second = MakeGroup("Second", Vector3f(0, 0, 5), kDefaultHeights, {{shared}});
    const std::vector<LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Renderer 'Shared' is registered with more than one LODGroup ('Second' and 'First').");
    EXPECT_EQ(entries[0].instanceID, shared->GetInstanceID());
    EXPECT_EQ(shared->GetLODGroup(), first);
    EXPECT_EQ(Node(*shared).lodGroupIndex, first->GetGroupIndex());
    EXPECT_TRUE(second->GetRegisteredRenderers().empty());
    // The scene's own refresh asks the group it belongs to.
    shared->TransformChanged();
    // Rebuilds the node's data after the transform change; the mask must again come from the first
    // group, not from the second, which also lists the renderer.
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(Node(*shared).lodIndexMask, 6u);
}

TEST_F(LODGroupTest, RemovalMovesTheLastGroupAndItsNodes)
{
    TestRenderer* renderers[3] = {MakeRenderer("A0", Vector3f(0, 0, 5)), MakeRenderer("B0", Vector3f(0, 0, 5)),
                                  MakeRenderer("C0", Vector3f(0, 0, 5))};
    Renderer::UpdateAllRenderers();
    LODGroup* groups[3] = {MakeGroup("A", Vector3f(0, 0, 5), kDefaultHeights, {{renderers[0]}}),
                           MakeGroup("B", Vector3f(0, 0, 5), kDefaultHeights, {{renderers[1]}}),
                           MakeGroup("C", Vector3f(0, 0, 50), {0.5F}, {{renderers[2]}}, 3.0F)};
    // Three groups plus the reserved entry at index 0.
    EXPECT_EQ(m_Registry->GetGroupCount(), 4);
    // A copy by value, since the removal below rewrites the records.
    const LODGroupRecord moved = m_Registry->GetRecord(3);
    // Group A held index 1. The last group, C, moves from 3 into the gap, which keeps the indices
    // dense, so C's stored index and its renderers' nodes must be rewritten too, or culling would
    // read another group's result.
    DestroyObjectImmediate(&groups[0]->GetGameObject(), true);
    EXPECT_EQ(m_Registry->GetGroupCount(), 3);
    EXPECT_EQ(groups[2]->GetGroupIndex(), 1);
    EXPECT_EQ(Node(*renderers[2]).lodGroupIndex, 1);
    EXPECT_EQ(m_Registry->GetRecord(1).group, groups[2]);
    EXPECT_EQ(m_Registry->GetRecord(1).distances[0], moved.distances[0]);
    EXPECT_EQ(renderers[0]->GetLODGroup(), nullptr);
    EXPECT_EQ(Node(*renderers[0]).lodIndexMask, 0u);

    // A renderer destroyed first leaves its group's list.
    DestroyObjectImmediate(&renderers[1]->GetGameObject(), true);
    EXPECT_TRUE(groups[1]->GetRegisteredRenderers().empty());

    // Moving keeps the record's distances, scaling recomputes them.
    Transform& transform = GetTransform(groups[2]->GetGameObject());
    transform.SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(m_Registry->GetRecord(1).worldReferencePoint, Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(m_Registry->GetRecord(1).distances[0], 6.0F);
    // The world size uses the largest absolute scale axis: 3 x |-4| = 12. With height 0.5 the
    // level then ends at 12 / 0.5 = 24, where it was 3 / 0.5 = 6 before.
    transform.SetLocalScale(Vector3f(1, -4, 2));
    EXPECT_FLOAT_EQ(groups[2]->GetWorldSize(), 12.0F);
    EXPECT_FLOAT_EQ(m_Registry->GetRecord(1).distances[0], 24.0F);
    EXPECT_FLOAT_EQ(m_Registry->GetRecord(1).maxDistanceSqr, 24.0F * 24.0F);
}

TEST_F(LODGroupTest, LevelsPastTheEighthAreIgnoredWhenLoadedUnchecked)
{
    std::vector<float> heights;
    std::vector<std::vector<Renderer*>> renderers;
    for (int level = 0; level < 12; ++level)
    {
        heights.push_back(0.9F - 0.07F * float(level));
        renderers.push_back({MakeRenderer(("Level" + std::to_string(level)).c_str(), Vector3f(0, 0, 5))});
    }
    // Level 2's renderer is listed again in level 9. That entry lies past the eighth level, so its
    // mask must stay 4 with no bit from level 9.
    renderers[9].push_back(renderers[2][0]);
    Renderer::UpdateAllRenderers();
    // MakeGroup does not call CheckConsistency, so all twelve levels reach registration, which has
    // to stop at eight by itself.
    LODGroup* group = MakeGroup("Twelve", Vector3f(0, 0, 5), heights, renderers);
    const int index = group->GetGroupIndex();
    EXPECT_EQ(m_Registry->GetRecord(index).lodCount, 8);
    EXPECT_EQ(group->GetRegisteredRenderers().size(), 8u);
    EXPECT_EQ(renderers[8][0]->GetLODGroup(), nullptr);
    EXPECT_EQ(Node(*renderers[8][0]).lodIndexMask, 0u);
    EXPECT_EQ(Node(*renderers[2][0]).lodIndexMask, 4u);
    int groupIndex = -1;
    // Starts non-zero so that the 0 expected for a level 11 renderer proves the call wrote it.
    // Level 7 then gives 1 << 7 = 128, the top bit of the 8-bit mask.
    UInt32 levelMask = 1;
    group->GetRendererLODInfo(*renderers[11][0], groupIndex, levelMask);
    EXPECT_EQ(levelMask, 0u);
    group->GetRendererLODInfo(*renderers[7][0], groupIndex, levelMask);
    EXPECT_EQ(groupIndex, index);
    EXPECT_EQ(levelMask, 128u);
    // Starting at the eighth level, only the eighth can show: a ninth is
    // never reached.
    m_Registry->SetMaximumLODLevel(7);
    m_Registry->CalculateLODMasks(Params(Vector3f(0, 0, 5)));
    EXPECT_EQ(m_Registry->GetSelectedMask(index), 128);
}

TEST_F(LODGroupTest, AQualityLevelChangePushesBiasAndMaximumLevel)
{
    ObjectHandle<QualitySettings> settings = ProduceForTest<QualitySettings>();
    // Both values differ from the 1 and 0 that SetUp writes, so the checks pass only if
    // ApplySettings carried them to the registry.
    settings->GetCurrentForWriting().lodBias = 2.5F;
    settings->GetCurrentForWriting().maximumLODLevel = 2;
    settings->ApplySettings(-1, false);
    EXPECT_EQ(m_Registry->GetLODBias(), 2.5F);
    EXPECT_EQ(m_Registry->GetMaximumLODLevel(), 2);
}
} // namespace
