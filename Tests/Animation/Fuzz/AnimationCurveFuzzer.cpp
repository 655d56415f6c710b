// Reads arbitrary bytes as a curve of floats, of Vector3f and of Quaternionf
// through the binary read transfer, then evaluates and edits each one. A
// crash, an out-of-bounds access or undefined behaviour (a float converted to
// an integer out of range among them) is a fault; keys may be unsorted, equal,
// NaN or infinite.
//
// The first 32 bytes are the parameters: four times (floats), two frames and a
// loop frame (int32), a sample rate (float). The rest is read three times, once
// as each curve type, so the same damage reaches every record size.

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
struct Parameters
{
    float times[4];
    int32_t startFrame;
    int32_t endFrame;
    int32_t loopFrame;
    float rate;
};
static_assert(sizeof(Parameters) == 32, "the parameter block is 32 bytes");

template <class T> void Exercise(const uint8_t* data, size_t size, const Parameters& parameters)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<UInt8*>(data), const_cast<UInt8*>(data) + size);
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    AnimationCurveTpl<T> curve;
    transfer.Transfer(curve, "curve");
    transfer.EndRead();

    for (float t : parameters.times)
    {
        if constexpr (std::is_same_v<T, float>)
            curve.Evaluate(t);
        curve.SampleClamped(t);
        curve.SegmentIndexAt(t);
        curve.KeyAtTime(t);
    }
    for (float t : parameters.times)
    {
        if constexpr (std::is_same_v<T, float>)
            curve.Evaluate(t + 0.01F);
        curve.SampleClamped(t - 0.01F);
    }

    AnimationCurveTpl<T> cropped = curve;
    cropped.CropToFrames(parameters.startFrame, parameters.endFrame, parameters.rate);
    cropped.SampleClamped(parameters.times[0]);
    cropped.AppendLoopKey(parameters.loopFrame, parameters.rate);
    cropped.SampleClamped(parameters.times[1]);
    curve.AppendLoopKey(parameters.loopFrame, parameters.rate);
    curve.SmoothTangentsLooped(parameters.loopFrame, parameters.times[2]);
    if constexpr (std::is_same_v<T, Quaternionf>)
        curve.AlignLastKeyHemisphere();
    if constexpr (std::is_same_v<T, float>)
    {
        const int count = curve.GetKeyCount();
        if (count > 0)
        {
            const int index = int(uint32_t(parameters.startFrame) % uint32_t(count));
            curve.MoveKey(index, Keyframe(parameters.times[3], parameters.times[0]));
            curve.SmoothTangents(int(uint32_t(parameters.endFrame) % uint32_t(count + 1)), parameters.times[1]);
            curve.AddSmoothedKey(parameters.times[2], parameters.times[3]);
            curve.Evaluate(parameters.times[3]);
        }
    }
    curve.SampleClamped(parameters.times[0]);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry (a damaged count among them) to
    // standard output; the fuzzer reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(Parameters))
        return 0;
    Parameters parameters;
    memcpy(&parameters, data, sizeof(Parameters));
    data += sizeof(Parameters);
    size -= sizeof(Parameters);
    Exercise<float>(data, size, parameters);
    Exercise<Vector3f>(data, size, parameters);
    Exercise<Quaternionf>(data, size, parameters);
    return 0;
}
