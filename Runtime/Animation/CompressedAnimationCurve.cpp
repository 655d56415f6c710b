/*
 * Converts a rotation curve to its packed stored form and back. Packing turns key times into
 * deltas of whole hundredths, hands the rotations to the quaternion packer and lays all slopes in
 * one float array; unpacking checks the record first, then sums the deltas again. Both directions
 * share a slope layout that must change together: the in slopes of all keys come first, and the
 * out slopes follow as a second block when some key's differ.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kSlopeBits = 6;

// Hundredths of a second from a non-negative offset, truncated in single
// precision; NaN gives 0 and values past the 32-bit range saturate.
UInt32 TimeCode(float offset)
{
    const float hundredths = offset * 100.0F;
    if (!(hundredths > 0.0F))
        return 0;
    if (hundredths >= 4294967296.0F)
        return 0xFFFFFFFFu;
    return UInt32(hundredths);
}

void AppendComponents(std::vector<float>& out, const Quaternionf& value)
{
    out.push_back(value.x);
    out.push_back(value.y);
    out.push_back(value.z);
    out.push_back(value.w);
}

Quaternionf QuaternionAt(const float* values)
{
    return Quaternionf(values[0], values[1], values[2], values[3]);
}
} // namespace

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& record)
{
    const AnimationCurveQuat::KeyframeContainer& keys = record.curve.GetKeys();
    const int count = int(keys.size());

    // Starting from 0 leaves a curve that begins late where it is: keys at 0.5 and 0.75 become
    // codes 50 and 75, deltas 50 and 25, while keys at -0.5 and 0.25 become codes 0 and 75.
    float base = 0.0F;
    for (const KeyframeTpl<Quaternionf>& key : keys)
        base = std::min(base, key.time);
    std::vector<UInt32> deltas(keys.size());
    UInt32 previous = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const UInt32 code = TimeCode(keys[i].time - base);
        // Unsigned arithmetic: a code lower than the one before wraps modulo 2^32, and the equally
        // unsigned sum in DecompressQuatCurve brings it back.
        deltas[i] = code - previous;
        previous = code;
    }
    // The width is the exact bit count of the largest delta; a float
    // logarithm would give one bit too few for some deltas from 2^24 on.
    m_Times.PackInts(deltas.data(), count);

    std::vector<Quaternionf> values(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        values[i] = keys[i].value;
    m_Values.PackQuats(values.data(), count);

    // One differing component in one key is enough to store both blocks; a NaN slope compares
    // unequal even to itself and has the same effect.
    bool slopesAgree = true;
    for (const KeyframeTpl<Quaternionf>& key : keys)
        slopesAgree = slopesAgree && key.inSlope.x == key.outSlope.x && key.inSlope.y == key.outSlope.y &&
                      key.inSlope.z == key.outSlope.z && key.inSlope.w == key.outSlope.w;
    std::vector<float> slopes;
    slopes.reserve(keys.size() * (slopesAgree ? 4 : 8));
    for (const KeyframeTpl<Quaternionf>& key : keys)
        AppendComponents(slopes, key.inSlope);
    if (!slopesAgree)
        for (const KeyframeTpl<Quaternionf>& key : keys)
            AppendComponents(slopes, key.outSlope);
    m_Slopes.PackFloats(slopes.data(), 1, int(sizeof(float)), int(slopes.size()), kSlopeBits, false);

    m_PreInfinity = record.curve.GetPreInfinity();
    m_PostInfinity = record.curve.GetPostInfinity();
    m_Path = record.path;
}

bool CompressedAnimationCurve::IsConsistent() const
{
    // Widened to 64 bits so that 8 * count cannot wrap and match a wrong slope count.
    const std::uint64_t count = m_Times.m_NumItems;
    const std::uint64_t slopes = m_Slopes.m_NumItems;
    return m_Times.HoldsItems(count) && m_Values.HoldsItems() && m_Slopes.HoldsItems(slopes) &&
           m_Values.m_NumItems == count && (slopes == 4 * count || slopes == 8 * count);
}

bool CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& record) const
{
    record.path = m_Path;
    if (!IsConsistent())
    {
        record.curve.Assign(nullptr, nullptr);
        record.curve.SetPreInfinity(int(InfinityMode::Clamp));
        record.curve.SetPostInfinity(int(InfinityMode::Clamp));
        return false;
    }
    // The quaternions hold 4 bytes each, so n is bounded by the bytes read.
    const std::size_t count = m_Times.m_NumItems;
    std::vector<UInt32> deltas(count);
    m_Times.UnpackInts(deltas.data());
    std::vector<Quaternionf> values(count);
    m_Values.UnpackQuats(values.data());
    std::vector<float> slopes(8 * count);
    m_Slopes.UnpackFloats(slopes.data(), 1, int(sizeof(float)), 0, -1);
    const bool separateOutSlopes = std::uint64_t(m_Slopes.m_NumItems) == 8 * std::uint64_t(count);

    std::vector<KeyframeTpl<Quaternionf>> keys(count);
    // Summing whole codes and scaling once per key keeps rounding from building up: deltas 50 and
    // 25 give 0.5 and 0.75 seconds.
    UInt32 sum = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        sum += deltas[i];
        keys[i].time = float(double(sum) * 0.01);
        keys[i].value = values[i];
        keys[i].inSlope = QuaternionAt(&slopes[4 * i]);
        // With 3 keys and 24 slopes, key 1 reads its out slope from float 16; with 12 slopes it
        // reuses the in slope at float 4.
        keys[i].outSlope = QuaternionAt(&slopes[separateOutSlopes ? 4 * (count + i) : 4 * i]);
    }
    record.curve.Assign(keys.data(), keys.data() + count);
    record.curve.SetPreInfinity(m_PreInfinity);
    record.curve.SetPostInfinity(m_PostInfinity);
    return true;
}
