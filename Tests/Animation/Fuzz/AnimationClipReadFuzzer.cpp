// Reads arbitrary bytes as an animation clip, then runs what uses a clip: its
// range, one-shot sampling onto a small hierarchy (so every curve is bound),
// cropping with and without a loop frame, and sampling again. A crash, hang,
// out-of-bounds access or undefined behaviour is a fault; a damaged
// compressed curve must read as an empty curve.
//
// The first byte picks the form: 0 feeds the rest as the clip's bytes; 1 and
// 2 overlay the rest, from a position chosen by the next two bytes, onto a
// sample clip (plain, compressed); 3 builds a compressed clip from the rest:
// compressed rotation records whose packed vectors take their counts, widths,
// start, range and bytes from the input, a float curve and an event, written
// in the stored layout. The last 12 bytes of the input (when present) are
// the sampling time and the two crop frames.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tests/Animation/AnimationHierarchySupport.h"
#include "Tests/Support/FuzzInputCursor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
}

// The stored bytes of a record, or of an object through its write entry.
template <class T> std::vector<UInt8> WriteRecord(T& record)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    if constexpr (std::is_base_of_v<Object, T>)
        record.VirtualRedirectTransfer(transfer);
    else
        record.Transfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

template <class T> void SetKeys(AnimationCurveTpl<T>& curve, const std::vector<std::pair<float, T>>& keys)
{
    std::vector<KeyframeTpl<T>> frames;
    for (const auto& key : keys)
        frames.emplace_back(key.first, key.second);
    curve.Assign(frames.data(), frames.data() + frames.size());
}

std::vector<UInt8> MakeSample(bool compressed)
{
    AnimationClip* clip = NewClip();
    clip->SetName("sample");
    clip->SetCompressed(compressed);
    clip->GetRotationCurves().emplace_back();
    clip->GetRotationCurves().back().path = "Arm";
    SetKeys(clip->GetRotationCurves().back().curve, {{-0.5F, Quaternionf::identity},
                                                     {0.5F, Quaternionf(0.0F, 0.70710677F, 0.0F, 0.70710677F)},
                                                     {1.0F, Quaternionf(0.0F, 0.0F, 1.0F, 0.0F)}});
    clip->GetPositionCurves().emplace_back();
    clip->GetPositionCurves().back().path = "Arm/Hand";
    SetKeys(clip->GetPositionCurves().back().curve, {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(1, 2, 3)}});
    clip->GetScaleCurves().emplace_back();
    SetKeys(clip->GetScaleCurves().back().curve, {{0.0F, Vector3f(1, 1, 1)}, {2.0F, Vector3f(2, 2, 2)}});
    clip->GetFloatCurves().emplace_back();
    clip->GetFloatCurves().back().path = "Arm";
    clip->GetFloatCurves().back().classID = kClassIDTransform;
    clip->GetFloatCurves().back().attribute = "m_LocalPosition.x";
    SetKeys(clip->GetFloatCurves().back().curve, {{0.0F, 0.0F}, {1.0F, 5.0F}});
    clip->GetEvents().resize(2);
    clip->GetEvents()[0].functionName = "Step";
    clip->GetEvents()[1].time = 2.0F;
    std::vector<UInt8> bytes = WriteRecord(*clip);
    DestroySingleObject(clip);
    return bytes;
}

// The input's values, with the counts and byte runs of packed vectors.
struct InputCursor : FuzzInputCursor
{
    // A count mostly near the byte count, sometimes anything.
    UInt32 TakeCount() { return (Take(1) & 1) ? Take(4) : Take(1) % 64; }
    void TakeBytes(dynamic_array<UInt8>& out)
    {
        const std::size_t count = std::min<std::size_t>(Take(1) % 256, Remaining());
        out.assign(data + position, data + position + count);
        position += count;
    }
};

// The stored layout of a compressed clip whose records come from the input.
struct StoredCompressedClip
{
    std::string name = "built";
    bool compressed = true;
    AnimationClip::QuaternionCurves rotations;
    AnimationClip::CompressedQuaternionCurves records;
    AnimationClip::Vector3Curves positions;
    AnimationClip::Vector3Curves scales;
    AnimationClip::FloatCurves floats;
    float sampleRate = 30.0F;
    int wrapMode = kWrapModeRepeat;
    AABB bounds;
    AnimationClip::Events events;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(compressed, "m_Compressed");
        transfer.Align();
        transfer.Transfer(rotations, "m_RotationCurves");
        transfer.Transfer(records, "m_CompressedRotationCurves");
        transfer.Transfer(positions, "m_PositionCurves");
        transfer.Transfer(scales, "m_ScaleCurves");
        transfer.Transfer(floats, "m_FloatCurves");
        transfer.Transfer(sampleRate, "m_SampleRate");
        transfer.Transfer(wrapMode, "m_WrapMode");
        transfer.Transfer(bounds, "m_Bounds");
        transfer.Transfer(events, "m_Events");
    }
};

