/*
 * Evaluates and edits keyframed curves by turning a pair of neighbouring keys into a cubic. A
 * lookup first asks a one-segment cache; on a miss it clamps or wraps the time, searches for the
 * key pair starting from the cache's old index and, except for mirrored times, stores the new
 * segment for the next call. Edits in place first copy keys that the array does not own, and
 * invalidate both caches, because a lookup would otherwise answer from the old segment. Cropping,
 * looping and tangent smoothing are built from the same searches and edits.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Besides marking stepped slopes, it is the open end of a cached segment after the last key and
// gives the inverted range of an empty curve.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Segments shorter than this are computed as if this long.
constexpr float kMinimumSegmentLength = 0.0001F;
// Time step below which an interpolated key takes kSteepSlope.
constexpr float kSteepSegmentLength = 1.7453293e-7F;
constexpr float kSteepSlope = 5729578.0F;
// How far before the first key a clamped constant segment reaches.
constexpr float kPreClampWindow = 1000.0F;
// A moved key this close to a remaining key keeps its old time.
constexpr float kMoveKeySnap = 0.00001F;

template <class T> using Traits = CurveValueTraits<T>;

// Whether the segment lhs..rhs holds lhs's value in component k (its own
// component for Vector3f; all four together for Quaternionf). Only +infinity
// marks a step.
template <class T> bool IsSteppedComponent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int k)
{
    // Holding some components of a quaternion while others move would give a mix of both
    // rotations, so one infinite component steps all four and k is ignored. A Vector3f can step in
    // x while y and z still follow their cubics.
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        for (int c = 0; c < Traits<T>::kComponents; ++c)
        {
            if (Traits<T>::At(lhs.outSlope, c) == kInfinity || Traits<T>::At(rhs.inSlope, c) == kInfinity)
                return true;
        }
        return false;
    }
    else
        return Traits<T>::At(lhs.outSlope, k) == kInfinity || Traits<T>::At(rhs.inSlope, k) == kInfinity;
}

template <class T> T ZeroValue()
{
    return Traits<T>::Zero();
}
} // namespace

// The mapping loses detail: default, clamp and clamp-forever all become Clamp, so a curve set to
// wrap mode 1 reports 8 when it is read back.
InfinityMode WrapModeToInfinityMode(int wrapMode)
{
    if (wrapMode == kWrapModeRepeat)
        return InfinityMode::Repeat;
    if (wrapMode == kWrapModePingPong)
        return InfinityMode::PingPong;
    return InfinityMode::Clamp;
}

int InfinityModeToWrapMode(int infinityMode)
{
    if (infinityMode == int(InfinityMode::Repeat))
        return kWrapModeRepeat;
    if (infinityMode == int(InfinityMode::PingPong))
        return kWrapModePingPong;
    return kWrapModeClampForever;
}

float HermiteValue(float s, float p0, float m0, float m1, float p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0F * s3 - 3.0F * s2 + 1.0F) * p0 + (s3 - 2.0F * s2 + s) * m0 + (s3 - s2) * m1 +
           (-2.0F * s3 + 3.0F * s2) * p1;
}

// The derivative of HermiteValue by s, not by time: a caller that wants value units per second
// divides it by the segment length, as InterpolateKey does.
float HermiteSlope(float s, float p0, float m0, float m1, float p1)
{
    const float s2 = s * s;
    return (6.0F * s2 - 6.0F * s) * p0 + (3.0F * s2 - 4.0F * s + 1.0F) * m0 + (3.0F * s2 - 2.0F * s) * m1 +
           (-6.0F * s2 + 6.0F * s) * p1;
}

// The comparison is written so that a NaN divisor also gives 0. The smoothing functions rely on
// this for neighbouring keys at almost the same time, which then add a flat slope instead of a
// huge one.
float DivideOrZero(float a, float b)
{
    return std::fabs(b) > 0.00001F ? a / b : 0.0F;
}

// The frame number is exact as a float up to 2^24; beyond that neighbouring frames can share one
// time. The rate must not be 0.
float FrameToTime(int frame, float rate)
{
    return float(frame) / rate;
}

int NearestFrame(float x)
{
    // Adding a half and flooring takes 2.5 to 3 and -2.5 to -2. The checks below must come before
    // the cast, since converting NaN or an out-of-range float to int is undefined.
    const float rounded = std::floor(x + 0.5F);
    if (std::isnan(rounded))
        return 0;
    // 2^31 is exact in float; every float below it converts.
    if (rounded >= 2147483648.0F)
        return std::numeric_limits<int>::max();
    // The comparison is strict because -2^31 itself is exact in float and fits an int.
    if (rounded < -2147483648.0F)
        return std::numeric_limits<int>::min();
    return int(rounded);
}

// Coefficients and search ---------------------------------------------------------

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(const Keyframe& lhs, const Keyframe& rhs, T coefficients[4])
{
    // The lower bound keeps the divisions below finite for keys at equal times, and also for
    // unsorted keys, where the difference is negative.
    float dx = rhs.time - lhs.time;
    if (dx < kMinimumSegmentLength)
        dx = kMinimumSegmentLength;
    // Holds 1 / dx², not a length; one more division by dx gives the 1 / dx³ that the cubic term
    // needs.
    const float length = 1.0F / (dx * dx);
    for (int k = 0; k < Traits<T>::kComponents; ++k)
    {
        const float value = Traits<T>::At(lhs.value, k);
        // With the three upper coefficients at zero the cubic returns lhs's value throughout the
        // segment. This must come before the general formula, where an infinite slope would turn
        // the coefficients into infinities or NaN.
        if (IsSteppedComponent(lhs, rhs, k))
        {
            Traits<T>::At(coefficients[0], k) = 0.0F;
            Traits<T>::At(coefficients[1], k) = 0.0F;
            Traits<T>::At(coefficients[2], k) = 0.0F;
            Traits<T>::At(coefficients[3], k) = value;
            continue;
        }
        const float dy = Traits<T>::At(rhs.value, k) - value;
        const float m1 = Traits<T>::At(lhs.outSlope, k);
        const float m2 = Traits<T>::At(rhs.inSlope, k);
        const float d1 = m1 * dx;
        const float d2 = m2 * dx;
        // This is the Hermite form rewritten for u in seconds, so that evaluation needs no
        // division. For values 0 to 4 over 2 seconds with flat slopes, dy = 4 gives a = -8 / 8 =
        // -1 and b = 12 / 4 = 3; at u = 2 the cubic is -8 + 12 = 4, the right key's value.
        Traits<T>::At(coefficients[0], k) = (d1 + d2 - dy - dy) * length / dx;
        Traits<T>::At(coefficients[1], k) = (dy + dy + dy - d1 - d1 - d2) * length;
        Traits<T>::At(coefficients[2], k) = m1;
        Traits<T>::At(coefficients[3], k) = value;
    }
}

// A key exactly at t is itself the result, while the bisection in FindSegment steps past it. For
// times 0, 1, 3 and t = 1 this gives 1; a NaN time gives 0.
template <class T> int AnimationCurveTpl<T>::FirstKeyNotBefore(float t) const
{
    int first = 0;
    int count = int(m_Curve.size());
    while (count > 0)
    {
        const int half = count / 2;
        if (m_Curve[first + half].time < t)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return first;
}

// Needs at least one key. For sorted keys a time exactly on a key belongs to the segment that
// starts there, and a time at or after the last key gives lhs == rhs == n - 1, a segment of zero
// length that callers must cope with.
template <class T> void AnimationCurveTpl<T>::FindSegment(float t, const Cache& cache, int& lhs, int& rhs) const
{
    const int n = int(m_Curve.size());
    const int i = cache.index;
    // The hint of another key array (or -1) goes straight to the bisection.
    if (i >= 0 && i < n)
    {
        if (m_Curve[i].time < t)
        {
            // Playback usually moves forward a little, so the hinted segment and the two after it
            // are tried first. With hint 4 and t between keys 5 and 6, j = 1 fails and j = 2 finds
            // key 6, giving the segment 5..6.
            for (int j = 1; j <= 3; ++j)
            {
                const int k = i + j;
                if (k < n && t < m_Curve[k].time)
                {
                    lhs = k - 1;
                    rhs = std::min(k, n - 1);
                    return;
                }
            }
        }
        else
        {
            // Looks back from the hinted key itself, which matches when t is exactly its time, to
            // the two segments before it.
            for (int j = 0; j <= 2; ++j)
            {
                const int k = i - j;
                if (k >= 0 && t >= m_Curve[k].time)
                {
                    lhs = k;
                    rhs = std::min(k + 1, n - 1);
                    return;
                }
            }
        }
    }
    // The first key whose time is greater than t.
    int first = 0;
    int count = n;
    while (count > 0)
    {
        const int half = count / 2;
        if (t < m_Curve[first + half].time)
            count = half;
        else
        {
            first += half + 1;
            count -= half + 1;
        }
    }
    // Sorted keys never give 0 here for a time inside the range; unsorted
    // keys and rounded wrap times may, and still get a segment of the array.
    lhs = std::max(first - 1, 0);
    rhs = std::min(first, n - 1);
}

// The coefficients count time from startTime, so shifting both ends by timeOffset places the same
// cubic in another repetition without changing it. The cache's index is overwritten here, so
// FindSegment has to read it as a hint beforehand.
template <class T> void AnimationCurveTpl<T>::BuildSegmentCache(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    cache.index = lhs;
    cache.startTime = m_Curve[lhs].time + timeOffset;
    cache.endTime = m_Curve[rhs].time + timeOffset;
    CalculateCacheData(m_Curve[lhs], m_Curve[rhs], cache.coefficients);
}

// Evaluation -------------------------------------------------------------------------

namespace
{
// Zero upper coefficients make the cubic return value for every finite distance from start, so
// clamped times outside the keys take the same fast path as real segments.
template <class T>
void SetConstantSegment(CurveSegmentCacheTpl<T>& cache, int index, float start, float end, const T& value)
{
    cache.index = index;
    cache.startTime = start;
    cache.endTime = end;
    cache.coefficients[0] = ZeroValue<T>();
    cache.coefficients[1] = ZeroValue<T>();
    cache.coefficients[2] = ZeroValue<T>();
    cache.coefficients[3] = value;
}
} // namespace

template <class T> T AnimationCurveTpl<T>::Evaluate(float t) requires std::is_same_v<T, float>
{
    // The cache is asked before the key count is even looked at. A stale segment would therefore
    // answer for a changed or emptied curve, which is why every change of keys or modes has to
    // invalidate it.
    if (wrapCache.Contains(t))
        return wrapCache.Evaluate(t);

    const int n = int(m_Curve.size());
    if (n == 0)
        return ZeroValue<T>();
    // Returning here also keeps a zero-length range away from the wrapping below.
    if (n == 1)
        return m_Curve[0].value;

    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    // A time exactly on the last key counts as past the end here, so that the interior branch can
    // use t < last and always has a segment with a right key when the keys are sorted.
    if (t >= last && m_PostInfinity == int(InfinityMode::Clamp))
    {
        SetConstantSegment(wrapCache, n - 1, last, kInfinity, m_Curve[n - 1].value);
        return m_Curve[n - 1].value;
    }
    if (t < first && m_PreInfinity == int(InfinityMode::Clamp))
    {
        // The window starts relative to t, not to the first key: with the first key at 0 and t =
        // -5 the cache covers -1005 to 0. An earlier time misses and moves the window.
        SetConstantSegment(wrapCache, 0, t - kPreClampWindow, first, m_Curve[0].value);
        return m_Curve[0].value;
    }
    int lhs = 0;
    int rhs = 0;
    if (t >= first && t < last)
    {
        FindSegment(t, wrapCache, lhs, rhs);
        BuildSegmentCache(wrapCache, lhs, rhs, 0.0F);
        return wrapCache.Evaluate(t);
    }
    const int mode = t < first ? m_PreInfinity : m_PostInfinity;
    if (mode == int(InfinityMode::Repeat))
    {
        // The cache covers the copy of the segment in the repetition that holds t.
        const float wrapped = first + Repeat(t - first, last - first);
        FindSegment(wrapped, wrapCache, lhs, rhs);
        BuildSegmentCache(wrapCache, lhs, rhs, t - wrapped);
        return wrapCache.Evaluate(t);
    }
    // Mirrored passes run backwards in time, which a cached cubic shifted by an offset cannot
    // express, so they are computed anew on each call. A NaN time under Clamp also arrives here
    // and ends up with the last key's value.
    return EvaluateUncached(t);
}

// Needs at least one key. Times on the end keys stay as they are, and a stored mode that is
// neither Clamp nor PingPong is treated as Repeat.
template <class T> float AnimationCurveTpl<T>::WrapIntoRange(float t) const
{
    const float first = m_Curve[0].time;
    const float last = m_Curve[m_Curve.size() - 1].time;
    int mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;
    if (mode == int(InfinityMode::Clamp))
        return t < first ? first : last;
    if (mode == int(InfinityMode::PingPong))
        return first + MirrorRepeat(t - first, last - first);
    return first + Repeat(t - first, last - first);
}

// Uses the wrap cache's index as a search hint but leaves the cache unchanged.
template <class T> T AnimationCurveTpl<T>::EvaluateUncached(float t) const
{
    const float wrapped = WrapIntoRange(t);
    int lhsIndex = 0;
    int rhsIndex = 0;
    FindSegment(wrapped, wrapCache, lhsIndex, rhsIndex);
    const Keyframe& lhs = m_Curve[lhsIndex];
    const Keyframe& rhs = m_Curve[rhsIndex];
    const float dx = rhs.time - lhs.time;
    T result;
    for (int k = 0; k < Traits<T>::kComponents; ++k)
    {
        if (IsSteppedComponent(lhs, rhs, k))
        {
            Traits<T>::At(result, k) = Traits<T>::At(lhs.value, k);
            continue;
        }
        float s = 0.0F;
        float m0 = 0.0F;
        float m1 = 0.0F;
        // A wrapped time equal to the last key's gives the same key on both sides. Leaving s and
        // the slopes at 0 then returns that key's value instead of dividing by zero.
        if (dx != 0.0F)
        {
            s = (wrapped - lhs.time) / dx;
            m0 = Traits<T>::At(lhs.outSlope, k) * dx;
            m1 = Traits<T>::At(rhs.inSlope, k) * dx;
        }
        Traits<T>::At(result, k) = HermiteValue(s, Traits<T>::At(lhs.value, k), m0, m1, Traits<T>::At(rhs.value, k));
    }
    return result;
}

// Ignores the infinity modes and so needs a cache of its own: the wrap cache may hold a repeated
// segment for times that have to be held here.
template <class T> T AnimationCurveTpl<T>::SampleClamped(float t)
{
    if (clampCache.Contains(t))
        return clampCache.Evaluate(t);

    const int n = int(m_Curve.size());
    if (n == 0)
        return ZeroValue<T>();
    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    if (t > last)
    {
        SetConstantSegment(clampCache, n - 1, last, kInfinity, m_Curve[n - 1].value);
        return m_Curve[n - 1].value;
    }
    if (t < first)
    {
        SetConstantSegment(clampCache, 0, t - kPreClampWindow, first, m_Curve[0].value);
        return m_Curve[0].value;
    }
    int lhs = 0;
    int rhs = 0;
    // A time exactly on the last key gives a segment that starts and ends there. Its cubic is
    // taken at u = 0 and returns the key's value, but the cached span is empty, so the next call
    // searches again.
    FindSegment(t, clampCache, lhs, rhs);
    BuildSegmentCache(clampCache, lhs, rhs, 0.0F);
    return clampCache.Evaluate(t);
}

template <class T> std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve[m_Curve.size() - 1].time};
}

// Key operations ------------------------------------------------------------------

template <class T> void AnimationCurveTpl<T>::MakeKeysOwned()
{
    if (m_Curve.owns_data())
        return;
    KeyframeContainer owned(m_Curve.get_memory_label());
    owned.assign(m_Curve.begin(), m_Curve.end());
    m_Curve = std::move(owned);
}

template <class T> void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    MakeKeysOwned();
    m_Curve.assign(first, last);
    InvalidateCache();
}

template <class T> int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    const int position = FirstKeyNotBefore(key.time);
    const int n = int(m_Curve.size());
    // The negated comparison refuses an equal time and, in a curve that has keys, a NaN time as
    // well, which would break the strict time order.
    if (position < n && !(m_Curve[position].time > key.time))
        return -1;
    // The argument may refer to a key of this same array, for instance one from GetKey, so it is
    // copied before the storage can move or shift.
    const Keyframe copy = key;
    MakeKeysOwned();
    m_Curve.resize_uninitialized(m_Curve.size() + 1, true);
    Keyframe* keys = m_Curve.data();
    // Shifts the later keys up by one, with n still the old count. Adding time 2 to keys at 0, 1,
    // 3 gives position 2 and moves one key.
    memmove(static_cast<void*>(keys + position + 1), keys + position, sizeof(Keyframe) * size_t(n - position));
    keys[position] = copy;
    return position;
}

template <class T>
int AnimationCurveTpl<T>::AddSmoothedKey(float time, const T& value) requires std::is_same_v<T, float>
{
    const int index = AddKey(Keyframe(time, value));
    if (index == -1)
        return -1;
    // The new key changes what the slopes of its neighbours are computed from, so they are
    // smoothed too. In a curve with a single key SmoothTangents does nothing and the slopes stay
    // zero.
    if (index > 0)
        SmoothTangents(index - 1, 0.0F);
    SmoothTangents(index, 0.0F);
    if (index + 1 < GetKeyCount())
        SmoothTangents(index + 1, 0.0F);
    return index;
}

template <class T> int AnimationCurveTpl<T>::EraseKeys(int first, int end)
{
    InvalidateCache();
    const int n = int(m_Curve.size());
    // Clamping end against first makes a reversed range empty. An empty range returns before the
    // keys are copied.
    first = std::clamp(first, 0, n);
    end = std::clamp(end, first, n);
    if (first == end)
        return n;
    MakeKeysOwned();
    Keyframe* keys = m_Curve.data();
    memmove(static_cast<void*>(keys + first), keys + end, sizeof(Keyframe) * size_t(n - end));
    m_Curve.resize_uninitialized(m_Curve.size() - (end - first));
    return int(m_Curve.size());
}

template <class T> int AnimationCurveTpl<T>::SegmentIndexAt(float t) const
{
    const std::pair<float, float> range = GetRange();
    // The inverted range of an empty curve fails this test, as do a single key and a NaN time.
    if (!(range.first < t && t < range.second))
        return -1;
    const int k = FirstKeyNotBefore(t);
    // A time on an inner key belongs to the segment on its left, unlike in FindSegment: for times
    // 0, 1, 3 and t = 1 the result is 0. With sorted keys k - 1 is already in range; the bounds
    // matter for unsorted arrays.
    return std::max(std::min(k - 1, GetKeyCount() - 2), 0);
}

template <class T> int AnimationCurveTpl<T>::MoveKey(int index, const Keyframe& key) requires std::is_same_v<T, float>
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    // Both the new key and the old time are saved before the erase, because key may refer to an
    // element of this array. From the erase on, indices count the remaining keys.
    Keyframe moved = key;
    const float oldTime = m_Curve[index].time;
    EraseKeys(index, index + 1);
    const int n = GetKeyCount();
    const int i = SegmentIndexAt(moved.time);
    if (i >= 0)
    {
        const auto near = [&](int k) { return std::fabs(moved.time - m_Curve[k].time) < kMoveKeySnap; };
        // Both sides of the time have to be checked. With remaining keys at 0, 1, 3 the time
        // 0.999996 falls in segment 0 and is caught by key i + 1, while 1.000004 falls in segment
        // 1 and is caught by key i.
        if ((i > 0 && near(std::min(i - 1, n - 1))) || near(std::min(i, n - 1)) ||
            (i + 1 < n && near(std::min(i + 1, n - 1))) || near(n - 1))
            moved.time = oldTime;
    }
    return AddKey(moved);
}

template <class T> void AnimationCurveTpl<T>::SmoothTangents(int index, float weight) requires std::is_same_v<T, float>
{
    const int n = GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    MakeKeysOwned();
    Keyframe* keys = m_Curve.data();
    float slope;
    if (index == 0)
        slope = (keys[1].value - keys[0].value) / (keys[1].time - keys[0].time);
    else if (index == n - 1)
        slope = (keys[n - 1].value - keys[n - 2].value) / (keys[n - 1].time - keys[n - 2].time);
    else
    {
        const float s1 =
            DivideOrZero(keys[index].value - keys[index - 1].value, keys[index].time - keys[index - 1].time);
        const float s2 =
            DivideOrZero(keys[index + 1].value - keys[index].value, keys[index + 1].time - keys[index].time);
        // The weight shifts the slope between both sides: 0 averages them, 1 takes only the left
        // and -1 only the right. For times 0, 1, 3 and values 0, 2, 2 the middle key has s1 = 2
        // and s2 = 0, so weight 0 gives 1.
        slope = s1 * ((weight + 1.0F) * 0.5F) + s2 * ((1.0F - weight) * 0.5F);
    }
    keys[index].inSlope = slope;
    keys[index].outSlope = slope;
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::SmoothTangentsLooped(int index, float weight)
{
    const int n = GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    MakeKeysOwned();
    Keyframe* keys = m_Curve.data();
    // In a loop the last key repeats the first, so a wrapped neighbour skips that duplicate. With
    // only two keys the wrapped neighbour is the key itself, and DivideOrZero turns the zero time
    // gap into a flat slope.
    const int previous = index == 0 ? n - 2 : index - 1;
    const int next = index == n - 1 ? 1 : index + 1;
    const float dtPrevious = keys[index].time - keys[previous].time;
    const float dtNext = keys[next].time - keys[index].time;
    T slope;
    for (int k = 0; k < Traits<T>::kComponents; ++k)
    {
        const float value = Traits<T>::At(keys[index].value, k);
        const float s1 = DivideOrZero(value - Traits<T>::At(keys[previous].value, k), dtPrevious);
        const float s2 = DivideOrZero(Traits<T>::At(keys[next].value, k) - value, dtNext);
        Traits<T>::At(slope, k) = s1 * ((weight + 1.0F) * 0.5F) + s2 * ((1.0F - weight) * 0.5F);
    }
    keys[index].inSlope = slope;
    keys[index].outSlope = slope;
    InvalidateCache();
}

template <class T>
typename AnimationCurveTpl<T>::Keyframe AnimationCurveTpl<T>::InterpolateKey(const Keyframe& lhs, const Keyframe& rhs,
                                                                             float t)
{
    const float dx = rhs.time - lhs.time;
    const float s = (t - lhs.time) / dx;
    // The small tolerance lets rounding at the segment ends through. A time further out gets the
    // nearer key's value with flat slopes instead of an extrapolated cubic.
    if (s < -0.00001F || s > 1.00001F)
    {
        Keyframe end(t, s < 0.0F ? lhs.value : rhs.value);
        return end;
    }
    Keyframe key;
    key.time = t;
    for (int k = 0; k < Traits<T>::kComponents; ++k)
    {
        const float p0 = Traits<T>::At(lhs.value, k);
        const float p1 = Traits<T>::At(rhs.value, k);
        const float out = Traits<T>::At(lhs.outSlope, k);
        const float in = Traits<T>::At(rhs.inSlope, k);
        const float m0 = out * dx;
        const float m1 = in * dx;
        float slope = dx > kSteepSegmentLength ? HermiteSlope(s, p0, m0, m1, p1) / dx : kSteepSlope;
        // Keeping the infinite slope on the new key leaves both halves of a split step stepped. It
        // also replaces the unusable result of HermiteSlope for infinite input.
        if (out == kInfinity || in == kInfinity)
            slope = kInfinity;
        Traits<T>::At(key.inSlope, k) = slope;
        Traits<T>::At(key.outSlope, k) = slope;
        Traits<T>::At(key.value, k) = IsSteppedComponent(lhs, rhs, k) ? p0 : HermiteValue(s, p0, m0, m1, p1);
    }
    return key;
}

template <class T> typename AnimationCurveTpl<T>::Keyframe AnimationCurveTpl<T>::KeyAtTime(float t) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return Keyframe(t, ZeroValue<T>());
    if (n == 1)
        return Keyframe(t, m_Curve[0].value);
    // The end keys' own times are not inside a segment for SegmentIndexAt, so they fall back to
    // the first or last segment, where InterpolateKey still reads them at s = 0 or s = 1.
    int i = SegmentIndexAt(t);
    if (i < 0)
        i = t >= m_Curve[n - 1].time ? n - 2 : 0;
    return InterpolateKey(m_Curve[i], m_Curve[i + 1], t);
}

// Needs at least one key; CropToFrames makes sure of two. Comparing rounded frames accepts a last
// key slightly early: at 30 frames per second a key at 0.1999 lies before frame 6's time 0.2, but
// 5.997 rounds to 6.
template <class T> int AnimationCurveTpl<T>::FirstKeyAtOrAfterFrame(int frame, float rate) const
{
    const int n = GetKeyCount();
    const int k = FirstKeyNotBefore(FrameToTime(frame, rate));
    if (k == n)
        return NearestFrame(rate * m_Curve[n - 1].time) >= frame ? n - 1 : -1;
    if (NearestFrame(rate * m_Curve[k].time) >= frame)
        return k;
    const int before = std::max(k - 1, 0);
    return NearestFrame(rate * m_Curve[before].time) >= frame ? before : -1;
}

// The search is by time and the decision by rounded frame, so a key slightly late still counts: at
// 30 frames per second a key at 0.2001 gives 6.003 and belongs to frame 6.
template <class T> int AnimationCurveTpl<T>::LastKeyAtOrBeforeFrame(int frame, float rate) const
{
    const int n = GetKeyCount();
    const int k = FirstKeyNotBefore(FrameToTime(frame, rate));
    if (k == n)
        return NearestFrame(rate * m_Curve[n - 1].time) <= frame ? n - 1 : -1;
    if (NearestFrame(rate * m_Curve[k].time) <= frame)
        return k;
    const int before = std::max(k - 1, 0);
    return NearestFrame(rate * m_Curve[before].time) <= frame ? before : -1;
}

template <class T> bool AnimationCurveTpl<T>::CropToFrames(int startFrame, int endFrame, float rate)
{
    const int n = GetKeyCount();
    if (n < 2)
    {
        m_Curve.clear();
        InvalidateCache();
        return false;
    }
    const int firstFrame = NearestFrame(rate * m_Curve[0].time);
    const int lastFrame = NearestFrame(rate * m_Curve[n - 1].time);
    // Both ends are limited to the frames the keys cover. A request outside them collapses to one
    // frame: keys on frames 0 to 10 and a request for 12 to 20 give s = e = 10, and the curve is
    // emptied.
    const int s = startFrame < firstFrame ? firstFrame : std::min(startFrame, lastFrame);
    const int e = endFrame < firstFrame ? firstFrame : std::min(endFrame, lastFrame);
    if (s == e)
    {
        m_Curve.clear();
        InvalidateCache();
        return false;
    }
    const int lo = FirstKeyAtOrAfterFrame(s, rate);
    const int hi = LastKeyAtOrBeforeFrame(e, rate);

    // The result is built separately because KeyAtTime still interpolates on the uncropped keys;
    // m_Curve may be replaced only at the end.
    KeyframeContainer keys(m_Curve.get_memory_label());
    // When both frames fall inside one segment, hi is below lo: keys on frames 0 and 10 cropped to
    // 3 to 7 give lo = 1 and hi = 0. The bound keeps the difference from going negative before the
    // unsigned conversion.
    keys.reserve(typename KeyframeContainer::size_type(std::max(hi - lo, 0) + 3));
    // A search that found no key leaves its end out.
    if (lo >= 0)
    {
        if (NearestFrame(rate * m_Curve[lo].time) != s && lo > 0)
            keys.push_back(KeyAtTime(FrameToTime(s, rate)));
        else
            keys.push_back(m_Curve[lo]);
    }
    if (lo >= 0 && hi >= 0 && lo < hi)
    {
        for (int i = lo + 1; i < hi; ++i)
            keys.push_back(m_Curve[i]);
    }
    if (hi >= 0)
    {
        if (NearestFrame(rate * m_Curve[hi].time) != e)
            keys.push_back(KeyAtTime(FrameToTime(e, rate)));
        else
            keys.push_back(m_Curve[hi]);
    }
    // The shift uses the requested start frame, not the clamped one.
    const float shift = FrameToTime(startFrame, rate);
    for (Keyframe& key : keys)
        key.time -= shift;
    m_Curve = std::move(keys);
    InvalidateCache();
    return !m_Curve.empty();
}

// The frame's time should lie after the existing keys: only then does the copy become the last
// key, which SmoothTangentsLooped pairs with key 0. The slopes copied here are replaced by that
// smoothing.
template <class T> void AnimationCurveTpl<T>::AppendLoopKey(int frame, float rate)
{
    if (GetKeyCount() < 2)
        return;
    Keyframe key = m_Curve[0];
    key.time = FrameToTime(frame, rate);
    key.inSlope = m_Curve[0].outSlope;
    key.outSlope = m_Curve[0].outSlope;
    AddKey(key);
    SmoothTangentsLooped(0, 0.0F);
    SmoothTangentsLooped(GetKeyCount() - 1, 0.0F);
}

template <class T> void AnimationCurveTpl<T>::AlignLastKeyHemisphere() requires std::is_same_v<T, Quaternionf>
{
    {
        const int n = GetKeyCount();
        if (n < 2)
            return;
        const Quaternionf& previous = m_Curve[n - 2].value;
        const Quaternionf& last = m_Curve[n - 1].value;
        const float dot = previous.x * last.x + previous.y * last.y + previous.z * last.z + previous.w * last.w;
        // A quaternion and its negative are the same rotation, but blending components between
        // opposite signs takes the long way round. A negative dot product shows that the signs
        // differ.
        if (dot < 0.0F)
        {
            MakeKeysOwned();
            // The key is indexed afresh because the references above may dangle once MakeKeysOwned
            // has replaced the storage. The smoothing that follows also invalidates the caches.
            m_Curve[n - 1].value = -m_Curve[n - 1].value;
        }
        SmoothTangentsLooped(n - 1, 0.0F);
    }
}

// The wrap cache may hold a clamped or repeated segment built under the old mode, so a mode change
// has to drop it.
template <class T> void AnimationCurveTpl<T>::SetPreWrapMode(int wrapMode)
{
    m_PreInfinity = int(WrapModeToInfinityMode(wrapMode));
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::SetPostWrapMode(int wrapMode)
{
    m_PostInfinity = int(WrapModeToInfinityMode(wrapMode));
    InvalidateCache();
}

// The operations of all three value types, member by member: operations that
// only some types have are instantiated for those alone.
#define INSTANTIATE_ANIMATION_CURVE(T)                                                                                 \
    template T AnimationCurveTpl<T>::SampleClamped(float);                                                             \
    template std::pair<float, float> AnimationCurveTpl<T>::GetRange() const;                                           \
    template int AnimationCurveTpl<T>::AddKey(const KeyframeTpl<T>&);                                                  \
    template int AnimationCurveTpl<T>::EraseKeys(int, int);                                                            \
    template int AnimationCurveTpl<T>::SegmentIndexAt(float) const;                                                    \
    template KeyframeTpl<T> AnimationCurveTpl<T>::KeyAtTime(float) const;                                              \
    template void AnimationCurveTpl<T>::SmoothTangentsLooped(int, float);                                              \
    template bool AnimationCurveTpl<T>::CropToFrames(int, int, float);                                                 \
    template void AnimationCurveTpl<T>::AppendLoopKey(int, float);                                                     \
    template void AnimationCurveTpl<T>::SetPreWrapMode(int);                                                           \
    template void AnimationCurveTpl<T>::SetPostWrapMode(int);                                                          \
    template void AnimationCurveTpl<T>::Assign(const KeyframeTpl<T>*, const KeyframeTpl<T>*);                          \
    template void AnimationCurveTpl<T>::CalculateCacheData(const KeyframeTpl<T>&, const KeyframeTpl<T>&, T*);          \
    template KeyframeTpl<T> AnimationCurveTpl<T>::InterpolateKey(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);

// The member bodies are defined here and not in the header, so a member called from elsewhere
// links only if it is named in the macro or in the lines below. Private helpers are instantiated
// through the members that use them.
INSTANTIATE_ANIMATION_CURVE(float)
INSTANTIATE_ANIMATION_CURVE(Vector3f)
INSTANTIATE_ANIMATION_CURVE(Quaternionf)
template float AnimationCurveTpl<float>::Evaluate(float);
template int AnimationCurveTpl<float>::AddSmoothedKey(float, const float&);
template int AnimationCurveTpl<float>::MoveKey(int, const Keyframe&);
template void AnimationCurveTpl<float>::SmoothTangents(int, float);
template void AnimationCurveTpl<Quaternionf>::AlignLastKeyHemisphere();
