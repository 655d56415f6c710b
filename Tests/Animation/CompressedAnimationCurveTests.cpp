/*
 * Checks how rotation curves are packed into a CompressedAnimationCurve and unpacked again. The
 * curve tests run through RoundTrip and look at both the packed record and the curve that comes
 * back, so a change to the stored layout fails even if the round trip still works. The last two
 * tests go through AnimationClip, which adds the logging: one warning per compression for negative
 * key times, and one error for a record that cannot be decoded.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Filters/Mesh/PackedBitStream.h"
#include "Tests/Animation/AnimationClipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace AnimationTests;

QuaternionCurve MakeRotationCurve(std::initializer_list<std::pair<float, Quaternionf>> keys)
{
    QuaternionCurve curve;
    curve.path = "Arm/Hand";
    SetKeys(curve.curve, keys);
    return curve;
}

// The record belongs to the caller, who can read its packed fields after the call. It may already
// hold an earlier curve: the slope test passes the same record twice and expects the counts of the
// second curve alone.
QuaternionCurve RoundTrip(const QuaternionCurve& curve, CompressedAnimationCurve& compressed)
{
    compressed.CompressQuatCurve(curve);
    QuaternionCurve back;
    EXPECT_TRUE(compressed.DecompressQuatCurve(back));
    return back;
}

TEST(CompressedAnimationCurve, TheIdentityTakesTheMiddleCodesAndRebuildsW)
{
    CompressedAnimationCurve compressed;
    const QuaternionCurve back = RoundTrip(MakeRotationCurve({{0.0F, Quaternionf::identity}}), compressed);
    const UInt8* data = compressed.m_Values.m_Data.data();
    // A key takes 3 + 9 + 10 + 10 = 32 bits. The low two bits of the first field name the
    // component left out, 3 for w, and the third bit is its sign: clear here, set in the next
    // test, where the field reads 7.
    EXPECT_EQ(PackedBits::Read(data, 0, 3), 3u);
    EXPECT_EQ(PackedBits::Read(data, 3, 9), 255u);
    EXPECT_EQ(PackedBits::Read(data, 12, 10), 511u);
    EXPECT_EQ(PackedBits::Read(data, 22, 10), 511u);
    ASSERT_EQ(back.curve.GetKeyCount(), 1);
    const Quaternionf q = back.curve.GetKey(0).value;
    // Neither field width has a code at its exact centre: 255 in 0..511 and 511 in 0..1023 both
    // lie half a step below it. Zero therefore comes back slightly off, which the tolerance
    // allows.
    EXPECT_NEAR(q.x, 0.0F, 0.002F);
    EXPECT_NEAR(q.y, 0.0F, 0.002F);
    EXPECT_NEAR(q.z, 0.0F, 0.002F);
    // The 32 bits hold no w, so it is computed to give the quaternion unit length. The expected
    // value uses the decoded x, y and z, because their small errors carry over into w.
    EXPECT_FLOAT_EQ(q.w, std::sqrt(1.0F - q.x * q.x - q.y * q.y - q.z * q.z));
    EXPECT_EQ(back.path, "Arm/Hand");
}

TEST(CompressedAnimationCurve, ANegativeLargestComponentKeepsItsSign)
{
    CompressedAnimationCurve compressed;
    const QuaternionCurve back =
        RoundTrip(MakeRotationCurve({{0.0F, Quaternionf(0.0F, 0.0F, 0.0F, -1.0F)}}), compressed);
    // Index 3 plus the sign bit, 4, gives 7. Both signs of w describe the same rotation, but a
    // flipped key could turn a short blend to its neighbour into a long one.
    EXPECT_EQ(PackedBits::Read(compressed.m_Values.m_Data.data(), 0, 3), 7u);
    EXPECT_LT(back.curve.GetKey(0).value.w, -0.99F);
}

struct TimeCase
{
    std::vector<float> times;
    // Hundredths of a second since the key before, with 0 for the first key.
    std::vector<UInt32> deltas;
    // The smallest width that holds the largest delta: 50 needs 6 bits (below 64), 30 needs 5
    // (below 32).
    unsigned bitSize;
    // The start time is not stored, so decoded keys begin at 0: -0.2, 0 and 0.3 come back as 0,
    // 0.2 and 0.5.
    std::vector<float> decoded;
};

TEST(CompressedAnimationCurve, KeyTimesAreHundredthsFromTheEarliestKey)
{
    const TimeCase cases[] = {
        {{0.0F, 0.5F, 1.0F}, {0, 50, 50}, 6, {0.0F, 0.5F, 1.0F}},
        {{-0.2F, 0.0F, 0.3F}, {0, 20, 30}, 5, {0.0F, 0.2F, 0.5F}},
        {{0.0F}, {0}, 0, {0.0F}},
    };
    for (const TimeCase& c : cases)
    {
        SCOPED_TRACE(c.times.size());
        QuaternionCurve curve;
        std::vector<KeyframeTpl<Quaternionf>> keys;
        for (float time : c.times)
            keys.emplace_back(time, Quaternionf::identity);
        curve.curve.Assign(keys.data(), keys.data() + keys.size());
        CompressedAnimationCurve compressed;
        const QuaternionCurve back = RoundTrip(curve, compressed);
        EXPECT_EQ(compressed.m_Times.m_BitSize, c.bitSize);
        std::vector<UInt32> deltas(compressed.m_Times.m_NumItems);
        compressed.m_Times.UnpackInts(deltas.data());
        EXPECT_EQ(deltas, c.deltas);
        // With every delta 0 the width is 0 and no bytes are written; the item count alone brings
        // the key back.
        if (c.bitSize == 0)
        {
            EXPECT_TRUE(compressed.m_Times.m_Data.empty());
        }
        ASSERT_EQ(back.curve.GetKeyCount(), int(c.decoded.size()));
        for (std::size_t i = 0; i < c.decoded.size(); ++i)
            EXPECT_FLOAT_EQ(back.curve.GetKey(int(i)).time, c.decoded[i]);
    }
}

TEST(CompressedAnimationCurve, EqualSlopesStoreFourFloatsAKeyAndUnequalOnesEight)
{
    QuaternionCurve curve = MakeRotationCurve({{0.0F, Quaternionf::identity}, {1.0F, Quaternionf::identity}});
    std::vector<KeyframeTpl<Quaternionf>> keys(curve.curve.GetKeys().begin(), curve.curve.GetKeys().end());
    // Each component is -1 or 1, so the slope range is -1 to 1 and each value sits on one of its
    // ends. That is what allows exact comparison after quantising.
    keys[0].inSlope = keys[0].outSlope = Quaternionf(1.0F, -1.0F, -1.0F, 1.0F);
    keys[1].inSlope = keys[1].outSlope = Quaternionf(-1.0F, 1.0F, 1.0F, -1.0F);
    curve.curve.Assign(keys.data(), keys.data() + keys.size());
    CompressedAnimationCurve compressed;
    QuaternionCurve back = RoundTrip(curve, compressed);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(compressed.m_Slopes.m_BitSize, 6);
    EXPECT_EQ(back.curve.GetKey(0).inSlope, back.curve.GetKey(0).outSlope);

    // One key with differing slopes switches the whole curve to storing both: 2 keys of 8 floats
    // make 16, although key 0 still has equal slopes.
    keys[1].outSlope = Quaternionf(1.0F, 1.0F, 1.0F, 1.0F);
    curve.curve.Assign(keys.data(), keys.data() + keys.size());
    back = RoundTrip(curve, compressed);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 16u);
    // The ends of the range come back exactly.
    EXPECT_EQ(back.curve.GetKey(1).inSlope, Quaternionf(-1.0F, 1.0F, 1.0F, -1.0F));
    EXPECT_EQ(back.curve.GetKey(1).outSlope, Quaternionf(1.0F, 1.0F, 1.0F, 1.0F));
    EXPECT_EQ(back.curve.GetKey(0).inSlope, Quaternionf(1.0F, -1.0F, -1.0F, 1.0F));
    EXPECT_EQ(back.curve.GetKey(0).outSlope, Quaternionf(1.0F, -1.0F, -1.0F, 1.0F));
}

TEST(CompressedAnimationCurve, StoredInfinityModesComeBackAsStored)
{
    QuaternionCurve curve = MakeRotationCurve({{0.0F, Quaternionf::identity}, {1.0F, Quaternionf::identity}});
    curve.curve.SetPreInfinity(int(InfinityMode::PingPong));
    curve.curve.SetPostInfinity(int(InfinityMode::Repeat));
    CompressedAnimationCurve compressed;
    const QuaternionCurve back = RoundTrip(curve, compressed);
    // The record's number for ping-pong is 0. The round trip is compared through the curve's
    // getters, which speak in InfinityMode values.
    EXPECT_EQ(compressed.m_PreInfinity, 0);
    EXPECT_EQ(back.curve.GetPreInfinity(), int(InfinityMode::PingPong));
    EXPECT_EQ(back.curve.GetPostInfinity(), int(InfinityMode::Repeat));
}

TEST(CompressedAnimationCurve, TheClipLogsNegativeTimesOncePerCompression)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    clip->SetName("jump");
    // Both curves start before zero, so a warning for each curve would give two entries instead of
    // one.
    AddRotationCurve(*clip, "a", {{-0.2F, Quaternionf::identity}, {0.3F, Quaternionf::identity}});
    AddRotationCurve(*clip, "b", {{-0.5F, Quaternionf::identity}, {0.3F, Quaternionf::identity}});
    LogCapture log;
    AnimationClip::CompressedQuaternionCurves compressed;
    clip->CompressRotationCurves(compressed);
    EXPECT_EQ(compressed.size(), 2u);
    const std::vector<LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Animation Clip jump contains negative time keys. This may cause your animation to "
                                  "look wrong, as negative time keys are not supported in compressed animation clips!");
    EXPECT_EQ(entries[0].mode, 4);
    EXPECT_EQ(entries[0].instanceID, clip->GetInstanceID());
}

struct DamageCase
{
    const char* name;
    // Runs on a freshly compressed record, so the fields it leaves alone are still well formed.
    std::function<void(CompressedAnimationCurve&)> damage;
};

TEST(CompressedAnimationCurve, DamagedRecordsGiveAnEmptyCurveAndOneError)
{
    // The undamaged record has three keys: 12 value bytes and 12 slopes. A width of 33 exceeds the
    // 32 bits of an unpacked item, 11 value bytes are one short, and 15 slopes are neither 4 nor 8
    // a key.
    const DamageCase cases[] = {
        {"bit size 33", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 33; }},
        {"slope bit size 33", [](CompressedAnimationCurve& c) { c.m_Slopes.m_BitSize = 33; }},
        {"short times", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.resize_uninitialized(1); }},
        {"short values", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize_uninitialized(11); }},
        {"short slopes", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize_uninitialized(3); }},
        {"unequal counts", [](CompressedAnimationCurve& c) { c.m_Times.m_NumItems = 2; }},
        {"5n slopes", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 15; }},
        {"count near 2^32",
         [](CompressedAnimationCurve& c)
         {
             // Times of width 0 need no bytes, so the time data cannot expose this count. The 12
             // value bytes left from three keys can.
             c.m_Times.m_NumItems = c.m_Values.m_NumItems = 0xFFFFFFF0u;
             c.m_Times.m_BitSize = 0;
             c.m_Slopes.m_NumItems = 0;
         }},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ObjectHandle<AnimationClip> clip = MakeClip();
        clip->SetName("hurt");
        AddRotationCurve(*clip, "Arm",
                         {{0.0F, Quaternionf::identity}, {0.5F, Quaternionf::identity}, {1.0F, Quaternionf::identity}});
        AnimationClip::CompressedQuaternionCurves compressed;
        clip->CompressRotationCurves(compressed);
        c.damage(compressed[0]);
        // Capture begins after compressing, so the single entry expected below comes from
        // decoding.
        LogCapture log;
        clip->DecompressRotationCurves(compressed);
        // A damaged record still yields its curve, with the path kept and the keys gone, so the
        // clip's list of curves does not shrink.
        ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
        EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKeyCount(), 0);
        EXPECT_EQ(clip->GetRotationCurves()[0].path, "Arm");
        const std::vector<LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].message.find("'hurt'"), std::string::npos);
        EXPECT_NE(entries[0].message.find("'Arm'"), std::string::npos);
        EXPECT_EQ(entries[0].instanceID, clip->GetInstanceID());
    }
}
} // namespace