std::vector<UInt8> BuildCompressed(const std::uint8_t* data, std::size_t size)
{
    InputCursor input{{data, size}};
    StoredCompressedClip stored;
    const int recordCount = 1 + int(input.Take(1) % 3);
    for (int r = 0; r < recordCount; ++r)
    {
        CompressedAnimationCurve record;
        record.m_Path = (input.Take(1) & 1) ? "Arm" : "Arm/Hand";
        record.m_Times.m_NumItems = input.TakeCount();
        record.m_Times.m_BitSize = UInt8(input.Take(1) % 40);
        input.TakeBytes(record.m_Times.m_Data);
        record.m_Values.m_NumItems = (input.Take(1) & 1) ? record.m_Times.m_NumItems : input.TakeCount();
        input.TakeBytes(record.m_Values.m_Data);
        record.m_Slopes.m_NumItems = (input.Take(1) & 1) ? 4 * record.m_Times.m_NumItems : input.TakeCount();
        record.m_Slopes.m_BitSize = UInt8(input.Take(1) % 40);
        record.m_Slopes.m_Start = input.TakeFloat();
        record.m_Slopes.m_Range = input.TakeFloat();
        input.TakeBytes(record.m_Slopes.m_Data);
        record.m_PreInfinity = SInt32(input.Take(4));
        record.m_PostInfinity = SInt32(input.Take(4));
        stored.records.push_back(record);
    }
    stored.floats.emplace_back();
    stored.floats.back().classID = SInt32(input.Take(1));
    stored.floats.back().attribute = (input.Take(1) & 1) ? "[4294967296]._Color.a" : "m_LocalScale.y";
    SetKeys(stored.floats.back().curve, {{input.TakeFloat(), 1.0F}, {input.TakeFloat(), 2.0F}});
    stored.events.resize(1);
    stored.events[0].time = input.TakeFloat();
    stored.wrapMode = int(input.Take(1));
    stored.sampleRate = input.TakeFloat();
    return WriteRecord(stored);
}

Orvex::GameObject* gRoot = nullptr;
std::vector<UInt8> gSamples[3];

void ReadClip(const std::uint8_t* data, std::size_t size, float time, int firstFrame, int lastFrame)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<std::uint8_t*>(data), const_cast<std::uint8_t*>(data) + size);
    MemoryCacheReader source(view);
    AnimationClip* clip = NewClip();
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    clip->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    clip->CheckConsistency();
    clip->AfterLoad(kAfterLoadFromDisk);
    volatile float sink = clip->GetRange().first + clip->GetRange().second;
    (void)sink;
    SampleAnimationOnGameObject(*gRoot, *clip, time, clip->GetWrapMode());
    clip->CropToFrames(firstFrame, lastFrame, (firstFrame & 1) != 0);
    clip->AfterLoad(kAfterLoadFromDisk);
    SampleAnimationOnGameObject(*gRoot, *clip, time, kWrapModePingPong);
    DestroySingleObject(clip);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    gRoot = &AnimationTests::MakeAnimatedGameObject("Root", nullptr);
    Orvex::GameObject& arm = AnimationTests::MakeAnimatedGameObject("Arm", gRoot);
    AnimationTests::MakeAnimatedGameObject("Hand", &arm);
    gSamples[1] = MakeSample(false);
    gSamples[2] = MakeSample(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    float time = 0.5F;
    SInt32 frames[2] = {0, 30};
    std::size_t body = size;
    if (size > 13)
    {
        body = size - 12;
        std::memcpy(&time, data + body, 4);
        std::memcpy(frames, data + body + 4, 8);
    }
    const int kind = data[0] % 4;
    if (kind == 3)
    {
        const std::vector<UInt8> bytes = BuildCompressed(data + 1, body - 1);
        ReadClip(bytes.data(), bytes.size(), time, frames[0], frames[1]);
        return 0;
    }
    if (kind == 0 || body < 3)
    {
        ReadClip(data + 1, body - 1, time, frames[0], frames[1]);
        return 0;
    }
    std::vector<UInt8> bytes = gSamples[kind];
    const std::size_t position = (std::size_t(data[1]) | std::size_t(data[2]) << 8) % bytes.size();
    for (std::size_t i = 3; i < body; ++i)
    {
        const std::size_t target = position + i - 3;
        if (target < bytes.size())
            bytes[target] = data[i];
        else
            bytes.push_back(data[i]);
    }
    ReadClip(bytes.data(), bytes.size(), time, frames[0], frames[1]);
    return 0;
}
