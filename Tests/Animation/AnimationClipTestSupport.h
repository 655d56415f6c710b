/*
 * Gives the animation tests a probe component, clips from the class registry, helpers that append
 * curves from (time, value) pairs, and a way to turn objects into bytes and back. A test usually
 * makes a clip, adds curves and then either plays it or passes it through WriteObject and
 * ReadObject. MakeClip runs the process-wide start-up itself, so it can be the first call of a
 * test.
 */
#pragma once

// Clips for the animation tests: produced through the class registry, with
// curves built from (time, value) keys, and their stored bytes.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace AnimationTests
{
// A component with a field of each kind the binder meets, which records the
// after-load modes it is given.
class AnimatedProbe : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(AnimatedProbe, Orvex::Component, 213, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    AnimatedProbe(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
    void AfterLoad(AfterLoadMode mode) override;
    static void RegisterClass();

    float m_Level = 0.0F;
    bool m_Lit = false;
    SInt32 m_Count = 0;
    UInt8 m_Byte = 0;
    // The two record vectors are not transferred, so they are neither stored nor open to curves.
    std::vector<int> afterLoads;
    // The masks of the "OnTransformChanged" messages received.
    std::vector<int> transformChanges;
};

// The names given here are the attribute names that float curves use to find a field. Align after
// each one-byte field pads the stream to the next multiple of four: m_Level takes bytes 0 to 3 and
// m_Lit byte 4, so m_Count starts at 8 when counted from m_Level.
template <class TransferFunction> void AnimatedProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_Lit, "m_Lit");
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Byte, "m_Byte");
    transfer.Align();
}

// Registers the probe and every player class, once per process.
void InitializeAnimationTests();

inline ObjectHandle<AnimationClip> MakeClip()
{
    InitializeAnimationTests();
    return ProduceForTest<AnimationClip>();
}

// The buffer is copied out only after CompleteWriting has finished the transfer.
inline std::vector<UInt8> WriteObject(Object& object)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    object.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Reads bytes into object as a load does (the after-load step included).
inline void ReadObject(const std::vector<UInt8>& bytes, Object& object)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    // The view borrows the caller's bytes without a copy, so they must outlive the read. The const
    // is cast away only to fit the signature, as the transfer just reads.
    view.assign_external(const_cast<UInt8*>(bytes.data()), const_cast<UInt8*>(bytes.data()) + bytes.size());
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0);
    object.VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    object.AfterLoad(kAfterLoadFromDisk);
}

// Replaces the curve's keys as a whole, which also lets a test change a curve that is already
// bound.
template <class T> void SetKeys(AnimationCurveTpl<T>& curve, std::initializer_list<std::pair<float, T>> keys)
{
    std::vector<KeyframeTpl<T>> frames;
    for (const auto& key : keys)
        frames.emplace_back(key.first, key.second);
    curve.Assign(frames.data(), frames.data() + frames.size());
}

// The result refers to a record in the clip's list and can be left dangling when another rotation
// curve is added.
inline QuaternionCurve& AddRotationCurve(AnimationClip& clip, const std::string& path,
                                         std::initializer_list<std::pair<float, Quaternionf>> keys)
{
    clip.GetRotationCurves().emplace_back();
    clip.GetRotationCurves().back().path = path;
    SetKeys(clip.GetRotationCurves().back().curve, keys);
    return clip.GetRotationCurves().back();
}

// Takes the list and not the clip, because positions and scales share one record type.
inline Vector3Curve& AddVector3Curve(AnimationClip::Vector3Curves& curves, const std::string& path,
                                     std::initializer_list<std::pair<float, Vector3f>> keys)
{
    curves.emplace_back();
    curves.back().path = path;
    SetKeys(curves.back().curve, keys);
    return curves.back();
}

// The script reference stays at its default; a caller that needs one sets it through the returned
// record.
inline FloatCurve& AddFloatCurve(AnimationClip& clip, const std::string& path, int classID,
                                 const std::string& attribute, std::initializer_list<std::pair<float, float>> keys)
{
    clip.GetFloatCurves().emplace_back();
    FloatCurve& curve = clip.GetFloatCurves().back();
    curve.path = path;
    curve.classID = classID;
    curve.attribute = attribute;
    SetKeys(curve.curve, keys);
    return curve;
}
} // namespace AnimationTests
