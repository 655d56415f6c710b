// The Transform state (position, rotation, scale) and the Rigidbody state
// (position, rotation, velocity, angular velocity) packed and read back by
// the state packer, with and without delta compression, beside the same
// floats through a plain bit packer with the same delta test (a flag bit,
// and the value only when it moved by its maximum delta or more, against
// the state the other side holds).

#include "Benchmarks/Network/PlainBitPacker.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/StatePacker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct TransformState
{
    Vector3f position{1, 2, 3};
    Quaternionf rotation{0.1F, 0.2F, 0.3F, 0.9F};
    Vector3f scale{1, 1, 1};
    static constexpr int kFloats = 10;
    void Pack(StatePacker& packer)
    {
        packer.Serialize(position, kPositionMaxDelta);
        packer.Serialize(rotation, kRotationMaxDelta);
        packer.Serialize(scale, kPositionMaxDelta);
    }
    // The maximum delta of each float, in packing order.
    static float MaxDelta(int index) { return index >= 3 && index < 7 ? kRotationMaxDelta : kPositionMaxDelta; }
};

struct RigidbodyState
{
    Vector3f position{1, 2, 3};
    Quaternionf rotation{0.1F, 0.2F, 0.3F, 0.9F};
    Vector3f velocity{0, -9.8F, 0};
    Vector3f angularVelocity{0.5F, 0, 0};
    static constexpr int kFloats = 13;
    void Pack(StatePacker& packer)
    {
        packer.Serialize(position, kPositionMaxDelta);
        packer.Serialize(rotation, kRotationMaxDelta);
        packer.Serialize(velocity, kPositionMaxDelta);
        packer.Serialize(angularVelocity, kPositionMaxDelta);
    }
    static float MaxDelta(int index) { return index >= 3 && index < 7 ? kRotationMaxDelta : kPositionMaxDelta; }
};
// The floats lie in a row, in packing order.
static_assert(sizeof(TransformState) == TransformState::kFloats * sizeof(float));
static_assert(sizeof(RigidbodyState) == RigidbodyState::kFloats * sizeof(float));

// Each message the state moves a little, so that half the values change.
template <class State> void BM_Pack(benchmark::State& state)
{
    const bool delta = state.range(0) != 0;
    State sent;
    std::vector<UInt8> senderStored, receiverStored, next, received;
    NetBitStream stream;
    int message = 0;
    for (auto _ : state)
    {
        sent.position.x += (++message & 1) ? 1.0F : 0.0F;
        stream.Reset();
        next.clear();
        StatePacker writer(stream, delta ? &next : nullptr, senderStored.data(), senderStored.size(), false);
        sent.Pack(writer);
        received.clear();
        StatePacker reader(stream, delta ? &received : nullptr, receiverStored.data(), receiverStored.size(), true);
        State got;
        got.Pack(reader);
        benchmark::DoNotOptimize(got);
        senderStored.swap(next);
        receiverStored.swap(received);
    }
}
BENCHMARK_TEMPLATE(BM_Pack, TransformState)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Pack, RigidbodyState)->Arg(0)->Arg(1);

// The baseline: the same floats and the same delta test through a plain
// bit packer, the states kept as arrays of floats.
template <class State> void BM_PlainPack(benchmark::State& state)
{
    const bool delta = state.range(0) != 0;
    State sent;
    float senderStored[State::kFloats] = {};
    float receiverStored[State::kFloats] = {};
    PlainBitPacker packer;
    int message = 0;
    for (auto _ : state)
    {
        sent.position.x += (++message & 1) ? 1.0F : 0.0F;
        packer.Reset();
        float values[State::kFloats];
        std::memcpy(values, &sent, sizeof(values));
        for (int index = 0; index < State::kFloats; ++index)
        {
            if (!delta)
            {
                packer.WriteFloat(values[index]);
                continue;
            }
            const bool changed = !(std::fabs(values[index] - senderStored[index]) < State::MaxDelta(index));
            packer.Write(changed ? 1 : 0, 1);
            if (changed)
            {
                packer.WriteFloat(values[index]);
                senderStored[index] = values[index];
            }
        }
        packer.Finish();
        float read[State::kFloats];
        for (int index = 0; index < State::kFloats; ++index)
        {
            if (!delta)
                read[index] = packer.ReadFloat();
            else
            {
                read[index] = packer.Read(1) != 0 ? packer.ReadFloat() : receiverStored[index];
                receiverStored[index] = read[index];
            }
        }
        State got;
        std::memcpy(&got, read, sizeof(read));
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK_TEMPLATE(BM_PlainPack, TransformState)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_PlainPack, RigidbodyState)->Arg(0)->Arg(1);
} // namespace

BENCHMARK_MAIN();
