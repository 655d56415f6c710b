#pragma once

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

class TypeTreeTransfer;

// Per-component access to the value types a curve holds (float, Vector3f,
// Quaternionf). Curves compute every coefficient component by component.
template <class T> struct CurveValueTraits;

template <> struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static float& At(float& value, int) { return value; }
    static float At(const float& value, int) { return value; }
    static float Zero() { return 0.0F; }
};

template <> struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static float& At(Vector3f& value, int index) { return value[index]; }
    static float At(const Vector3f& value, int index) { return value[index]; }
    static Vector3f Zero() { return Vector3f(0.0F, 0.0F, 0.0F); }
};

template <> struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static float& At(Quaternionf& value, int index)
    {
        return index == 0 ? value.x : (index == 1 ? value.y : (index == 2 ? value.z : value.w));
    }
    static float At(const Quaternionf& value, int index)
    {
        return index == 0 ? value.x : (index == 1 ? value.y : (index == 2 ? value.z : value.w));
    }
    // The zero quaternion, not the identity.
    static Quaternionf Zero() { return Quaternionf(0.0F, 0.0F, 0.0F, 0.0F); }
};

// One curve key: time in seconds, the value, and the slopes (value units per
// second) on the left and right of the key. All fields are 32-bit floats
// without padding: the memory is the stored record (16, 40 or 52 bytes). A
// slope component of +infinity makes the segment on that side stepped.
template <class T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0F), value(CurveValueTraits<T>::Zero()), inSlope(value), outSlope(value) {}
    // Both slopes zero in every component.
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(CurveValueTraits<T>::Zero()), outSlope(CurveValueTraits<T>::Zero())
    {
    }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
    static const char* GetTypeString() { return "Keyframe"; }
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(KeyframeTpl<float>) == 16, "a float key is 16 bytes");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "a Vector3f key is 40 bytes");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "a Quaternionf key is 52 bytes");
static_assert(std::is_trivially_copyable_v<KeyframeTpl<Quaternionf>>, "keys are copied as bytes");

// A key's memory is its stored record: arrays of keys are read and written as
// one block, and a stored count is checked against whole records.
template <> constexpr bool IsSerializePlainBlock<KeyframeTpl<float>>()
{
    return true;
}
template <> constexpr bool IsSerializePlainBlock<KeyframeTpl<Vector3f>>()
{
    return true;
}
template <> constexpr bool IsSerializePlainBlock<KeyframeTpl<Quaternionf>>()
{
    return true;
}
template <> constexpr std::size_t SerializeMinimumSize<KeyframeTpl<float>>()
{
    return sizeof(KeyframeTpl<float>);
}
template <> constexpr std::size_t SerializeMinimumSize<KeyframeTpl<Vector3f>>()
{
    return sizeof(KeyframeTpl<Vector3f>);
}
template <> constexpr std::size_t SerializeMinimumSize<KeyframeTpl<Quaternionf>>()
{
    return sizeof(KeyframeTpl<Quaternionf>);
}

// One cached segment: the cubic ((a u + b) u + c) u + d with u = t - startTime,
// valid for startTime <= t < endTime. index is the segment's left key, only a
// search hint.
template <class T> struct CurveSegmentCacheTpl
{
    int index = 0;
    float startTime = std::numeric_limits<float>::infinity();
    float endTime = 0.0F;
    T coefficients[4] = {CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(),
                         CurveValueTraits<T>::Zero()};

    // A NaN time never hits.
    bool Contains(float t) const { return startTime <= t && t < endTime; }
    // Makes every lookup miss; endTime and the coefficients stay.
    void Invalidate()
    {
        index = 0;
        startTime = std::numeric_limits<float>::infinity();
    }
    T Evaluate(float t) const;
};

// How a curve treats times before its first and after its last key. These are
// the values a curve stores, in memory and in files.
enum class InfinityMode : int
{
    PingPong = 0,
    Repeat = 1,
    Clamp = 2,
};

