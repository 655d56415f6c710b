/*
 * Pins down the numbers produced by keyframe curves of floats, vectors and quaternions. Evaluate
 * follows the wrap modes and remembers its last segment in the wrap cache, while SampleClamped
 * holds the end values and uses a clamp cache of its own. A cache start of +infinity means that
 * nothing is cached, and changing keys or wrap modes has to bring both caches back to that. The
 * later tests cover key editing, cropping, looping and the arithmetic helpers, and finish with
 * unsorted and non-finite keys.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Has two meanings in these tests: as a slope it makes a segment a step, and as a cache time it
// marks an unused cache or a segment without an end.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Keyframe Key(float time, float value, float inSlope = 0.0F, float outSlope = 0.0F)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Assign takes the whole range at once, which lets tests build curves with equal key times that
// AddKey would refuse.
AnimationCurve Curve(const std::vector<Keyframe>& keys)
{
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

// Keys (0, 0) and (1, 1) with equal slopes on both sides.
AnimationCurve UnitRamp(float slope = 0.0F)
{
    return Curve({Key(0.0F, 0.0F, slope, slope), Key(1.0F, 1.0F, slope, slope)});
}

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (const Keyframe& key : curve.GetKeys())
        times.push_back(key.time);
    return times;
}

TEST(AnimationCurve, NewCurveHasNoKeysInvalidatedCachesAndClampModes)
{
    AnimationCurveVec3 curve;
    EXPECT_EQ(curve.GetKeyCount(), 0);
    for (const CurveSegmentCacheTpl<Vector3f>* cache : {&curve.GetWrapCache(), &curve.GetClampCache()})
    {
        EXPECT_EQ(cache->index, 0);
        // Start +infinity with end 0 is an interval that holds no time, so the first sample has to
        // search the keys.
        EXPECT_EQ(cache->startTime, kInf);
        EXPECT_EQ(cache->endTime, 0.0F);
        for (const Vector3f& coefficient : cache->coefficients)
            EXPECT_EQ(coefficient, Vector3f(0.0F, 0.0F, 0.0F));
    }
    EXPECT_EQ(curve.GetPreInfinity(), int(InfinityMode::Clamp));
    EXPECT_EQ(curve.GetPostInfinity(), int(InfinityMode::Clamp));
    // All four components start at zero; an identity value, with w = 1, would be wrong for a
    // coefficient.
    EXPECT_EQ(AnimationCurveQuat().GetWrapCache().coefficients[3], Quaternionf(0.0F, 0.0F, 0.0F, 0.0F));
    // The empty range is inverted, so taking the minimum and maximum with another range yields
    // that other range.
    EXPECT_EQ(curve.GetRange(), std::make_pair(kInf, -kInf));

    const KeyframeTpl<Quaternionf> key(2.0F, Quaternionf::identity);
    EXPECT_EQ(key.inSlope, Quaternionf(0.0F, 0.0F, 0.0F, 0.0F));
    EXPECT_EQ(key.outSlope, Quaternionf(0.0F, 0.0F, 0.0F, 0.0F));
}

TEST(AnimationCurve, CopyCarriesKeysModesAndCaches)
{
    AnimationCurve curve = UnitRamp();
    curve.SetPostWrapMode(kWrapModeRepeat);
    curve.Evaluate(0.5F);
    // Lies past the last key, so the clamp cache holds the constant segment that starts at 1,
    // while the wrap cache holds the one that starts at 0. The different starts show that the copy
    // keeps the two apart.
    curve.SampleClamped(2.0F);
    const AnimationCurve copy = curve;
    EXPECT_EQ(Times(copy), Times(curve));
    EXPECT_EQ(copy.GetPostInfinity(), int(InfinityMode::Repeat));
    EXPECT_EQ(copy.GetWrapCache().startTime, 0.0F);
    EXPECT_EQ(copy.GetClampCache().startTime, 1.0F);
}

TEST(AnimationCurveEvaluate, SegmentsAndSteps)
{
    // With flat slopes the cubic is 3t² - 2t³, at 0.5 thus 0.75 - 0.25 = 0.5. With slopes of 1 it
    // is the straight line, which gives the same middle value.
    EXPECT_EQ(UnitRamp(0.0F).Evaluate(0.5F), 0.5F);
    EXPECT_EQ(UnitRamp(1.0F).Evaluate(0.5F), 0.5F);
    // A +infinity out-slope holds the left value over the whole segment;
    // -infinity does not step.
    for (float t : {0.0F, 0.25F, 0.5F, 0.999F})
    {
        AnimationCurve stepped = Curve({Key(0.0F, 0.0F, 0.0F, kInf), Key(1.0F, 1.0F)});
        EXPECT_EQ(stepped.Evaluate(t), 0.0F) << t;
        EXPECT_EQ(stepped.SampleClamped(t), 0.0F) << t;
    }
    // A +infinity in-slope on the right key steps the segment just as an out-slope on the left key
    // does.
    AnimationCurve steppedIn = Curve({Key(0.0F, 0.0F), Key(1.0F, 1.0F, kInf, 0.0F)});
    EXPECT_EQ(steppedIn.Evaluate(0.75F), 0.0F);
    AnimationCurve negative = Curve({Key(0.0F, 0.0F, 0.0F, -kInf), Key(1.0F, 1.0F)});
    // Without the step rule -infinity goes through the cubic, so the result is not finite.
    EXPECT_TRUE(std::isnan(negative.Evaluate(0.5F)) || std::isinf(negative.Evaluate(0.5F)));
}

TEST(AnimationCurveEvaluate, EmptyAndOneKeyCurvesLeaveTheCacheAlone)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(3.0F), 0.0F);
    AnimationCurve one = Curve({Key(1.0F, 7.0F)});
    // With a single key the time is not used at all, so even NaN gives the key's value.
    for (float t : {-100.0F, 1.0F, 50.0F, kNaN})
        EXPECT_EQ(one.Evaluate(t), 7.0F);
    EXPECT_EQ(one.GetWrapCache().startTime, kInf);
}

TEST(AnimationCurveEvaluate, RepeatCachesTheShiftedSegment)
{
    AnimationCurve curve = UnitRamp();
    const float inside = curve.Evaluate(0.25F);
    curve.SetPostWrapMode(kWrapModeRepeat);
    // 1.25 wraps to 0.25, but the cached segment is stored in unwrapped time, from 1 to 2. The
    // sample at 1.75 can then use it directly, and 2.25 falls outside and moves the segment to 2
    // to 3.
    EXPECT_EQ(curve.Evaluate(1.25F), inside);
    EXPECT_EQ(curve.GetWrapCache().startTime, 1.0F);
    EXPECT_EQ(curve.GetWrapCache().endTime, 2.0F);

    const float atThreeQuarters = UnitRamp().Evaluate(0.75F);
    EXPECT_EQ(curve.Evaluate(1.75F), atThreeQuarters);
    EXPECT_EQ(curve.GetWrapCache().startTime, 1.0F);

    EXPECT_FLOAT_EQ(curve.Evaluate(2.25F), inside);
    EXPECT_EQ(curve.GetWrapCache().startTime, 2.0F);
    EXPECT_EQ(curve.GetWrapCache().endTime, 3.0F);
}

TEST(AnimationCurveEvaluate, PingPongGoesUncachedAndLeavesTheCache)
{
    AnimationCurve curve = UnitRamp();
    curve.SetPostWrapMode(kWrapModePingPong);
    const float at75 = UnitRamp().Evaluate(0.75F);
    const float at25 = UnitRamp().Evaluate(0.25F);
    // Fills the cache with the segment from 0 to 1, so the samples below have something they could
    // wrongly overwrite.
    curve.Evaluate(0.5F);
    const CurveSegmentCacheTpl<float> before = curve.GetWrapCache();
    // 1.25 is mirrored at 1 and becomes 0.75. 2.25 lies a quarter into the next forward pass and
    // becomes 0.25.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.25F), at75);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.25F), at25);
    EXPECT_EQ(curve.GetWrapCache().startTime, before.startTime);
    EXPECT_EQ(curve.GetWrapCache().endTime, before.endTime);
    EXPECT_EQ(curve.GetWrapCache().index, before.index);
}

TEST(AnimationCurveEvaluate, PreClampWindowReachesOneThousandSecondsBack)
{
    AnimationCurve curve = UnitRamp();
    EXPECT_EQ(curve.Evaluate(-5.0F), 0.0F);
    // Before the first key the cached constant segment reaches from 1000 s before the sample to
    // the first key: -5 - 1000 = -1005. The sample at -5.5 still lies inside and keeps it, while
    // -1006 lies outside and makes a new one from -2006.
    EXPECT_EQ(curve.GetWrapCache().startTime, -1005.0F);
    EXPECT_EQ(curve.GetWrapCache().endTime, 0.0F);
    EXPECT_EQ(curve.Evaluate(-5.5F), 0.0F);
    EXPECT_EQ(curve.GetWrapCache().startTime, -1005.0F);
    EXPECT_EQ(curve.Evaluate(-1006.0F), 0.0F);
    EXPECT_EQ(curve.GetWrapCache().startTime, -2006.0F);

    // After the last key the constant segment is open-ended.
    EXPECT_EQ(curve.Evaluate(3.0F), 1.0F);
    EXPECT_EQ(curve.GetWrapCache().startTime, 1.0F);
    EXPECT_EQ(curve.GetWrapCache().endTime, kInf);
}

TEST(AnimationCurveEvaluate, TheTwoCachesNeverServeEachOther)
{
    AnimationCurve curve = Curve({Key(0.0F, 0.0F), Key(1.0F, 1.0F), Key(2.0F, 0.0F)});
    curve.Evaluate(0.5F);
    // Falls into the second segment while the wrap cache holds the first. With one shared cache
    // this sample would have replaced the start time checked below.
    curve.SampleClamped(1.5F);
    EXPECT_EQ(curve.GetWrapCache().startTime, 0.0F);
    EXPECT_EQ(curve.GetClampCache().startTime, 1.0F);
    curve.Evaluate(0.6F);
    curve.SampleClamped(1.6F);
    EXPECT_EQ(curve.GetWrapCache().startTime, 0.0F);
    EXPECT_EQ(curve.GetClampCache().startTime, 1.0F);
}

TEST(AnimationCurveEvaluate, SequentialPlaybackFindsEverySegmentBothWays)
{
    // Sixty keys 0.1 s apart, with uneven values and different slopes on each side, so that
    // reading a neighbouring segment would show in the value.
    std::vector<Keyframe> keys;
    for (int i = 0; i < 60; ++i)
        keys.push_back(Key(float(i) / 10.0F, float(i % 7), 0.5F, -0.5F));
    AnimationCurve curve = Curve(keys);
    AnimationCurve reference = Curve(keys);
    for (int step = 0; step < 590; ++step)
    {
        const float t = float(step) / 100.0F;
        // Emptying the cache before each sample forces a full search, so the reference does not
        // depend on the order of samples. The curve under test keeps its cache and must give the
        // same values.
        reference.InvalidateCache();
        EXPECT_EQ(curve.SampleClamped(t), reference.SampleClamped(t)) << t;
    }
    // The way back uses Evaluate, so the wrap cache is tested backwards after the clamp cache was
    // tested forwards. It starts at 5.9, exactly on the last key.
    for (int step = 590; step >= 0; --step)
    {
        const float t = float(step) / 100.0F;
        reference.InvalidateCache();
        EXPECT_EQ(curve.Evaluate(t), reference.Evaluate(t)) << t;
    }
}

TEST(AnimationCurve, WrapModesReadBackAsScriptNumbers)
{
    // Stored holds the internal mode and readBack the number returned to the caller. Every input
    // other than 2 and 4 in the table becomes Clamp and reads back as 8, so 0, 1 and 3 do not
    // survive a round trip.
    struct Case
    {
        int set;
        int readBack;
        InfinityMode stored;
    };
    const Case cases[] = {{0, 8, InfinityMode::Clamp},    {1, 8, InfinityMode::Clamp}, {2, 2, InfinityMode::Repeat},
                          {4, 4, InfinityMode::PingPong}, {8, 8, InfinityMode::Clamp}, {3, 8, InfinityMode::Clamp}};
    for (const Case& c : cases)
    {
        AnimationCurve curve = UnitRamp();
        // Both caches are filled first; otherwise the checks for +infinity below would pass
        // without any invalidation.
        curve.Evaluate(0.5F);
        curve.SampleClamped(0.5F);
        curve.SetPostWrapMode(c.set);
        curve.SetPreWrapMode(c.set);
        EXPECT_EQ(curve.GetPostWrapMode(), c.readBack) << c.set;
        EXPECT_EQ(curve.GetPreWrapMode(), c.readBack) << c.set;
        EXPECT_EQ(curve.GetPostInfinity(), int(c.stored)) << c.set;
        EXPECT_EQ(curve.GetWrapCache().startTime, kInf);
        EXPECT_EQ(curve.GetClampCache().startTime, kInf);
    }
}

TEST(AnimationCurveSampleClamped, VectorStepsPerComponentAndQuaternionStepsWhole)
{
    KeyframeTpl<Vector3f> a(0.0F, Vector3f(0.0F, 0.0F, 0.0F));
    KeyframeTpl<Vector3f> b(1.0F, Vector3f(1.0F, 1.0F, 1.0F));
    // Steps the x component alone: x holds the left value 0 while y and z run through the cubic to
    // 0.5.
    a.outSlope.x = kInf;
    AnimationCurveVec3 vectors;
    vectors.AddKey(a);
    vectors.AddKey(b);
    const Vector3f v = vectors.SampleClamped(0.5F);
    EXPECT_EQ(v.x, 0.0F);
    EXPECT_EQ(v.y, 0.5F);
    EXPECT_EQ(v.z, 0.5F);

    KeyframeTpl<Quaternionf> q0(0.0F, Quaternionf(0.0F, 0.0F, 0.0F, 1.0F));
    KeyframeTpl<Quaternionf> q1(1.0F, Quaternionf(1.0F, 0.0F, 0.0F, 0.0F));
    // One stepped component is enough to hold the whole quaternion, since mixing held and moving
    // components would give a value belonging to neither rotation.
    q0.outSlope.w = kInf;
    AnimationCurveQuat rotations;
    rotations.AddKey(q0);
    rotations.AddKey(q1);
    EXPECT_EQ(rotations.SampleClamped(0.5F), Quaternionf(0.0F, 0.0F, 0.0F, 1.0F));
    // Without the step the result is the plain, unnormalised cubic.
    q0.outSlope.w = 0.0F;
    AnimationCurveQuat smooth;
    smooth.AddKey(q0);
    smooth.AddKey(q1);
    // Halfway between the two keys x and w are both 0.5, a length of about 0.71, so a caller that
    // needs a rotation has to normalise it.
    EXPECT_EQ(smooth.SampleClamped(0.5F), Quaternionf(0.5F, 0.0F, 0.0F, 0.5F));
}

TEST(AnimationCurveSampleClamped, EndsAndTheLastKeyExactly)
{
    AnimationCurve curve = Curve({Key(0.0F, 2.0F), Key(1.0F, 5.0F, 3.0F, 3.0F)});
    // Exactly on the last key the value is the key's own; the slope of 3 must not carry it
    // further.
    EXPECT_EQ(curve.SampleClamped(1.0F), 5.0F);
    EXPECT_EQ(curve.SampleClamped(4.0F), 5.0F);
    EXPECT_EQ(curve.GetClampCache().endTime, kInf);
    EXPECT_EQ(curve.SampleClamped(-2.0F), 2.0F);
    // The same 1000 s window as in Evaluate: -2 - 1000 = -1002.
    EXPECT_EQ(curve.GetClampCache().startTime, -1002.0F);
    EXPECT_EQ(AnimationCurve().SampleClamped(1.0F), 0.0F);
}

TEST(AnimationCurveKeys, AddKeyRefusesAnExistingTimeAndInsertsInOrder)
{
    AnimationCurve curve = Curve({Key(0.0F, 0.0F), Key(1.0F, 1.0F), Key(2.0F, 2.0F)});
    curve.Evaluate(0.5F);
    EXPECT_EQ(curve.AddKey(Key(1.0F, 9.0F)), -1);
    EXPECT_EQ(curve.GetKey(1).value, 1.0F);
    // Even a refused key empties the cache, so a caller pays for a new search after a failed
    // insert as well.
    EXPECT_EQ(curve.GetWrapCache().startTime, kInf);
    EXPECT_EQ(curve.AddKey(Key(1.5F, 9.0F)), 2);
    EXPECT_EQ(Times(curve), (std::vector<float>{0.0F, 1.0F, 1.5F, 2.0F}));
    EXPECT_EQ(curve.AddKey(Key(-1.0F, 9.0F)), 0);
    // Two inserts have brought the three keys to five, so a key at the end gets index 5.
    EXPECT_EQ(curve.AddKey(Key(5.0F, 9.0F)), 5);
}

TEST(AnimationCurveKeys, AddSmoothedKeySmoothsTheNewKeyAndItsNeighbours)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.AddSmoothedKey(0.0F, 0.0F), 0);
    EXPECT_EQ(curve.GetKey(0).outSlope, 0.0F);
    EXPECT_EQ(curve.AddSmoothedKey(2.0F, 4.0F), 1);
    // With two keys both ends take the slope of the line between them: (4 - 0) / (2 - 0) = 2.
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0F);
    EXPECT_EQ(curve.GetKey(1).inSlope, 2.0F);
    EXPECT_EQ(curve.AddSmoothedKey(1.0F, 0.0F), 1);
    // Inner key: the mean of the slopes on its two sides (0 and 4).
    EXPECT_EQ(curve.GetKey(1).inSlope, 2.0F);
    // The neighbours are smoothed again towards the new key at (1, 0): 0 / 1 = 0 on the left and 4
    // / 1 = 4 on the right.
    EXPECT_EQ(curve.GetKey(0).outSlope, 0.0F);
    EXPECT_EQ(curve.GetKey(2).inSlope, 4.0F);
    EXPECT_EQ(curve.AddSmoothedKey(1.0F, 3.0F), -1);
}

TEST(AnimationCurveKeys, MoveKeyOfTheMiddleKey)
{
    // Moves the key at 1 to the time in to; result is the index returned and times what remains. A
    // target almost on a neighbour leaves the time at 1, a target exactly on one removes the key
    // and returns -1, and a target beyond one puts the key in its new place in the order.
    struct Case
    {
        float to;
        int result;
        std::vector<float> times;
    };
    const Case cases[] = {
        {1.5F, 1, {0.0F, 1.5F, 2.0F}}, {1.999995F, 1, {0.0F, 1.0F, 2.0F}}, {0.000005F, 1, {0.0F, 1.0F, 2.0F}},
        {2.0F, -1, {0.0F, 2.0F}},      {3.0F, 2, {0.0F, 2.0F, 3.0F}},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = Curve({Key(0.0F, 0.0F), Key(1.0F, 1.0F), Key(2.0F, 2.0F)});
        EXPECT_EQ(curve.MoveKey(1, Key(c.to, 5.0F)), c.result) << c.to;
        EXPECT_EQ(Times(curve), c.times) << c.to;
    }
    AnimationCurve curve = UnitRamp();
    // An index outside the keys returns -1 and leaves the curve as it was, unlike the -1 above,
    // where the moved key is lost.
    EXPECT_EQ(curve.MoveKey(2, Key(0.5F, 0.0F)), -1);
    EXPECT_EQ(curve.MoveKey(-1, Key(0.5F, 0.0F)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
}

TEST(AnimationCurveKeys, EraseKeysAndSegmentIndexAt)
{
    AnimationCurve curve = Curve({Key(0.0F, 0.0F), Key(1.0F, 1.0F), Key(2.0F, 2.0F), Key(3.0F, 3.0F)});
    // A segment excludes its left key and includes its right one, so 1.0 belongs to segment 0.
    // Times at or beyond the outer keys, and NaN, belong to none and give -1.
    EXPECT_EQ(curve.SegmentIndexAt(0.0F), -1);
    EXPECT_EQ(curve.SegmentIndexAt(0.5F), 0);
    EXPECT_EQ(curve.SegmentIndexAt(1.0F), 0);
    EXPECT_EQ(curve.SegmentIndexAt(2.5F), 2);
    EXPECT_EQ(curve.SegmentIndexAt(3.0F), -1);
    EXPECT_EQ(curve.SegmentIndexAt(kNaN), -1);
    // The range is half-open: indices 1 and 2 go, and the result is the number erased. A range
    // that leaves the array erases nothing.
    EXPECT_EQ(curve.EraseKeys(1, 3), 2);
    EXPECT_EQ(Times(curve), (std::vector<float>{0.0F, 3.0F}));
    EXPECT_EQ(curve.EraseKeys(-5, 50), 0);
}

TEST(AnimationCurveKeys, SmoothTangentsEndsAreUnguarded)
{
    AnimationCurve curve = Curve({Key(0.0F, 0.0F), Key(1.0F, 2.0F), Key(3.0F, 0.0F)});
    // The first key has a single side to look at: (2 - 0) / (1 - 0) = 2. The last one gets (0 - 2)
    // / (3 - 1) = -1.
    curve.SmoothTangents(0, 0.0F);
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0F);
    curve.SmoothTangents(2, 0.0F);
    EXPECT_EQ(curve.GetKey(2).inSlope, -1.0F);
    // The second argument weighs the two sides: 1 takes the slope on the left, 2, and -1 the slope
    // on the right, -1. At 0 it is their mean.
    curve.SmoothTangents(1, 1.0F);
    EXPECT_EQ(curve.GetKey(1).outSlope, 2.0F);
    curve.SmoothTangents(1, -1.0F);
    EXPECT_EQ(curve.GetKey(1).outSlope, -1.0F);

    // Equal times make the end keys divide by zero: 2 / 0 gives infinity for the first and 0 / 0
    // gives NaN for the last.
    AnimationCurve equal = Curve({Key(1.0F, 0.0F), Key(1.0F, 2.0F), Key(1.0F, 2.0F)});
    equal.SmoothTangents(0, 0.0F);
    EXPECT_EQ(equal.GetKey(0).outSlope, kInf);
    equal.SmoothTangents(2, 0.0F);
    EXPECT_TRUE(std::isnan(equal.GetKey(2).outSlope));
    // Inner keys divide through DivideOrZero.
    equal.SmoothTangents(1, 0.0F);
    EXPECT_EQ(equal.GetKey(1).outSlope, 0.0F);
}

TEST(AnimationCurveKeys, KeyAtTimeInterpolatesAndMarksSteepAndSteppedSlopes)
{
    AnimationCurve curve = Curve({Key(0.0F, 0.0F, 0.0F, 1.0F), Key(1.0F, 1.0F, 1.0F, 0.0F)});
    const Keyframe middle = curve.KeyAtTime(0.5F);
    EXPECT_EQ(middle.time, 0.5F);
    EXPECT_FLOAT_EQ(middle.value, 0.5F);
    EXPECT_FLOAT_EQ(middle.inSlope, 1.0F);
    EXPECT_EQ(middle.inSlope, middle.outSlope);

    // The cubic's slope halfway is 1.5 / 1e-7, about 15 million, yet the key reports 5729578.
    // Callers thus get a finite marker value for very steep slopes.
    const Keyframe steep = AnimationCurve::InterpolateKey(Key(0.0F, 0.0F), Key(1e-7F, 1.0F), 0.5e-7F);
    EXPECT_EQ(steep.inSlope, 5729578.0F);

    KeyframeTpl<Vector3f> a(0.0F, Vector3f(0.0F, 0.0F, 0.0F));
    KeyframeTpl<Vector3f> b(1.0F, Vector3f(1.0F, 1.0F, 1.0F));
    // Makes z a step. The new key must keep the infinite slope as well as the held value 0, or
    // inserting it would turn the step into a ramp.
    b.inSlope.z = kInf;
    const KeyframeTpl<Vector3f> v = AnimationCurveVec3::InterpolateKey(a, b, 0.5F);
    EXPECT_EQ(v.value.z, 0.0F);
    EXPECT_EQ(v.outSlope.z, kInf);
    EXPECT_EQ(v.value.x, 0.5F);

    // Past an end: the end key moved to t, slopes zero.
    const Keyframe beyond =
        AnimationCurve::InterpolateKey(Key(0.0F, 0.0F, 3.0F, 3.0F), Key(1.0F, 4.0F, 3.0F, 3.0F), 2.0F);
    EXPECT_EQ(beyond.time, 2.0F);
    EXPECT_EQ(beyond.value, 4.0F);
    EXPECT_EQ(beyond.outSlope, 0.0F);
}

TEST(AnimationCurveKeys, CropToFramesAtRateTen)
{
    struct Case
    {
        int start;
        int end;
        bool result;
        std::vector<float> times;
    };
    // At rate 10, frames 5 to 25 are 0.5 s to 2.5 s. The result has a key on each edge, shifted to
    // 0 and 2. Frames 40 to 50 lie past the last key at 3 s and leave no keys. In the last row the
    // start is clamped to 0 s, but shifting by -10 frames adds 1 s, giving 1.0 and 2.5.
    const Case cases[] = {
        {5, 25, true, {0.0F, 2.0F}},
        {10, 20, true, {0.0F, 1.0F}},
        {40, 50, false, {}},
        // Shifted by the requested start frame, not the clamped one.
        {-10, 15, true, {1.0F, 2.5F}},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = Curve({Key(0.0F, 0.0F, 1.0F, 1.0F), Key(1.0F, 1.0F, 1.0F, 1.0F),
                                      Key(2.0F, 2.0F, 1.0F, 1.0F), Key(3.0F, 3.0F, 1.0F, 1.0F)});
        // Fills the cache so the check in the loop proves that cropping empties it, even when no
        // keys remain.
        curve.Evaluate(0.5F);
        EXPECT_EQ(curve.CropToFrames(c.start, c.end, 10.0F), c.result) << c.start;
        EXPECT_EQ(Times(curve), c.times) << c.start;
        EXPECT_EQ(curve.GetWrapCache().startTime, kInf);
    }
    AnimationCurve curve = Curve({Key(0.0F, 0.0F, 1.0F, 1.0F), Key(1.0F, 1.0F, 1.0F, 1.0F), Key(2.0F, 2.0F, 1.0F, 1.0F),
                                  Key(3.0F, 3.0F, 1.0F, 1.0F)});
    ASSERT_TRUE(curve.CropToFrames(5, 25, 10.0F));
    // The edge keys take the values the curve had there. All keys lie on the line value = time, so
    // 0.5 s and 2.5 s give 0.5 and 2.5.
    EXPECT_FLOAT_EQ(curve.GetKey(0).value, 0.5F);
    EXPECT_FLOAT_EQ(curve.GetKey(1).value, 2.5F);
    AnimationCurve one = Curve({Key(0.0F, 0.0F)});
    // One key is not enough for a crop: the call fails and clears the curve, although frame 0 lies
    // inside the window.
    EXPECT_FALSE(one.CropToFrames(0, 10, 10.0F));
    EXPECT_EQ(one.GetKeyCount(), 0);
}

TEST(AnimationCurveKeys, AppendLoopKeyAndAlignLastKeyHemisphere)
{
    AnimationCurve curve = Curve({Key(0.0F, 1.0F, 0.0F, 2.0F), Key(1.0F, 3.0F)});
    // Frame 20 at rate 10 is 2.0 s. The new key repeats the first key's value, 1, so that the loop
    // closes without a jump.
    curve.AppendLoopKey(20, 10.0F);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(2).time, 2.0F);
    EXPECT_EQ(curve.GetKey(2).value, 1.0F);
    // Looped smoothing: key 0 looks back at the key before the last (3 at 1),
    // the last key forward at key 1.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 0.5F * DivideOrZero(1.0F - 3.0F, 0.0F - 1.0F) + 0.5F * 2.0F);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, 0.5F * DivideOrZero(1.0F - 3.0F, 1.0F) + 0.5F * DivideOrZero(2.0F, -1.0F));
    // The last key already sits at the loop time, so a second call adds nothing.
    curve.AppendLoopKey(20, 10.0F);
    EXPECT_EQ(curve.GetKeyCount(), 3);

    AnimationCurveQuat rotations;
    rotations.AddKey(KeyframeTpl<Quaternionf>(0.0F, Quaternionf(0.0F, 0.0F, 0.0F, 1.0F)));
    // The dot product with the first key is -0.8. A quaternion and its negative are the same
    // rotation, so flipping the last key changes no pose but keeps interpolation on the short way
    // round.
    rotations.AddKey(KeyframeTpl<Quaternionf>(1.0F, Quaternionf(0.0F, 0.6F, 0.0F, -0.8F)));
    rotations.AlignLastKeyHemisphere();
    EXPECT_EQ(rotations.GetKey(1).value, Quaternionf(-0.0F, -0.6F, -0.0F, 0.8F));
    // After the flip the dot product is +0.8, so calling it again must leave the key alone.
    rotations.AlignLastKeyHemisphere();
    EXPECT_EQ(rotations.GetKey(1).value, Quaternionf(-0.0F, -0.6F, -0.0F, 0.8F));
}

TEST(AnimationCurveHelpers, RepeatFramesAndHermite)
{
    EXPECT_EQ(Repeat(-0.25F, 1.0F), 0.75F);
    // The second period runs backwards, so 1.25 comes out as 2 - 1.25 = 0.75.
    EXPECT_EQ(MirrorRepeat(1.25F, 1.0F), 0.75F);
    struct FrameCase
    {
        float x;
        int frame;
    };
    // Halves round upwards, also below zero: -0.5 gives 0 and -1.5 gives -1. Values outside the
    // int range stop at its limits, and NaN gives 0. The last entry is the largest float below
    // 2^31 and must pass unchanged, not be caught by the limit.
    const FrameCase frames[] = {
        {0.5F, 1},
        {-0.5F, 0},
        {-1.5F, -1},
        {2.4F, 2},
        {-2.6F, -3},
        {1e30F, 2147483647},
        {-1e30F, -2147483647 - 1},
        {kNaN, 0},
        {kInf, 2147483647},
        {2147483520.0F, 2147483520},
    };
    for (const FrameCase& c : frames)
        EXPECT_EQ(NearestFrame(c.x), c.frame) << c.x;
    EXPECT_EQ(FrameToTime(25, 10.0F), 2.5F);
    // A divisor this close to zero counts as zero. The next check shows that the test goes by size
    // and not by sign, since -0.5 divides normally.
    EXPECT_EQ(DivideOrZero(1.0F, 0.00001F), 0.0F);
    EXPECT_EQ(DivideOrZero(1.0F, -0.5F), -2.0F);
    // The arguments after the time are left value, left slope, right slope, right value. Swapping
    // the last two would still compile, and these end points would catch it.
    EXPECT_EQ(HermiteValue(0.0F, 3.0F, 1.0F, 1.0F, 5.0F), 3.0F);
    EXPECT_EQ(HermiteValue(1.0F, 3.0F, 1.0F, 1.0F, 5.0F), 5.0F);
    EXPECT_EQ(HermiteSlope(0.0F, 3.0F, 1.5F, 7.0F, 5.0F), 1.5F);
    EXPECT_EQ(HermiteSlope(1.0F, 3.0F, 1.5F, 7.0F, 5.0F), 7.0F);
}

// Compares no sampled values, since such keys have no meaningful ones. What counts is that each
// call returns and that the cached index stays within the keys.
TEST(AnimationCurveHostile, UnsortedEqualAndNonFiniteKeysStayInsideTheArray)
{
    const std::vector<std::vector<Keyframe>> arrays = {
        {Key(3.0F, 1.0F), Key(1.0F, 2.0F), Key(2.0F, 3.0F), Key(0.0F, 4.0F)},
        {Key(1.0F, 1.0F), Key(1.0F, 2.0F), Key(1.0F, 3.0F)},
        {Key(kNaN, 1.0F), Key(0.0F, 2.0F, kNaN, kInf), Key(kNaN, 3.0F)},
        {Key(-kInf, 1.0F, kInf, -kInf), Key(0.0F, 2.0F), Key(kInf, 3.0F)},
        {Key(5.0F, 1.0F), Key(-1e30F, 2.0F), Key(1e30F, 3.0F), Key(-5.0F, 0.0F)},
    };
    // Covers times far outside the keys, on them and between them, as well as NaN and both
    // infinities.
    const float times[] = {-1e31F, -2000.0F, -1.0F, 0.0F, 0.5F, 1.0F, 1.5F, 2.5F, 3.0F, 7.0F, 1e31F, kNaN, kInf, -kInf};
    for (const std::vector<Keyframe>& keys : arrays)
    {
        for (int mode : {kWrapModeClamp, kWrapModeRepeat, kWrapModePingPong})
        {
            AnimationCurve curve = Curve(keys);
            curve.SetPreWrapMode(mode);
            curve.SetPostWrapMode(mode);
            for (float t : times)
            {
                curve.Evaluate(t);
                curve.SampleClamped(t);
                curve.KeyAtTime(t);
                // The index is used to read a key, so it has to be valid after every sample,
                // whatever comparisons with NaN did to the search.
                ASSERT_GE(curve.GetWrapCache().index, 0);
                ASSERT_LT(curve.GetWrapCache().index, curve.GetKeyCount());
            }
        }
        for (int start : {-2147483647 - 1, -10, 0, 5, 25, 2147483647})
        {
            AnimationCurve cropped = Curve(keys);
            // Halving before adding 30 keeps the end frame within int, even for the largest and
            // smallest start. It also gives windows whose end lies before their start.
            cropped.CropToFrames(start, start / 2 + 30, 10.0F);
            cropped.AppendLoopKey(start, 30.0F);
            cropped.MoveKey(0, Key(1.0F, 1.0F));
            // If cropping has removed all keys and none was added since, the index is -1, which
            // SmoothTangents has to tolerate.
            cropped.SmoothTangents(cropped.GetKeyCount() - 1, 0.5F);
            cropped.Evaluate(0.5F);
        }
    }
}
} // namespace
