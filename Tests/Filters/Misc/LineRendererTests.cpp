/*
 * Exercises the line renderer through its setters, its stored form, its cached bounds and its
 * drawing on a recording device. The fixture adds one line to a game object; tests change it, then
 * read back its points, visibility switch, dirty flags, logged entries or recorded chunks. Setters
 * leave marks that last until the bounds are refreshed or the update list is processed, so tests
 * about marks clear them first. A second fixture moves, turns and scales the transform to compare
 * local with world space. GetWorldAABB refreshes the cached boxes, so it runs before
 * GetTransformInfo is read.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Filters/Misc/StripRendererTestSupport.h"
#include "tools/DataBuilder/TypeTreeValue.h"
#include "Tests/Support/StoredForms.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace
{
// Compared as a whole string, so any change of wording in the logged message fails the test.
const char kIndexError[] = "LineRenderer.SetPosition index out of bounds!";

class LineRendererTest : public StripRendererTest
{
protected:
    void SetUp() override
    {
        StripRendererTest::SetUp();
        // Tests count on this line starting with two points: to them index 1 is valid and index 2
        // is out of range.
        m_Line = AddRenderer<LineRenderer>("Line");
    }

    // The bounds refreshed, so that both dirty flags are clear.
    void SettleBounds() { m_Line->GetWorldAABB(); }

    LineRenderer* m_Line = nullptr;
    // Render is given the address of this binding because a null pointer draws nothing.
    ChannelBinding m_Channels;
};

TEST_F(LineRendererTest, ResetDefaults)
{
    // Values unlike the defaults, so the checks after Reset tell what it restores from what it
    // leaves alone: points, space switch and colours go back, while widths 3 and 4 survive.
    m_Line->SetWidth(3.0F, 4.0F);
    m_Line->SetUseWorldSpace(false);
    m_Line->SetVertexCount(5);
    m_Line->Reset();
    EXPECT_EQ(m_Line->GetPositions(), (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}));
    EXPECT_TRUE(m_Line->GetUseWorldSpace());
    EXPECT_EQ(m_Line->GetParameters().startColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m_Line->GetParameters().endColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m_Line->GetParameters().startWidth, 3.0F);
    EXPECT_EQ(m_Line->GetParameters().endWidth, 4.0F);
    EXPECT_TRUE(m_Line->GetVisibleSwitch());
    EXPECT_EQ(m_Line->GetRendererType(), kRendererLine);

    // A line made by code without Reset has no points and stays hidden.
    ObjectHandle<LineRenderer> bare = ProduceForTest<LineRenderer>();
    EXPECT_FALSE(bare->GetVisibleSwitch());
    EXPECT_TRUE(bare->GetPositions().empty());
    // Construction alone gives width 1 and transparent black; the opaque white seen above comes
    // from Reset.
    EXPECT_EQ(bare->GetParameters().startWidth, 1.0F);
    EXPECT_EQ(bare->GetParameters().startColor, ColorRGBA32(0, 0, 0, 0));
}

TEST_F(LineRendererTest, SetPositionOutsideTheListLogsTheEntryAndStillMarksTheBounds)
{
    const std::vector<Vector3f> before = m_Line->GetPositions();
    // The nearest bad index on each side of the valid range 0 to 1.
    for (int index : {-1, 2})
    {
        SCOPED_TRACE(index);
        // The previous pass left both marks set, so each pass has to clear the update list and the
        // bounds again. Otherwise the checks at the end could pass on an old mark.
        Renderer::UpdateAllRenderers();
        SettleBounds();
        ASSERT_FALSE(m_Line->IsBoundsDirty());
        LogCapture log;
        m_Line->SetPosition(index, Vector3f(7, 7, 7));
        const std::vector<LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, kIndexError);
        // The path without extension and the line number are part of the expected entry and are
        // compared exactly.
        EXPECT_EQ(entries[0].file, "Runtime/Filters/Misc/LineRenderer");
        EXPECT_EQ(entries[0].line, 54);
        EXPECT_EQ(entries[0].mode, int(kLogEngineError));
        EXPECT_EQ(m_Line->GetPositions(), before);
        // A bad index changes no point but still marks the line. Returning from SetPosition before
        // the marking would break this and the next check.
        EXPECT_TRUE(m_Line->IsBoundsDirty());
        EXPECT_TRUE(m_Line->IsInUpdateList());
    }
    // A new capture, so that Empty speaks only for the valid call below.
    LogCapture log;
    m_Line->SetPosition(1, Vector3f(7, 7, 7));
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(m_Line->GetPositions()[1], Vector3f(7, 7, 7));
}

TEST_F(LineRendererTest, VertexCountShowsTheLineFromTwoPointsAndRefusesANegativeCount)
{
    // This value is dropped when the count shrinks below 2. When the list grows again, index 1
    // must read zero, not (1, 2, 3).
    m_Line->SetPosition(1, Vector3f(1, 2, 3));
    m_Line->SetVertexCount(1);
    EXPECT_FALSE(m_Line->GetVisibleSwitch());
    m_Line->SetVertexCount(0);
    EXPECT_FALSE(m_Line->GetVisibleSwitch());
    m_Line->SetVertexCount(2);
    EXPECT_TRUE(m_Line->GetVisibleSwitch());
    // The points are kept at the front and new ones are zero.
    m_Line->SetPosition(0, Vector3f(4, 5, 6));
    m_Line->SetVertexCount(3);
    EXPECT_EQ(m_Line->GetPositions(), (std::vector<Vector3f>{Vector3f(4, 5, 6), Vector3f(0, 0, 0), Vector3f(0, 0, 0)}));

    // Takes the line off the update list, which the calls above may have put it on, so the last
    // check can show that a refused count doesn't put it back.
    Renderer::UpdateAllRenderers();
    ASSERT_FALSE(m_Line->IsInUpdateList());
    const std::vector<Vector3f> before = m_Line->GetPositions();
    LogCapture log;
    // Unlike a bad index in SetPosition, a negative count leaves everything as it was: the points,
    // the visibility switch and the update list.
    m_Line->SetVertexCount(-1);
    const std::vector<LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, int(kLogEngineError));
    // Only the rejected number is looked for, so the rest of the message may change.
    EXPECT_NE(entries[0].message.find("-1"), std::string::npos) << entries[0].message;
    EXPECT_EQ(m_Line->GetPositions(), before);
    EXPECT_TRUE(m_Line->GetVisibleSwitch());
    EXPECT_FALSE(m_Line->IsInUpdateList());
}

TEST_F(LineRendererTest, ColoursLeaveTheBoundsAloneWhileWidthsMarkThem)
{
    SettleBounds();
    m_Line->SetColors(ColorRGBAf(2.0F, 0.5F, -1.0F, 1.0F), ColorRGBAf(0.0F, 0.0F, 1.0F, 0.5F));
    // Channels are clamped to 0..1 and then rounded: 2.0 gives 255, -1.0 gives 0, and 0.5 × 255 +
    // 0.5 gives 128.
    EXPECT_EQ(m_Line->GetParameters().startColor, ColorRGBA32(255, 128, 0, 255));
    EXPECT_EQ(m_Line->GetParameters().endColor, ColorRGBA32(0, 0, 255, 128));
    EXPECT_FALSE(m_Line->IsBoundsDirty());
    // The widths come after the colours because they mark the bounds, which would hide whether
    // SetColors had done so.
    m_Line->SetWidth(0.25F, 0.5F);
    EXPECT_EQ(m_Line->GetParameters().startWidth, 0.25F);
    EXPECT_EQ(m_Line->GetParameters().endWidth, 0.5F);
    EXPECT_TRUE(m_Line->IsBoundsDirty());
}

TEST_F(LineRendererTest, OlderWorldSpaceFieldIsReadAsUseWorldSpace)
{
    const FieldRenameRegistry& fields = GetFieldRenameRegistry();
    // The registry is keyed by class and current field name; the entry holds the older names
    // accepted for that field.
    auto renamed = fields.find({"LineRenderer", "m_UseWorldSpace"});
    ASSERT_NE(renamed, fields.end());
    EXPECT_EQ(renamed->second.count("m_WorldSpace"), 1u);

    // Data that still names the older field, through the data builder's
    // reading of stored values.
    TypeTree tree;
    GenerateTypeTree(*m_Line, tree);
    const std::vector<UInt8> bytes = WriteStoredForm(*m_Line);
    size_t offset = 0;
    // The stored bytes become an editable value, the JSON overrides one field under its older
    // name, and Encode writes the value out again. The source line has the switch on, so a false
    // in the copy must come from the JSON.
    TypeTreeValue value = TypeTreeValue::Decode(tree, bytes, offset, "line");
    // The callback resolves object references. This JSON has none, so an empty identifier is
    // enough.
    value.Apply(nlohmann::json::parse(R"({"m_WorldSpace": false})"), "line",
                [](const nlohmann::json&, const std::string&) { return LocalObjectIdentifier(); });
    std::vector<UInt8> stored;
    value.Encode(stored);
    ObjectHandle<LineRenderer> copy = ProduceForTest<LineRenderer>();
    ReadStoredForm(*copy, stored);
    EXPECT_FALSE(copy->GetUseWorldSpace());
    // Fields the JSON doesn't name must come through the edit unchanged.
    EXPECT_EQ(copy->GetPositions(), m_Line->GetPositions());
}

TEST_F(LineRendererTest, StoredFormRoundTripsThroughTheTransferVisitors)
{
    m_Line->SetVertexCount(3);
    m_Line->SetPosition(0, Vector3f(1, 2, 3));
    m_Line->SetPosition(2, Vector3f(-1, 0.5F, 8));
    m_Line->SetWidth(0.75F, 0.125F);
    m_Line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0));
    m_Line->SetUseWorldSpace(false);
    const std::vector<UInt8> bytes = WriteStoredForm(*m_Line);

    // The tail: 3 points, the parameters, the space switch.
    const size_t tail = 4 + 3 * 12 + 16 + 1;
    // 4 bytes of count, 36 of points, 16 of widths and colours and 1 of switch make 57, with no
    // padding after the switch.
    ASSERT_GT(bytes.size(), tail);
    // Counting back from the end keeps the test independent of the size of the fields stored
    // before these.
    const UInt8* at = bytes.data() + bytes.size() - tail;
    SInt32 count = 0;
    std::memcpy(&count, at, 4);
    EXPECT_EQ(count, 3);
    // Nine coordinates followed by the two widths: index 8 is z of the third point, 9 and 10 are
    // startWidth and endWidth.
    float floats[11];
    std::memcpy(floats, at + 4, sizeof(floats));
    EXPECT_EQ(floats[0], 1.0F);
    EXPECT_EQ(floats[8], 8.0F);
    EXPECT_EQ(floats[9], 0.75F);
    EXPECT_EQ(floats[10], 0.125F);
    UInt32 colors[2];
    // The colours start 48 bytes into the tail: 4 for the count, 36 for the points and 8 for the
    // widths.
    std::memcpy(colors, at + 4 + 36 + 8, sizeof(colors));
    EXPECT_EQ(colors[0], ColorRGBA32(255, 0, 0, 255).GetUInt32());
    EXPECT_EQ(colors[1], ColorRGBA32(0, 0, 255, 0).GetUInt32());
    EXPECT_EQ(bytes.back(), 0);

    ObjectHandle<LineRenderer> copy = ProduceForTest<LineRenderer>();
    ReadStoredForm(*copy, bytes);
    EXPECT_EQ(copy->GetPositions(), m_Line->GetPositions());
    EXPECT_FALSE(copy->GetUseWorldSpace());
    // Writing the copy again compares every stored byte, including fields that have no check of
    // their own here.
    EXPECT_EQ(WriteStoredForm(*copy), bytes);

    // Each row gives path, type and flags. Only the space switch lacks the debug flag.
    ExpectTypeTreeRows(*m_Line, {
                                    {"m_Positions", "vector", kDebugPropertyMask},
                                    {"m_Positions.Array.data", "Vector3f", kDebugPropertyMask},
                                    {"m_Parameters", "LineParameters", kDebugPropertyMask},
                                    {"m_Parameters.startWidth", "float", kDebugPropertyMask},
                                    {"m_Parameters.endWidth", "float", kDebugPropertyMask},
                                    {"m_Parameters.m_StartColor", "ColorRGBA", kDebugPropertyMask},
                                    {"m_Parameters.m_EndColor", "ColorRGBA", kDebugPropertyMask},
                                    {"m_UseWorldSpace", "bool", 0},
                                });
    // The tail offsets above rest on this order; a field added or moved among the last three
    // shifts them.
    EXPECT_EQ(LastFieldNames(*m_Line, 3), (std::vector<std::string>{"m_Positions", "m_Parameters", "m_UseWorldSpace"}));
    // References: the renderer's only (its game object, then its empty
    // material slot, batch root and light-probe anchor).
    EXPECT_EQ(RemappedReferences(*m_Line), (std::vector<InstanceID>{m_Line->GetGameObject().GetInstanceID(), 0, 0, 0}));
}

TEST_F(LineRendererTest, AfterLoadShowsTheLineFromTwoPointsAndMarksTheBoundsUnlessLoadedFromDisk)
{
    m_Line->SetVertexCount(1);
    // Settled after the count change, so a mark found afterwards can only come from AfterLoad.
    SettleBounds();
    m_Line->AfterLoad(kAfterLoadFromDisk);
    EXPECT_FALSE(m_Line->GetVisibleSwitch());
    EXPECT_FALSE(m_Line->IsBoundsDirty());
    m_Line->SetVertexCount(4);
    SettleBounds();
    // With the other load mode the clean bounds must be marked again, whereas the disk load above
    // left them clean.
    m_Line->AfterLoad(kAfterLoadInstantiateOrCode);
    EXPECT_TRUE(m_Line->GetVisibleSwitch());
    EXPECT_TRUE(m_Line->IsBoundsDirty());
}

TEST_F(LineRendererTest, ALineWithoutPointsHasAZeroBoxNotAnInvertedOne)
{
    m_Line->SetVertexCount(0);
    // With no points, a box grown from nothing would keep its minimum above its maximum. The
    // refresh has to store zero boxes instead, both world and local.
    const AABB& world = m_Line->GetWorldAABB();
    EXPECT_EQ(world, AABB::zero);
    EXPECT_EQ(m_Line->GetTransformInfo().localAABB, AABB::zero);
}

// A transform at (1, 2, 3), turned 90 degrees about y and scaled by 2:
// local (x, y, z) is world (1 + 2z, 2 + 2y, 3 - 2x).
class LineSpaceTest : public LineRendererTest
{
protected:
    void SetUp() override
    {
        LineRendererTest::SetUp();
        Transform& transform = GetTransform(m_Line->GetGameObject());
        transform.SetPosition(Vector3f(1, 2, 3));
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI * 0.5F));
        transform.SetLocalScale(Vector3f(2, 2, 2));
        m_Line->SetVertexCount(3);
        // One unit point per axis, so a swapped axis, a wrong sign or a missing scale moves at
        // least one of them.
        m_Line->SetPosition(0, Vector3f(1, 0, 0));
        m_Line->SetPosition(1, Vector3f(0, 1, 0));
        m_Line->SetPosition(2, Vector3f(0, 0, 1));
    }

    // The centre of each vertex pair, back in world space.
    void ExpectCentres(const std::vector<Vector3f>& world)
    {
        const std::vector<StripVertex> strip = LastStrip();
        ASSERT_EQ(strip.size(), world.size() * 2);
        for (size_t i = 0; i < world.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Vector3f expected = WorldToCamera().MultiplyPoint3(world[i]);
            // The two vertices lie equally far on opposite sides of the point, so the average
            // cancels the width.
            const Vector3f centre = (strip[2 * i].position + strip[2 * i + 1].position) * 0.5F;
            EXPECT_NEAR(centre.x, expected.x, 1e-5F);
            EXPECT_NEAR(centre.y, expected.y, 1e-5F);
            EXPECT_NEAR(centre.z, expected.z, 1e-5F);
            // The divisor 2 is the number of segments, so this helper fits only lines of three
            // points.
            EXPECT_EQ(strip[2 * i].uv, Vector2f(float(i) / 2.0F, 1.0F));
        }
    }

    static void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // A tolerance rather than equality, because the quaternion rotation leaves small
            // rounding errors.
            EXPECT_NEAR(box.GetCenter()[axis], center[axis], 1e-5F) << axis;
            EXPECT_NEAR(box.GetExtent()[axis], extent[axis], 1e-5F) << axis;
        }
    }
};

TEST_F(LineSpaceTest, LocalSpaceFollowsTheTransform)
{
    m_Line->SetUseWorldSpace(false);
    m_Line->Render(0, &m_Channels);
    // By the mapping above, (1, 0, 0) becomes (1, 2, 3 - 2) = (1, 2, 1).
    ExpectCentres({Vector3f(1, 2, 1), Vector3f(1, 4, 3), Vector3f(3, 2, 3)});
    m_Line->TransformChanged();
    m_Line->GetWorldAABB();
    ExpectBox(m_Line->GetTransformInfo().localAABB, Vector3f(0.5F, 0.5F, 0.5F), Vector3f(0.5F, 0.5F, 0.5F));
    // The world points span x 1 to 3, y 2 to 4 and z 1 to 3: centre (2, 3, 2) and half size 1.
    ExpectBox(m_Line->GetTransformInfo().worldAABB, Vector3f(2, 3, 2), Vector3f(1, 1, 1));
}

TEST_F(LineSpaceTest, WorldSpaceIgnoresTheTransform)
{
    m_Line->Render(0, &m_Channels);
    // The points go straight to the camera, without the transform.
    ExpectCentres({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
    m_Line->TransformChanged();
    m_Line->GetWorldAABB();
    // Here the world box is the plain box of the points, 0 to 1 on each axis, and the local box is
    // derived from it by undoing the transform.
    ExpectBox(m_Line->GetTransformInfo().worldAABB, Vector3f(0.5F, 0.5F, 0.5F), Vector3f(0.5F, 0.5F, 0.5F));
    // (0.5, 0.5, 0.5) - (1, 2, 3) turned back and halved.
    ExpectBox(m_Line->GetTransformInfo().localAABB, Vector3f(1.25F, -0.75F, -0.25F), Vector3f(0.25F, 0.25F, 0.25F));
}

TEST_F(LineRendererTest, DrawsOneStripChunkInCameraSpaceWithTheViewRestored)
{
    m_Line->SetVertexCount(4);
    for (int i = 0; i < 4; ++i)
        m_Line->SetPosition(i, Vector3f(float(i), 0, 5));
    CustomPropertyBlock* block = new CustomPropertyBlock();
    block->entries.push_back(CustomPropertyBlock::Entry{FastPropertyName(), CustomPropertyBlock::kFloat, 0});
    block->values.push_back(1.0F);
    m_Line->SetCustomPropertiesForTests(block);
    // A view that isn't the identity, so that both the replacement during the draw and the
    // restoring afterwards can be seen.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -3));
    m_Device.SetViewMatrix(view.GetPtr());

    m_Line->Render(0, &m_Channels);
    // A reference to the live list, so the last check also sees anything the later Render calls
    // would add.
    const std::vector<RecordingDynamicVBO::Chunk>& chunks = m_Device.Chunks().chunks;
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].channelMask, 1u | 4u | 8u);
    EXPECT_EQ(chunks[0].renderMode, int(DynamicVBO::kDrawTriangleStrip));
    // 12 bytes of position, 4 of colour and 8 of uv.
    EXPECT_EQ(chunks[0].stride, 24u);
    // Four points give 8 vertices, and a strip of 8 vertices holds 8 - 2 = 6 triangles without any
    // indices.
    EXPECT_EQ(chunks[0].vertexCount, 8u);
    EXPECT_EQ(chunks[0].indexCount, 0u);
    EXPECT_EQ(chunks[0].triangleCount, 6);
    ASSERT_EQ(m_Device.drawViewMatrices.size(), 1u);
    // The vertices are already in camera space, so drawing them with the view still set would move
    // them twice.
    EXPECT_TRUE(SameMatrix(m_Device.drawViewMatrices[0], Matrix4x4f()));
    // The single entry of the property block reached the device with the draw.
    EXPECT_EQ(m_Device.propertyEntryCounts, (std::vector<int>{1}));
    EXPECT_TRUE(SameMatrix(Matrix4x4f(m_Device.GetViewMatrix()), view));

    // Nothing without channels or with one point.
    m_Line->Render(0, nullptr);
    m_Line->SetVertexCount(1);
    m_Line->Render(0, &m_Channels);
    EXPECT_EQ(chunks.size(), 1u);
}

TEST_F(LineRendererTest, ARefusedChunkDrawsNothingAndLogsNothing)
{
    m_Device.Chunks().refuse = true;
    LogCapture log;
    m_Line->Render(0, &m_Channels);
    // One refusal shows that Render did ask for a chunk and didn't simply leave early.
    EXPECT_EQ(m_Device.Chunks().refusedCount, 1);
    EXPECT_TRUE(m_Device.Chunks().chunks.empty());
    // The view must not be touched before the chunk is granted, since a refused one leaves nothing
    // to draw or restore.
    EXPECT_TRUE(m_Device.viewMatrices.empty());
    EXPECT_TRUE(log.Empty());
}
} // namespace