// Wrap-mode numbers as scripts and clips exchange them.
enum WrapMode
{
    kWrapModeDefault = 0,
    kWrapModeClamp = 1,
    kWrapModeRepeat = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

// 2 gives Repeat, 4 PingPong, any other number Clamp.
InfinityMode WrapModeToInfinityMode(int wrapMode);
// Repeat gives 2, PingPong 4, anything else (Clamp) 8.
int InfinityModeToWrapMode(int infinityMode);

// A keyframed curve of float, Vector3f or Quaternionf values: keys joined by
// cubic Hermite segments, with an infinity mode before the first and after the
// last key. Evaluate and SampleClamped each keep a one-segment cache, so that
// evaluations inside one segment cost one cubic and no search; they write
// those caches, so a curve is used by one thread at a time. Key operations
// keep the keys in strictly increasing time order; key arrays that are read or
// assigned whole are taken as they are, and then every operation still stays
// inside the array.
template <class T> class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef CurveSegmentCacheTpl<T> Cache;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    // No keys, both caches invalidated with zero coefficients, both modes Clamp.
    AnimationCurveTpl() = default;

    // Value at t with both infinity modes (float curves). Uses and updates the
    // wrap cache; an empty curve gives 0, a one-key curve that key's value.
    T Evaluate(float t) requires std::is_same_v<T, float>;
    // Value at t, held at the end keys outside the key range; uses and updates
    // the clamp cache. The result of a Quaternionf curve is not normalised.
    // An empty curve gives zero.
    T SampleClamped(float t);
    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // Inserts in time order; the new index, or -1 (nothing inserted) when a key
    // with exactly that time exists.
    int AddKey(const Keyframe& key);
    // AddKey of (time, value) with zero slopes, then SmoothTangents (weight 0)
    // of the new key and its neighbours. The index or -1.
    int AddSmoothedKey(float time, const T& value) requires std::is_same_v<T, float>;
    // Removes [first, end) (clamped to the keys); the new key count.
    int EraseKeys(int first, int end);
    // Moves key index to key's time and values: the new index, or -1 when the
    // new time equals a remaining key's exactly (the key is then gone). A time
    // within 0.00001 of a remaining key puts the old time back. An index
    // outside the keys changes nothing and gives -1.
    int MoveKey(int index, const Keyframe& key) requires std::is_same_v<T, float>;
    // i of the segment keys[i]..keys[i + 1] holding a time strictly between
    // the first and last key times, else -1.
    int SegmentIndexAt(float t) const;
    // A key interpolated on the curve at t, meant for first < t < last. Other
    // times get the nearest end key moved to t with zero slopes.
    Keyframe KeyAtTime(float t) const;
    // Both slopes of key index from its neighbours. The end keys divide
    // without a zero guard: equal end times give infinite or NaN slopes.
    void SmoothTangents(int index, float weight) requires std::is_same_v<T, float>;
    // As SmoothTangents, treating the curve as a loop.
    void SmoothTangentsLooped(int index, float weight);
    // Keeps the part between two frames at rate frames per second and moves it
    // to start at startFrame. False when no key is left.
    bool CropToFrames(int startFrame, int endFrame, float rate);
    // Adds a copy of the first key at frame's time and smooths both ends as a
    // loop.
    void AppendLoopKey(int frame, float rate);
    // Quaternionf curves: negates the last key's value when it points away
    // from the previous key's, then smooths it as a loop.
    void AlignLastKeyHemisphere() requires std::is_same_v<T, Quaternionf>;

