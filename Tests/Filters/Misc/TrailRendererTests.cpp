/*
 * Follows a trail through its life: recording points as its object moves, dropping them with age,
 * drawing them as a strip, and destroying the object once an armed trail has run empty. The
 * fixture puts one trail at (1, 2, 3), and Frame drives it by advancing game time and then
 * updating the trail, so each point carries the time of its frame. Autodestruct passes from on to
 * armed when the trail has more than two points. The destruction itself waits for a pass of the
 * delayed-call manager, which a test runs by hand.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Filters/Misc/StripRendererTestSupport.h"
#include "Tests/Support/StoredForms.h"

namespace
{
class TrailRendererTest : public StripRendererTest
{
protected:
    void SetUp() override
    {
        // The base goes first because adding the trail needs the scene and the managers it sets
        // up.
        StripRendererTest::SetUp();
        m_Trail = AddRenderer<TrailRenderer>("Trail", Vector3f(1, 2, 3));
        // The ID is kept because the object may be destroyed during a test; looking it up stays
        // valid when m_Trail no longer points at a live component.
        m_GameObjectID = m_Trail->GetGameObject().GetInstanceID();
    }

    Transform& GetTrailTransform() { return GetTransform(m_Trail->GetGameObject()); }
    void MoveTo(const Vector3f& position) { GetTrailTransform().SetPosition(position); }
    // One frame: game time advances, then the trail's end-of-frame update.
    void Frame(double seconds = 1.0 / 60.0)
    {
        // Time moves first, so the update stamps new points with this frame's time and measures
        // age against it.
        NextFrame(seconds);
        m_Trail->UpdateRenderer();
    }
    bool GameObjectAlive() const { return Object::LookupInstanceID(m_GameObjectID) != nullptr; }

    TrailRenderer* m_Trail = nullptr;
    InstanceID m_GameObjectID = 0;
    ChannelBinding m_Channels;
};

TEST_F(TrailRendererTest, ResetDefaultsAndTheStoredForm)
{
    // Both values are set before Reset to show that it leaves them alone: the width is still 2 and
    // autodestruct still on afterwards.
    m_Trail->SetStartWidth(2.0F);
    m_Trail->SetAutodestruct(true);
    m_Trail->Reset();
    const ColorRGBA32 white(255, 255, 255, 255);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_Trail->GetColors()[i], white) << i;
    EXPECT_EQ(m_Trail->GetColors()[4], ColorRGBA32(255, 255, 255, 0));
    EXPECT_EQ(m_Trail->GetTime(), 5.0F);
    EXPECT_EQ(m_Trail->GetMinVertexDistance(), 0.1F);
    EXPECT_TRUE(m_Trail->GetMovedFlag());
    EXPECT_TRUE(m_Trail->GetPoints().empty());
    EXPECT_EQ(m_Trail->GetStartWidth(), 2.0F);
    EXPECT_EQ(m_Trail->GetEndWidth(), 1.0F);
    EXPECT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructOn);
    EXPECT_EQ(m_Trail->GetRendererType(), kRendererTrail);

    const std::vector<UInt8> bytes = WriteStoredForm(*m_Trail);
    ObjectHandle<TrailRenderer> copy = ProduceForTest<TrailRenderer>();
    ReadStoredForm(*copy, bytes);
    // Writing the copy again must give the same bytes, which shows that reading restored each
    // stored value.
    EXPECT_EQ(WriteStoredForm(*copy), bytes);
    EXPECT_EQ(copy->GetStartWidth(), 2.0F);
    EXPECT_EQ(copy->GetColors()[4], ColorRGBA32(255, 255, 255, 0));
    // The tail: 3 floats, 5 colours, a float and the bool.
    ASSERT_GT(bytes.size(), 41u);
    // The autodestruct bool is written last, so the final byte shows the state set above.
    EXPECT_EQ(bytes.back(), 1);

    ExpectTypeTreeRows(*m_Trail, {
                                     {"m_Time", "float", kDebugPropertyMask},
                                     {"m_StartWidth", "float", kDebugPropertyMask},
                                     {"m_EndWidth", "float", kDebugPropertyMask},
                                     {"m_Colors", "Gradient", kDebugPropertyMask},
                                     // No flags of their own: the record's reach
                                     // them through the tree.
                                     {"m_Colors.m_Color[0]", "ColorRGBA", kDebugPropertyMask},
                                     {"m_Colors.m_Color[4]", "ColorRGBA", kDebugPropertyMask},
                                     {"m_MinVertexDistance", "float", 0},
                                     {"m_Autodestruct", "bool", 0},
                                 });
    EXPECT_EQ(LastFieldNames(*m_Trail, 6), (std::vector<std::string>{"m_Time", "m_StartWidth", "m_EndWidth", "m_Colors",
                                                                     "m_MinVertexDistance", "m_Autodestruct"}));
    // References: the renderer's only.
    EXPECT_EQ(RemappedReferences(*m_Trail),
              (std::vector<InstanceID>{m_Trail->GetGameObject().GetInstanceID(), 0, 0, 0}));
}

TEST_F(TrailRendererTest, ReadingAutodestructKeepsAnArmedTrailArmed)
{
    // The stored form has a single bool for autodestruct, while the live state has three values.
    // One stored copy with true and one with false are enough to try each way of reading it.
    ObjectHandle<TrailRenderer> on = ProduceForTest<TrailRenderer>();
    on->SetAutodestruct(true);
    const std::vector<UInt8> stored = WriteStoredForm(*on);
    ObjectHandle<TrailRenderer> off = ProduceForTest<TrailRenderer>();
    const std::vector<UInt8> storedOff = WriteStoredForm(*off);

    // Armed by more than two points.
    m_Trail->SetAutodestruct(true);
    // The positions x = 0, 1 and 2 are farther apart than the minimum distance of 0.1, so each
    // frame records a point and the third arms the trail.
    for (int i = 0; i < 3; ++i)
    {
        MoveTo(Vector3f(float(i), 0, 0));
        Frame();
    }
    ASSERT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructArmed);
    // A stored true leaves the armed state as it is; dropping back to on would forget that the
    // trail had already been long enough.
    ReadStoredForm(*m_Trail, stored);
    EXPECT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructArmed);
    ReadStoredForm(*m_Trail, storedOff);
    EXPECT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructOff);
    // After a stored false has turned it off, true gives on and not armed, so the armed state does
    // not survive being switched off.
    ReadStoredForm(*m_Trail, stored);
    EXPECT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructOn);
}

TEST_F(TrailRendererTest, FirstUpdateRecordsAPointWithoutMotion)
{
    Frame();
    ASSERT_EQ(m_Trail->GetPoints().size(), 1u);
    EXPECT_EQ(m_Trail->GetPoints()[0], Vector3f(1, 2, 3));
    // The update clears the moved flag, so the second frame, with the object at rest, adds
    // nothing. Reset sets the flag again, and the frame after it records a point without any
    // motion.
    EXPECT_FALSE(m_Trail->GetMovedFlag());
    EXPECT_TRUE(m_Trail->IsInUpdateList());
    Frame();
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u);
    m_Trail->Reset();
    EXPECT_TRUE(m_Trail->GetPoints().empty());
    Frame();
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u);
}

TEST_F(TrailRendererTest, APointIsRecordedOnlyBeyondTheMinimumDistance)
{
    Frame();
    // A move of 0.05 sets the flag but is too short to leave a point.
    MoveTo(Vector3f(1.05F, 2, 3));
    EXPECT_TRUE(m_Trail->GetMovedFlag());
    Frame();
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u);
    // The distance is taken from the last recorded point, x = 1, and not from the last position:
    // 0.15 is above 0.1.
    MoveTo(Vector3f(1.15F, 2, 3));
    Frame();
    ASSERT_EQ(m_Trail->GetPoints().size(), 2u);
    // The newest point is at the front, and its time is at the same index in the list of times.
    EXPECT_EQ(m_Trail->GetPoints().front(), Vector3f(1.15F, 2, 3));
    EXPECT_EQ(m_Trail->GetTimes().front(), m_TimeManager->GetScriptTime());
    // The update grows the trail bounds by the newest point.
    EXPECT_FLOAT_EQ(m_Trail->GetTrailBounds().GetMax().x, 1.15F);
}

TEST_F(TrailRendererTest, PointsExpireOnlyWhenGameTimeAdvances)
{
    Frame();
    MoveTo(Vector3f(3, 2, 3));
    Frame();
    ASSERT_EQ(m_Trail->GetPoints().size(), 2u);
    // With a lifetime of 0 a point survives only while its own time is still the current one.
    m_Trail->SetTime(0.0F);
    // The same game time again: only the point of the earlier frame is past
    // (time + 0) < now.
    m_Trail->UpdateRenderer();
    ASSERT_EQ(m_Trail->GetPoints().size(), 1u);
    EXPECT_EQ(m_Trail->GetPoints()[0], Vector3f(3, 2, 3));
    // The clock still runs for two seconds, but at scale 0 game time stands still and the point
    // does not age.
    m_TimeManager->SetTimeScale(0.0F);
    Frame(1.0);
    Frame(1.0);
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u);
    m_TimeManager->SetTimeScale(1.0F);
    // Time advances again and the point expires; the object is at rest, so no new one takes its
    // place.
    Frame();
    EXPECT_TRUE(m_Trail->GetPoints().empty());
}

TEST_F(TrailRendererTest, DrawStartsAtTheObjectAndRefitsTheBoundsWithTheFullWidth)
{
    m_Trail->SetStartWidth(0.5F);
    m_Trail->SetEndWidth(0.25F);
    Frame();
    MoveTo(Vector3f(2, 2, 3));
    Frame();
    MoveTo(Vector3f(2, 3, 3));
    Frame();
    // Closer to the newest point than the minimum distance: not recorded,
    // yet the ribbon starts here.
    MoveTo(Vector3f(2, 3.05F, 3));
    Frame();
    ASSERT_EQ(m_Trail->GetPoints().size(), 3u);

    m_Trail->Render(0, &m_Channels);
    const std::vector<StripVertex> strip = LastStrip();
    // Two vertices for each of three pairs: the object's own position adds no fourth pair to the
    // three recorded points. Six strip vertices make 6 - 2 = 4 triangles.
    ASSERT_EQ(strip.size(), 6u);
    EXPECT_EQ(m_Device.Chunks().chunks.back().triangleCount, 4);
    const Vector3f head = WorldToCamera().MultiplyPoint3(Vector3f(2, 3.05F, 3));
    // Strip positions are in camera space, and the first pair lies on either side of the ribbon's
    // centre line, so its midpoint is compared with the transformed head.
    const Vector3f centre = (strip[0].position + strip[1].position) * 0.5F;
    EXPECT_NEAR(centre.x, head.x, 1e-5F);
    EXPECT_NEAR(centre.y, head.y, 1e-5F);
    EXPECT_NEAR(centre.z, head.z, 1e-5F);
    // Head colour 0, tail colour 3 nearly at colour 4 (alpha 255 → 0).
    EXPECT_EQ(strip[0].color, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(strip[5].color, ColorRGBA32(255, 255, 255, 0));
    EXPECT_EQ(strip[5].uv, Vector2f(1.0F, 0.0F));

    const AABB& bounds = m_Trail->GetTrailBounds();
    // The points span x from 1 to 2 and y from 2 to 3.05. Each side is then padded by 0.5, the
    // larger of the two widths and not half of it.
    EXPECT_FLOAT_EQ(bounds.GetMin().x, 1.0F - 0.5F);
    EXPECT_FLOAT_EQ(bounds.GetMax().x, 2.0F + 0.5F);
    EXPECT_FLOAT_EQ(bounds.GetMin().y, 2.0F - 0.5F);
    EXPECT_FLOAT_EQ(bounds.GetMax().y, 3.05F + 0.5F);
    EXPECT_FLOAT_EQ(bounds.GetMin().z, 3.0F - 0.5F);
    // The renderer's bounds: the trail bounds in world space, and brought
    // into the transform's space without its scale.
    GetTrailTransform().SetLocalScale(Vector3f(4, 4, 4));
    m_Trail->UpdateTransformInfo();
    EXPECT_EQ(m_Trail->GetTransformInfo().worldAABB, bounds);
    // The object stands at x = 2 and the bounds are centred at 1.5, so the local centre is -0.5.
    // Dividing by the scale of 4 would give another value, and the extent would shrink as well.
    EXPECT_NEAR(m_Trail->GetTransformInfo().localAABB.GetCenter().x, bounds.GetCenter().x - 2.0F, 1e-5F);
    EXPECT_NEAR(m_Trail->GetTransformInfo().localAABB.GetExtent().y, bounds.GetExtent().y, 1e-5F);
}

TEST_F(TrailRendererTest, ARefusedChunkDrawsNothingAndKeepsTheBounds)
{
    Frame();
    MoveTo(Vector3f(5, 2, 3));
    Frame();
    // A copy, so that a change made by the draw would show. A draw that succeeds pads the bounds
    // by the width, so equal bounds mean that the refused one left before refitting them.
    const AABB before = m_Trail->GetTrailBounds();
    m_Device.Chunks().refuse = true;
    // Capturing starts before the draw because the refusal must also pass without a message.
    LogCapture log;
    m_Trail->Render(0, &m_Channels);
    EXPECT_EQ(m_Device.Chunks().refusedCount, 1);
    EXPECT_TRUE(m_Device.Chunks().chunks.empty());
    EXPECT_EQ(m_Trail->GetTrailBounds(), before);
    EXPECT_TRUE(log.Empty());
}

TEST_F(TrailRendererTest, AutodestructIsNeverArmedWithTwoPointsOrFewer)
{
    m_Trail->SetAutodestruct(true);
    Frame();
    MoveTo(Vector3f(5, 2, 3));
    Frame();
    // Both points expire in the next frame and the second frame updates an empty trail, yet being
    // empty does not count while the trail is not armed.
    m_Trail->SetTime(0.0F);
    Frame();
    Frame();
    m_DelayedCalls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructOn);
    EXPECT_TRUE(GameObjectAlive());
}

TEST_F(TrailRendererTest, ArmedAutodestructDestroysTheObjectAtTheNextDelayedCallPassOnlyInARunningWorld)
{
    m_Trail->SetAutodestruct(true);
    for (int i = 0; i < 3; ++i)
    {
        MoveTo(Vector3f(float(i), 0, 0));
        Frame();
    }
    ASSERT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructArmed);
    // From here on each frame empties the trail, which is what sets off an armed autodestruct.
    m_Trail->SetTime(0.0F);

    // In a stopped world the trail runs empty and the delayed calls are run, but the object stays.
    SetWorldRunningForTests(false);
    Frame();
    Frame();
    m_DelayedCalls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(GameObjectAlive());

    SetWorldRunningForTests(true);
    // The update only schedules the destruction, so the object outlives its own update and goes in
    // the delayed-call pass below.
    Frame();
    EXPECT_TRUE(GameObjectAlive());
    m_DelayedCalls->Update(kRunDynamicFrameRate);
    // Looks the object up by ID alone, because m_Trail is no longer valid once the object has
    // gone.
    EXPECT_FALSE(GameObjectAlive());
}
} // namespace
