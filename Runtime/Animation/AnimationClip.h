#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <utility>
#include <vector>

class AnimationState;
class MonoScript;

// The local rotation track of the transform at path below the animated
// object. bindingHash caches the curve's binding key (0: not computed).
struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    int bindingHash = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
    static const char* GetTypeString() { return "QuaternionCurve"; }
};

// A local position or scale track (which one is given by the clip's list).
struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    int bindingHash = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
    static const char* GetTypeString() { return "Vector3Curve"; }
};

// A track of one float (or bool) property: attribute names it on the
// component of class classID (and, for script behaviours, of class script)
// on the transform at path.
struct FloatCurve
{
    std::string path;
    std::string attribute;
    int classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    int bindingHash = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Only the script is a reference.
        if (!transfer.IsRemapPPtrTransfer())
        {
            transfer.Transfer(curve, "curve");
            transfer.Transfer(attribute, "attribute");
            transfer.Transfer(path, "path");
            transfer.Transfer(classID, "classID");
        }
        transfer.Transfer(script, "script");
    }
    static const char* GetTypeString() { return "FloatCurve"; }
};

// A function call at a clip time, with its arguments. eventObject is the
// script-side event object and firingState the state delivering the event,
// both only while the event is delivered to a function taking the event
// object; neither is stored and both are null otherwise.
struct AnimationEvent
{
    float time = 0.0F;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0F;
    int intParameter = 0;
    int messageOptions = 0;
    MonoObject* eventObject = nullptr;
    AnimationState* firingState = nullptr;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Only the object argument is a reference.
        if (transfer.IsRemapPPtrTransfer())
        {
            transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
            return;
        }
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
    static const char* GetTypeString() { return "AnimationEvent"; }
};

// One animation: rotation, position and scale tracks of transforms found by
// path below the animated object, float tracks of any other property, events,
// and the sample rate, wrap mode and bounds. Compressed rotation tracks are
// expanded when the clip is read and kept expanded; writing compresses them
// again, so a copy of a compressed clip is lossy. Main thread: the range
// cache and the curves' caches are written by queries.
class AnimationClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AnimationClip, NamedObject, kClassIDAnimationClip, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    template <class T> using AnimationVector = std::vector<T, STLAllocator<T, kMemAnimation>>;
    typedef AnimationVector<QuaternionCurve> QuaternionCurves;
    typedef AnimationVector<Vector3Curve> Vector3Curves;
    typedef AnimationVector<FloatCurve> FloatCurves;
    typedef AnimationVector<AnimationEvent> Events;
    typedef AnimationVector<CompressedAnimationCurve> CompressedQuaternionCurves;
    // The states that play this clip; each state links its own node.
    typedef List<ListNode<AnimationState>> AnimationStateList;
    // Told after every read (clip, its states, the after-load mode) and at
    // destruction (null, the states, 0).
    typedef void (*ClipChangedHandler)(AnimationClip* clip, AnimationStateList& states, int mode);

    AnimationClip(MemLabel label, ObjectCreationMode mode);
    // Tells the handler (no clip), then empties the state list.
    ~AnimationClip() override;

    // Object
    // Forgets the range and tells the handler.
    void AfterLoad(AfterLoadMode mode) override;
    int GetRuntimeMemorySize() const override { return int(sizeof(AnimationClip)); }

    // (start, end) over every curve's keys and the first and last events;
    // (0, 1) when there are none. Cached until the next read.
    std::pair<float, float> GetRange();
    // Keeps frames min(a, b) .. max(a, b) of every curve at the sample rate:
    // survivors get Clamp at both ends (and, with addLoopFrame, a copy of
    // their first key one frame after the last), emptied curves are removed.
    void CropToFrames(int a, int b, bool addLoopFrame);
    // One compressed record per rotation curve. Logs once when a curve
    // starts before time 0, which compression moves to 0.
    void CompressRotationCurves(CompressedQuaternionCurves& compressed) const;
    // One rotation curve per record; a damaged record gives an empty curve
    // with its path and one error.
    void DecompressRotationCurves(const CompressedQuaternionCurves& compressed);

    static void SetClipChangedHandler(ClipChangedHandler handler);
    static ClipChangedHandler GetClipChangedHandler();

    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    Events& GetEvents() { return m_Events; }
    AnimationStateList& GetStateList() { return m_StateList; }
    // The cache as it stands, without computing it.
    std::pair<float, float> GetCachedRange() const { return m_CachedRange; }

    static void RegisterClass();
    static void InitializeClass();

private:
    AnimationStateList m_StateList;
    float m_SampleRate = 60.0F;
    bool m_Compressed = false;
    int m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    std::pair<float, float> m_CachedRange{0.0F, 0.0F};
    AABB m_Bounds{Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F)};
};
