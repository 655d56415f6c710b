/*
 * Exercises cameras and the render manager through GoogleTest, from default values and stored
 * bytes to matrices, camera lists, rays and device offsets. The fixture puts a fresh render
 * manager into the global manager slot before a test body runs, and cameras made through its
 * helper register themselves there when their game object is activated. Expected pixel rects and
 * aspects mostly rest on the fixture's window of 480 x 320, which gives an aspect of 1.5. Some
 * tests also change shared state, namely the graphics capabilities or the quality settings slot;
 * they save it first and put it back at the end, so later tests see the old values.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{
// Compares within a few units in the last place, so an expected 0 must be met practically exactly.
// The checks are non-fatal, so one call can report several wrong members.
void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// Uses an absolute tolerance because matrix products leave tiny residues around 0, which a
// comparison relative to the value would reject. A tolerance of 0 demands exact equality.
void ExpectVector3Near(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-3F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A render manager in its slot, a window of 480 x 320, and cameras on game
// objects destroyed with the fixture.
class CameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeRendererTests();
        // Kept so that TearDown can hand the slot back. It may be null, and it is stored again
        // without a check.
        m_PreviousManager = GetGameManagerIfExists(ManagerContext::kRenderManager);
        m_Manager = static_cast<RenderManager*>(
            Object::Produce(kClassIDRenderManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kRenderManager, m_Manager);
        // Set before a test makes its first camera, since implicit aspects and pixel rects are
        // derived from this size: 480 / 320 = 1.5.
        m_Manager->SetWindowRect(Rectf(0.0F, 0.0F, 480.0F, 320.0F));
    }

    void TearDown() override
    {
        // Objects go before the manager, so that cameras can still leave its lists while it
        // exists. Looking them up by ID skips those that a test has already destroyed; a stored
        // pointer would dangle there.
        for (InstanceID id : m_Objects)
            if (Object* object = Object::LookupInstanceID(id))
                DestroyObjectImmediate(object, true);
        DestroySingleObject(m_Manager);
        SetGameManager(ManagerContext::kRenderManager, m_PreviousManager);
    }

    // The depth is set before activation, so the camera enters the manager's sorted list with its
    // final depth. Just the game object's ID is recorded, because destroying the game object takes
    // the camera with it. Passing false for active leaves the game object unactivated.
    Camera* MakeCamera(const char* name, float depth = 0.0F, bool active = true)
    {
        Orvex::GameObject* gameObject = MakeGameObject(name, false);
        m_Objects.push_back(gameObject->GetInstanceID());
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*gameObject, kClassIDCamera, nullptr, nullptr));
        camera->SetDepth(depth);
        if (active)
            gameObject->Activate();
        return camera;
    }

    // Reset comes before the size, so that defaults cannot overwrite the width and height given
    // here. The texture belongs to the fixture: its ID goes into m_Objects and TearDown destroys
    // it, so callers must not.
    RenderTexture* MakeRenderTexture(int width, int height)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(kClassIDRenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        m_Objects.push_back(texture->GetInstanceID());
        return texture;
    }

    // Takes the IDs from the list entries in list order, without going through the cameras, so a
    // comparison covers both membership and order.
    std::vector<InstanceID> Ids(const RenderManager::CameraContainer& list)
    {
        std::vector<InstanceID> ids;
        for (const PPtr<Camera>& entry : list)
            ids.push_back(entry.GetInstanceID());
        return ids;
    }

    // Produced in SetUp and destroyed in TearDown; tests borrow it.
    RenderManager* m_Manager = nullptr;
    GameManager* m_PreviousManager = nullptr;
    std::vector<InstanceID> m_Objects;
};

// Data, defaults and stored form ---------------------------------------------------

TEST_F(CameraTest, DefaultsAfterConstructionAndAfterReset)
{
    Camera* camera = MakeCamera("Camera");
    // The first pass checks the constructed camera, then changes it and calls Reset; the second
    // pass repeats the same checks on the result. Depth 0 in the first pass comes from
    // MakeCamera's argument, in the second from Reset.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "constructed" : "reset");
        EXPECT_EQ(camera->GetClearFlags(), 1u);
        const ColorRGBAf& color = camera->GetBackgroundColor();
        EXPECT_FLOAT_EQ(color.r, 49.0F / 255.0F);
        EXPECT_FLOAT_EQ(color.g, 77.0F / 255.0F);
        EXPECT_FLOAT_EQ(color.b, 121.0F / 255.0F);
        EXPECT_FLOAT_EQ(color.a, 5.0F / 255.0F);
        ExpectRect(camera->GetNormalizedViewportRect(), Rectf(0.0F, 0.0F, 1.0F, 1.0F));
        EXPECT_EQ(camera->GetDepth(), 0.0F);
        EXPECT_EQ(camera->GetNear(), 0.3F);
        EXPECT_EQ(camera->GetFar(), 1000.0F);
        EXPECT_EQ(camera->GetFov(), 60.0F);
        EXPECT_EQ(camera->GetOrthographicSize(), 100.0F);
        EXPECT_FALSE(camera->GetOrthographic());
        EXPECT_EQ(camera->GetRenderingPathSetting(), -1);
        EXPECT_FALSE(camera->GetHDR());
        EXPECT_EQ(camera->GetSortMode(), 0);
        EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
        EXPECT_TRUE(camera->GetOcclusionCulling());
        EXPECT_TRUE(camera->IsImplicitProjectionMatrix());
        EXPECT_TRUE(camera->IsImplicitWorldToCameraMatrix());
        EXPECT_FALSE(camera->GetLayerCullSpherical());
        for (int layer = 0; layer < 32; ++layer)
            EXPECT_EQ(camera->GetLayerCullDistances()[layer], 0.0F);

        // Each value here differs from the default checked above, so a field that Reset forgot
        // would fail in the second pass.
        camera->SetClearFlags(3);
        camera->SetBackgroundColor(ColorRGBAf(1.0F, 0.0F, 0.0F, 1.0F));
        camera->SetNormalizedViewportRect(Rectf(0.1F, 0.2F, 0.3F, 0.4F));
        camera->SetDepth(4.0F);
        camera->SetNear(2.0F);
        camera->SetFar(20.0F);
        camera->SetFov(30.0F);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(3.0F);
        camera->SetRenderingPathSetting(2);
        camera->SetHDR(true);
        camera->SetSortMode(2);
        camera->Reset();
    }
    // Reset restores the aspect to 1 (the shorter list leaves the mask).
    EXPECT_EQ(camera->GetAspect(), 1.0F);
}

TEST_F(CameraTest, StoredFormRoundTripsAndItsTypeTreeIsVersionTwo)
{
    Camera* camera = MakeCamera("Camera");
    camera->SetClearFlags(2);
    camera->SetNormalizedViewportRect(Rectf(0.25F, 0.0F, 0.5F, 1.0F));
    camera->SetNear(0.5F);
    camera->SetFar(250.0F);
    camera->SetFov(45.0F);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(7.0F);
    camera->SetDepth(-2.0F);
    camera->SetCullingMask(0x0000F00Fu);
    camera->SetRenderingPathSetting(0);
    camera->SetHDR(true);
    // Taken after the setters above, so these bytes carry mostly non-default values, and a field
    // lost in reading would show up as a default in the copy.
    const std::vector<UInt8> bytes = WriteObjectBytes(*camera);

    Camera* copy = MakeCamera("Copy", 0.0F, false);
    ReadObjectBytes(*copy, bytes);
    EXPECT_EQ(copy->GetClearFlags(), 2u);
    ExpectRect(copy->GetNormalizedViewportRect(), Rectf(0.25F, 0.0F, 0.5F, 1.0F));
    EXPECT_EQ(copy->GetNear(), 0.5F);
    EXPECT_EQ(copy->GetFar(), 250.0F);
    EXPECT_EQ(copy->GetFov(), 45.0F);
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_EQ(copy->GetOrthographicSize(), 7.0F);
    EXPECT_EQ(copy->GetDepth(), -2.0F);
    EXPECT_EQ(copy->GetCullingMask(), 0x0000F00Fu);
    EXPECT_EQ(copy->GetRenderingPathSetting(), 0);
    EXPECT_TRUE(copy->GetHDR());
    std::vector<UInt8> again = WriteObjectBytes(*copy);
    // Only the game object reference differs.
    std::vector<UInt8> expected = bytes;
    // The first 8 bytes hold that reference. Taking them from the second write makes the
    // comparison cover the remaining bytes, which must survive writing, reading and writing again
    // unchanged.
    std::copy(again.begin(), again.begin() + 8, expected.begin());
    EXPECT_EQ(again, expected);
    // m_HDR is the last byte: nothing pads it.
    EXPECT_EQ(bytes.back(), 1);

    TypeTree tree;
    GenerateTypeTree(*camera, tree);
    EXPECT_EQ(tree.m_Type, "Camera");
    EXPECT_EQ(tree.m_Version, 2);
    struct Row
    {
        const char* name;
        const char* type;
        // A negative value means that the flags of this row are not compared.
        int flags;
    };
    // The rows stand in the order in which the fields are stored. Reordering them changes the
    // stored form, not just this table.
    const Row rows[] = {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "UInt8", -1},
        {"m_ClearFlags", "UInt32", 2048},
        {"m_BackGroundColor", "ColorRGBA", 2048},
        {"m_NormalizedViewPortRect", "Rectf", 0},
        {"near clip plane", "float", 0},
        {"far clip plane", "float", 0},
        {"field of view", "float", 2048},
        {"orthographic", "bool", kAlignBytesFlag},
        {"orthographic size", "float", 0},
        {"m_Depth", "float", 0},
        {"m_CullingMask", "BitField", -1},
        {"m_RenderingPath", "SInt32", 0},
        {"m_TargetTexture", "PPtr<RenderTexture>", 0},
        {"m_HDR", "bool", 0},
    };
    // Fatal on purpose: the loop below advances through rows once per child, so a surplus child
    // would read past the end of the array.
    ASSERT_EQ(tree.m_Children.size(), std::size(rows));
    size_t index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        const Row& row = rows[index++];
        EXPECT_EQ(child.m_Name, row.name);
        EXPECT_EQ(child.m_Type, row.type) << row.name;
        if (row.flags >= 0)
        {
            // The bits of the vector transfer mask are cleared before comparing, so the table
            // lists the remaining flags alone.
            EXPECT_EQ(child.m_MetaFlag & ~int(kTransferAsVectorValueMask), row.flags) << row.name;
        }
    }
    const TypeTree* mask = FindTypeTreeChild(tree, "m_CullingMask");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->m_Version, 2);
    ASSERT_EQ(mask->m_Children.size(), 1u);
    EXPECT_EQ(mask->m_Children.front().m_Name, "m_Bits");
    EXPECT_EQ(mask->m_Children.front().m_Type, "UInt32");
    EXPECT_EQ(mask->m_Children.front().m_MetaFlag, 0x400001);

    // Older data named the orthographic switch differently.
    const FieldRenameRegistry& fields = GetFieldRenameRegistry();
    // The key pairs the class with the current field name, and the entry holds the former names.
    // Dropping the old name would leave the switch unread in older data.
    auto renamed = fields.find({"Camera", "orthographic"});
    ASSERT_NE(renamed, fields.end());
    EXPECT_EQ(renamed->second.count("is ortho graphic"), 1u);
}

TEST_F(CameraTest, LegacyClearFlagsAreMappedAfterLoading)
{
    // Old bit values become the small numbers used now: 0x4100 and 0x4000 give 2, 256 gives 3 and
    // 0 gives 4. The values 1 and 4 are already current and pass unchanged, while 7 is neither and
    // falls back to the default 1.
    const struct
    {
        UInt32 stored;
        UInt32 loaded;
    } cases[] = {{0x4100, 2}, {0x4000, 2}, {256, 3}, {0, 4}, {7, 1}, {1, 1}, {4, 4}};
    Camera* camera = MakeCamera("Camera");
    for (const auto& row : cases)
    {
        // Stores the raw number; the expected result is read after AfterLoad has run in its
        // from-disk mode, as it would for loaded data.
        camera->SetClearFlags(row.stored);
        camera->AfterLoad(kAfterLoadFromDisk);
        EXPECT_EQ(camera->GetClearFlags(), row.loaded) << row.stored;
    }
}

// Viewport and validity -------------------------------------------------------------

TEST_F(CameraTest, PixelRectsFollowTheWindowOrTheTargetTextureAndAreClipped)
{
    Camera* camera = MakeCamera("Camera");
    // The viewport is a fraction of the target, scaled and then clipped. In the first row x is 0.5
    // * 480 = 240 and the width 480 would end at 720, so it is cut at 480 and leaves 240. In the
    // fourth row the rect spans -240 to 720 and -80 to 560, which clips to the whole window.
    const struct
    {
        Rectf viewport;
        bool toTexture;
        Rectf pixels;
    } cases[] = {
        {Rectf(0.5F, 0.0F, 1.0F, 1.0F), false, Rectf(240.0F, 0.0F, 240.0F, 320.0F)},
        {Rectf(0.0F, 0.0F, 1.0F, 1.0F), true, Rectf(0.0F, 0.0F, 256.0F, 128.0F)},
        {Rectf(0.5F, 0.5F, 0.5F, 0.5F), true, Rectf(128.0F, 64.0F, 128.0F, 64.0F)},
        {Rectf(-0.5F, -0.25F, 2.0F, 2.0F), false, Rectf(0.0F, 0.0F, 480.0F, 320.0F)},
        // Past the right edge: the origin stays, the width is cut to nothing.
        {Rectf(1.5F, 0.0F, 1.0F, 1.0F), false, Rectf(720.0F, 0.0F, 0.0F, 320.0F)},
    };
    RenderTexture* texture = MakeRenderTexture(256, 128);
    for (const auto& row : cases)
    {
        // An empty pointer selects the window as the target; otherwise the 256 x 128 texture
        // supplies the size.
        camera->SetTargetTexture(row.toTexture ? PPtr<RenderTexture>(texture) : PPtr<RenderTexture>());
        camera->SetNormalizedViewportRect(row.viewport);
        ExpectRect(camera->GetScreenViewportRect(), row.pixels);
    }

    // The screen rect back into fractions; a target without size gives zero.
    camera->SetTargetTexture(PPtr<RenderTexture>());
    // Divides by the window size: 120 / 480 and 80 / 320 give 0.25, 240 / 480 and 160 / 320 give
    // 0.5. The aspect follows from the pixel rect, 240 / 160 = 1.5.
    camera->SetScreenViewportRect(Rectf(120.0F, 80.0F, 240.0F, 160.0F));
    ExpectRect(camera->GetNormalizedViewportRect(), Rectf(0.25F, 0.25F, 0.5F, 0.5F));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.5F);
    // With an empty window the same division would be by zero, which must end in zeros and not in
    // infinities or NaN.
    m_Manager->SetWindowRect(Rectf(0.0F, 0.0F, 0.0F, 0.0F));
    camera->SetScreenViewportRect(Rectf(120.0F, 80.0F, 240.0F, 160.0F));
    ExpectRect(camera->GetNormalizedViewportRect(), Rectf(0.0F, 0.0F, 0.0F, 0.0F));
}

TEST_F(CameraTest, ValidityAndConsistency)
{
    Camera* camera = MakeCamera("Camera");
    // A viewport that merely touches the target is invalid: x = 1 starts at the right edge, and x
    // = -1 with width 1 ends at the left one. Near must stay below far in both modes. A
    // perspective camera also needs a positive near plane and a field of view; an orthographic one
    // accepts near 0 or -4 and a field of view of 0, but needs a size.
    const struct
    {
        const char* name;
        Rectf viewport;
        bool orthographic;
        float nearClip, farClip, fov, size;
        bool valid;
    } cases[] = {
        {"default", Rectf(0, 0, 1, 1), false, 0.3F, 1000.0F, 60.0F, 5.0F, true},
        {"thin", Rectf(0, 0, 0.00001F, 1), false, 0.3F, 1000.0F, 60.0F, 5.0F, false},
        {"right of the target", Rectf(1, 0, 1, 1), false, 0.3F, 1000.0F, 60.0F, 5.0F, false},
        {"left of the target", Rectf(-1, 0, 1, 1), false, 0.3F, 1000.0F, 60.0F, 5.0F, false},
        {"above the target", Rectf(0, 1, 1, 1), false, 0.3F, 1000.0F, 60.0F, 5.0F, false},
        {"below the target", Rectf(0, -1, 1, 1), false, 0.3F, 1000.0F, 60.0F, 5.0F, false},
        {"near at far", Rectf(0, 0, 1, 1), false, 5.0F, 5.0F, 60.0F, 5.0F, false},
        {"perspective near 0", Rectf(0, 0, 1, 1), false, 0.0F, 10.0F, 60.0F, 5.0F, false},
        {"no field of view", Rectf(0, 0, 1, 1), false, 0.3F, 10.0F, 0.0F, 5.0F, false},
        {"orthographic near 0", Rectf(0, 0, 1, 1), true, 0.0F, 10.0F, 60.0F, 5.0F, true},
        {"orthographic negative near", Rectf(0, 0, 1, 1), true, -4.0F, 10.0F, 0.0F, 5.0F, true},
        {"orthographic size 0", Rectf(0, 0, 1, 1), true, 0.3F, 10.0F, 60.0F, 0.0F, false},
    };
    // The loop writes all six settings per row, so a row does not depend on the one before it and
    // rows can be added or moved freely.
    for (const auto& row : cases)
    {
        camera->SetNormalizedViewportRect(row.viewport);
        camera->SetOrthographic(row.orthographic);
        camera->SetNear(row.nearClip);
        camera->SetFar(row.farClip);
        camera->SetFov(row.fov);
        camera->SetOrthographicSize(row.size);
        EXPECT_EQ(camera->IsValidToRender(), row.valid) << row.name;
    }

    // Perspective lifts a near plane of 0 to 0.01, while orthographic leaves 0 and -4 alone. A far
    // plane at or below near moves to near + 0.01, so -4 and -10 end as -4 and -3.99, and 5 and 5
    // as 5 and 5.01. The path setting is clamped to -1..2: -3 becomes -1 and 5 becomes 2.
    const struct
    {
        bool orthographic;
        float nearClip, farClip;
        int path;
        float nearAfter, farAfter;
        int pathAfter;
    } repairs[] = {
        {false, 0.0F, 100.0F, -3, 0.01F, 100.0F, -1},
        {true, 0.0F, 100.0F, 5, 0.0F, 100.0F, 2},
        {true, -4.0F, -10.0F, 1, -4.0F, -3.99F, 1},
        {false, 5.0F, 5.0F, 0, 5.0F, 5.01F, 0},
    };
    for (const auto& row : repairs)
    {
        camera->SetOrthographic(row.orthographic);
        camera->SetNear(row.nearClip);
        camera->SetFar(row.farClip);
        camera->SetRenderingPathSetting(row.path);
        // Must follow the setters: the values expected below are the repaired ones, not those
        // passed in.
        camera->CheckConsistency();
        EXPECT_FLOAT_EQ(camera->GetNear(), row.nearAfter);
        EXPECT_FLOAT_EQ(camera->GetFar(), row.farAfter);
        EXPECT_EQ(camera->GetRenderingPathSetting(), row.pathAfter);
    }
}

TEST_F(CameraTest, RenderingPathDependsOnTheDeviceCapabilities)
{
    Camera* camera = MakeCamera("Camera");
    GraphicsCaps& caps = GetGraphicsCaps();
    // A full copy, because caps is a reference to the shared capabilities. The checks in this test
    // are non-fatal, so a mismatch still reaches the line that restores them.
    const GraphicsCaps saved = caps;
    // The index into results is the requested path. The first device keeps 0 and 1 and lowers 2 to
    // 1; the second lowers both 1 and 2 to 0. Path 3 passes through on both.
    const struct
    {
        int shaderCaps;
        bool programmable;
        int results[4];
    } devices[] = {
        // Paths 0, 1, 2, 3.
        {30, true, {0, 1, 1, 3}},
        {5, false, {0, 0, 0, 3}},
    };
    for (const auto& device : devices)
    {
        caps.shaderCaps = device.shaderCaps;
        caps.flagProgrammable = device.programmable;
        for (int path = 0; path < 4; ++path)
        {
            camera->SetRenderingPathSetting(path);
            EXPECT_EQ(camera->GetRenderingPath(), device.results[path]) << device.shaderCaps << " " << path;
        }
    }
    caps = saved;
}

// Matrices ----------------------------------------------------------------------------

TEST_F(CameraTest, ExplicitProjectionSurvivesSettingChangesAndGivesBackItsPlanes)
{
    Camera* camera = MakeCamera("Camera");
    // These planes differ from the 2 and 80 of the explicit matrix below, so the results show
    // whether a plane came from the matrix or from the stored settings.
    camera->SetNear(1.0F);
    camera->SetFar(50.0F);
    Matrix4x4f explicitProjection;
    explicitProjection.SetPerspective(40.0F, 2.0F, 2.0F, 80.0F);
    camera->SetProjectionMatrix(explicitProjection);
    // With an explicit matrix in place these two setters must not rebuild the projection, but
    // their values are kept and take effect after ResetProjectionMatrix.
    camera->SetAspect(0.5F);
    camera->SetFov(90.0F);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), explicitProjection));
    EXPECT_NEAR(camera->GetProjectionNear(), 2.0F, 1e-3F);
    // Recovering the far plane from a perspective matrix divides by a small difference, which
    // magnifies rounding; hence a wider tolerance than for near.
    EXPECT_NEAR(camera->GetProjectionFar(), 80.0F, 0.05F);

    // An oblique (skewed) projection keeps the stored planes.
    Matrix4x4f oblique = explicitProjection;
    oblique.Get(0, 1) = 0.25F;
    camera->SetProjectionMatrix(oblique);
    // The answers are 1 and 50 from SetNear and SetFar, although the matrix itself was built with
    // 2 and 80.
    EXPECT_EQ(camera->GetProjectionNear(), 1.0F);
    EXPECT_EQ(camera->GetProjectionFar(), 50.0F);

    // Returns to a projection built from the current settings: field of view 90 and aspect 0.5,
    // both set while the explicit matrix was active, and the planes 1 and 50.
    camera->ResetProjectionMatrix();
    Matrix4x4f implicit;
    implicit.SetPerspective(90.0F, 0.5F, 1.0F, 50.0F);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), implicit));
}

TEST_F(CameraTest, ScalingTheTransformLeavesTheViewAndMovingItChangesIt)
{
    Camera* camera = MakeCamera("Camera");
    Transform& transform = GetTransform(camera->GetGameObject());
    transform.SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
    const Matrix4x4f before = camera->GetWorldToCameraMatrix();
    Vector3f origin;
    // Relative to the camera at (1, 2, 3) this point is (0, 0, -3); the flipped z axis of camera
    // space turns that into +3.
    before.MultiplyPoint3(Vector3f(1.0F, 2.0F, 0.0F), origin);
    // Camera space looks down -z: a point 3 ahead along world -z is at z -3
    // only when the Transform faces +z; here it lies behind.
    ExpectVector3Near(origin, Vector3f(0.0F, 0.0F, 3.0F));
    // The view must be built from position and rotation alone. If scale went in, a scaled game
    // object would resize the whole scene as seen by its camera.
    transform.SetLocalScale(Vector3f(2.0F, 3.0F, 4.0F));
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), before));
    transform.SetPosition(Vector3f(0.0F, 0.0F, 0.0F));
    EXPECT_FALSE(CompareApproximately(camera->GetWorldToCameraMatrix(), before));
}

// Render manager lists --------------------------------------------------------------

TEST_F(CameraTest, CamerasAreOrderedByDepthAndEqualDepthsKeepTheirOrder)
{
    // The depths 1, 0, 1 are created in this order. Second moves to the front, and Third goes
    // behind First because an equal depth is inserted after the existing ones.
    Camera* first = MakeCamera("First", 1.0F);
    Camera* second = MakeCamera("Second", 0.0F);
    Camera* third = MakeCamera("Third", 1.0F);
    EXPECT_EQ(Ids(m_Manager->GetOnscreenCameras()),
              (std::vector<InstanceID>{second->GetInstanceID(), first->GetInstanceID(), third->GetInstanceID()}));

    // A target texture moves the camera to the off-screen list when re-added.
    second->SetTargetTexture(PPtr<RenderTexture>(MakeRenderTexture(64, 64)));
    // This call does the re-adding; it takes the camera off the on-screen list and files it by its
    // target.
    second->AfterLoad(kAfterLoadDefault);
    EXPECT_EQ(Ids(m_Manager->GetOnscreenCameras()),
              (std::vector<InstanceID>{first->GetInstanceID(), third->GetInstanceID()}));
    EXPECT_EQ(Ids(m_Manager->GetOffscreenCameras()), (std::vector<InstanceID>{second->GetInstanceID()}));

    // Removing the current camera makes the first on-screen one current.
    m_Manager->SetCurrentCamera(third);
    third->SetEnabled(false);
    // Third was current and has left the list, so First, now at the front, takes over.
    EXPECT_EQ(m_Manager->GetCurrentCamera(), first);
    // The last on-screen camera leaves: none is current.
    first->SetEnabled(false);
    // Second is still on the off-screen list, which shows that off-screen cameras are not used as
    // a replacement.
    EXPECT_EQ(m_Manager->GetCurrentCamera(), nullptr);
}

TEST_F(CameraTest, ChangesInsideACameraLoopWaitForTheEndOfIt)
{
    Camera* kept = MakeCamera("Kept", 0.0F);
    Camera* removed = MakeCamera("Removed", 1.0F);
    // From here on the lists must stay as they are, because a loop over them would otherwise skip
    // cameras or use invalid iterators. Additions and removals go to the two pending lists.
    m_Manager->SetInsideRenderOrCull(true);
    Camera* added = MakeCamera("Added", -1.0F);
    removed->SetEnabled(false);
    EXPECT_EQ(Ids(m_Manager->GetOnscreenCameras()),
              (std::vector<InstanceID>{kept->GetInstanceID(), removed->GetInstanceID()}));
    EXPECT_EQ(Ids(m_Manager->GetCamerasToAdd()), (std::vector<InstanceID>{added->GetInstanceID()}));
    EXPECT_EQ(Ids(m_Manager->GetCamerasToRemove()), (std::vector<InstanceID>{removed->GetInstanceID()}));
    // Added and removed again within the loop: only the removal waits.
    Camera* transient = MakeCamera("Transient", 0.0F);
    // Disabling cancels the pending addition, so applying the changes cannot bring this camera
    // into the list. Its waiting removal then finds nothing to remove and must do no harm.
    transient->SetEnabled(false);
    m_Manager->SetInsideRenderOrCull(false);
    m_Manager->ApplyPendingCameraChanges();
    // Added with depth -1 comes before Kept with depth 0, so pending cameras are sorted in and not
    // just appended. Removed and Transient are both gone.
    EXPECT_EQ(Ids(m_Manager->GetOnscreenCameras()),
              (std::vector<InstanceID>{added->GetInstanceID(), kept->GetInstanceID()}));
    EXPECT_TRUE(m_Manager->GetCamerasToAdd().empty());
    EXPECT_TRUE(m_Manager->GetCamerasToRemove().empty());

    // A destroyed camera leaves no entry that resolves.
    DestroyObjectImmediate(&kept->GetGameObject(), true);
    // An entry for a destroyed object would resolve to null. The camera left in the list here is
    // Added.
    for (const PPtr<Camera>& entry : m_Manager->GetOnscreenCameras())
        EXPECT_NE(static_cast<Camera*>(entry), nullptr);
}

TEST_F(CameraTest, WindowRectChangesUpdateOnlyImplicitAspectsOfOnscreenCameras)
{
    Camera* implicit = MakeCamera("Implicit");
    Camera* fixed = MakeCamera("Fixed");
    // An explicit aspect turns off the automatic one, so the window change below must leave 3 in
    // place.
    fixed->SetAspect(3.0F);
    Camera* offscreen = MakeCamera("Offscreen");
    offscreen->SetTargetTexture(PPtr<RenderTexture>(MakeRenderTexture(100, 50)));
    // Needed after the target is set: it moves the camera to the off-screen list and gives the
    // aspect of the texture, 100 / 50 = 2.
    offscreen->AfterLoad(kAfterLoadDefault);
    const float offscreenAspect = offscreen->GetAspect();
    EXPECT_FLOAT_EQ(offscreenAspect, 2.0F);
    EXPECT_FLOAT_EQ(implicit->GetAspect(), 1.5F);

    // Through the screen manager's receiver.
    SetRenderManagerWindowRect(Rectf(0.0F, 0.0F, 200.0F, 400.0F));
    // The call above takes no manager, so it has to reach this one through the slot filled in
    // SetUp.
    ExpectRect(m_Manager->GetWindowRect(), Rectf(0.0F, 0.0F, 200.0F, 400.0F));
    // The new window gives 200 / 400 = 0.5.
    EXPECT_FLOAT_EQ(implicit->GetAspect(), 0.5F);
    EXPECT_FLOAT_EQ(fixed->GetAspect(), 3.0F);
    EXPECT_FLOAT_EQ(offscreen->GetAspect(), offscreenAspect);
}

// Camera space ------------------------------------------------------------------------

TEST(CameraSpaceTest, RectfToRectIntRoundsHalfUpAndTruncatesSizes)
{
    // Positions round as floor(value + 0.5): -0.5 gives 0, 2.5 gives 3 and -1.6 gives floor(-1.1)
    // = -2. Plain truncation would turn -1.1 into -1. Sizes also gain 0.5 before the cut, so 10.6
    // becomes 11 and 0.49 becomes 0, and a negative size ends as 0. Converting a float beyond the
    // int range is undefined in C++, so 3e22 has to be clamped first. The smallest int is written
    // as a subtraction because 2147483648 does not fit an int.
    const struct
    {
        Rectf in;
        RectInt out;
    } cases[] = {
        {Rectf(-0.5F, 2.5F, 10.4F, 10.6F), RectInt{0, 3, 10, 11}},
        {Rectf(-1.2F, -2.4F, 0.0F, 0.49F), RectInt{-1, -2, 0, 0}},
        {Rectf(-1.6F, 0.49F, 1.5F, 2.0F), RectInt{-2, 0, 2, 2}},
        // Out of range and negative sizes saturate instead of wrapping.
        {Rectf(3e22F, -3e22F, -5.0F, 3e22F), RectInt{2147483647, -2147483647 - 1, 0, 2147483647}},
    };
    for (const auto& row : cases)
    {
        const RectInt result = RectfToRectInt(row.in);
        EXPECT_EQ(result, row.out) << row.in.x << " " << row.in.y;
    }
}

TEST_F(CameraTest, ProjectAndUnprojectRoundTripAndThePlaneOfTheCameraFails)
{
    Camera* camera = MakeCamera("Camera");
    Transform& transform = GetTransform(camera->GetGameObject());
    // An offset and a rotation about two axes keep a mistake in the camera's pose from cancelling
    // out, as it could at the origin.
    transform.SetPosition(Vector3f(1.0F, 2.0F, -3.0F));
    transform.SetRotation(EulerToQuaternion(Vector3f(0.2F, 0.5F, 0.0F)));
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        camera->SetOrthographic(orthographic);
        camera->SetOrthographicSize(5.0F);
        const RectInt viewport = RectfToRectInt(camera->GetScreenViewportRect());
        // The z value is a distance along the view direction in world units, not a depth buffer
        // value; the dot product below checks this.
        const Vector3f screen(100.0F, 200.0F, 10.0F);
        Vector3f world;
        ASSERT_TRUE(
            CameraUnProject(screen, camera->GetCameraToWorldMatrix(), camera->GetClipToWorldMatrix(), viewport, world));
        Vector3f back;
        ASSERT_TRUE(
            CameraProject(world, camera->GetCameraToWorldMatrix(), camera->GetWorldToClipMatrix(), viewport, back));
        ExpectVector3Near(back, screen, 2e-3F);
        // 10 units ahead along the view direction.
        const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
        // Elements 8 to 10 are the third column, the camera's z axis in world space. The camera
        // looks down its negative z, hence the signs.
        const Vector3f forward(-cameraToWorld[8], -cameraToWorld[9], -cameraToWorld[10]);
        EXPECT_NEAR(Dot(world - transform.GetPosition(), forward), 10.0F, 1e-3F);
    }

    // A clip-to-world matrix that maps every point onto the camera plane.
    camera->SetOrthographic(false);
    const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
    Matrix4x4f ontoEye;
    // With just the last column filled, any input point lands on the camera position with w = 1.
    // The ray from the camera to that point has no length ahead, so the distance cannot be scaled
    // and the call must fail.
    ontoEye.SetZero();
    ontoEye[12] = cameraToWorld[12];
    ontoEye[13] = cameraToWorld[13];
    ontoEye[14] = cameraToWorld[14];
    ontoEye[15] = 1.0F;
    // Starts away from zero to show that a failed call still overwrites its output with zeros,
    // which is checked with a tolerance of 0.
    Vector3f world(5.0F, 5.0F, 5.0F);
    EXPECT_FALSE(
        CameraUnProject(Vector3f(10.0F, 10.0F, 10.0F), cameraToWorld, ontoEye, RectInt{0, 0, 480, 320}, world));
    ExpectVector3Near(world, Vector3f(0.0F, 0.0F, 0.0F), 0.0F);
    // A point on the camera plane cannot be projected through w = 0.
    Vector3f screen;
    // This relies on the switch back to perspective above: there w is the distance ahead of the
    // camera, 0 at its own position, while an orthographic projection would have w = 1.
    EXPECT_FALSE(CameraProject(transform.GetPosition(), cameraToWorld, camera->GetWorldToClipMatrix(),
                               RectInt{0, 0, 480, 320}, screen));
}

TEST_F(CameraTest, ExtractedPlanesOfAKnownCamera)
{
    Camera* camera = MakeCamera("Camera");
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0F);
    // Without this the window's aspect of 1.5 would widen the half-width from 2 to 3.
    camera->SetAspect(1.0F);
    camera->SetNear(1.0F);
    camera->SetFar(11.0F);
    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    // At the origin looking down world +z (camera -z is world +z with the
    // Transform's identity flip): x and y within +-2, z within 1..11.
    const struct
    {
        // Normals point into the volume, and a point p is inside where Dot(normal, p) + distance
        // is not negative. The near plane at z = 1 gives z - 1, so its distance is -1; the far
        // plane gives -z + 11. The order is left, right, bottom, top, near, far.
        Vector3f normal;
        float distance;
    } expected[] = {
        {Vector3f(1, 0, 0), 2.0F},  {Vector3f(-1, 0, 0), 2.0F}, {Vector3f(0, 1, 0), 2.0F},
        {Vector3f(0, -1, 0), 2.0F}, {Vector3f(0, 0, 1), -1.0F}, {Vector3f(0, 0, -1), 11.0F},
    };
    for (int index = 0; index < 6; ++index)
    {
        ExpectVector3Near(planes[index].normal, expected[index].normal, 1e-5F);
        EXPECT_NEAR(planes[index].distance, expected[index].distance, 1e-4F) << index;
    }
}
} // namespace

namespace
{
// The null device with the half-texel offset switched on or off.
class OffsetDevice : public GfxDeviceNull
{
public:
    explicit OffsetDevice(bool offset) { m_UsesHalfTexelOffset = offset; }
};

TEST_F(CameraTest, FlippingRectsForTheDevice)
{
    GfxDeviceNull device;
    // The new y is height - y - rect height: 320 - 0 - 50 = 270. In the second row 320 - 300 - 50
    // = -30 lies outside, so y becomes 0 and the height shrinks by 30 to 20. A rect covering the
    // full height maps to itself.
    const struct
    {
        RectInt in;
        RectInt out;
    } cases[] = {
        {RectInt{0, 0, 100, 50}, RectInt{0, 270, 100, 50}},
        {RectInt{10, 300, 100, 50}, RectInt{10, 0, 100, 20}},
        {RectInt{0, 0, 480, 320}, RectInt{0, 0, 480, 320}},
    };
    for (const auto& row : cases)
    {
        RectInt rect = row.in;
        FlipRectForDevice(device, rect, 320);
        EXPECT_EQ(rect, row.out) << row.in.y;
    }
    // With a render texture active the rect must come back unchanged; the flip applies to the
    // window alone.
    device.SetActiveRenderTexture(MakeRenderTexture(64, 64));
    RectInt rect{0, 0, 100, 50};
    FlipRectForDevice(device, rect, 320);
    EXPECT_EQ(rect, (RectInt{0, 0, 100, 50}));
    device.SetActiveRenderTexture(nullptr);
}

TEST_F(CameraTest, HalfTexelOffsetsByDeviceAndTarget)
{
    RenderTexture* texture = MakeRenderTexture(64, 64);
    // The x offset is the same for both targets, while y changes sign between the window (-0.5)
    // and a texture (0.5). A device without the offset yields 0 for both.
    const struct
    {
        bool offset;
        bool toTexture;
        float x, y;
    } cases[] = {{true, false, 0.5F, -0.5F}, {true, true, 0.5F, 0.5F}, {false, false, 0.0F, 0.0F}};
    for (const auto& row : cases)
    {
        OffsetDevice device(row.offset);
        device.SetActiveRenderTexture(row.toTexture ? texture : nullptr);
        // Starting from -1 shows that both outputs are written even when the offset is 0.
        float x = -1.0F;
        float y = -1.0F;
        GetHalfTexelOffset(device, x, y);
        EXPECT_EQ(x, row.x);
        EXPECT_EQ(y, row.y);
        // Element 12 -= element 0 * x, element 13 -= element 5 * y, y
        // negated by the flip.
        Matrix4x4f matrix;
        matrix.SetIdentity();
        // Different scales for x and y expose a mix-up of the two. For the window row, element 12
        // is 0 - 2 * 0.5 = -1; y is negated to 0.5, so element 13 is 0 - 4 * 0.5 = -2.
        matrix[0] = 2.0F;
        matrix[5] = 4.0F;
        ApplyHalfTexelOffset(device, true, matrix);
        EXPECT_FLOAT_EQ(matrix[12], -2.0F * row.x);
        EXPECT_FLOAT_EQ(matrix[13], 4.0F * row.y);
        device.SetActiveRenderTexture(nullptr);
    }
}

TEST_F(CameraTest, DeviceMatricesScopeRestoresViewThenWorldThenProjection)
{
    GfxDeviceNull device;
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1.0F, 2.0F, 3.0F));
    view.SetTranslate(Vector3f(0.0F, 0.0F, -5.0F));
    projection.SetPerspective(60.0F, 1.5F, 0.3F, 100.0F);
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr(), false);
    std::vector<std::string> calls;
    {
        DeviceMatricesScope scope(device);
        LoadPixelMatrix(Rectf(0.0F, 0.0F, 480.0F, 320.0F), device, true, false);
        // Puts a clearly wrong matrix in the world slot, so the final comparison can pass only if
        // the scope restored it.
        device.SetWorldMatrix(projection.GetPtr());
        // The log is attached as the last statement of the block, so it records what the scope's
        // destructor does and not the calls above. The order of those calls is part of the check.
        device.SetCallLog(&calls);
    }
    // Detached because calls is declared after device and so is destroyed first; the device must
    // not keep a pointer to it.
    device.SetCallLog(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"GfxDevice::SetViewMatrix", "GfxDevice::SetWorldMatrix",
                                               "GfxDevice::SetProjectionMatrix"}));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(device.GetWorldMatrix()), world));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(device.GetViewMatrix()), view));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(device.GetProjectionMatrix()), projection));
}

TEST_F(CameraTest, RaysFromScreenPointsAndTheirFallback)
{
    Camera* camera = MakeCamera("Camera");
    GetTransform(camera->GetGameObject()).SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
    Vector3f origin, direction;
    camera->ScreenPointToRay(240.0F, 160.0F, origin, direction);
    // The pixel is the centre of the window. The ray starts on the near plane, not at the camera:
    // 3 + 0.3 = 3.3.
    ExpectVector3Near(origin, Vector3f(1.0F, 2.0F, 3.3F));
    ExpectVector3Near(direction, Vector3f(0.0F, 0.0F, 1.0F));
    const Vector3f viewport = camera->WorldToViewportPoint(Vector3f(1.0F, 2.0F, 13.0F));
    // The point lies 13 - 3 = 10 units ahead on the view axis, hence the centre of the viewport
    // with z = 10. The next line takes the same values back to the world point.
    ExpectVector3Near(viewport, Vector3f(0.5F, 0.5F, 10.0F));
    ExpectVector3Near(camera->ViewportToWorldPoint(Vector3f(0.5F, 0.5F, 10.0F)), Vector3f(1.0F, 2.0F, 13.0F));

    // A pixel rect without size cannot unproject: the camera's position,
    // looking along +z.
    GetTransform(camera->GetGameObject()).SetRotation(EulerToQuaternion(Vector3f(0.0F, 1.0F, 0.0F)));
    camera->SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 0.0F, 0.0F));
    // The camera has just been turned about y, so a direction of +z proves that the fallback is a
    // fixed axis and not the camera's own forward. The origin is the position itself, without the
    // 0.3 of the near plane.
    camera->ScreenPointToRay(10.0F, 10.0F, origin, direction);
    ExpectVector3Near(origin, Vector3f(1.0F, 2.0F, 3.0F));
    ExpectVector3Near(direction, Vector3f(0.0F, 0.0F, 1.0F));
    // Starts as true so that the failure has to be written by the call.
    bool ok = true;
    ExpectVector3Near(camera->ScreenToWorldPoint(Vector3f(10.0F, 10.0F, 5.0F), &ok), Vector3f(0.0F, 0.0F, 0.0F), 0.0F);
    EXPECT_FALSE(ok);
}

TEST_F(CameraTest, HDRWarningsNameTheCamera)
{
    // Both texts must match the logged messages, so a change of wording in the camera has to be
    // repeated here.
    const char* const kAntiAliasingWarning =
        "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will render "
        "without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.";
    const char* const kFormatWarning =
        "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";
    Camera* camera = MakeCamera("Camera");
    camera->SetHDR(true);
    {
        // Gets a block of its own so that its entries do not mix with those of the captures in the
        // loop below.
        LogCapture log;
        camera->AfterLoad(kAfterLoadFromDisk);
        // The entry's instance ID ties a warning to the camera it concerns; without it the message
        // would not tell which camera to look at.
        for (const LoggedEntry& entry : log.Entries())
            EXPECT_EQ(entry.instanceID, camera->GetInstanceID()) << entry.message;
        EXPECT_EQ(log.Count(kAntiAliasingWarning), 0);
        EXPECT_EQ(log.Count(kFormatWarning), 1);
    }

    // Anti-aliasing in the current quality level warns on the forward path
    // only.
    ObjectHandle<QualitySettings> quality = ProduceForTest<QualitySettings>();
    quality->Reset();
    quality->GetCurrentForWriting().antiAliasing = 4;
    GameManager* previous = GetGameManagerIfExists(ManagerContext::kQualitySettings);
    SetGameManager(ManagerContext::kQualitySettings, quality.get());
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    // The same values as the first device in the rendering path test, under which paths 0, 1 and 3
    // stay as set, so the path under test is not replaced by a fallback.
    caps.shaderCaps = 30;
    caps.flagProgrammable = true;
    for (const int path : {int(Camera::kRenderingPathForward), int(Camera::kRenderingPathVertexLit)})
    {
        camera->SetRenderingPathSetting(path);
        LogCapture log;
        camera->AfterLoad(kAfterLoadFromDisk);
        EXPECT_EQ(log.Count(kAntiAliasingWarning), path == Camera::kRenderingPathForward ? 1 : 0) << path;
        for (const LoggedEntry& entry : log.Entries())
            EXPECT_EQ(entry.instanceID, camera->GetInstanceID()) << entry.message;
    }
    caps = saved;
    // The slot must let go of the quality settings before the local handle to them goes out of
    // scope at the end of the test.
    SetGameManager(ManagerContext::kQualitySettings, previous);
}
} // namespace
