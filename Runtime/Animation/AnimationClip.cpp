/*
 * Keeps the tracks of one animation through loading, saving, cropping and range queries. Transfer
 * moves the clip to and from storage, expanding rotation tracks after a read and compressing a
 * temporary copy for a write, so the other methods work on expanded curves. AfterLoad then drops
 * the cached range, which GetRange computes again on demand, and tells one handler shared by all
 * clips. The destructor tells the same handler before it lets go of the playing states.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
// Null until set; both places that call it test it first.
AnimationClip::ClipChangedHandler gClipChangedHandler = nullptr;

// The pair (infinity, -infinity) marks a range not computed yet. It is also the empty range for
// min and max: the first finite range united with it replaces both ends.
constexpr float kUnknownRangeEnd = std::numeric_limits<float>::infinity();

// Crops every curve of list, removing those left without keys; survivors
// clamp at both ends and, with loopFrame >= 0, get the loop key.
template <class Curves, class AfterLoopKey>
void CropCurves(Curves& list, int first, int last, float rate, int loopFrame, AfterLoopKey afterLoopKey)
{
    for (auto it = list.begin(); it != list.end();)
    {
        if (!it->curve.CropToFrames(first, last, rate))
        {
            // erase returns the curve that follows, so the iterator is advanced only for
            // survivors.
            it = list.erase(it);
            continue;
        }
        it->curve.SetPreWrapMode(kWrapModeClamp);
        it->curve.SetPostWrapMode(kWrapModeClamp);
        if (loopFrame >= 0)
        {
            it->curve.AppendLoopKey(loopFrame, rate);
            afterLoopKey(it->curve);
        }
        ++it;
    }
}
} // namespace

AnimationClip::AnimationClip(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

AnimationClip::~AnimationClip()
{
    // The handler runs while the list still holds the states, so it can reach them; clearing first
    // would leave it nothing to visit.
    if (gClipChangedHandler != nullptr)
        gClipChangedHandler(nullptr, m_StateList, 0);
    m_StateList.clear();
}

void AnimationClip::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Forgotten before the handler runs, so a GetRange call made from there sees the curves just
    // read.
    m_CachedRange = std::make_pair(kUnknownRangeEnd, -kUnknownRangeEnd);
    if (gClipChangedHandler != nullptr)
        gClipChangedHandler(this, m_StateList, int(mode));
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange.first != kUnknownRangeEnd || m_CachedRange.second != -kUnknownRangeEnd)
        return m_CachedRange;
    float start = kUnknownRangeEnd;
    float end = -kUnknownRangeEnd;
    auto unite = [&](const std::pair<float, float>& range)
    {
        // A curve from 0.5 to 2 and a single event at 2.5 give (0.5, 2.5).
        start = std::min(start, range.first);
        end = std::max(end, range.second);
    };
    for (const QuaternionCurve& curve : m_RotationCurves)
        unite(curve.curve.GetRange());
    for (const Vector3Curve& curve : m_PositionCurves)
        unite(curve.curve.GetRange());
    for (const Vector3Curve& curve : m_ScaleCurves)
        unite(curve.curve.GetRange());
    for (const FloatCurve& curve : m_FloatCurves)
        unite(curve.curve.GetRange());
    // The stored order is taken as the time order.
    if (!m_Events.empty())
        unite(std::make_pair(m_Events.front().time, m_Events.back().time));
    // True when nothing widened the range. The default is cached like any other result, so the
    // scan is not repeated.
    if (start == kUnknownRangeEnd && end == -kUnknownRangeEnd)
    {
        start = 0.0F;
        end = 1.0F;
    }
    m_CachedRange = std::make_pair(start, end);
    return m_CachedRange;
}

// The frames may come in either order: (30, 10, true) keeps 10 to 30 and gives loop frame 21. A
// real loop frame is at least 1, which leaves -1 free to mean that no loop key is wanted.
void AnimationClip::CropToFrames(int a, int b, bool addLoopFrame)
{
    const int first = std::min(a, b);
    const int last = std::max(a, b);
    // The loop frame is the frame count of the range; the widest range has
    // 2^32 frames, more than an int holds, so it saturates.
    int loopFrame = -1;
    if (addLoopFrame)
        loopFrame =
            int(std::min<std::int64_t>(std::int64_t(last) - std::int64_t(first) + 1, std::numeric_limits<int>::max()));
    const float rate = m_SampleRate;
    // A quaternion and its negative are the same rotation, so the copied first key may lie on the
    // opposite side from the key before it, and blending would then turn the long way round. The
    // other tracks have no such double form and need no extra step.
    CropCurves(m_RotationCurves, first, last, rate, loopFrame,
               [](AnimationCurveQuat& curve) { curve.AlignLastKeyHemisphere(); });
    auto noStep = [](auto&) {};
    CropCurves(m_PositionCurves, first, last, rate, loopFrame, noStep);
    CropCurves(m_ScaleCurves, first, last, rate, loopFrame, noStep);
    CropCurves(m_FloatCurves, first, last, rate, loopFrame, noStep);
}

void AnimationClip::CompressRotationCurves(CompressedQuaternionCurves& compressed) const
{
    // Cleared before resizing, so no record keeps data from an earlier call; record i belongs to
    // rotation curve i.
    compressed.clear();
    compressed.resize(m_RotationCurves.size());
    bool logged = false;
    for (std::size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        compressed[i].CompressQuatCurve(m_RotationCurves[i]);
        // Only key 0 is tested, which relies on keys being in time order. The small margin lets
        // rounding errors around 0 pass, and logged limits the message to one per call however
        // many curves are affected.
        if (!logged && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001F)
        {
            logged = true;
            LogMessageString(std::string("Animation Clip ") + GetName() +
                                 " contains negative time keys. This may cause your animation to look wrong, as "
                                 "negative time keys are not supported in compressed animation clips!",
                             0, __FILE__, __LINE__, kLogModeLog, GetInstanceID(), 0);
        }
    }
}

void AnimationClip::DecompressRotationCurves(const CompressedQuaternionCurves& compressed)
{
    // Cleared first so that resize builds new curves: each starts with bindingHash 0, and its hash
    // is computed from the path just read.
    m_RotationCurves.clear();
    m_RotationCurves.resize(compressed.size());
    for (std::size_t i = 0; i < compressed.size(); ++i)
    {
        // A failure does not end the loop; the remaining records are still expanded.
        if (!compressed[i].DecompressQuatCurve(m_RotationCurves[i]))
            ErrorStringObject(std::string("The animation clip '") + GetName() +
                                  "' holds a damaged compressed rotation curve for path '" + compressed[i].m_Path +
                                  "'; the curve is left without keys.",
                              GetInstanceID());
    }
}

void AnimationClip::SetClipChangedHandler(ClipChangedHandler handler)
{
    gClipChangedHandler = handler;
}

AnimationClip::ClipChangedHandler AnimationClip::GetClipChangedHandler()
{
    return gClipChangedHandler;
}

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Must come before the rotation lists: when reading, the value just read picks the branch
    // below.
    transfer.Transfer(m_Compressed, "m_Compressed", kNotEditableMask);
    transfer.Align();

    // One of the two rotation lists is the clip's; the other is an empty
    // temporary (read and dropped when reading).
    QuaternionCurves plain;
    CompressedQuaternionCurves compressed;
    // The branches all transfer m_RotationCurves before m_CompressedRotationCurves, so the stored
    // layout is the same for either value of the flag.
    if (!m_Compressed)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    else if (transfer.IsReading())
    {
        transfer.Transfer(plain, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        // Replaces the clip's whole rotation list, whatever it held before the read.
        DecompressRotationCurves(compressed);
    }
    else if (transfer.IsWriting())
    {
        // Leaves m_RotationCurves as it is, so the clip in memory keeps its exact keys after a
        // save.
        CompressRotationCurves(compressed);
        transfer.Transfer(plain, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    else
    {
        // Passes that neither read nor write need no key data converted, so they visit the live
        // list directly.
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }

    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    // The state list and the cached range are not transferred; they exist only at run time.
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
}

void AnimationClip::RegisterClass()
{
    RegisterDerivedClass<AnimationClip>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<AnimationClip>(label, mode, __FILE__, __LINE__); });
}

void AnimationClip::InitializeClass()
{
    // Lets data stored under the name m_UseCompression reach m_Compressed.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