    // Wrap-mode numbers in, stored as InfinityMode; both invalidate the caches.
    void SetPreWrapMode(int wrapMode);
    void SetPostWrapMode(int wrapMode);
    int GetPreWrapMode() const { return InfinityModeToWrapMode(m_PreInfinity); }
    int GetPostWrapMode() const { return InfinityModeToWrapMode(m_PostInfinity); }
    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }
    // Stored InfinityMode values in, as they stand (no wrap-mode mapping);
    // both invalidate the caches.
    void SetPreInfinity(int infinityMode)
    {
        m_PreInfinity = infinityMode;
        InvalidateCache();
    }
    void SetPostInfinity(int infinityMode)
    {
        m_PostInfinity = infinityMode;
        InvalidateCache();
    }

    void InvalidateCache()
    {
        wrapCache.Invalidate();
        clampCache.Invalidate();
    }

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Replaces the keys whole, as given (no sorting); invalidates the caches.
    void Assign(const Keyframe* first, const Keyframe* last);

    // The stored form: "m_Curve", "m_PreInfinity", "m_PostInfinity", version 2.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "AnimationCurve"; }

    // The cubic of the segment lhs..rhs in coefficients (a, b, c, d), per
    // component, with the stepped rule for +infinity slopes. Curves of other
    // systems build their segments with it.
    static void CalculateCacheData(const Keyframe& lhs, const Keyframe& rhs, T coefficients[4]);
    // The Hermite key at t on the segment lhs..rhs.
    static Keyframe InterpolateKey(const Keyframe& lhs, const Keyframe& rhs, float t);

    // Seen by tests and benchmarks.
    const Cache& GetWrapCache() const { return wrapCache; }
    const Cache& GetClampCache() const { return clampCache; }

private:
    // (lhs, rhs) of the segment holding t, searched from the cache's index.
    void FindSegment(float t, const Cache& cache, int& lhs, int& rhs) const;
    void BuildSegmentCache(Cache& cache, int lhs, int rhs, float timeOffset) const;
    T EvaluateUncached(float t) const;
    float WrapIntoRange(float t) const;
    // Index of the first key whose time is not less than t (the key count
    // when none is); a bisection that stays inside any array.
    int FirstKeyNotBefore(float t) const;
    int FirstKeyAtOrAfterFrame(int frame, float rate) const;
    int LastKeyAtOrBeforeFrame(int frame, float rate) const;
    // Key arrays read from a resource image view it; edits copy it first.
    void MakeKeysOwned();

    Cache wrapCache;
    Cache clampCache;
    KeyframeContainer m_Curve{kMemDynamicArray};
    int m_PreInfinity = int(InfinityMode::Clamp);
    int m_PostInfinity = int(InfinityMode::Clamp);
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// Curve helpers, in float.
// (2s³ - 3s² + 1) p0 + (s³ - 2s² + s) m0 + (s³ - s²) m1 + (-2s³ + 3s²) p1.
float HermiteValue(float s, float p0, float m0, float m1, float p1);
// (6s² - 6s) p0 + (3s² - 4s + 1) m0 + (3s² - 2s) m1 + (-6s² + 6s) p1.
float HermiteSlope(float s, float p0, float m0, float m1, float p1);
// a / b when |b| > 0.00001, else 0.
float DivideOrZero(float a, float b);
// frame / rate.
float FrameToTime(int frame, float rate);
// floor(x + 0.5) as an int32 (halves go up, also below zero); saturates at
// the int32 range, and NaN gives 0.
int NearestFrame(float x);

template <class T> T CurveSegmentCacheTpl<T>::Evaluate(float t) const
{
    const float u = t - startTime;
    T result;
    for (int k = 0; k < CurveValueTraits<T>::kComponents; ++k)
    {
        const float a = CurveValueTraits<T>::At(coefficients[0], k);
        const float b = CurveValueTraits<T>::At(coefficients[1], k);
        const float c = CurveValueTraits<T>::At(coefficients[2], k);
        const float d = CurveValueTraits<T>::At(coefficients[3], k);
        CurveValueTraits<T>::At(result, k) = ((a * u + b) * u + c) * u + d;
    }
    return result;
}

template <class T> template <class TransferFunction> void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    // A curve holds no references.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(2);
    transfer.Transfer(m_Curve, "m_Curve", kHideInEditorMask);
    if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
    {
        // The modes are described as "int", the stored form's own name.
        for (std::pair<int*, const char*> mode :
             {std::pair<int*, const char*>(&m_PreInfinity, "m_PreInfinity"), {&m_PostInfinity, "m_PostInfinity"}})
        {
            transfer.BeginTransfer(mode.second, "int", mode.first, kHideInEditorMask);
            transfer.GetActiveNode()->m_ByteSize = 4;
            transfer.EndTransfer();
        }
    }
    else
    {
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHideInEditorMask);
    }
    if (transfer.IsReading())
        InvalidateCache();
}
